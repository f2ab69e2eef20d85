// The station page: status, start and cancel, the run polled every half second as a chart, the logbook,
// the exchange with the controller and the computed data. Requests go to the station's own routes.
"use strict";

const DBM = [-4, -1, 2, 5];
const VORGABEN = {
  resonanz: { punkte: 121, paare: 10, stufe: 3 },
  rabi: { punkte: 121, paare: 100, stufe: 2, bis_us: 4 },
  ramsey: { punkte: 121, paare: 100, stufe: 2, bis_us: 4 },
  echo: { punkte: 121, paare: 100, stufe: 2, bis_us: 4 },
  bell: { punkte: 61, paare: 100, stufe: 2, bis_us: 3000 },
  kernlinie: { punkte: 41, paare: 30, stufe: 2 },
  kernrabi: { punkte: 101, paare: 30, stufe: 2, bis_us: 1000 },
};
// The keys each experiment sends besides "versuch", "punkte", "paare" and "stufe".
const SCHLUESSEL = {
  resonanz: ["mitte_MHz", "spanne_MHz", "zweite", "magnet", "fein"],
  rabi: ["bis_us"], ramsey: ["bis_us", "verstimmung_MHz"], echo: ["bis_us"],
  bell: ["bis_us", "verstimmung_kHz"], kernlinie: ["staerke_kHz", "spanne_kHz"], kernrabi: ["bis_us"],
};
const WERTE = ["f0_MHz", "halbe_drehung_us", "schwingung_MHz", "halbwert_us", "verschiebung_grad",
  "kernlinie_MHz", "rabi_kHz"];

let rechnung = null;   // "rechnung.json", fetched once for the computed resonance curve
let laeuftGerade = false;

const $ = (id) => document.getElementById(id);

function zahl(x, stellen) {
  return typeof x === "number" ? x.toFixed(stellen).replace(".", ",") : "–";
}

async function hole(weg, optionen) {
  const antwort = await fetch(weg, optionen);
  return { status: antwort.status, daten: await antwort.json() };
}

function zeigeFelder() {
  const versuch = $("versuch").value;
  for (const feld of document.querySelectorAll("fieldset.fuer")) {
    feld.hidden = !feld.classList.contains(versuch);
  }
}

function setzeVorgaben() {
  const form = $("form");
  const vorgabe = VORGABEN[$("versuch").value];
  for (const [name, wert] of Object.entries(vorgabe)) form.elements[name].value = String(wert);
  zeigeFelder();
}

function anfrage() {
  const form = $("form");
  const versuch = form.elements.versuch.value;
  const koerper = { versuch };
  for (const name of ["punkte", "paare", "stufe", ...SCHLUESSEL[versuch]]) {
    const feld = form.elements[name];
    koerper[name] = feld.type === "checkbox" ? feld.checked : Number(feld.value);
  }
  return koerper;
}

async function starten(ereignis) {
  ereignis.preventDefault();
  $("meldung").textContent = "";
  // The body is a string: the web view cannot hand a Blob to the station.
  const { status, daten } = await hole("api/messen", { method: "POST", body: JSON.stringify(anfrage()) });
  if (status !== 200) {
    $("meldung").textContent = daten.fehler || "Start abgelehnt.";
    return;
  }
  laeuftGerade = true;
  await zeigeLauf();
}

async function abbrechen() {
  await hole("api/abbrechen", { method: "POST", body: "{}" });
}

async function zeigeZustand() {
  if (laeuftGerade) return;
  const { daten } = await hole("api/zustand");
  const liste = $("zustand");
  liste.textContent = "";
  const zeile = (name, wert) => {
    const dt = document.createElement("dt");
    dt.textContent = name;
    const dd = document.createElement("dd");
    dd.textContent = wert;
    liste.append(dt, dd);
  };
  zeile("Pico", `${daten.pico.name} ${daten.pico.fassung} (gedacht)`);
  zeile("Wandler", `${zahl(daten.wandler_V, 4)} V, zweite Diode ${zahl(daten.zweite_V, 4)} V`);
  zeile("Kernlinie", daten.kernlinie ? `${zahl(daten.kernlinie.MHz * 1000, 2)} kHz (${daten.kernlinie.zeit})` : "noch nicht gesucht");
  zeile("Radiowelle", daten.radiowelle ? `Halbpuls ${zahl(daten.radiowelle.us, 0)} µs (${daten.radiowelle.zeit})` : "noch nicht geeicht");
  if (daten.fehler) zeile("Fehler", daten.fehler);
}

function svg(name, attribute, text) {
  const knoten = document.createElementNS("http://www.w3.org/2000/svg", name);
  for (const [k, v] of Object.entries(attribute)) knoten.setAttribute(k, v);
  if (text !== undefined) knoten.textContent = text;
  return knoten;
}

// The computed light of the resonance scan's level over the measured span, or nothing.
function gerechneteKurve(einst, von, bis) {
  if (!rechnung || einst.versuch !== "resonanz") return [];
  const seite = rechnung[einst.magnet === false ? "ohne" : "mit"];
  if (!seite || !Array.isArray(seite.kurven)) return [];
  const passend = seite.kurven.filter((k) => Math.trunc(k.dBm || 0) === DBM[einst.stufe]);
  passend.sort((a, b) => (a.pumpe || 0) - (b.pumpe || 0));
  if (!passend.length) return [];
  const kurve = [];
  passend[0].signal.forEach((y, i) => {
    const x = seite.f0_MHz + i * seite.df_MHz;
    if (x >= von && x <= bis) kurve.push([x, y]);
  });
  return kurve;
}

function zeichne(lauf) {
  const bild = $("kurve");
  bild.textContent = "";
  const einst = lauf.einst || {};
  const punkte = lauf.punkte || [];
  const xName = einst.versuch === "resonanz" || einst.versuch === "kernlinie" ? "f" : "t";
  const einheit = { resonanz: "MHz", kernlinie: "kHz neben der Rechnung" }[einst.versuch] || "µs";
  let von, bis;
  if (einst.versuch === "resonanz") {
    von = einst.mitte_MHz - einst.spanne_MHz / 2;
    bis = einst.mitte_MHz + einst.spanne_MHz / 2;
  } else if (punkte.length) {
    von = punkte[0][xName];
    bis = Math.max(punkte[punkte.length - 1][xName], von + 1e-9);
  } else {
    return;
  }
  const rechnungKurve = gerechneteKurve(einst, von, bis);
  const ys = [];
  for (const p of punkte) {
    ys.push(p.v - (p.s || 0), p.v + (p.s || 0));
    if (typeof p.v_ohne === "number") ys.push(p.v_ohne);
  }
  for (const [, y] of rechnungKurve) ys.push(y);
  if (!ys.length) return;
  let unten = Math.min(...ys), oben = Math.max(...ys);
  if (oben - unten < 1e-6) { unten -= 0.01; oben += 0.01; }
  const rand = (oben - unten) * 0.08;
  unten -= rand; oben += rand;
  const L = 64, R = 690, O = 16, U = 280;
  const sx = (x) => L + (x - von) / (bis - von) * (R - L);
  const sy = (y) => U - (y - unten) / (oben - unten) * (U - O);

  bild.append(svg("line", { class: "achse", x1: L, y1: U, x2: R, y2: U }));
  bild.append(svg("line", { class: "achse", x1: L, y1: O, x2: L, y2: U }));
  for (let k = 0; k <= 4; k++) {
    const x = von + (bis - von) * k / 4, y = unten + (oben - unten) * k / 4;
    bild.append(svg("text", { class: "beschriftung", x: sx(x), y: U + 16, "text-anchor": "middle" }, zahl(x, 2)));
    bild.append(svg("text", { class: "beschriftung", x: L - 6, y: sy(y) + 4, "text-anchor": "end" }, zahl(y, 3)));
  }
  bild.append(svg("text", { class: "beschriftung", x: (L + R) / 2, y: 312, "text-anchor": "middle" }, einheit));
  bild.append(svg("text", { class: "beschriftung", x: 14, y: (O + U) / 2, transform: `rotate(-90 14 ${(O + U) / 2})`,
    "text-anchor": "middle" }, "Leuchten relativ"));
  if (rechnungKurve.length > 1) {
    const weg = rechnungKurve.map(([x, y], i) => `${i ? "L" : "M"}${sx(x).toFixed(1)},${sy(y).toFixed(1)}`).join(" ");
    bild.append(svg("path", { class: "rechnung", d: weg }));
  }
  for (const p of punkte) {
    const x = sx(p[xName]);
    if (p.s) bild.append(svg("line", { class: "balken", x1: x, x2: x, y1: sy(p.v - p.s), y2: sy(p.v + p.s) }));
    bild.append(svg("circle", { class: "punkt", cx: x, cy: sy(p.v), r: 2.5 }));
    if (typeof p.v_ohne === "number") bild.append(svg("circle", { class: "ohne", cx: x, cy: sy(p.v_ohne), r: 2.5 }));
  }
}

async function zeigeLauf() {
  const { daten } = await hole("api/lauf");
  if (daten.leer) return;
  const fertig = !daten.laeuft;
  const anzahl = (daten.punkte || []).length;
  const soll = (daten.einst || {}).punkte;
  $("lauf-kopf").textContent = `${daten.zeit} · ${(daten.einst || {}).versuch} · ` +
    (fertig ? (daten.abgebrochen ? `abgebrochen nach ${anzahl} Punkten` : `fertig, ${anzahl} Punkte`) : `läuft, ${anzahl} von ${soll} Punkten`);
  zeichne(daten);
  $("satz").textContent = daten.ergebnis && daten.ergebnis.satz ? daten.ergebnis.satz : "";
  $("fehler").textContent = daten.fehler || "";
  if (laeuftGerade && fertig) await zeigeLogbuch();
  laeuftGerade = !fertig;
}

async function zeigeLogbuch() {
  const { daten } = await hole("api/logbuch");
  const koerper = document.querySelector("#logbuch tbody");
  koerper.textContent = "";
  for (const m of daten.messungen) {
    const zeile = document.createElement("tr");
    const zeit = document.createElement("td");
    const verweis = document.createElement("a");
    verweis.href = `api/messung/${encodeURIComponent(m.id)}`;
    verweis.textContent = m.zeit;
    zeit.append(verweis);
    const befund = [m.gefunden ? "gefunden" : "nichts gefunden"];
    if (m.erste) befund.push("erste Linie");
    if (m.abgebrochen) befund.push("abgebrochen");
    const name = WERTE.find((k) => typeof m[k] === "number");
    const zellen = [m.versuch, String(m.punkte), befund.join(", "), name ? `${name} ${zahl(m[name], 3)}` : ""];
    zeile.append(zeit);
    for (const text of zellen) {
      const zelle = document.createElement("td");
      zelle.textContent = text;
      zeile.append(zelle);
    }
    koerper.append(zeile);
  }
}

async function zeigeProtokoll() {
  const { daten } = await hole("api/protokoll");
  const feld = $("protokoll");
  const unten = feld.scrollTop + feld.clientHeight >= feld.scrollHeight - 4;
  feld.textContent = daten.zeilen.map((z) => `${z.zeit}  > ${z.hin}\n          < ${z.her}`).join("\n");
  if (unten) feld.scrollTop = feld.scrollHeight;
}

function immerWieder(aufgabe, ms) {
  const schritt = async () => {
    try { await aufgabe(); } catch (fehler) { /* the next turn tries again */ }
    setTimeout(schritt, ms);
  };
  schritt();
}

document.addEventListener("DOMContentLoaded", async () => {
  $("form").addEventListener("submit", starten);
  $("versuch").addEventListener("change", setzeVorgaben);
  $("abbrechen").addEventListener("click", abbrechen);
  zeigeFelder();
  try { rechnung = (await hole("api/rechnung")).daten; } catch (fehler) { rechnung = null; }
  await zeigeLauf().catch(() => {});
  await zeigeLogbuch().catch(() => {});
  immerWieder(zeigeLauf, 500);
  immerWieder(zeigeProtokoll, 1000);
  immerWieder(zeigeZustand, 3000);
});
