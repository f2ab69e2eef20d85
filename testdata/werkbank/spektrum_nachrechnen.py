#!/usr/bin/python3
"""Computes the workbench's spectrum of a setup independently: runs steinaufbau with the measurement choice
"auslese", builds the three job texts (state, lines, points) from that document by the workbench's rules,
runs steinrechner and computes the signal. Prints the nine members of "spektrum" as one JSON object.

Usage: spektrum_nachrechnen.py HELFERORDNER KATALOGORDNER ANFRAGE.json
ANFRAGE.json is the request body: "plaetze", optional "setze", "mw_anteil", "punkte".
"""
import json
import math
import os
import subprocess
import sys
import tempfile

import numpy


def r(x):
    """Number text of job lines: whole values below 1e16 with one decimal, else the shortest text that reads
    back the same, fixed or exponent form whichever is shorter (fixed when both are as long)."""
    if math.isfinite(x) and x == round(x) and abs(x) < 1e16:
        return "%.1f" % x
    fest = numpy.format_float_positional(x, unique=True, trim="-")
    wiss = numpy.format_float_scientific(x, unique=True, trim="-", exp_digits=2)
    return wiss if len(wiss) < len(fest) else fest


def zahl(wert):
    if isinstance(wert, bool) or not isinstance(wert, (int, float)):
        return None
    return float(wert)


def engine(helfer, zeilen, threads):
    eingabe = "PHASENHOF_ZUZAZID_V1\n" + "\n".join(zeilen) + "\n"
    aus = subprocess.run([os.path.join(helfer, "steinrechner"), "--threads", threads], input=eingabe.encode(),
                         capture_output=True, check=True)
    return json.loads(aus.stdout)["ergebnisse"]


def main():
    helfer, katalog, anfrage_pfad = sys.argv[1:4]
    threads = sys.argv[4] if len(sys.argv) > 4 else "2"
    with open(anfrage_pfad, encoding="utf-8") as f:
        anfrage = json.load(f)
    with tempfile.NamedTemporaryFile("w", suffix=".json", delete=False) as f:
        json.dump({"name": "Werkbank", "plaetze": anfrage.get("plaetze", {})}, f)
        aufbau = f.name
    try:
        args = [os.path.join(helfer, "steinaufbau"), katalog, aufbau, "--messung", "auslese", "--threads", threads]
        for name in sorted(anfrage.get("setze", {})):
            args += ["--setze", name + "=" + r(float(anfrage["setze"][name]))]
        dok = json.loads(subprocess.run(args, capture_output=True, check=True).stdout)
    finally:
        os.unlink(aufbau)
    rw, auslese = dok["rechenwerte"], dok["auslese"]
    anteil = zahl(anfrage.get("mw_anteil"))
    anteil = 0.1 if anteil is None else min(max(anteil, 0.01), 1.0)
    punkte = zahl(anfrage.get("punkte"))
    punkte = int(min(max(121.0 if punkte is None else punkte, 21.0), 201.0))
    R, T = rw["mikrowelle_rabi_hoechstens_MHz"], rw["t2stern_us"]
    kopf = ["WERT feld_G " + r(rw["feld_G"]), "WERT winkel_grad " + r(rw["fehlwinkel_grad"]),
            "WERT pumpe " + r(rw["anregungsrate_je_us"])]
    gemeinsam = kopf + ["OPTION exakt 1", "MITTEL " + r(T) + " 41 0.0"]
    f0 = engine(helfer, gemeinsam + ["LINIEN"], threads)[0]["elektronlinie"][1]
    rabi = max(anteil * R, 0.02)
    breite = rabi + 1 / (2 * math.pi * T)
    halb = max(min(12 * breite, 400.0), 4.0)
    dauer = 1 / (2 * rabi)
    fenster = max(auslese["fenster_us"], 0.5)
    schritt = fenster / 300
    # Beyond the crossing of ms = 0 and ms = -1 the engine's line is negative: the source is set to its
    # magnitude, the engine's pulses keep the sign.
    vorzeichen = -1.0 if f0 < 0 else 1.0
    mitte = abs(f0)
    f = [(mitte - halb) + ((2 * halb) * i) / (punkte - 1) for i in range(punkte)]
    lies = "LIES " + r(fenster) + " " + r(schritt)
    zeilen = gemeinsam + ["START stationaer", "DUNKEL 10.0", "PULS 0.0 " + r(f0) + " 0 0 0 0 0", "MERKE start", lies]
    for fi in f:
        zeilen += ["HOLE start", "PULS " + r(dauer) + " " + r(vorzeichen * fi) + " " + r(rabi) + " 0 0 0 0", lies]
    photonen = [e["photonen"] for e in engine(helfer, zeilen, threads)]
    a, b = auslese["anteil_andere_ausrichtungen"], auslese["photonen_je_fehlstelle_hell"]
    untergrund = a * b / (1 - a)
    signal = [(untergrund + p) / (untergrund + photonen[0]) for p in photonen[1:]]
    print(json.dumps({"mitte_MHz": mitte, "frequenz_MHz": f, "signal": signal, "rabi_MHz": rabi, "pulsdauer_us": dauer,
                      "halbe_spanne_MHz": halb, "linienbreite_MHz": 2 * breite, "linienabstand_MHz": 2.165,
                      "rauschen_je_punkt": auslese.get("rauschen_je_schusspaar")}))


if __name__ == "__main__":
    main()
