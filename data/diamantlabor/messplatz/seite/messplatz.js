// The station page: status, start and cancel, the run polled every half second as a chart, the logbook,
// the exchange with the controller and the computed data. Requests go to the station's own routes; requests,
// numbers and the chart's pieces come from the shared page helpers (seitenhilfe.js).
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
// The key figures of each experiment's result: key, label, unit, decimals, and the key of the computed
// value in the result's "rechnung" where there is one.
const KENNZAHLEN = {
  resonanz: [
    { k: "f0_MHz", name: "Linie", einheit: "MHz", stellen: 3, r: "frequenz_MHz" },
    { k: "tiefe", name: "Tiefe", einheit: "", stellen: 4, band: ["einbruch_von", "einbruch_bis"] },
    { k: "breite_MHz", name: "Breite", einheit: "MHz", stellen: 3, r: "breite_MHz" },
    { k: "feld_G", name: "Feld", einheit: "G", stellen: 1 },
  ],
  rabi: [
    { k: "halbe_drehung_us", name: "Halbe Drehung", einheit: "µs", stellen: 3, r: "halbe_drehung_us" },
    { k: "kontrast", name: "Kontrast", einheit: "", stellen: 3, r: "kontrast" },
  ],
  ramsey: [{ k: "schwingung_MHz", name: "Schwingung", einheit: "MHz", stellen: 2 }],
  echo: [{ k: "halbwert_us", name: "Halbwertszeit", einheit: "µs", stellen: 2 }],
  bell: [
    { k: "verschiebung_grad", name: "Phasenabstand", einheit: "°", stellen: 0, r: "verschiebung_grad" },
    { k: "hub_mit", name: "Hub verschränkt", einheit: "", stellen: 4, r: "hub_mit" },
    { k: "hub_ohne", name: "Hub ohne Elektron", einheit: "", stellen: 4, r: "hub_ohne" },
    { k: "schwingungen", name: "Ganze Schwingungen", einheit: "", stellen: 0 },
  ],
  kernlinie: [
    { k: "mitte_kHz", name: "Abstand zur Rechnung", einheit: "kHz", stellen: 2 },
    { k: "kernlinie_MHz", name: "Kernlinie", einheit: "kHz", stellen: 2, mal: 1000 },
    { k: "breite_kHz", name: "Breite", einheit: "kHz", stellen: 2 },
    { k: "tiefe", name: "Tiefe", einheit: "", stellen: 4 },
  ],
  kernrabi: [
    { k: "rabi_kHz", name: "Kern-Rabi", einheit: "kHz", stellen: 2, r: "rabi_kHz" },
    { k: "pi_us", name: "Pi-Puls", einheit: "µs", stellen: 0, r: "pi_us" },
    { k: "rfhalb_us", name: "Halbpuls", einheit: "µs", stellen: 0 },
  ],
};
const URTEILE = {
  im_band: "wie gerechnet", anders: "anders als gerechnet", rand: "am Rand der Suche",
  tiefer: "tiefer als gerechnet", flacher: "flacher als gerechnet",
  langsamer: "langsamer als gerechnet", schneller: "schneller als gerechnet",
  schwach: "schwach", stark: "stark",
};
const QUELLEN = { gemessen: "gemessen", gerechnet: "gerechnet" };

let rechnung = null;   // "rechnung.json", fetched once for the computed resonance curve
let bellRechnung = null;  // "rechnung-bell.json": the computed line and half pulse a Bell run falls back to
let laeuftGerade = false;
// The exchange log shows the last 60 exchanges, and the status probe adds one every few seconds. The run's own
// exchange is therefore gathered while the run goes and kept apart, so it stays readable after the run.
let letzteZeilen = [];   // the log's lines at the last fetch
let laufGespraech = null;  // { kopf, zeilen, luecke, sammeln } of the current or last run
let protokollKette = Promise.resolve();  // fetches of the log one after the other
const LAUF_ZEILEN_HOECHSTENS = 2000;

const $ = (id) => document.getElementById(id);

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
  // The log as it stands before the start: what comes after it is the run's.
  await zeigeProtokoll().catch(() => {});
  const { status, daten } = await holenJson("api/messen", { koerper: anfrage() });
  if (status === 200) laufGespraechBeginnen("");
  if (status !== 200) {
    $("meldung").textContent = daten.fehler || "Start abgelehnt.";
    return;
  }
  laeuftGerade = true;
  await zeigeLauf();
}

// Starts gathering a run's exchange from the log's lines seen last.
function laufGespraechBeginnen(kopf) {
  laufGespraech = { kopf, zeilen: [], luecke: false, sammeln: true };
}

async function abbrechen() {
  await holenJson("api/abbrechen", { koerper: {} });
}

async function zeigeZustand() {
  // Each status probes the controller once: only while the page is seen and no run goes.
  if (laeuftGerade || document.hidden) return;
  const { daten } = await holenJson("api/zustand");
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
  zeile("Wandler", `${kommaZahl(daten.wandler_V, 4)} V, zweite Diode ${kommaZahl(daten.zweite_V, 4)} V`);
  const b = bellRechnung || {};
  zeile("Kernlinie", daten.kernlinie
    ? `${kommaZahl(daten.kernlinie.MHz * 1000, 2)} kHz, gemessen am ${daten.kernlinie.zeit}. Bell und die Eichung nehmen diese Linie.`
    : "noch nicht gesucht. Bell und die Eichung nehmen die gerechnete Linie" +
      (typeof b.kernlinie_MHz === "number" ? ` (${kommaZahl(b.kernlinie_MHz * 1000, 2)} kHz).` : "."));
  zeile("Radiowelle", daten.radiowelle
    ? `Halbpuls ${kommaZahl(daten.radiowelle.us, 0)} µs (${kommaZahl(daten.radiowelle.rabi_kHz, 2)} kHz), gemessen am ` +
      `${daten.radiowelle.zeit}. Bell und die Kernliniensuche nehmen diesen Puls.`
    : "noch nicht geeicht. Bell nimmt den gerechneten Halbpuls" +
      (typeof b.rf_halbpuls_us === "number" ? ` (${kommaZahl(b.rf_halbpuls_us, 0)} µs).` : "."));
  if (daten.fehler) zeile("Fehler", daten.fehler);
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

  bild.append(svgTeil("line", { class: "achse", x1: L, y1: U, x2: R, y2: U }));
  bild.append(svgTeil("line", { class: "achse", x1: L, y1: O, x2: L, y2: U }));
  const xWerte = teilung(von, bis, 4), yWerte = teilung(unten, oben, 4);
  for (let k = 0; k <= 4; k++) {
    const x = xWerte[k], y = yWerte[k];
    bild.append(svgTeil("text", { class: "beschriftung", x: sx(x), y: U + 16, "text-anchor": "middle" }, kommaZahl(x, 2)));
    bild.append(svgTeil("text", { class: "beschriftung", x: L - 6, y: sy(y) + 4, "text-anchor": "end" }, kommaZahl(y, 3)));
  }
  bild.append(svgTeil("text", { class: "beschriftung", x: (L + R) / 2, y: 312, "text-anchor": "middle" }, einheit));
  bild.append(svgTeil("text", { class: "beschriftung", x: 14, y: (O + U) / 2, transform: `rotate(-90 14 ${(O + U) / 2})`,
    "text-anchor": "middle" }, "Leuchten relativ"));
  if (rechnungKurve.length > 1) {
    const weg = rechnungKurve.map(([x, y], i) => `${i ? "L" : "M"}${sx(x).toFixed(1)},${sy(y).toFixed(1)}`).join(" ");
    bild.append(svgTeil("path", { class: "rechnung", d: weg }));
  }
  if (punkte.some((p) => typeof p.v_ohne === "number")) {
    bild.append(svgTeil("circle", { class: "punkt", cx: R - 170, cy: O + 8, r: 3 }));
    bild.append(svgTeil("text", { class: "beschriftung", x: R - 162, y: O + 12 }, "verschränkt"));
    bild.append(svgTeil("circle", { class: "ohne", cx: R - 90, cy: O + 8, r: 3 }));
    bild.append(svgTeil("text", { class: "beschriftung", x: R - 82, y: O + 12 }, "ohne Elektron"));
  }
  for (const p of punkte) {
    const x = sx(p[xName]);
    if (p.s) bild.append(svgTeil("line", { class: "balken", x1: x, x2: x, y1: sy(p.v - p.s), y2: sy(p.v + p.s) }));
    bild.append(svgTeil("circle", { class: "punkt", cx: x, cy: sy(p.v), r: 2.5 }));
    if (typeof p.v_ohne === "number") bild.append(svgTeil("circle", { class: "ohne", cx: x, cy: sy(p.v_ohne), r: 2.5 }));
  }
}

// Where the run stands, for its header: a run that ended with an error was refused (before its first point)
// or failed, however many points it has.
function laufStand(lauf, anzahl, soll) {
  const nach = anzahl === 1 ? "einem Punkt" : `${anzahl} Punkten`;
  if (lauf.laeuft) return `läuft, ${anzahl} von ${soll} Punkten`;
  if (lauf.fehler) return anzahl === 0 ? "abgelehnt, kein Punkt gemessen" : `fehlgeschlagen nach ${nach}`;
  if (lauf.abgebrochen) return `abgebrochen nach ${nach}`;
  return `fertig, ${anzahl} ${anzahl === 1 ? "Punkt" : "Punkte"}`;
}

async function zeigeLauf() {
  const { daten } = await holenJson("api/lauf");
  if (daten.leer) return;
  const fertig = !daten.laeuft;
  const anzahl = (daten.punkte || []).length;
  const soll = (daten.einst || {}).punkte;
  $("lauf-kopf").textContent = `${daten.zeit} · ${(daten.einst || {}).versuch} · ${laufStand(daten, anzahl, soll)}`;
  zeichne(daten);
  // A failed run's message stands where its chart is; a run refused before its first point has no chart.
  const fehler = $("fehler");
  fehler.textContent = daten.fehler || "";
  fehler.hidden = !daten.fehler;
  fehler.classList.toggle("ohne-kurve", Boolean(daten.fehler) && anzahl === 0);
  $("kurve").toggleAttribute("hidden", Boolean(daten.fehler) && anzahl === 0);  // an SVG element has no .hidden
  $("satz").textContent = daten.ergebnis && daten.ergebnis.satz ? daten.ergebnis.satz : "";
  zeigeKennzahlen(daten);
  if (!fertig && !(laufGespraech && laufGespraech.sammeln)) laufGespraechBeginnen("");
  if (laufGespraech && laufGespraech.sammeln) laufGespraech.kopf = `${daten.zeit} · ${(daten.einst || {}).versuch}`;
  if (laeuftGerade && fertig) {
    // The run's last exchanges, then the gathering ends before the next probe.
    await zeigeProtokoll().catch(() => {});
    if (laufGespraech) laufGespraech.sammeln = false;
    zeigeLaufGespraech();
    await zeigeLogbuch();
  }
  laeuftGerade = !fertig;
}

// One figure of a result as text ("–" when it is missing).
function kennzahl(wert, z) {
  if (typeof wert !== "number") return "–";
  const abstand = z.einheit && z.einheit !== "°" ? " " : "";
  return kommaZahl(wert * (z.mal || 1), z.stellen) + abstand + z.einheit;
}

// The finished run's key figures beside the computed ones, its verdict, and where a run on the nuclear spin
// took the line and the pulse from.
function zeigeKennzahlen(lauf) {
  const tabelle = $("kennzahlen");
  const koerper = tabelle.querySelector("tbody");
  koerper.textContent = "";
  const e = lauf.ergebnis;
  const einst = lauf.einst || {};
  tabelle.hidden = !e;
  if (!e) return;
  const zeile = (name, gemessen, gerechnet) => {
    const tr = document.createElement("tr");
    for (const text of [name, gemessen, gerechnet]) {
      const td = document.createElement("td");
      td.textContent = text;
      tr.append(td);
    }
    koerper.append(tr);
  };
  const r = e.rechnung || {};
  for (const z of KENNZAHLEN[einst.versuch] || []) {
    let gerechnet = "";
    if (z.r) gerechnet = kennzahl(r[z.r], z);
    if (z.band && typeof r[z.band[0]] === "number")
      gerechnet = `${kennzahl(r[z.band[0]], z)} bis ${kennzahl(r[z.band[1]], z)}`;
    zeile(z.name, kennzahl(e[z.k], z), gerechnet);
  }
  if (e.urteil) zeile("Urteil", URTEILE[e.urteil] || e.urteil, "");
  if (einst.kernlinie_quelle) {
    zeile("Kernlinie genommen", `${kommaZahl(einst.kernlinie_MHz * 1000, 2)} kHz`, QUELLEN[einst.kernlinie_quelle] || "");
  }
  if (einst.rfhalb_quelle) zeile("Halbpuls genommen", `${kommaZahl(einst.rfhalb_us, 0)} µs`, QUELLEN[einst.rfhalb_quelle] || "");
}

async function zeigeLogbuch() {
  const { daten } = await holenJson("api/logbuch");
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
    const z = (KENNZAHLEN[m.versuch] || []).find((k) => typeof m[k.k] === "number");
    const zellen = [m.versuch, String(m.punkte), befund.join(", "), z ? `${z.name} ${kennzahl(m[z.k], z)}` : ""];
    zeile.append(zeit);
    for (const text of zellen) {
      const zelle = document.createElement("td");
      zelle.textContent = text;
      zeile.append(zelle);
    }
    koerper.append(zeile);
  }
}

function protokollText(zeilen) {
  return zeilen.map((z) => `${z.zeit}  > ${z.hin}\n          < ${z.her}`).join("\n");
}

function gleicheZeile(a, b) {
  return a.zeit === b.zeit && a.hin === b.hin && a.her === b.her;
}

// The lines of `jetzt` that came after `vorher`: both are the log's last lines, so the longest end of `vorher`
// that begins `jetzt` is what both saw. Without such overlap everything is new and lines may be missing between.
function neueZeilen(vorher, jetzt) {
  for (let k = Math.min(vorher.length, jetzt.length); k > 0; k--) {
    let gleich = true;
    for (let i = 0; i < k && gleich; i++) gleich = gleicheZeile(vorher[vorher.length - k + i], jetzt[i]);
    if (gleich) return { zeilen: jetzt.slice(k), luecke: false };
  }
  return { zeilen: jetzt, luecke: vorher.length > 0 && jetzt.length > 0 };
}

function zeigeLaufGespraech() {
  const teil = $("lauf-gespraech");
  if (!laufGespraech) return;
  teil.hidden = false;
  $("lauf-gespraech-kopf").textContent = laufGespraech.kopf;
  const feld = $("protokoll-lauf");
  const unten = feld.scrollTop + feld.clientHeight >= feld.scrollHeight - 4;
  feld.textContent = (laufGespraech.luecke ? "… (nicht alle Zeilen des Laufs sind hier: das Gespräch war schneller als die Anzeige)\n" : "") +
    protokollText(laufGespraech.zeilen);
  if (unten) feld.scrollTop = feld.scrollHeight;
}

async function protokollHolen() {
  const { daten } = await holenJson("api/protokoll");
  const jetzt = daten.zeilen;
  if (laufGespraech && laufGespraech.sammeln) {
    const neu = neueZeilen(letzteZeilen, jetzt);
    laufGespraech.zeilen.push(...neu.zeilen);
    if (neu.luecke) laufGespraech.luecke = true;
    if (laufGespraech.zeilen.length > LAUF_ZEILEN_HOECHSTENS) {
      laufGespraech.zeilen.splice(0, laufGespraech.zeilen.length - LAUF_ZEILEN_HOECHSTENS);
      laufGespraech.luecke = true;
    }
    zeigeLaufGespraech();
  }
  letzteZeilen = jetzt;
  const feld = $("protokoll");
  const unten = feld.scrollTop + feld.clientHeight >= feld.scrollHeight - 4;
  feld.textContent = protokollText(jetzt);
  if (unten) feld.scrollTop = feld.scrollHeight;
}

// One fetch of the log at a time, so that no line is gathered twice.
function zeigeProtokoll() {
  protokollKette = protokollKette.then(protokollHolen, protokollHolen);
  return protokollKette;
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
  try { rechnung = (await holenJson("api/rechnung")).daten; } catch (fehler) { rechnung = null; }
  try { bellRechnung = (await holenJson("api/rechnung-bell")).daten; } catch (fehler) { bellRechnung = null; }
  await zeigeLauf().catch(() => {});
  await zeigeLogbuch().catch(() => {});
  immerWieder(zeigeLauf, 500);
  immerWieder(zeigeProtokoll, 1000);
  immerWieder(zeigeZustand, 3000);
  // A page seen again shows the status at once.
  document.addEventListener("visibilitychange", () => { if (!document.hidden) zeigeZustand().catch(() => {}); });
});
