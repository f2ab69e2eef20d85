// The workbench page: catalogue and places, the three computations, curves, build plan and sheets. Requests,
// numbers and the charts' pieces come from the shared page helpers (seitenhilfe.js).
"use strict";

const werkbank = { katalog: null, plaetze: [], start: null };

function el(name, eigenschaften, ...kinder) {
  const e = document.createElement(name);
  for (const [k, v] of Object.entries(eigenschaften || {})) {
    if (k === "text") e.textContent = v;
    else if (k === "klasse") e.className = v;
    else e.setAttribute(k, v);
  }
  for (const k of kinder) if (k) e.append(k);
  return e;
}

// A number with at most `stellen` significant digits, five unless told.
function zahlText(x, stellen) {
  return zahl(x, { gueltig: stellen || 5 });
}

// A tick of an axis whose ticks lie `schritt` apart: enough decimals that neighbouring ticks read apart.
function teilungText(x, schritt) {
  const stellen = schritt > 0 && isFinite(schritt) ? Math.min(10, Math.max(0, Math.ceil(-Math.log10(schritt)) + 1)) : 3;
  return zahl(x, { hoechstens: stellen });
}

// ---- numbers the user types ----------------------------------------------------------------------

// A number as a person writes it: decimal comma or point ("3,0", "3.0"), optional sign and exponent ("1e-13");
// points group thousands when a comma follows or when there are several ("1.234,5", "1.234.567"). One point
// before exactly three digits ("4.000") could be either and is refused rather than guessed.
// { wert } or { fehler: a German sentence }.
function zahlLesen(text) {
  let t = String(text).trim().replace(/\u2212/g, "-");
  const keine = { fehler: "„" + t + "“ ist keine Zahl. Erlaubt sind Ziffern mit Komma oder Punkt, etwa 3,5." };
  if (/^[+-]?[1-9]\d{0,2}\.\d{3}$/.test(t)) {
    return { fehler: "„" + t + "“ ist nicht eindeutig: Bitte " + t.replace(".", ",") + " oder " + t.replace(".", "") +
      " schreiben." };
  }
  if (/^[+-]?\d{1,3}(\.\d{3})+,\d*([eE][+-]?\d+)?$/.test(t) || /^[+-]?\d{1,3}(\.\d{3}){2,}$/.test(t)) {
    t = t.replace(/\./g, "");
  }
  if (!/^[+-]?(\d+([.,]\d*)?|[.,]\d+)([eE][+-]?\d+)?$/.test(t)) return keine;
  const x = Number(t.replace(",", "."));
  return isFinite(x) ? { wert: x } : keine;
}

// A refusal beside a field (an input or the text area); the field is marked for screen readers too.
function feldFehler(feld, text) {
  const meldung = el("span", { klasse: "feld-fehler", role: "alert", text });
  meldung.id = "fehler-" + Math.random().toString(36).slice(2);
  feld.setAttribute("aria-invalid", "true");
  feld.setAttribute("aria-describedby", meldung.id);
  feld.after(meldung);
}

// A refusal of the programs names the values it rests on ("magnet.abstand_mm (am Tisch eingestellt) = -3");
// it also stands beside the field of the first one the page has: the place's value field, or the text area
// for a value set by hand.
function fehlerAmFeld(text) {
  const name = /([A-Za-z_]\w*)\.([A-Za-z_]\w*)( \((am Tisch eingestellt|von Hand gesetzt)\))? = /g;
  for (const [, platz, wert, , quelle] of text.matchAll(name)) {
    const feld = quelle === "von Hand gesetzt" ? document.getElementById("setze")
      : document.querySelector("tr[data-platz=\"" + CSS.escape(platz) + "\"] input[data-wert=\"" + CSS.escape(wert) + "\"]");
    if (feld) {
      feldFehler(feld, text);
      return;
    }
  }
}

function feldFehlerLoeschen() {
  document.querySelectorAll(".feld-fehler").forEach(m => m.remove());
  document.querySelectorAll("[aria-invalid]").forEach(f => {
    f.removeAttribute("aria-invalid");
    f.removeAttribute("aria-describedby");
  });
}

// The number of a field; null after a refusal beside it. An empty field is null without a refusal unless
// `noetig`.
function feldZahl(feld, noetig) {
  const text = feld.value.trim();
  if (text === "") {
    if (noetig) feldFehler(feld, "Bitte eine Zahl eingeben.");
    return null;
  }
  const x = zahlLesen(text);
  if (x.fehler) feldFehler(feld, x.fehler);
  return x.fehler ? null : x.wert;
}

function groesseText(bytes) {
  if (bytes < 1024) return bytes + " B";
  if (bytes < 1024 * 1024) return zahlText(bytes / 1024, 3) + " KB";
  return zahlText(bytes / 1024 / 1024, 3) + " MB";
}

// ---- catalogue and places -------------------------------------------------------------------------

function teileFuer(platz) {
  const arten = platz === "magnet" ? ["magnet_zylinder", "magnet_ideal"] : [platz];
  return Object.values(werkbank.katalog).filter(t => arten.includes(t.art))
    .sort((a, b) => a.kennung.localeCompare(b.kennung));
}

function werteFelder(zelle, teil, gesetzt) {
  zelle.textContent = "";
  if (!teil) return;
  const box = el("div", { klasse: "werte" });
  for (const [name, wert] of Object.entries(teil.werte || {})) {
    const feld = el("input", { type: "text", inputmode: "decimal", "data-wert": name });
    feld.placeholder = typeof wert.wert === "number" ? kommaZahl(wert.wert) : "";
    if (gesetzt && typeof gesetzt[name] === "number") feld.value = kommaZahl(gesetzt[name]);
    box.append(el("label", { text: name + (wert.einheit ? " (" + wert.einheit + ")" : "") + " " }, feld));
  }
  zelle.append(box);
}

function tischAufbauen() {
  const tbody = document.querySelector("#plaetze tbody");
  tbody.textContent = "";
  const start = (werkbank.start && werkbank.start.plaetze) || {};
  for (const platz of werkbank.plaetze) {
    const auswahl = el("select", { "data-platz": platz });
    auswahl.append(el("option", { value: "", text: "(leer)" }));
    for (const t of teileFuer(platz)) {
      auswahl.append(el("option", { value: t.kennung, text: (t.titel || t.kennung) + " – " + t.kennung }));
    }
    const gesetzt = start[platz];
    if (gesetzt && typeof gesetzt.teil === "string") auswahl.value = gesetzt.teil;
    const werte = el("td");
    werteFelder(werte, werkbank.katalog[auswahl.value], gesetzt);
    auswahl.addEventListener("change", () => werteFelder(werte, werkbank.katalog[auswahl.value], null));
    tbody.append(el("tr", { "data-platz": platz }, el("td", { text: platz }), el("td", {}, auswahl), werte));
  }
}

// The setup of the table and the values set by hand, or null when a value cannot be read: then every such
// value carries its refusal beside it.
function aufbauLesen() {
  let lesbar = true;
  const plaetze = {};
  for (const zeile of document.querySelectorAll("#plaetze tbody tr")) {
    const platz = zeile.dataset.platz;
    const teil = zeile.querySelector("select").value;
    if (!teil) continue;
    const eintrag = { teil };
    for (const feld of zeile.querySelectorAll("input[data-wert]")) {
      if (feld.value.trim() === "") continue;  // the catalogue's value, shown as the placeholder
      const x = feldZahl(feld, false);
      if (x === null) lesbar = false;
      else eintrag[feld.dataset.wert] = x;
    }
    plaetze[platz] = eintrag;
  }
  const setze = {};
  const feld = document.getElementById("setze");
  const fehler = [];
  feld.value.split("\n").forEach((zeile, i) => {
    const z = zeile.trim();
    if (z === "") return;
    const gleich = z.indexOf("=");
    const name = gleich < 0 ? "" : z.slice(0, gleich).trim(), text = gleich < 0 ? "" : z.slice(gleich + 1).trim();
    const x = zahlLesen(text);
    if (gleich < 0) fehler.push("Zeile " + (i + 1) + ": „" + z + "“ hat kein „=“ (platz.wert = zahl).");
    else if (name === "") fehler.push("Zeile " + (i + 1) + ": Vor dem „=“ fehlt der Name (platz.wert).");
    else if (x.fehler) fehler.push("Zeile " + (i + 1) + ": " + x.fehler);
    else setze[name] = x.wert;
  });
  if (fehler.length) {
    feldFehler(feld, fehler.join(" "));
    lesbar = false;
  }
  return lesbar ? { plaetze, setze } : null;
}

async function katalogLaden() {
  const meldung = document.getElementById("katalog-meldung");
  try {
    const { daten } = await holenJson("api/katalog");
    werkbank.katalog = daten.teile || {};
    werkbank.plaetze = daten.plaetze || [];
    werkbank.start = daten.start;
    tischAufbauen();
    meldung.textContent = Object.keys(werkbank.katalog).length + " Teile im Katalog" +
      (werkbank.start && werkbank.start.name ? "; Startaufbau: " + werkbank.start.name : "");
    if (window.tisch3d) window.tisch3d.zeigen(daten.einbau);
  } catch (e) {
    meldung.textContent = "Der Katalog ist nicht lesbar: " + e;
    meldung.classList.add("fehler");
  }
}

// ---- computations ---------------------------------------------------------------------------------

// `zusatz` names the computation's own fields: member of the request → id of its input field.
async function rechne(weg, zusatz, knopf) {
  const status = document.getElementById("rechnung-status");
  const ziel = document.getElementById("ergebnis");
  const knoepfe = document.querySelectorAll("#rechnen button");
  feldFehlerLoeschen();
  status.classList.remove("fehler");
  const aufbau = aufbauLesen();
  const anfrage = Object.assign({}, aufbau);
  for (const [name, id] of Object.entries(zusatz)) anfrage[name] = feldZahl(document.getElementById(id), true);
  if (!aufbau || Object.values(anfrage).includes(null)) {
    status.textContent = knopf + ": nichts gerechnet. Bitte die markierten Werte berichtigen.";
    status.classList.add("fehler");
    ziel.textContent = "";
    return;
  }
  knoepfe.forEach(k => { k.disabled = true; });
  status.textContent = knopf + ": die Werkbank rechnet …";
  try {
    const antwort = await holenJson(weg, { koerper: anfrage });
    const daten = antwort.daten;
    ziel.textContent = "";
    if (!antwort.ok || daten.fehler) {
      status.textContent = daten.fehler || ("Fehler " + antwort.status);
      status.classList.add("fehler");
      if (typeof daten.fehler === "string") fehlerAmFeld(daten.fehler);
      return;
    }
    status.textContent = knopf + ": fertig.";
    ergebnisZeigen(ziel, daten);
  } catch (e) {
    status.textContent = "Die Anfrage ist gescheitert: " + e;
    status.classList.add("fehler");
  } finally {
    knoepfe.forEach(k => { k.disabled = false; });
  }
}

function tabelle(zeilen) {
  const t = el("table", { klasse: "ergebnis-tabelle" });
  for (const [name, wert] of zeilen) t.append(el("tr", {}, el("td", { text: name }), el("td", { text: wert })));
  return t;
}

function ergebnisZeigen(ziel, daten) {
  if (typeof daten.abstand_mm === "number") {
    ziel.append(el("p", { klasse: "abstand", text: "Abstand des Magneten: " + zahlText(daten.abstand_mm, 6) + " mm" }));
    return;
  }
  if (daten.zustand) {
    const z = daten.zustand;
    ziel.append(el("h3", { text: "Zustand des NV-Zentrums" }), tabelle([
      ["Kernspin in ms = 0", zahlText(z.kernspin_in_ms0)],
      ["Elektron in ms = 0", zahlText(z.elektron_in_ms0)],
      ["Leuchten", zahlText(z.leuchten)],
      ["Leuchten relativ zur Achse", zahlText(z.leuchten_relativ)],
    ]));
  }
  if (daten.spektrum) spektrumZeigen(ziel, daten.spektrum);
  if (Array.isArray(daten.hinweise) && daten.hinweise.length) {
    ziel.append(el("h3", { text: "Hinweise" }), el("ul", {}, ...daten.hinweise.map(h => el("li", { text: h }))));
  }
  if (typeof daten.preis_eur === "number") {
    ziel.append(el("p", { text: "Preis der Teile: " + zahlText(daten.preis_eur, 6) + " €" +
      (daten.teile_ohne_preis ? " (" + daten.teile_ohne_preis + " Teile ohne Preis)" : "") }));
  }
  if (Array.isArray(daten.rechenweg)) {
    const weg = el("details", {}, el("summary", { text: "Rechenwerte und Rechenweg" }));
    const t = el("table", { klasse: "ergebnis-tabelle" });
    for (const s of daten.rechenweg) {
      t.append(el("tr", {}, el("td", { text: s.name }), el("td", { text: zahlText(s.wert) + " " + (s.einheit || "") }),
                  el("td", { text: s.belegt }), el("td", { text: s.formel + " — " + (s.aus || []).join("; ") })));
    }
    weg.append(t);
    ziel.append(weg);
  }
}

function spektrumZeigen(ziel, s) {
  ziel.append(el("h3", { text: "Spektrum um " + zahlText(s.mitte_MHz, 7) + " MHz" }));
  ziel.append(diagramm([{ name: "Signal", x: s.frequenz_MHz, y: s.signal }], "Frequenz in MHz", "Signal", "spektrum-bild"));
  ziel.append(tabelle([
    ["Rabi-Frequenz", zahlText(s.rabi_MHz) + " MHz"],
    ["Pulsdauer", zahlText(s.pulsdauer_us) + " µs"],
    ["Linienbreite", zahlText(s.linienbreite_MHz) + " MHz"],
    ["Rauschen je Punkt", zahlText(s.rauschen_je_punkt)],
  ]));
}

// ---- charts ---------------------------------------------------------------------------------------

const FARBEN = ["#2f5d8a", "#c0392b", "#2e8b57", "#8e44ad"];
// Each series also has its own dash, so that series lying on one another all stay visible.
const STRICHE = ["", "7 4", "2 3", "9 3 2 3"];

function diagramm(reihen, xName, yName, id) {
  const B = 440, H = 240, R = 14, U = 40;
  const svg = svgTeil("svg", { viewBox: `0 0 ${B} ${H}`, class: "diagramm" });
  if (id) svg.setAttribute("id", id);
  const xs = reihen.flatMap(r => r.x).filter(isFinite), ys = reihen.flatMap(r => r.y).filter(isFinite);
  if (!xs.length || !ys.length) return svg;
  let [x0, x1, y0, y1] = [Math.min(...xs), Math.max(...xs), Math.min(...ys), Math.max(...ys)];
  if (x1 === x0) x1 = x0 + 1;
  if (y1 === y0) { y0 -= 0.5; y1 += 0.5; }
  // Room on the left for the longest value tick and the axis name beside it.
  const xWerte = teilung(x0, x1, 4), yWerte = teilung(y0, y1, 4);
  const yTicks = yWerte.map(y => teilungText(y, (y1 - y0) / 4));
  const L = 30 + 6.5 * Math.max(...yTicks.map(t => t.length));
  // Several series get a legend above the plot, in rows from the left: a stroke of the series' colour and dash
  // before its name. Above the plot it never hides a curve.
  const eintraege = [];
  if (reihen.length > 1) {
    let x = L, zeile = 0;
    reihen.forEach((r, i) => {
      const breite = 27 + 6.2 * String(r.name).length;
      if (x > L && x + breite > B - R) { x = L; zeile++; }
      eintraege.push({ i, name: String(r.name), x, zeile });
      x += breite + 14;
    });
  }
  const O = 14 + (eintraege.length ? 15 * (eintraege[eintraege.length - 1].zeile + 1) : 0);
  const px = x => L + (x - x0) / (x1 - x0) * (B - L - R), py = y => O + (1 - (y - y0) / (y1 - y0)) * (H - O - U);
  const linie = (a, b, c, d, farbe) => svg.append(svgTeil("line", { x1: a, y1: b, x2: c, y2: d, stroke: farbe || "#999" }));
  const text = (x, y, t, anker, drehung) => {
    const e = svgTeil("text", { x, y, "font-size": 11, "text-anchor": anker || "middle", fill: "#444" });
    if (drehung) e.setAttribute("transform", `rotate(${drehung} ${x} ${y})`);
    e.textContent = t;
    svg.append(e);
  };
  linie(L, H - U, B - R, H - U);
  linie(L, O, L, H - U);
  for (let i = 0; i <= 4; i++) {
    const x = xWerte[i], y = yWerte[i];
    // The outer ticks stay inside the picture.
    text(px(x), H - U + 14, teilungText(x, (x1 - x0) / 4), i === 0 ? "start" : i === 4 ? "end" : "middle");
    text(L - 4, py(y) + 4, yTicks[i], "end");
  }
  text((L + B - R) / 2, H - 6, xName);
  // The value axis is named along the axis, beside its ticks rather than above them.
  text(12, (O + H - U) / 2, yName, "middle", -90);
  const strich = (element, i) => {
    element.setAttribute("stroke", FARBEN[i % FARBEN.length]);
    element.setAttribute("stroke-width", "1.5");
    if (STRICHE[i % STRICHE.length]) element.setAttribute("stroke-dasharray", STRICHE[i % STRICHE.length]);
  };
  reihen.forEach((r, i) => {
    const punkte = r.x.map((x, k) => [x, r.y[k]]).filter(([x, y]) => isFinite(x) && isFinite(y));
    const p = svgTeil("polyline", { points: punkte.map(([x, y]) => px(x).toFixed(1) + "," + py(y).toFixed(1)).join(" "),
                                    fill: "none", "data-reihe": i });
    strich(p, i);
    svg.append(p);
  });
  if (eintraege.length) {
    const legende = svgTeil("g", { class: "legende" });
    for (const e of eintraege) {
      const y = 14 + 15 * e.zeile;
      const probe = svgTeil("line", { x1: e.x, y1: y - 4, x2: e.x + 22, y2: y - 4, "data-reihe": e.i });
      strich(probe, e.i);
      legende.append(probe, svgTeil("text", { x: e.x + 27, y, "font-size": 11, fill: "#444" }, e.name));
    }
    svg.append(legende);
  }
  return svg;
}

async function kurvenLaden() {
  const flaeche = document.getElementById("kurven-flaeche");
  for (const name of ["dauerbetrieb", "qubit", "kernlinie", "bell", "dj"]) {
    const kasten = el("div", { klasse: "kurve", id: "kurve-" + name });
    flaeche.append(kasten);
    try {
      const antwort = await holenJson("api/" + name);
      const daten = antwort.daten;
      if (!antwort.ok) { kasten.append(el("p", { klasse: "meldung", text: daten.fehler })); continue; }
      kasten.append(el("h3", { text: daten.titel || name }), diagramm(daten.reihen || [], daten.x || "", daten.y || ""));
    } catch (e) {
      kasten.append(el("p", { klasse: "meldung fehler", text: name + ": " + e }));
    }
  }
}

// ---- build plan and sheets ------------------------------------------------------------------------

function blattLink(b) {
  const li = el("li", { "data-blatt": b.id });
  const a = el("a", { href: "blatt/" + b.id, text: b.name });
  if (["md", "log", "json", "png", "svg"].includes(b.art)) {
    a.addEventListener("click", ereignis => { ereignis.preventDefault(); blattZeigen(b); });
  }
  li.append(a, " ", el("span", { klasse: "groesse", text: b.art + ", " + groesseText(b.bytes) }));
  if (b.mass) {
    const m = b.mass;
    li.append(el("span", { klasse: "groesse", text: " · " + (m.groesse_mm || []).join(" × ") + " mm, " +
      zahlText(m.volumen_cm3, 3) + " cm³, " + zahlText(m.gramm_voll, 3) + " g" + (m.stueck > 1 ? ", " + m.stueck + " Stück" : "") }));
  }
  return li;
}

async function blattZeigen(b) {
  const ansicht = document.getElementById("blatt-ansicht");
  const inhalt = document.getElementById("blatt-inhalt");
  document.getElementById("blatt-titel").textContent = b.name;
  inhalt.textContent = "";
  ansicht.hidden = false;
  if (b.art === "png" || b.art === "svg") {
    inhalt.append(el("img", { src: "blatt/" + b.id, alt: b.name }));
  } else {
    inhalt.append(el("pre", { text: (await holen("blatt/" + b.id)).text }));
  }
  ansicht.scrollIntoView({ block: "nearest" });
}

async function bauplanLaden() {
  const meldung = document.getElementById("bauplan-meldung");
  try {
    const antwort = await holenJson("api/bauplan");
    const plan = antwort.daten;
    if (!antwort.ok) { meldung.textContent = plan.fehler; meldung.classList.add("fehler"); return; }
    const blaetter = plan.blaetter || [];
    const nachId = Object.fromEntries(blaetter.map(b => [b.id, b]));
    meldung.textContent = blaetter.length + " Blätter";
    const stufen = document.getElementById("stufen");
    for (const s of plan.stufen || []) {
      const liste = el("ul", { klasse: "blaetter" });
      for (const id of s.blaetter || []) if (nachId[id]) liste.append(blattLink(nachId[id]));
      stufen.append(el("div", { klasse: "stufe" }, el("h3", { text: s.titel }), el("p", { text: s.text || "" }), liste));
    }
    const gruppen = document.getElementById("gruppen");
    const nachGruppe = new Map();
    for (const b of blaetter) {
      if (!nachGruppe.has(b.gruppe)) nachGruppe.set(b.gruppe, []);
      nachGruppe.get(b.gruppe).push(b);
    }
    for (const [gruppe, liste] of nachGruppe) {
      gruppen.append(el("div", { klasse: "gruppe", "data-gruppe": gruppe }, el("h3", { text: gruppe + " (" + liste.length + ")" }),
                        el("ul", { klasse: "blaetter" }, ...liste.map(blattLink))));
    }
    const kauf = plan.kaufteile && plan.kaufteile.teile;
    if (Array.isArray(kauf)) {
      const summe = kauf.reduce((s, t) => s + (typeof t.preis_eur === "number" ? t.preis_eur * (t.stueck || 1) : 0), 0);
      document.getElementById("kaufteile").append(el("h3", { text: "Zu kaufen (etwa " + zahlText(summe, 5) + " €)" }),
        tabelle(kauf.map(t => [t.name + (t.kennung ? " (" + t.kennung + ")" : ""), (t.stueck || 1) + " × " + zahlText(t.preis_eur, 5) + " €"])));
    }
  } catch (e) {
    meldung.textContent = "Der Bauplan ist nicht lesbar: " + e;
    meldung.classList.add("fehler");
  }
}

// ---- start ----------------------------------------------------------------------------------------

document.getElementById("knopf-zustand").addEventListener("click", () => rechne("api/zustand", {}, "Zustand"));
document.getElementById("knopf-spektrum").addEventListener("click", () =>
  rechne("api/spektrum", { mw_anteil: "mw-anteil", punkte: "punkte" }, "Spektrum"));
document.getElementById("knopf-feld").addEventListener("click", () =>
  rechne("api/stelle_feld", { ziel_G: "ziel-g" }, "Feld stellen"));
document.getElementById("blatt-zu").addEventListener("click", () => { document.getElementById("blatt-ansicht").hidden = true; });

window.werkbankBereit = Promise.all([katalogLaden(), kurvenLaden(), bauplanLaden()]);
