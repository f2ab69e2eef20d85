#!/usr/bin/python3
"""Checks the workbench's shipped files below a lab root: every STL parses (ASCII or binary) and every print
part's solid has the size that nachbau/pruefung-bau.json gives it, every PNG decodes (chunk sums, IHDR,
image data of the right length), every SVG is XML, every .tar.gz lists its members.

Usage: blaetter_pruefen.py LABORORDNER     Exit status 0 when all is well, 1 with a list of faults.
"""
import json
import os
import struct
import sys
import tarfile
import xml.etree.ElementTree as ET
import zlib


def stl_ecken(daten):
    if daten.lstrip().startswith(b"solid") and b"facet" in daten:
        text = daten.decode("ascii")
        woerter = text.split()
        if woerter[0] != "solid" or woerter[-2] != "endsolid":
            raise ValueError("kein solid ... endsolid")
        ecken, facetten = [], 0
        for i, w in enumerate(woerter):
            if w == "facet":
                facetten += 1
                if woerter[i + 1] != "normal":
                    raise ValueError("facet ohne normal")
            if w == "vertex":
                ecken.append(tuple(float(x) for x in woerter[i + 1:i + 4]))
        if facetten == 0 or len(ecken) != 3 * facetten or text.count("endfacet") != facetten:
            raise ValueError("Facetten und Ecken passen nicht")
        return ecken
    anzahl = struct.unpack_from("<I", daten, 80)[0]
    if len(daten) != 84 + 50 * anzahl:
        raise ValueError("binäre Länge passt nicht")
    return [struct.unpack_from("<3f", daten, 84 + 50 * i + 12 + 12 * k) for i in range(anzahl) for k in range(3)]


def png_pruefen(daten):
    if daten[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("keine PNG-Kennung")
    pos, idat, ihdr, ende = 8, b"", None, False
    while pos < len(daten):
        laenge, art = struct.unpack_from(">I4s", daten, pos)
        inhalt = daten[pos + 8:pos + 8 + laenge]
        summe = struct.unpack_from(">I", daten, pos + 8 + laenge)[0]
        if zlib.crc32(art + inhalt) & 0xFFFFFFFF != summe:
            raise ValueError("Prüfsumme falsch in " + art.decode())
        if art == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", inhalt)
        elif art == b"IDAT":
            idat += inhalt
        elif art == b"IEND":
            ende = True
        pos += 12 + laenge
    if not ihdr or not ende:
        raise ValueError("IHDR oder IEND fehlt")
    breite, hoehe, tiefe, farbe = ihdr[:4]
    kanaele = {0: 1, 2: 3, 4: 2, 6: 4}[farbe]
    roh = zlib.decompress(idat)
    if tiefe != 8 or len(roh) != hoehe * (1 + breite * kanaele):
        raise ValueError("Bilddaten haben die falsche Länge")


def main():
    wurzel = sys.argv[1]
    fehler, gezaehlt = [], {"stl": 0, "png": 0, "svg": 0, "gz": 0}
    with open(os.path.join(wurzel, "nachbau", "pruefung-bau.json"), encoding="utf-8") as f:
        masse = json.load(f)["teile"]
    for ordner, _, dateien in os.walk(wurzel):
        for name in dateien:
            pfad = os.path.join(ordner, name)
            with open(pfad, "rb") as f:
                daten = f.read()
            try:
                if name.endswith(".stl"):
                    ecken = stl_ecken(daten)
                    gezaehlt["stl"] += 1
                    teil = masse.get(name[:-4])
                    if teil and ("/druck/" in pfad or name == "passprobe.stl"):
                        groesse = [round(max(e[k] for e in ecken) - min(e[k] for e in ecken), 3) for k in range(3)]
                        if groesse != [float(x) for x in teil["groesse_mm"]]:
                            raise ValueError(f"Größe {groesse} statt {teil['groesse_mm']}")
                elif name.endswith(".png"):
                    png_pruefen(daten)
                    gezaehlt["png"] += 1
                elif name.endswith(".svg"):
                    if not ET.fromstring(daten).tag.endswith("svg"):
                        raise ValueError("kein svg")
                    gezaehlt["svg"] += 1
                elif name.endswith(".tar.gz"):
                    with tarfile.open(pfad, "r:gz") as t:
                        if not t.getnames():
                            raise ValueError("leeres Paket")
                    gezaehlt["gz"] += 1
            except Exception as e:  # every fault is listed, not only the first
                fehler.append(f"{pfad}: {e}")
    if gezaehlt["stl"] < 36 + 47 or gezaehlt["png"] < 20 or gezaehlt["svg"] < 2 or gezaehlt["gz"] < 2:
        fehler.append(f"zu wenige Dateien: {gezaehlt}")
    for f in fehler:
        print(f)
    return 1 if fehler else 0


if __name__ == "__main__":
    sys.exit(main())
