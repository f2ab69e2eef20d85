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
