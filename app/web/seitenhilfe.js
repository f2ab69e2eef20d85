// Helpers every page shares, the application's own pages and the diamond lab's station and workbench:
// requests through the application's scheme, numbers as Germans write them, the pieces of an SVG chart.
// Each page loads this file from the scheme's root ("/seitenhilfe.js") before its own script.
//
// holen(pfad, {methode, koerper}) resolves to {status, ok, text, json, art, cache}, `json` only for a JSON
// reply; holenJson(pfad, {methode, koerper}) resolves to {status, ok, daten} and fails when the body is no
// JSON. A body always goes out as a string (objects are sent as JSON text): the application reads bodies as
// bytes and never receives Blobs.
"use strict";

// ---------------------------------------------------------------------------------------------------------
// Requests

async function holen(pfad, optionen = {}) {
  const methode = optionen.methode || (optionen.koerper === undefined ? "GET" : "POST");
  const anfrage = { method: methode, cache: "no-store" };
  if (optionen.koerper !== undefined) {
    anfrage.body = typeof optionen.koerper === "string" ? optionen.koerper : JSON.stringify(optionen.koerper);
    anfrage.headers = { "Content-Type": "application/json" };
  }
  const antwort = await fetch(pfad, anfrage);
  const text = await antwort.text();
  let json = null;
  const art = antwort.headers.get("Content-Type") || "";
  if (art.startsWith("application/json")) {
    try { json = JSON.parse(text); } catch (e) { json = null; }
  }
  return {
    status: antwort.status,
    ok: antwort.ok,
    text: text,
    json: json,
    art: art,
    cache: antwort.headers.get("Cache-Control") || "",
  };
}

// The lab's routes answer every request, a refusal too, with JSON whatever the Content-Type says.
async function holenJson(pfad, optionen = {}) {
  const antwort = await holen(pfad, optionen);
  return { status: antwort.status, ok: antwort.ok, daten: JSON.parse(antwort.text) };
}

// ---------------------------------------------------------------------------------------------------------
// Numbers

const zahlFormate = new Map();

// A number as Germans write it, thousands grouped; `stellen` fixes the decimals, `gueltig` the significant
// digits instead, `hoechstens` only bounds the decimals. "–" for what is no finite number.
function zahl(wert, {stellen, gueltig, hoechstens} = {}) {
  if (typeof wert !== "number" || !Number.isFinite(wert)) return "–";
  const schluessel = stellen + "/" + gueltig + "/" + hoechstens;
  if (!zahlFormate.has(schluessel)) {
    const optionen = {};
    if (stellen !== undefined) { optionen.minimumFractionDigits = stellen; optionen.maximumFractionDigits = stellen; }
    if (gueltig !== undefined) optionen.maximumSignificantDigits = gueltig;
    if (hoechstens !== undefined) optionen.maximumFractionDigits = hoechstens;
    zahlFormate.set(schluessel, new Intl.NumberFormat("de-DE", optionen));
  }
  return zahlFormate.get(schluessel).format(wert);
}

// A number with a decimal comma and no thousands grouping, as a measurement's figures and an input field
// show it: `stellen` fixed decimals, or without them the shortest text that reads back as the same number.
// "–" for what is no number.
function kommaZahl(wert, stellen) {
  if (typeof wert !== "number") return "–";
  return (stellen === undefined ? String(wert) : wert.toFixed(stellen)).replace(".", ",");
}

// ---------------------------------------------------------------------------------------------------------
// Charts: the pieces of the small SVG drawings the pages make themselves.

const SVG = "http://www.w3.org/2000/svg";

// An SVG element with the given attributes and, when given, its text.
function svgTeil(art, merkmale = {}, text) {
  const e = document.createElementNS(SVG, art);
  for (const [k, v] of Object.entries(merkmale)) e.setAttribute(k, String(v));
  if (text !== undefined) e.textContent = text;
  return e;
}

// `anzahl` + 1 values evenly from `von` to `bis`, both ends included: the ticks of an axis without round steps.
function teilung(von, bis, anzahl) {
  const werte = [];
  for (let k = 0; k <= anzahl; k++) werte.push(von + (bis - von) * k / anzahl);
  return werte;
}
