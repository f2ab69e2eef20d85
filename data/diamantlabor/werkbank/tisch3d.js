// The 3D view of the mounted build: reads the mounting description ("einbau" of the catalogue reply) and
// fetches every part's STL from "einbau/<name>.stl".
"use strict";

window.tisch3d = {
  szene: null,
  geladen: 0,
  async zeigen(einbau) {
    const meldung = document.getElementById("einbau-meldung");
    if (!einbau || !einbau.teile) { meldung.textContent = "Keine Einbaubeschreibung."; return; }
    this.szene = new window.drei.Szene(document.getElementById("tisch3d"));
    const namen = Object.keys(einbau.teile);
    const fehlend = [];
    await Promise.all(namen.map(async name => {
      try {
        const antwort = await fetch("einbau/" + encodeURIComponent(name) + ".stl");
        if (!antwort.ok) { fehlend.push(name); return; }
        const teil = einbau.teile[name];
        this.szene.hinzu(name, window.drei.stlLesen(await antwort.arrayBuffer()), teil.lage, teil.farbe);
        this.geladen++;
      } catch (e) {
        fehlend.push(name);
      }
    }));
    this.szene.zeichnen();
    meldung.textContent = this.geladen + " Teile eingebaut" + (fehlend.length ? "; noch nicht gebaut: " + fehlend.join(", ") : "");
  },
};
