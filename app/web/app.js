// Shared helpers of the application's own pages.
//
// holen(pfad, {methode, koerper}) asks the application through its own scheme and resolves to
// {status, ok, text, json, art, cache}. A body always goes out as a string (objects are sent as JSON
// text): the application reads bodies as bytes and never receives Blobs.
"use strict";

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

// Writes a text into the element with the given id; marks it as an error when asked.
function zeigen(id, text, fehler = false) {
  const element = document.getElementById(id);
  if (!element) return;
  element.textContent = text;
  element.classList.toggle("fehler", fehler);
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

// Seconds as a short text with a decimal point ("0.0123 s").
function sekunden(wert) {
  return typeof wert === "number" ? wert.toPrecision(3) + " s" : "–";
}

// The timing fields of a result as one line.
function zeiten(ergebnis) {
  const t = ergebnis && ergebnis.timing ? ergebnis.timing : {};
  let text = "Kern " + sekunden(t.core_compute) + ", im Prozess " + sekunden(t.total_inprocess) +
      ", Wand " + sekunden(t.isolated_wall);
  if (typeof t.classical_search_wall === "number") text += ", klassische Suche " + sekunden(t.classical_search_wall);
  return text;
}

// Draws answer counts as bars into the element with the given id, most frequent first.
function balken(id, werte) {
  const element = document.getElementById(id);
  if (!element) return;
  element.textContent = "";
  const paare = Object.entries(werte || {}).sort((a, b) => b[1] - a[1] || (a[0] < b[0] ? -1 : 1));
  const groesste = paare.length ? paare[0][1] : 1;
  for (const [antwort, anzahl] of paare.slice(0, 32)) {
    const zeile = document.createElement("div");
    zeile.className = "balken";
    zeile.dataset.antwort = antwort;
    const name = document.createElement("code");
    name.textContent = antwort;
    const strich = document.createElement("span");
    strich.className = "strich";
    strich.style.width = Math.max(1, Math.round(240 * anzahl / groesste)) + "px";
    const zahl = document.createElement("span");
    zahl.className = "anzahl";
    zahl.textContent = String(anzahl);
    zeile.append(name, strich, zahl);
    element.append(zeile);
  }
}
