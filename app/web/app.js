// Helpers of the application's own pages, over the shared page helpers of seitenhilfe.js (requests, numbers,
// chart pieces), which every page loads first.
//
// The routes answer with the English words and keys of the job API; only the pages translate them, through
// the one label table WORTE below. Numbers are written as Germans write them (decimal comma) through zahl().
"use strict";

// ---------------------------------------------------------------------------------------------------------
// Words

// Every English word of the routes that a page shows, in German.
const WORTE = {
  stand: {
    running: "läuft", completed: "fertig", failed: "fehlgeschlagen", cancelled: "abgebrochen",
  },
  geraet: {
    CPU: "Prozessor", GPU: "Grafikchip", cpu: "Prozessor", gpu: "Grafikchip", auto: "automatisch",
    mac: "dieser Rechner",
  },
  genauigkeit: {
    double: "doppelt", single: "einfach", "double-float": "doppelt aus zwei einfachen",
  },
  methode: {
    statevector: "Zustandsvektor", stabilizer: "Stabilisator", "pauli-sum": "Pauli-Summe", frame: "Pauli-Rahmen",
    split: "Zerlegung in zwei Hälften", mps: "Matrixproduktzustand", mixed: "gemischt", sector: "Teilchensektor",
    netz: "Tensornetz", grover: "Grover",
  },
  versuch: {
    flip: "Umklappen", coin: "Münzwurf", undo: "Münzwurf rückgängig", bell: "Bell-Paar", adder: "Addierer",
    grover: "Grover mit zwei Qubits", suche: "Große Suche", circuit: "Spielwiese", teilchenlabor: "Teilchenlabor",
    wand: "Verschränkungswand",
  },
};

// The German word of `wert` in the group `gruppe`; an unknown word is shown as it is.
function wort(gruppe, wert) {
  const tabelle = WORTE[gruppe] || {};
  return Object.prototype.hasOwnProperty.call(tabelle, wert) ? tabelle[wert] : String(wert);
}

// ---------------------------------------------------------------------------------------------------------
// Numbers and times

// A share (0 … 1) in percent with enough digits to tell small shares apart ("50 %", "0,049 %").
function prozent(anteil) {
  if (typeof anteil !== "number" || !Number.isFinite(anteil)) return "–";
  const p = anteil * 100;
  return (p >= 10 ? zahl(p, {stellen: 1}) : zahl(p, {gueltig: 2})) + " %";
}

// A duration in seconds as milliseconds or seconds with three significant digits ("0,202 ms", "2,41 s").
function dauer(sekunden) {
  if (typeof sekunden !== "number" || !Number.isFinite(sekunden)) return "–";
  if (sekunden < 1) return zahl(sekunden * 1000, {gueltig: 3}) + " ms";
  if (sekunden < 120) return zahl(sekunden, {gueltig: 3}) + " s";
  return zahl(Math.floor(sekunden / 60)) + " min " + zahl(Math.round(sekunden % 60)) + " s";
}

// A time of the job API (ISO 8601, UTC) as local German date and time.
function uhrzeit(iso) {
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return "–";
  return d.toLocaleString("de-DE", {day: "2-digit", month: "2-digit", year: "numeric", hour: "2-digit",
                                    minute: "2-digit", second: "2-digit"});
}

// The timing fields of a result as one line: the library's own computing time and the whole time of the
// job as the application measured it.
function zeiten(ergebnis) {
  const t = ergebnis && ergebnis.timing ? ergebnis.timing : {};
  const teileZeit = [];
  if (typeof t.core_compute === "number") teileZeit.push("Rechenzeit im Kern " + dauer(t.core_compute));
  if (typeof t.isolated_wall === "number") teileZeit.push("gesamt " + dauer(t.isolated_wall));
  if (typeof t.classical_search_wall === "number") teileZeit.push("klassische Suche " + dauer(t.classical_search_wall));
  const text = teileZeit.join(", ");
  const teile = [];
  if (ergebnis && ergebnis.method) teile.push(wort("methode", ergebnis.method));
  if (ergebnis && ergebnis.device) teile.push(wort("geraet", ergebnis.device));
  if (ergebnis && ergebnis.precision) teile.push("Genauigkeit " + wort("genauigkeit", ergebnis.precision));
  return [text, teile.join(", ")].filter((t) => t).join(" · ");
}

// ---------------------------------------------------------------------------------------------------------
// Page helpers

// Writes a text into the element with the given id; marks it as an error when asked.
function zeigen(id, text, fehler = false) {
  const element = document.getElementById(id);
  if (!element) return;
  element.textContent = text;
  element.classList.toggle("fehler", fehler);
}

// Shows a job's state in German; the English word stays in data-stand for scripts.
function zeigeStand(id, stand) {
  const element = document.getElementById(id);
  if (!element) return;
  element.textContent = stand === "" ? "–" : wort("stand", stand);
  element.dataset.stand = stand;
}

// The job API: submits a request as a job under a fresh client key; resolves to {status, json}.
async function auftragSenden(anfrage) {
  const antwort = await holen("/api/run", {koerper: {request: anfrage, clientKey: crypto.randomUUID()}});
  return {status: antwort.status, json: antwort.json};
}

// Polls a job every 250 ms until its status is no longer "running"; `melden` sees every record.
async function auftragAbwarten(id, melden) {
  for (;;) {
    const antwort = await holen("/api/jobs/" + encodeURIComponent(id));
    if (antwort.status !== 200 || !antwort.json) return antwort.json;
    if (melden) melden(antwort.json);
    if (antwort.json.status !== "running") return antwort.json;
    await new Promise((fertig) => setTimeout(fertig, 250));
  }
}

// Cancels the job with the given id.
async function auftragAbbrechen(id) {
  return holen("/api/cancel", {koerper: {id: id}});
}

// ---------------------------------------------------------------------------------------------------------
// Charts: small SVG drawings of our own, each with labelled axes.

// Tick values for an axis from 0 (or `von`) to `bis`: at most about `anzahl` round steps.
function striche(von, bis, anzahl = 5) {
  if (!(bis > von)) return [von];
  const roh = (bis - von) / anzahl;
  const stufe = Math.pow(10, Math.floor(Math.log10(roh)));
  const schritt = [1, 2, 2.5, 5, 10].map((f) => f * stufe).find((s) => s >= roh) || 10 * stufe;
  const werte = [];
  for (let w = Math.ceil(von / schritt) * schritt; w <= bis + schritt * 1e-9; w += schritt) werte.push(Math.round(w / schritt) * schritt);
  return werte;
}

// An empty chart in the element `id`: the SVG and its plot area {x, y, b, h}.
function diagramm(id, breite, hoehe, rand) {
  const ort = document.getElementById(id);
  ort.textContent = "";
  const svg = svgTeil("svg", {viewBox: `0 0 ${breite} ${hoehe}`, width: breite, height: hoehe, class: "diagramm",
                              role: "img"});
  ort.append(svg);
  return {svg, x: rand.links, y: rand.oben, b: breite - rand.links - rand.rechts, h: hoehe - rand.oben - rand.unten};
}

// A horizontal axis along the bottom of the plot area, with ticks and a title.
function xAchse(d, werte, lage, beschriftung, titel) {
  const g = svgTeil("g", {class: "achse x"});
  g.append(svgTeil("line", {x1: d.x, y1: d.y + d.h, x2: d.x + d.b, y2: d.y + d.h}));
  for (const w of werte) {
    const x = lage(w);
    g.append(svgTeil("line", {x1: x, y1: d.y + d.h, x2: x, y2: d.y + d.h + 4}));
    g.append(svgTeil("text", {x, y: d.y + d.h + 16, "text-anchor": "middle"}, beschriftung(w)));
  }
  g.append(svgTeil("text", {x: d.x + d.b / 2, y: d.y + d.h + 34, "text-anchor": "middle", class: "titel"}, titel));
  d.svg.append(g);
}

// A vertical axis along the left of the plot area, with ticks and a title.
function yAchse(d, werte, lage, beschriftung, titel) {
  const g = svgTeil("g", {class: "achse y"});
  g.append(svgTeil("line", {x1: d.x, y1: d.y, x2: d.x, y2: d.y + d.h}));
  for (const w of werte) {
    const y = lage(w);
    g.append(svgTeil("line", {x1: d.x - 4, y1: y, x2: d.x, y2: y}));
    g.append(svgTeil("text", {x: d.x - 7, y: y + 4, "text-anchor": "end"}, beschriftung(w)));
  }
  const mitte = d.y + d.h / 2;
  g.append(svgTeil("text", {x: 14, y: mitte, "text-anchor": "middle", class: "titel",
                            transform: `rotate(-90 14 ${mitte})`}, titel));
  d.svg.append(g);
}

// The width of a text in an SVG chart at the chart's own size, in a group of class `gruppe` when given
// (measured while the chart is on the page, else estimated from the number of characters).
function textBreite(svg, text, klasse, gruppe) {
  const probe = svgTeil("g", {class: gruppe || ""});
  const teil = svgTeil("text", {x: 0, y: 0, class: klasse || ""}, text);
  probe.append(teil);
  svg.append(probe);
  let breite = 0;
  try { breite = teil.getComputedTextLength(); } catch (fehler) { breite = 0; }
  probe.remove();
  return breite > 0 ? breite : 0.62 * 14 * text.length;
}

// Answer counts as a bar chart in the element `id`, most frequent first (at most 32 bars): one row per
// answer with its count and its share of all shots, the share on a labelled axis. The chart is drawn as
// wide as its place (at most 620 points) with one unit a point, so its text keeps the page's size in a
// narrow card too; it is drawn again when its place changes width.
function balken(id, werte) {
  const element = document.getElementById(id);
  if (!element) return;
  element.textContent = "";
  element.balkenWerte = werte;
  const paare = Object.entries(werte || {}).sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1));
  if (!paare.length) return;
  const summe = paare.reduce((s, p) => s + p[1], 0) || 1;
  const gezeigt = paare.slice(0, 32);
  const platz = element.clientWidth;
  const breite = platz > 0 ? Math.min(620, Math.floor(platz)) : 620;
  element.balkenBreite = platz;
  balkenBeobachten(element);
  const zeile = 24;
  const d = diagramm(id, breite, 58 + zeile * gezeigt.length, {links: 0, rechts: 0, oben: 8, unten: 42});
  const anzahlText = ([, anzahl]) => zahl(anzahl) + " (" + prozent(anzahl / summe) + ")";
  const schluesselBreite = Math.max(...gezeigt.map((p) => textBreite(d.svg, p[0], "antwort", "balken")));
  const anzahlBreite = Math.max(...gezeigt.map((p) => textBreite(d.svg, anzahlText(p), "anzahl", "balken")));
  d.x = Math.min(Math.round(breite * 0.4), Math.ceil(schluesselBreite) + 16);
  d.b = Math.max(24, breite - d.x - Math.ceil(anzahlBreite) - 16);
  const groesste = gezeigt[0][1] / summe;
  const grob = striche(0, groesste, 4);
  const schritt = grob.length > 1 ? grob[1] - grob[0] : groesste;
  const bis = Math.min(1, Math.ceil(groesste / schritt - 1e-9) * schritt) || 1;
  const lage = (w) => d.x + d.b * w / bis;
  // Round ticks from 0 to the axis' end, those between at least 60 points apart, so their texts stay apart.
  const alle = striche(0, bis, 4);
  const ende = alle[alle.length - 1];
  const teilstriche = [alle[0]];
  for (const w of alle.slice(1, -1)) {
    if (lage(w) - lage(teilstriche[teilstriche.length - 1]) >= 60 && lage(ende) - lage(w) >= 60) teilstriche.push(w);
  }
  if (alle.length > 1) teilstriche.push(ende);
  for (const w of teilstriche) {
    d.svg.append(svgTeil("line", {x1: lage(w), y1: d.y, x2: lage(w), y2: d.y + d.h, class: "gitter"}));
  }
  gezeigt.forEach((paar, k) => {
    const [antwort, anzahl] = paar;
    const y = d.y + k * zeile;
    const g = svgTeil("g", {class: "balken", "data-antwort": antwort, "data-anzahl": anzahl});
    g.append(svgTeil("text", {x: d.x - 8, y: y + 16, "text-anchor": "end", class: "antwort"}, antwort));
    g.append(svgTeil("rect", {x: d.x, y: y + 5, width: Math.max(1, d.b * (anzahl / summe) / bis), height: zeile - 10,
                              rx: 2, class: "strich"}));
    g.append(svgTeil("text", {x: d.x + d.b + 8, y: y + 16, class: "anzahl"}, anzahlText(paar)));
    d.svg.append(g);
  });
  const svg = d.svg;
  svg.setAttribute("aria-label", "Antworten und ihr Anteil an " + zahl(summe) + " Schüssen");
  xAchse(d, teilstriche, lage, (w) => prozent(w), "Anteil der Schüsse");
  svg.append(svgTeil("text", {x: 4, y: d.y + d.h + 34, class: "titel"}, "Antwort"));
  // The axis title beside "Antwort", not over it, in a narrow chart.
  const achsenTitel = svg.querySelector(".achse.x .titel");
  const links = 4 + textBreite(svg, "Antwort", "titel") + 12 + textBreite(svg, "Anteil der Schüsse", "titel") / 2;
  if (achsenTitel && Number(achsenTitel.getAttribute("x")) < links) achsenTitel.setAttribute("x", String(Math.ceil(links)));
  if (paare.length > gezeigt.length) {
    const rest = paare.slice(gezeigt.length).reduce((s, p) => s + p[1], 0);
    const hinweis = document.createElement("p");
    hinweis.className = "leise";
    hinweis.textContent = "Dazu " + zahl(paare.length - gezeigt.length) + " seltenere Antworten mit zusammen " +
        zahl(rest) + " Schüssen (" + prozent(rest / summe) + ").";
    element.append(hinweis);
  }
}

// Draws a bar chart again when its place changes width (a window made narrower or wider, a closed part
// opened).
const balkenBeobachter = typeof ResizeObserver === "function" ? new ResizeObserver((eintraege) => {
  for (const eintrag of eintraege) {
    const element = eintrag.target;
    if (Math.abs(element.clientWidth - (element.balkenBreite || 0)) >= 1 && element.id) {
      balken(element.id, element.balkenWerte);
    }
  }
}) : null;

function balkenBeobachten(element) {
  if (!balkenBeobachter || element.balkenBeobachtet) return;
  element.balkenBeobachtet = true;
  balkenBeobachter.observe(element);
}

// A colour from white (0) to dark blue (1).
function blau(t) {
  t = Math.max(0, Math.min(1, t));
  return "rgb(" + Math.round(255 - 225 * t) + "," + Math.round(255 - 180 * t) + "," + Math.round(255 - 75 * t) + ")";
}

// Occupations as a heat map: sites across, the rows (time steps `schritte[r]`) down, with a colour scale.
function waermebild(id, zeilen, schritte) {
  const element = document.getElementById(id);
  if (!element) return;
  element.textContent = "";
  if (!zeilen.length || !zeilen[0].length) return;
  const plaetze = zeilen[0].length;
  const d = diagramm(id, 620, 330, {links: 64, rechts: 110, oben: 10, unten: 44});
  d.svg.setAttribute("aria-label", "Besetzung je Platz und Zeitschritt");
  const b = d.b / plaetze, h = d.h / zeilen.length;
  const karte = svgTeil("g", {class: "karte"});
  zeilen.forEach((zeile, r) => zeile.forEach((n, i) => {
    karte.append(svgTeil("rect", {x: d.x + i * b, y: d.y + r * h, width: b + 0.5, height: h + 0.5, fill: blau(n)},));
  }));
  d.svg.append(karte);
  const platzStriche = striche(0, plaetze - 1, Math.min(8, plaetze - 1)).filter((w) => Number.isInteger(w));
  xAchse(d, platzStriche, (w) => d.x + (w + 0.5) * b, (w) => zahl(w), "Platz auf der Kette");
  const letzter = schritte[schritte.length - 1];
  const schrittStriche = striche(0, letzter, 6).filter((w) => Number.isInteger(w));
  yAchse(d, schrittStriche, (w) => d.y + (w / (letzter || 1)) * (d.h - h) + h / 2, (w) => zahl(w), "Zeitschritt");
  // Colour scale with its values.
  const sx = d.x + d.b + 28, sh = d.h;
  const verlauf = svgTeil("linearGradient", {id: id + "-skala", x1: 0, y1: 1, x2: 0, y2: 0});
  for (const t of [0, 0.5, 1]) verlauf.append(svgTeil("stop", {offset: t, "stop-color": blau(t)}));
  const defs = svgTeil("defs");
  defs.append(verlauf);
  d.svg.append(defs);
  d.svg.append(svgTeil("rect", {x: sx, y: d.y, width: 14, height: sh, fill: `url(#${id}-skala)`, stroke: "#8a919e"}));
  for (const t of [0, 0.25, 0.5, 0.75, 1]) {
    const y = d.y + sh * (1 - t);
    d.svg.append(svgTeil("line", {x1: sx + 14, y1: y, x2: sx + 18, y2: y, class: "achse-strich"}));
    d.svg.append(svgTeil("text", {x: sx + 21, y: y + 4, class: "skala"}, zahl(t, {stellen: 2})));
  }
  d.svg.append(svgTeil("text", {x: sx - 4, y: d.y + sh + 34, class: "titel"}, "Besetzung"));
}

// One or more series as a line chart. `reihen` is a list of {name, x: [...], y: [...], klasse}; the legend
// names every series.
function linienbild(id, reihen, {xTitel, yTitel, yBis, yLog = false, hoehe = 240} = {}) {
  const element = document.getElementById(id);
  if (!element) return;
  element.textContent = "";
  const alle = reihen.filter((r) => r.x.length);
  if (!alle.length) return;
  const d = diagramm(id, 620, hoehe, {links: 70, rechts: 20, oben: 28, unten: 44});
  d.svg.setAttribute("aria-label", yTitel + " über " + xTitel);
  const xs = alle.flatMap((r) => r.x), ys = alle.flatMap((r) => r.y);
  const xVon = Math.min(...xs), xBis = Math.max(...xs);
  const lx = (w) => d.x + (xBis > xVon ? (w - xVon) / (xBis - xVon) : 0.5) * d.b;
  let ly, yWerte;
  if (yLog) {
    const oben = Math.pow(2, Math.ceil(Math.log2(Math.max(2, ...ys))));
    ly = (w) => d.y + d.h - d.h * Math.log2(Math.max(1, w)) / Math.log2(oben);
    yWerte = [];
    for (let w = 1; w <= oben; w *= (oben > 256 ? 4 : 2)) yWerte.push(w);
  } else {
    const oben = yBis !== undefined ? yBis : Math.max(...ys, 0) || 1;
    ly = (w) => d.y + d.h - d.h * w / oben;
    yWerte = striche(0, oben, 4);
  }
  for (const w of yWerte) d.svg.append(svgTeil("line", {x1: d.x, y1: ly(w), x2: d.x + d.b, y2: ly(w), class: "gitter"}));
  xAchse(d, striche(xVon, xBis, 6).filter((w) => Number.isInteger(w)), lx, (w) => zahl(w), xTitel);
  yAchse(d, yWerte, ly, (w) => zahl(w, {gueltig: 3}), yTitel);
  let legende = d.x;
  for (const r of alle) {
    const punkte = r.x.map((x, k) => lx(x) + "," + ly(r.y[k])).join(" ");
    d.svg.append(svgTeil("polyline", {points: punkte, class: "linie " + (r.klasse || "")}));
    if (r.x.length <= 40) {
      r.x.forEach((x, k) => d.svg.append(svgTeil("circle", {cx: lx(x), cy: ly(r.y[k]), r: 2.5, class: "punkt " + (r.klasse || "")})));
    }
    d.svg.append(svgTeil("line", {x1: legende, y1: 12, x2: legende + 20, y2: 12, class: "linie " + (r.klasse || "")}));
    d.svg.append(svgTeil("text", {x: legende + 26, y: 16, class: "legende"}, r.name));
    legende += 40 + 7 * r.name.length;
  }
}
