#!/usr/bin/python3
"""Writes the workbench's stand-in lab data below data/diamantlabor/ (checked in; run again after a change).

Usage: werkbankdaten.py [LABORORDNER] [--programme HELFERORDNER]
       (default: data/diamantlabor of this repository; HELFERORDNER holds steinaufbau and steinrechner, as
       build/release/libexec/phasenhof; without it the curve files stay as they are)

Writes the build plan (nachbau/stufen.json, kaufteile.json, pruefung-bau.json), every sheet of the build
plan (short German texts and logs, PNG and SVG pictures, ASCII STL print files sized from pruefung-bau.json,
gzip tar packages), the mounted parts of the 3D view (nachbau/einbau/) and the five curves, computed by
steinaufbau and steinrechner from the start setup.
Every file is the same byte for byte at every run (no dates, fixed archive times).
"""
import gzip
import io
import json
import math
import os
import struct
import subprocess
import sys
import tarfile
import zlib

# The sheets: key, group, title, path (below the lab root). Same rows as the workbench's table.
BLAETTER = [
    ("urteil", "Bauen", "Klappt der Nachbau? Urteil je Stufe", "nachbau/URTEIL.md"),
    ("inbetriebnahme", "Bauen", "Inbetriebnahme Schritt für Schritt", "nachbau/INBETRIEBNAHME.md"),
    ("schaltplan", "Bauen", "Schaltplan der Stufe 1 in Worten", "nachbau/SCHALTPLAN.md"),
    ("anpassen", "Bauen", "Wenn etwas nicht passt: Teile anpassen", "nachbau/ANPASSEN.md"),
    ("werkzeug", "Bauen", "Werkzeug und Verbrauchsmaterial", "nachbau/WERKZEUG.md"),
    ("stueckliste", "Bauen", "Stückliste mit Preisen", "nachbau/STUECKLISTE.md"),
    ("messplatz", "Bauen", "Der Messplatz am Raspberry", "nachbau/MESSPLATZ.md"),
    ("pico-programm", "Bauen", "Programm für den Pico: Bericht und erste Probe", "messplatz/pico/README.md"),
    ("raspberry-einrichten", "Bauen", "Raspberry einrichten", "nachbau/RASPBERRY.md"),
    ("messplatz-readme", "Bauen", "Was die Seite des Messplatzes zeigt", "nachbau/MESSPLATZ-SEITE.md"),
    ("entwurf", "Bauen", "Entwurf des Aufbaus", "nachbau/ENTWURF.md"),
    ("stufe2-teile", "Bauen", "Stufe 2: Teile für Mikrowelle und Magnet", "nachbau/STUFE2-TEILE.md"),
    ("wandler", "Bauen", "Der Strom-Spannungs-Wandler", "nachbau/WANDLER.md"),
    ("stufe3", "Bauen", "Stufe 3: Radiowelle und Kernspin", "nachbau/STUFE3.md"),
    ("stufe4", "Bauen", "Stufe 4: der Bell-Zustand", "nachbau/STUFE4.md"),
    ("gestell", "Bauen", "Das Gestell bauen", "nachbau/GESTELL.md"),
    ("joch", "Bauen", "Joch und Magnete einsetzen", "nachbau/JOCH.md"),
    ("passprobe", "Bauen", "Passprobe drucken und prüfen", "nachbau/PASSPROBE.md"),
    ("einschub", "Bauen", "Der Einschub für den Stein", "nachbau/EINSCHUB.md"),
    ("laserwiege", "Bauen", "Die Laserwiege justieren", "nachbau/LASERWIEGE.md"),
    ("labor-readme", "Rechnen", "Machbarkeit: das Modell und seine Prüfung", "README.md"),
    ("zuzazid-readme", "Rechnen", "Die Rechenprogramme steinaufbau und steinrechner", "zuzazid/README.md"),
    ("werkbank-readme", "Rechnen", "Die Werkbank selbst", "werkbank/README.md"),
    ("dauerbetrieb-log", "Protokolle", "Stufe 1 im Dauerbetrieb", "nachbau/dauerbetrieb.log"),
    ("pulse-stufe2-log", "Protokolle", "Stufe 2: die ersten Pulse", "nachbau/pulse-stufe2.log"),
    ("wandler-log", "Protokolle", "Der Wandler im Test", "nachbau/wandler.log"),
    ("ersatzstein-log", "Protokolle", "Der Ersatzstein", "nachbau/ersatzstein.log"),
    ("qubit-log", "Protokolle", "Das Qubit: Rabi und Ramsey", "nachbau/qubit.log"),
    ("stufe3-log", "Protokolle", "Stufe 3 im Test", "nachbau/stufe3.log"),
    ("bell-log", "Protokolle", "Der Bell-Versuch", "nachbau/bell.log"),
    ("kernlinie-log", "Protokolle", "Die Suche nach der Kernlinie", "nachbau/kernlinie.log"),
    ("dj-log", "Protokolle", "Die erste Rechnung", "nachbau/dj.log"),
    ("spule-schleife-log", "Protokolle", "Spule und Schleife vermessen", "nachbau/spule-schleife.log"),
    ("stufe2-reserve-log", "Protokolle", "Stufe 2: Reserve der Mikrowelle", "nachbau/stufe2-reserve.log"),
    ("kernrabi-log", "Protokolle", "Rabi am Kernspin", "nachbau/kernrabi.log"),
    ("nachbau-log", "Protokolle", "Tagebuch des Nachbaus", "nachbau/nachbau.log"),
    ("pruefung-log", "Protokolle", "Prüfung des Modells, 26 Punkte", "pruefung.log"),
    ("katalog-log", "Protokolle", "Prüfung des Teilekatalogs", "zuzazid/katalog.log"),
    ("bau-json", "Protokolle", "Prüfung der Druckteile", "nachbau/pruefung-bau.json"),
    ("bild-steckplan", "Bilder", "Steckplan der Stufe 1", "nachbau/steckplan.svg"),
    ("bild-schaltplan", "Bilder", "Schaltplan des Wandlers", "nachbau/schaltplan.svg"),
    ("bild-passprobe-oben", "Bilder", "Passprobe von oben", "nachbau/bilder/passprobe-oben.png"),
    ("paket-messplatz", "Software und Konstruktion",
     "Messplatz und Programm für den Pico, als Paket für den Raspberry", "messplatz/paket/messplatz-paket.tar.gz"),
    ("paket-konstruktion", "Software und Konstruktion",
     "Konstruktion der Druckteile: OpenSCAD-Dateien und Bauskript", "nachbau/paket/konstruktion-paket.tar.gz"),
    ("bild-spule", "Bilder", "Die Spule", "nachbau/bilder/spule.png"),
    ("bild-gestell", "Bilder", "Gestell von vorn", "nachbau/gestell.png"),
    ("bild-haube", "Bilder", "Die Haube", "nachbau/bilder/haube.png"),
    ("bild-gestell-oben", "Bilder", "Gestell von oben", "nachbau/bilder/gestell-oben.png"),
    ("bild-gestell-seite", "Bilder", "Gestell von der Seite", "nachbau/bilder/gestell-seite.png"),
    ("bild-gestell-kleinteile", "Bilder", "Kleinteile des Gestells", "nachbau/bilder/gestell-kleinteile.png"),
    ("bild-schleife", "Bilder", "Die Schleife am Stein", "nachbau/bilder/schleife.png"),
    ("bild-zusammenbau", "Bilder", "Alles zusammengebaut", "nachbau/bilder/zusammenbau.png"),
    ("bild-einschub", "Bilder", "Der Einschub", "nachbau/bilder/einschub.png"),
    ("bild-zusatzmagnet", "Bilder", "Der Zusatzmagnet", "nachbau/bilder/zusatzmagnet.png"),
    ("bild-wiege", "Bilder", "Die Laserwiege", "nachbau/bilder/wiege.png"),
    ("bild-strahl-oben", "Bilder", "Der Strahl von oben", "nachbau/bilder/strahl-oben.png"),
    ("bild-strahl-seite", "Bilder", "Der Strahl von der Seite", "nachbau/bilder/strahl-seite.png"),
    ("bild-schleuse", "Bilder", "Die Lichtschleuse", "nachbau/bilder/schleuse.png"),
    ("bild-nah", "Bilder", "Der Stein aus der Nähe", "nachbau/bilder/nah.png"),
    ("bild-oben", "Bilder", "Der Aufbau von oben", "nachbau/bilder/oben.png"),
    ("bild-joch", "Bilder", "Das Joch mit Magneten", "nachbau/bilder/joch.png"),
    ("bild-kleinteile", "Bilder", "Alle Kleinteile", "nachbau/bilder/kleinteile.png"),
    ("bild-passprobe", "Bilder", "Die Passprobe", "nachbau/bilder/passprobe.png"),
]

# Print files: key suffix, file name, title, size in mm (x, y, z).
DRUCK = [
    ("passprobe", "passprobe", "Passprobe", (40, 20, 6)),
    ("joch", "joch", "Joch", (60, 30, 24)),
    ("deckel", "deckel", "Deckel (2 Stück)", (70, 50, 3)),
    ("gier", "gier", "Gierteller", (40, 40, 8)),
    ("nick", "nick", "Nickbügel", (36, 20, 18)),
    ("halter", "halter", "Halter des Einschubs", (30, 24, 16)),
    ("karte-d", "karte_D", "Einschub D für den Stein", (26, 18, 3)),
    ("karte-l", "karte_L", "Einschub L für die Linse", (26, 18, 3)),
    ("passprobe-einschub", "passprobe_einschub", "Passprobe des Einschubs", (28, 20, 4)),
    ("kleinteile", "kleinteile", "Kleinteile", (50, 40, 5)),
    ("laserhalter", "laserhalter", "Laserhalter", (34, 30, 22)),
    ("wiege", "wiege", "Laserwiege", (44, 30, 14)),
    ("stellwelle-v", "stellwelle_v", "Stellwelle vorn", (8, 8, 40)),
    ("stellwelle-h", "stellwelle_h", "Stellwelle hinten", (8, 8, 40)),
    ("laserschluessel", "laserschluessel", "Laserschlüssel (2 Stück)", (30, 10, 4)),
    ("durchf-ring", "durchf_ring", "Durchführungsring", (16, 16, 5)),
    ("linsenhalter", "linsenhalter", "Linsenhalter", (24, 24, 12)),
    ("rohr", "rohr", "Rohr der Sammeloptik", (20, 20, 60)),
    ("rohrhalter", "rohrhalter", "Rohrhalter", (30, 26, 12)),
    ("buegel", "buegel", "Bügel", (60, 12, 20)),
    ("fuss", "fuss", "Fuß (2 Stück)", (40, 20, 10)),
    ("tragblock", "tragblock", "Tragblock (2 Stück)", (30, 20, 20)),
    ("eplatte", "eplatte", "Platte für die Elektronik", (90, 60, 3)),
    ("gestell-kleinteile", "gestell_kleinteile", "Kleinteile des Gestells", (60, 40, 6)),
    ("wand-hinten", "wand_hinten", "Wand hinten", (120, 4, 80)),
    ("wand-vorn", "wand_vorn", "Wand vorn", (120, 4, 80)),
    ("haube-hinten", "haube_hinten", "Haube hinten", (124, 60, 50)),
    ("haube-vorn", "haube_vorn", "Haube vorn", (124, 60, 50)),
    ("fugenbuegel", "fugenbuegel", "Fugenbügel", (40, 8, 10)),
    ("schluessel", "schluessel", "Schlüssel", (50, 12, 4)),
    ("kabelklammer", "kabelklammer", "Kabelklammer", (14, 10, 8)),
    ("spulenkoerper", "spulenkoerper", "Spulenkörper", (22, 22, 10)),
    ("griff", "griff", "Griff (2 Stück)", (60, 14, 16)),
    ("zm-fassung", "zm_fassung", "Fassung des Zusatzmagneten", (24, 24, 14)),
    ("zm-klotz", "zm_klotz", "Klotz des Zusatzmagneten", (18, 18, 12)),
    ("zm-passprobe", "zm_passprobe", "Passprobe: Fassung und Klotz des Zusatzmagneten", (30, 20, 8)),
]

# Mounted parts of the 3D view: name, shape ("quader" or "zylinder"), size (mm), position (mm), colour.
EINBAU = [
    ("joch", "quader", (60, 30, 24), (0, 0, 60), "#4c6a92"),
    ("deckel", "quader", (70, 50, 3), (0, 0, 95), "#7d95b5"),
    ("magnete", "zylinder", (10, 10, 5), (0, 0, 74), "#b0b6bd"),
    ("gier_fest", "zylinder", (40, 40, 4), (0, -40, 20), "#6b8e23"),
    ("gier_arm", "quader", (36, 10, 4), (0, -40, 25), "#7fa33a"),
    ("nick", "quader", (36, 20, 18), (0, -40, 36), "#8fb34a"),
    ("halter", "quader", (30, 24, 16), (0, 0, 36), "#c58b3a"),
    ("traeger", "quader", (26, 18, 3), (0, 0, 45), "#d19d52"),
    ("stein", "quader", (3, 3, 1), (0, 0, 47), "#e8f4ff"),
    ("schrauben_fest", "zylinder", (3, 3, 12), (12, 10, 30), "#9a9a9a"),
    ("schrauben_arm", "zylinder", (3, 3, 12), (-12, 10, 30), "#9a9a9a"),
    ("stangen", "zylinder", (6, 6, 100), (50, 30, 50), "#a9a9a9"),
    ("laserhalter", "quader", (34, 30, 22), (-70, 0, 40), "#2f6f4f"),
    ("linsenhalter", "zylinder", (24, 24, 12), (-35, 0, 45), "#3f7f5f"),
    ("rohr", "zylinder", (20, 20, 60), (35, 0, 45), "#555555"),
    ("einbauten", "quader", (16, 16, 20), (35, 0, 45), "#777777"),
    ("rohrhalter", "quader", (30, 26, 12), (35, 0, 30), "#666666"),
    ("buegel", "quader", (60, 12, 20), (0, 30, 30), "#8b5a2b"),
    ("fuesse", "quader", (40, 20, 10), (0, 0, 5), "#333333"),
    ("huelsen", "zylinder", (8, 8, 10), (50, -30, 15), "#c0c0c0"),
    ("tragbloecke", "quader", (30, 20, 20), (-50, -30, 20), "#5c4033"),
    ("eplatte", "quader", (90, 60, 3), (0, 70, 12), "#1f5f1f"),
    ("laser", "zylinder", (12, 12, 40), (-70, 0, 52), "#2e8b57"),
    ("optik", "zylinder", (10, 10, 6), (-35, 0, 52), "#a6d8ff"),
    ("elektronik", "quader", (60, 40, 12), (0, 70, 20), "#228b22"),
    ("waende", "quader", (120, 4, 80), (0, -60, 50), "#d8d8d8"),
    ("haube_hinten", "quader", (124, 60, 50), (0, 30, 120), "#eeeeee"),
    ("haube_vorn", "quader", (124, 60, 50), (0, -30, 120), "#f4f4f4"),
    ("fugenbuegel", "quader", (40, 8, 10), (0, 0, 150), "#bbbbbb"),
    ("schalter", "quader", (12, 8, 8), (40, 90, 20), "#dd3333"),
    ("punkt", "zylinder", (2, 2, 2), (0, 0, 48), "#00ff66"),
    ("schluessel", "quader", (50, 12, 4), (-70, 30, 10), "#444444"),
    ("schleife", "zylinder", (2, 2, 1), (0, 0, 46), "#b87333"),
    ("buchsen", "zylinder", (8, 8, 10), (-40, 90, 20), "#d4af37"),
    ("kabelklammern", "quader", (14, 10, 8), (20, 60, 20), "#505050"),
    ("spulenkoerper", "zylinder", (22, 22, 10), (0, 0, 30), "#e0c080"),
    ("spule", "zylinder", (24, 24, 6), (0, 0, 30), "#b87333"),
    ("abgriff", "quader", (6, 4, 4), (14, 0, 30), "#b87333"),
    ("griffe", "quader", (60, 14, 16), (0, 0, 160), "#303030"),
    ("wiege", "quader", (44, 30, 14), (-70, 0, 25), "#6a8caf"),
    ("stellwellen", "zylinder", (8, 8, 40), (-70, -25, 30), "#8a8a8a"),
    ("stellschrauben", "zylinder", (3, 3, 10), (-70, 20, 30), "#9a9a9a"),
    ("durchf_ring", "zylinder", (16, 16, 5), (20, -60, 40), "#c8a060"),
    ("zm_fassung", "zylinder", (24, 24, 14), (0, 40, 60), "#8c6bb1"),
    ("zm_klotz_A", "quader", (18, 18, 12), (0, 40, 75), "#9e7fc4"),
    ("zm_magnet", "zylinder", (10, 10, 5), (0, 40, 82), "#b0b6bd"),
    ("zm_schrauben", "zylinder", (3, 3, 10), (10, 40, 60), "#9a9a9a"),
]


STUFEN = [
    ("Stufe 1: Licht und Leuchten", "Laser, Stein, Filter und Photodiode: der Stein leuchtet rot, der Wandler misst es.",
     ["urteil", "entwurf", "werkzeug", "stueckliste", "schaltplan", "wandler", "inbetriebnahme", "gestell",
      "passprobe", "laserwiege", "bild-steckplan", "bild-schaltplan", "dauerbetrieb-log", "wandler-log",
      "stl-passprobe", "stl-laserhalter", "stl-wiege", "stl-linsenhalter", "stl-rohr", "stl-rohrhalter"]),
    ("Stufe 2: Mikrowelle und Magnet", "Schleife, Mikrowellenquelle und Joch: die Resonanz wird sichtbar.",
     ["stufe2-teile", "joch", "einschub", "anpassen", "pulse-stufe2-log", "stufe2-reserve-log",
      "spule-schleife-log", "ersatzstein-log", "bild-joch", "bild-schleife", "stl-joch", "stl-deckel",
      "stl-karte-d", "stl-halter"]),
    ("Stufe 3: Radiowelle und Kernspin", "Die Spule treibt den Stickstoff-Kern; das Qubit wird zum Paar.",
     ["stufe3", "qubit-log", "stufe3-log", "kernlinie-log", "kernrabi-log", "bild-spule", "stl-spulenkoerper"]),
    ("Stufe 4: Bell-Zustand und erste Rechnung", "Elektron und Kern verschränkt; Deutsch-Jozsa auf dem Tisch.",
     ["stufe4", "bell-log", "dj-log", "messplatz", "raspberry-einrichten", "pico-programm", "paket-messplatz"]),
]


def schreibe(wurzel, pfad, daten):
    ziel = os.path.join(wurzel, pfad)
    os.makedirs(os.path.dirname(ziel), exist_ok=True)
    if isinstance(daten, str):
        daten = daten.encode("utf-8")
    with open(ziel, "wb") as f:
        f.write(daten)


def json_text(wert):
    return json.dumps(wert, ensure_ascii=False, indent=2) + "\n"


# ---- pictures ----------------------------------------------------------------------------------------

def png(breite, hoehe, pixel):
    """pixel: function (x, y) -> (r, g, b)."""
    roh = bytearray()
    for y in range(hoehe):
        roh.append(0)
        for x in range(breite):
            roh.extend(pixel(x, y))

    def stueck(art, daten):
        return struct.pack(">I", len(daten)) + art + daten + struct.pack(">I", zlib.crc32(art + daten) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + stueck(b"IHDR", struct.pack(">IIBBBBB", breite, hoehe, 8, 2, 0, 0, 0))
            + stueck(b"IDAT", zlib.compress(bytes(roh), 9)) + stueck(b"IEND", b""))


def bild(nummer):
    """A small drawing of our own: background, a bench plate and a few coloured blocks."""
    farben = [(76, 106, 146), (197, 139, 58), (46, 139, 87), (184, 115, 51), (140, 107, 177), (221, 51, 51)]
    bloecke = []
    for i in range(3 + nummer % 3):
        f = farben[(nummer + i) % len(farben)]
        x0 = 30 + (i * 67 + nummer * 13) % 220
        y0 = 40 + (i * 31 + nummer * 7) % 90
        bloecke.append((x0, y0, x0 + 40 + (nummer * 5 + i * 9) % 40, y0 + 30 + (i * 11) % 30, f))

    def pixel(x, y):
        for x0, y0, x1, y1, f in bloecke:
            if x0 <= x < x1 and y0 <= y < y1:
                return f
        if y > 160:
            return (90, 90, 90)
        return (236 - y // 8, 240 - y // 10, 245)

    return png(320, 200, pixel)


def steckplan_svg(titel, teile):
    zeilen = ['<?xml version="1.0" encoding="UTF-8"?>',
              '<svg xmlns="http://www.w3.org/2000/svg" width="480" height="240" viewBox="0 0 480 240">',
              '<rect width="480" height="240" fill="#fbfbf7"/>',
              f'<text x="16" y="24" font-family="sans-serif" font-size="16">{titel}</text>']
    for i, teil in enumerate(teile):
        x = 20 + i * 110
        zeilen.append(f'<rect x="{x}" y="90" width="90" height="50" rx="6" fill="#dfe8f3" stroke="#4c6a92"/>')
        zeilen.append(f'<text x="{x + 45}" y="120" text-anchor="middle" font-family="sans-serif" '
                      f'font-size="12">{teil}</text>')
        if i:
            zeilen.append(f'<line x1="{x - 20}" y1="115" x2="{x}" y2="115" stroke="#333" stroke-width="2"/>')
    zeilen.append("</svg>")
    return "\n".join(zeilen) + "\n"


# ---- solids ------------------------------------------------------------------------------------------

def stl(name, dreiecke):
    zeilen = [f"solid {name}"]
    for a, b, c in dreiecke:
        u = [b[i] - a[i] for i in range(3)]
        v = [c[i] - a[i] for i in range(3)]
        n = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]]
        laenge = math.sqrt(sum(x * x for x in n)) or 1.0
        n = [x / laenge for x in n]
        zeilen.append("  facet normal %s" % " ".join(zahl(x) for x in n))
        zeilen.append("    outer loop")
        for p in (a, b, c):
            zeilen.append("      vertex %s" % " ".join(zahl(x) for x in p))
        zeilen.append("    endloop")
        zeilen.append("  endfacet")
    zeilen.append(f"endsolid {name}")
    return "\n".join(zeilen) + "\n"


def zahl(x):
    x = round(x, 4)
    if x == 0:
        x = 0.0
    return ("%.4f" % x).rstrip("0").rstrip(".")


def quader(g):
    x, y, z = g[0] / 2, g[1] / 2, g[2] / 2
    p = [(-x, -y, -z), (x, -y, -z), (x, y, -z), (-x, y, -z), (-x, -y, z), (x, -y, z), (x, y, z), (-x, y, z)]
    flaechen = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
    d = []
    for a, b, c, e in flaechen:
        d.append((p[a], p[b], p[c]))
        d.append((p[a], p[c], p[e]))
    return d


def zylinder(g, teile=24):
    rx, ry, h = g[0] / 2, g[1] / 2, g[2] / 2
    d = []
    for i in range(teile):
        w0 = 2 * math.pi * i / teile
        w1 = 2 * math.pi * (i + 1) / teile
        a = (rx * math.cos(w0), ry * math.sin(w0))
        b = (rx * math.cos(w1), ry * math.sin(w1))
        d.append(((0, 0, -h), (b[0], b[1], -h), (a[0], a[1], -h)))
        d.append(((0, 0, h), (a[0], a[1], h), (b[0], b[1], h)))
        d.append(((a[0], a[1], -h), (b[0], b[1], -h), (b[0], b[1], h)))
        d.append(((a[0], a[1], -h), (b[0], b[1], h), (a[0], a[1], h)))
    return d


# ---- packages ----------------------------------------------------------------------------------------

def paket(dateien):
    """A gzip tar package with fixed times, so it is the same at every run."""
    tar_bytes = io.BytesIO()
    with tarfile.open(fileobj=tar_bytes, mode="w", format=tarfile.USTAR_FORMAT) as t:
        for name, inhalt in dateien:
            daten = inhalt.encode("utf-8")
            info = tarfile.TarInfo(name)
            info.size = len(daten)
            info.mtime = 0
            info.mode = 0o755 if name.endswith(".sh") or name.endswith(".py") else 0o644
            t.addfile(info, io.BytesIO(daten))
    aus = io.BytesIO()
    with gzip.GzipFile(fileobj=aus, mode="wb", mtime=0, filename="") as g:
        g.write(tar_bytes.getvalue())
    return aus.getvalue()


# ---- texts -------------------------------------------------------------------------------------------

def md_text(titel, pfad):
    return (f"# {titel}\n\n"
            "Dieses Blatt gehört zum Nachbau des Diamant-Labors. Es beschreibt einen Schritt des Baus in "
            "kurzen Sätzen; die Zahlen stammen aus dem Teilekatalog und aus den Protokollen.\n\n"
            "## Vorgehen\n\n"
            "1. Teile bereitlegen und mit der Stückliste vergleichen.\n"
            "2. Schritt für Schritt einbauen, nach jedem Schritt prüfen.\n"
            "3. Ergebnis im Protokoll festhalten.\n\n"
            f"Datei: `{pfad}`\n")


def log_text(titel, nummer):
    zeilen = [f"# {titel}"]
    for i in range(6):
        zeilen.append("Tag %d, %02d:%02d  Messung %d: Signal %.3f, Kontrast %.1f %%"
                      % (1 + nummer % 5, 9 + i, (nummer * 7 + i * 13) % 60, i + 1,
                         0.95 - 0.01 * ((nummer + i) % 7), 2.0 + 0.3 * ((nummer * 3 + i) % 5)))
    zeilen.append("Ergebnis: wie erwartet.")
    return "\n".join(zeilen) + "\n"


# ---- curves ------------------------------------------------------------------------------------------

def r(x):
    """Number text of job lines: whole values with one decimal, else the shortest text that reads back."""
    x = float(x)
    if math.isfinite(x) and x == round(x) and abs(x) < 1e16:
        return "%.1f" % x
    return repr(x)


class Rechner:
    """The start setup in steinaufbau and steinrechner: its computed values, then jobs with the same head as
    the workbench's spectrum (field, angle, pump, exact model, 41 detunings of T2*)."""

    def __init__(self, helfer, wurzel):
        self.helfer = helfer
        katalog = os.path.join(wurzel, "zuzazid", "katalog")
        start = os.path.join(wurzel, "zuzazid", "aufbauten", "nachbau-guenstig.json")
        aus = subprocess.run([os.path.join(helfer, "steinaufbau"), katalog, start, "--messung", "auslese"],
                             capture_output=True, check=True)
        dok = json.loads(aus.stdout)
        self.werte, self.auslese = dok["rechenwerte"], dok["auslese"]
        w = self.werte
        self.kopf = ["WERT feld_G " + r(w["feld_G"]), "WERT winkel_grad " + r(w["fehlwinkel_grad"]),
                     "WERT pumpe " + r(w["anregungsrate_je_us"])]
        self.t2 = w["t2stern_us"]
        self.gemeinsam = self.kopf + ["OPTION exakt 1", "MITTEL " + r(self.t2) + " 41 0.0"]
        self.linien = self.job(["LINIEN"])[0]
        fenster = max(self.auslese["fenster_us"], 0.5)
        self.lies = "LIES " + r(fenster) + " " + r(fenster / 300)
        a, b = self.auslese["anteil_andere_ausrichtungen"], self.auslese["photonen_je_fehlstelle_hell"]
        self.untergrund = a * b / (1 - a)

    def job(self, zeilen, kopf=None):
        text = "PHASENHOF_ZUZAZID_V1\n" + "\n".join((self.gemeinsam if kopf is None else kopf) + zeilen) + "\n"
        aus = subprocess.run([os.path.join(self.helfer, "steinrechner"), "--threads", "4"], input=text.encode(),
                             capture_output=True, check=True)
        return json.loads(aus.stdout)["ergebnisse"]

    def signal(self, folgen):
        """Light after each pulse sequence, relative to the light of the prepared state: the sequences start
        from the state after the laser and ten microseconds of dark (ground levels, nucleus polarised)."""
        zeilen = ["START stationaer", "DUNKEL 10.0", "PULS 0.0 " + r(self.linien["elektronlinie"][1]) + " 0 0 0 0 0",
                  "MERKE start", self.lies]
        for folge in folgen:
            zeilen.append("HOLE start")
            zeilen += ["PULS " + " ".join(r(x) for x in p) for p in folge]
            zeilen.append(self.lies)
        photonen = [e["photonen"] for e in self.job(zeilen)]
        return [runde((self.untergrund + p) / (self.untergrund + photonen[0])) for p in photonen[1:]]


def runde(x):
    return round(x, 6)


def kurven(wurzel, helfer):
    """Five curve files of the finished build, computed by steinaufbau and steinrechner from the start setup:
    named x/y series."""
    rechner = Rechner(helfer, wurzel)
    w, linien = rechner.werte, rechner.linien
    elektron, kern = linien["elektronlinie"], linien["kernlinie"]
    R = w["mikrowelle_rabi_hoechstens_MHz"]

    # Laser only: the steady light over the field (level anticrossings), relative to zero field.
    felder = [10.0 * i for i in range(121)]
    kurve = rechner.job(["KURVE feld_G 0.0 1200.0 121"], kopf=rechner.kopf + ["OPTION exakt 1"])[0]
    dauer = [runde(x / kurve["leuchten"][0]) for x in kurve["leuchten"]]

    # The electron on its mI 0 line: Rabi at full microwave, Ramsey with 2 MHz detuning.
    f0 = elektron[1]
    t = [0.02 * i for i in range(51)]
    rabi = rechner.signal([[(s, f0, R, 0, 0, 0, 0)] for s in t])
    halb = 1 / (4 * R)
    ramsey = rechner.signal([[(halb, f0 + 2, R, 0, 0, 0, 0), (s, f0 + 2, 0, 0, 0, 0, 0), (halb, f0 + 2, R, 0, 0, 0, 0)]
                             for s in t])

    # The nuclear line: a radio-frequency pulse, then a microwave pi pulse on the mI +1 line only; where the
    # radio wave turned the polarised nucleus, the microwave misses and the light stays.
    rabi_rf, rabi_sel = 0.02, 0.3
    fk = [kern[1] - 0.15 + 0.0075 * i for i in range(41)]
    kernlinie = rechner.signal([[(1 / (2 * rabi_rf), f0, 0, 0, f, rabi_rf, 0),
                                 (1 / (2 * rabi_sel), elektron[0], rabi_sel, 0, 0, 0, 0)] for f in fk])

    # Bell: nucleus and electron entangled (nuclear pi/2, microwave pi on the mI +1 line), then undone with
    # the analysis angle as the phase of the radio wave; the light shows how much of the pair came back.
    def bell_folge(phase):
        return [(1 / (4 * rabi_rf), f0, 0, 0, kern[1], rabi_rf, 0),
                (1 / (2 * rabi_sel), elektron[0], rabi_sel, 0, 0, 0, 0),
                (1 / (2 * rabi_sel), elektron[0], rabi_sel, 0, 0, 0, 0),
                (1 / (4 * rabi_rf), f0, 0, 0, kern[1], rabi_rf, phase),
                (1 / (2 * rabi_sel), elektron[0], rabi_sel, 0, 0, 0, 0)]
    winkel = [i * math.pi / 20 for i in range(21)]
    bell = rechner.signal([bell_folge(2 * x) for x in winkel])

    # Deutsch-Jozsa on the nucleus as a phase question: nuclear pi/2, the function as a phase, pi/2 back, then
    # the nucleus read through the microwave pi pulse on its mI +1 line. A constant function gives the nucleus
    # back, a balanced one turns it; the share balanced is the light between those two (nucleus given back
    # without a question, and turned by a whole nuclear pi pulse).
    rabi_ent = 1.0
    hin = (1 / (4 * rabi_rf), f0, 0, 0, kern[1], rabi_rf, 0)
    zurueck = (1 / (4 * rabi_rf), f0, 0, 0, kern[1], rabi_rf, math.pi)
    lesen = (1 / (2 * rabi_sel), elektron[0], rabi_sel, 0, 0, 0, 0)
    # A constant function's phase is the same on both nuclear states, which changes no state at all; the
    # balanced one is -1 on mI +1 only, a microwave 2 pi turn on that line.
    orakel = {"konstant 0": [], "konstant 1": [], "balanciert": [(1 / rabi_ent, elektron[0], rabi_ent, 0, 0, 0, 0)]}
    namen = list(orakel)
    licht = rechner.signal([[hin, zurueck, lesen], [hin, hin, lesen]] + [[hin] + orakel[n] + [zurueck, lesen] for n in namen])
    zurueckgegeben, gedreht = licht[0], licht[1]
    anteil = [min(max((y - zurueckgegeben) / (gedreht - zurueckgegeben), 0.0), 1.0) for y in licht[2:]]
    dj = [{"name": n, "x": [0, 1], "y": [runde(1 - a) + 0.0, runde(a) + 0.0]} for n, a in zip(namen, anteil)]

    dateien = {
        "kurven-dauerbetrieb.json": {"titel": "Licht im Dauerbetrieb über dem Feld", "x": "Feld in G",
                                     "y": "Leuchten relativ", "reihen": [{"name": "Leuchten", "x": felder, "y": dauer}]},
        "kurven-qubit.json": {"titel": "Rabi und Ramsey am Elektron", "x": "Zeit in µs", "y": "Leuchten relativ",
                              "reihen": [{"name": "Rabi", "x": [runde(x) for x in t], "y": rabi},
                                         {"name": "Ramsey", "x": [runde(x) for x in t], "y": ramsey}]},
        "kurven-kernlinie.json": {"titel": "Die Kernlinie", "x": "Radiofrequenz in MHz", "y": "Leuchten relativ",
                                  "reihen": [{"name": "Kernlinie", "x": [runde(x) for x in fk], "y": kernlinie}]},
        "kurven-bell.json": {"titel": "Bell-Versuch", "x": "Analysewinkel in rad", "y": "Leuchten relativ",
                             "reihen": [{"name": "Bell", "x": [runde(x) for x in winkel], "y": bell}]},
        "kurven-dj.json": {"titel": "Deutsch-Jozsa", "x": "Ergebnis (0 = konstant, 1 = balanciert)",
                           "y": "Anteil", "reihen": dj},
    }
    for name, wert in dateien.items():
        schreibe(wurzel, "nachbau/" + name, json.dumps(wert, ensure_ascii=False) + "\n")


def main():
    hier = os.path.dirname(os.path.abspath(__file__))
    argumente = sys.argv[1:]
    helfer = None
    if "--programme" in argumente:
        i = argumente.index("--programme")
        helfer = argumente[i + 1]
        del argumente[i:i + 2]
    wurzel = argumente[0] if argumente else os.path.join(hier, "..", "data", "diamantlabor")
    with open(os.path.join(wurzel, "zuzazid", "katalog", "magnet-ndfeb-10x5.json"), encoding="utf-8") as f:
        json.load(f)  # the catalogue must be there: this script writes beside it

    blaetter = list(BLAETTER)
    for schluessel, datei, titel, _ in DRUCK:
        pfad = "nachbau/passprobe.stl" if schluessel == "passprobe" else f"nachbau/druck/{datei}.stl"
        blaetter.append((f"stl-{schluessel}", "Druckdateien", titel, pfad))
    assert len(blaetter) == 99, len(blaetter)

    # Print parts: box volume at 100 % fill, PLA 1.24 g/cm3.
    teile = {}
    for _, datei, _, g in DRUCK:
        volumen = g[0] * g[1] * g[2] / 1000.0
        teile[datei] = {"groesse_mm": list(g), "volumen_cm3": round(volumen, 2),
                        "gramm_voll": round(volumen * 1.24, 1)}
    schreibe(wurzel, "nachbau/pruefung-bau.json",
             json_text({"geprueft": "alle Druckteile passen auf ein Druckbett von 220 mm x 220 mm",
                        "teile": teile}))

    paketinhalt = {
        "paket-messplatz": [
            ("messplatz/README.md", "# Messplatz\n\nSeiten und Programm des Messplatzes für den Raspberry.\n"),
            ("messplatz/seite/index.html", "<!doctype html>\n<meta charset=\"utf-8\">\n<title>Messplatz</title>\n"
                                           "<h1>Messplatz</h1>\n<p>Die Seite des Messplatzes.</p>\n"),
            ("messplatz/seite/messplatz.js", "// Fragt den Messplatz nach seinem Zustand.\n"
                                             "fetch('api/zustand').then(r => r.json()).then(z => console.log(z));\n"),
            ("messplatz/pico/main.py", "# Programm für den Pico: antwortet auf Befehlszeilen.\n"
                                       "import sys\nfor zeile in sys.stdin:\n    print('OK', zeile.strip())\n"),
            ("messplatz/starten.sh", "#!/bin/sh\n# Startet den Messplatz auf dem Raspberry.\nexec python3 -m http.server 8080\n"),
        ],
        "paket-konstruktion": [("konstruktion/README.md", "# Konstruktion\n\nOpenSCAD-Dateien der Druckteile.\n"),
                               ("konstruktion/bauen.sh", "#!/bin/sh\n# Baut alle STL-Dateien aus den SCAD-Dateien.\n"
                                                         "for f in *.scad; do openscad -o \"${f%.scad}.stl\" \"$f\"; done\n")]
        + [(f"konstruktion/{datei}.scad", f"// {titel}\ncube([{g[0]}, {g[1]}, {g[2]}], center = true);\n")
           for _, datei, titel, g in DRUCK],
    }

    for nummer, (schluessel, gruppe, titel, pfad) in enumerate(blaetter):
        endung = pfad.rsplit(".", 1)[1]
        if schluessel == "bau-json":
            continue
        if endung == "md":
            schreibe(wurzel, pfad, md_text(titel, pfad))
        elif endung == "log":
            schreibe(wurzel, pfad, log_text(titel, nummer))
        elif endung == "png":
            schreibe(wurzel, pfad, bild(nummer))
        elif endung == "svg":
            teile_svg = ["Laser", "Stein", "Filter", "Diode"] if "steckplan" in pfad else ["Diode", "Wandler", "Pico"]
            schreibe(wurzel, pfad, steckplan_svg(titel, teile_svg))
        elif endung == "gz":
            schreibe(wurzel, pfad, paket(paketinhalt[schluessel]))
        elif endung == "stl":
            name = os.path.basename(pfad)[:-4]
            schreibe(wurzel, pfad, stl(name, quader(teile[name]["groesse_mm"])))
        else:
            raise SystemExit(f"unbekannte Endung: {pfad}")

    stufen = {"stufen": [{"nummer": i + 1, "titel": t, "text": text, "blaetter": keys}
                         for i, (t, text, keys) in enumerate(STUFEN)]}
    bekannt = {b[0] for b in blaetter}
    for s in STUFEN:
        for k in s[2]:
            assert k in bekannt, k
    schreibe(wurzel, "nachbau/stufen.json", json_text(stufen))

    with open(os.path.join(wurzel, "zuzazid", "aufbauten", "nachbau-guenstig.json"), encoding="utf-8") as f:
        start = json.load(f)
    kauf = []
    for platz, inhalt in start["plaetze"].items():
        with open(os.path.join(wurzel, "zuzazid", "katalog", inhalt["teil"] + ".json"), encoding="utf-8") as f:
            teil = json.load(f)
        kauf.append({"platz": platz, "kennung": teil["kennung"], "name": teil.get("titel", teil["kennung"]),
                     "stueck": inhalt.get("stueck", 1), "preis_eur": teil.get("preis_eur", {}).get("wert")})
    kauf.append({"platz": None, "kennung": None, "name": "PLA-Filament, 1 kg", "stueck": 1, "preis_eur": 20})
    schreibe(wurzel, "nachbau/kaufteile.json", json_text({"teile": kauf}))

    einbau = {"einheit": "mm", "teile": {}}
    for name, form, groesse, lage, farbe in EINBAU:
        dreiecke = quader(groesse) if form == "quader" else zylinder(groesse)
        schreibe(wurzel, f"nachbau/einbau/{name}.stl", stl(name, dreiecke))
        einbau["teile"][name] = {"lage": list(lage), "farbe": farbe}
    assert len(einbau["teile"]) == 47
    schreibe(wurzel, "nachbau/einbau/einbau.json", json_text(einbau))

    if helfer:
        kurven(wurzel, helfer)
    else:
        print("Kurven nicht gerechnet: dazu --programme mit dem Ordner von steinaufbau und steinrechner angeben")


if __name__ == "__main__":
    main()
