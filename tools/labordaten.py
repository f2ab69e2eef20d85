#!/usr/bin/env python3
"""Writes the stand-in data of the diamond lab's measurement station.

The station answers from precomputed curves of one simulated diamond: its resonance lines at 470 G (from
steinrechner: LINIEN with OPTION exakt 1), Lorentzian dips per source level and pump level, damped Rabi,
Ramsey and echo contrasts, and the nuclear-spin curves of the line search, the radio-wave calibration and
the Bell experiment. Standard library only and no randomness, so a run writes the same bytes every time.

    python3 tools/labordaten.py [FOLDER]     (default: data/diamantlabor/messplatz beside this script)
"""

import json
import math
import os
import sys

# steinrechner, feld_G 470, OPTION exakt 1: electron lines and the nuclear line with the electron in mI = 0.
LINIEN_MHZ = [1554.996, 1552.836, 1550.664]
KERNLINIE_MHZ = 5.086
MW_PI_US = 0.52          # microwave pi pulse at the amplified 26 dBm
STUFEN_DBM = [-4, -1, 2, 5]
NULLFELD_LINIEN_MHZ = [2867.835, 2870.0, 2872.165]


def runde(x, stellen=6):
    """Rounded so that the files do not depend on the last bit of the maths library."""
    wert = round(x, stellen)
    return 0.0 if wert == 0 else wert


def achse(von, bis, schritt):
    anzahl = int(round((bis - von) / schritt))
    return [runde(von + i * schritt) for i in range(anzahl + 1)]


# ---------------------------------------------------------------------------------------------------------
# Resonance: "rechnung.json"

def lorentz(f, linien, tiefe, breite):
    """1 minus the dips of all lines; the first line is the deepest (a polarised nuclear spin)."""
    anteile = [1.0, 0.28, 0.16]
    return 1.0 - sum(a * tiefe / (1.0 + (2.0 * (f - l) / breite) ** 2) for a, l in zip(anteile, linien))


def kennwerte(frequenzen, signal):
    """Depth, line position (parabola through the lowest sample and its neighbours) and full width at half
    depth of one sampled curve."""
    i = min(range(len(signal)), key=lambda k: signal[k])
    tiefe = 1.0 - signal[i]
    lage = frequenzen[i]
    if 0 < i < len(signal) - 1:
        links, mitte, rechts = signal[i - 1], signal[i], signal[i + 1]
        kruemmung = links - 2 * mitte + rechts
        if kruemmung > 0:
            lage += 0.5 * (links - rechts) / kruemmung * (frequenzen[1] - frequenzen[0])
    halb = 1.0 - tiefe / 2

    def kreuzung(schritt):
        k = i
        while 0 < k < len(signal) - 1 and signal[k] < halb:
            k += schritt
        a, b = signal[k - schritt], signal[k]
        return frequenzen[k - schritt] + (halb - a) / (b - a) * (frequenzen[k] - frequenzen[k - schritt])

    return tiefe, lage, kreuzung(1) - kreuzung(-1)


def resonanz_seite(f0, df, bis, linien):
    frequenzen = [f0 + i * df for i in range(int(round((bis - f0) / df)) + 1)]
    kurven = []
    for stufe, dbm in enumerate(STUFEN_DBM):
        for pumpe in (1, 2):
            # Deeper and wider with more microwave power; the stronger pump bleaches and broadens the dip.
            tiefe = (0.012 + 0.0067 * stufe) * (1.0 if pumpe == 1 else 0.86)
            breite = (0.45 + 0.2 * stufe) * (1.0 if pumpe == 1 else 1.15)
            signal = [lorentz(f, linien, tiefe, breite) for f in frequenzen]
            einbruch, lage, halbwert = kennwerte(frequenzen, signal)
            kurven.append({
                "dBm": dbm,
                "pumpe": pumpe,
                "einbruch": runde(einbruch),
                "frequenz_MHz": runde(lage, 4),
                "breite_MHz": runde(halbwert, 4),
                "signal": [runde(s) for s in signal],
            })
    return {"f0_MHz": f0, "df_MHz": df, "kurven": kurven}


def rechnung():
    return {
        "strom_nA": 20,
        "laserschwankung": 0.003,
        "restschwankung_mit_zweiter_diode": 0.0005,
        "linien_MHz": LINIEN_MHZ,
        "mit": resonanz_seite(1535.0, 0.05, 1575.0, LINIEN_MHZ),
        "ohne": resonanz_seite(2850.0, 0.05, 2890.0, NULLFELD_LINIEN_MHZ),
    }


# ---------------------------------------------------------------------------------------------------------
# Electron pulse series: "rechnung-qubit.json"

QUBIT_KONTRAST = 0.25
QUBIT_DT_US = 0.01


def rabi_kurve(pi_us):
    zeiten = achse(0.0, 20.0, QUBIT_DT_US)
    kontrast = [QUBIT_KONTRAST / 2 * (1 - math.exp(-t / 12.0) * math.cos(math.pi * t / pi_us)) for t in zeiten]
    # The half turn is the first maximum of the contrast (the first minimum of the light).
    erstes = next(j for j in range(1, len(kontrast) - 1) if kontrast[j] >= kontrast[j - 1] and kontrast[j] > kontrast[j + 1])
    return {"halbe_drehung_us": runde(zeiten[erstes], 4), "kontrast": [runde(k) for k in kontrast]}


def qubit():
    rabi = {"23": rabi_kurve(MW_PI_US * math.sqrt(2.0)), "26": rabi_kurve(MW_PI_US)}
    assert rabi["26"]["halbe_drehung_us"] == MW_PI_US, rabi["26"]["halbe_drehung_us"]
    zeiten = achse(0.0, 10.0, QUBIT_DT_US)
    t2stern = 1.0
    ramsey = {}
    for verstimmung in (0, 1, 2, 3):
        ramsey[str(verstimmung)] = {"kontrast": [
            runde(QUBIT_KONTRAST / 2 * (1 + math.exp(-(t / t2stern) ** 2) * math.cos(2 * math.pi * verstimmung * t)))
            for t in zeiten]}
    freie = achse(0.0, 2000.0, 10.0)
    t2 = 250.0
    echo = {
        "freie_zeit_us": freie,
        "kontrast": [runde(QUBIT_KONTRAST / 2 * (1 + math.exp(-(t / t2) ** 3))) for t in freie],
    }
    return {
        "dt_us": QUBIT_DT_US,
        "rauschen_je_paar_relativ": 0.05,
        "rabi": rabi,
        "ramsey": {"kurven": ramsey},
        "echo": echo,
    }


# ---------------------------------------------------------------------------------------------------------
# Nuclear spin: "rechnung-kernlinie.json", "rechnung-kernrabi.json", "rechnung-bell.json"

KERN_KONTRAST = 0.08


def linien_kopf():
    return {
        "elektronlinie_mI0_MHz": LINIEN_MHZ[1],
        "kernlinie_MHz": KERNLINIE_MHZ,
        "mw_pi_us": MW_PI_US,
        "rauschen_je_paar_relativ": 0.03,
    }


def kernlinie():
    verstimmung = achse(-30.0, 30.0, 0.1)
    staerken = {}
    for staerke in (2.5, 5.0):
        # Two half pulses make one pi pulse of the strength's Rabi frequency; off the line it turns less.
        leuchten = []
        for d in verstimmung:
            wirksam = math.hypot(staerke, d)
            anteil = (staerke / wirksam) ** 2 * math.sin(math.pi * wirksam / (2 * staerke)) ** 2
            leuchten.append(1.0 - KERN_KONTRAST * anteil)
        tiefe, _, breite = kennwerte(verstimmung, leuchten)
        staerken[format(staerke, "g")] = {
            "rf_pi_us": runde(1000.0 / (2 * staerke), 3),
            "tiefe": runde(tiefe),
            "breite_kHz": runde(breite, 3),
            "leuchten": [runde(v) for v in leuchten],
        }
    daten = linien_kopf()
    # The line search must place the line within the 0.05 kHz a Bell case allows: quieter pairs than the
    # other nuclear experiments.
    daten.update({"verstimmung_kHz": verstimmung, "staerken": staerken, "rauschen_je_paar_relativ": 0.005})
    return daten


def kernrabi():
    tau = achse(0.0, 3000.0, 5.0)
    staerken = {}
    for staerke in (2.5, 5.0):
        staerken[format(staerke, "g")] = {"leuchten": [
            runde(1.0 - KERN_KONTRAST / 2 * (1 - math.exp(-t / 4000.0) * math.cos(2 * math.pi * staerke * t / 1000)))
            for t in tau]}
    daten = linien_kopf()
    daten.update({"tau_us": tau, "staerken": staerken})
    return daten


def welle(zeiten, werte, frequenz):
    """The station's sine fit at one frequency (kHz with µs): full height and phase in degrees."""
    n = len(werte)
    mittel = sum(werte) / n
    c = s = 0.0
    for t, y in zip(zeiten, werte):
        a = 2 * math.pi * frequenz * t / 1000
        c += math.cos(a) * (y - mittel)
        s += math.sin(a) * (y - mittel)
    return 4 * math.sqrt(c * c + s * s) / n, math.degrees(math.atan2(-s, c))


def bell():
    tau = achse(0.0, 5000.0, 10.0)
    faelle = {}
    for verstimmung in (0.0, 0.5, 0.75, 1.0, 1.5, 2.0):
        # Entangled, the two branches swing against each other; the comparison swings alone and higher.
        hub_mit, hub_ohne = 0.03, 0.045
        phase_mit = math.radians(180.0 - 6.0 * verstimmung)
        winkel = [2 * math.pi * verstimmung * t / 1000 for t in tau]
        if verstimmung == 0:
            mit = [1.0 - hub_mit / 2] * len(tau)
            ohne = [1.0 - hub_ohne / 2] * len(tau)
            fit = {"phasenabstand_grad": 0.0, "hub_mit": 0.0, "hub_ohne": 0.0}
        else:
            mit = [runde(1.0 - hub_mit / 2 * (1 + math.cos(a + phase_mit))) for a in winkel]
            ohne = [runde(1.0 - hub_ohne / 2 * (1 + math.cos(a))) for a in winkel]
            # The fit over whole periods, as the station's evaluation takes them.
            schritt = tau[1] - tau[0]
            periode = 1000.0 / verstimmung
            ganze = math.floor((tau[-1] - tau[0] + schritt) / periode)
            q = max([k for k in range(len(tau)) if tau[k] - tau[0] < ganze * periode - 0.5 * schritt], default=0)
            h_mit, p_mit = welle(tau[:q + 1], mit[:q + 1], verstimmung)
            h_ohne, p_ohne = welle(tau[:q + 1], ohne[:q + 1], verstimmung)
            w = math.fmod(p_mit - p_ohne + 540.0, 360.0)
            if w < 0:
                w += 360.0
            fit = {"phasenabstand_grad": runde(abs(w - 180.0), 4), "hub_mit": runde(h_mit), "hub_ohne": runde(h_ohne)}
        fall = dict(fit)
        fall["mit"] = [runde(v) for v in mit]
        fall["ohne"] = [runde(v) for v in ohne]
        faelle["voll|" + format(verstimmung, "g")] = fall
    daten = linien_kopf()
    daten.update({"rf_halbpuls_us": 100.0, "tau_us": tau, "faelle": faelle})
    return daten


DATEIEN = {
    "rechnung.json": rechnung,
    "rechnung-qubit.json": qubit,
    "rechnung-bell.json": bell,
    "rechnung-kernlinie.json": kernlinie,
    "rechnung-kernrabi.json": kernrabi,
}


def schreibe(ordner, dateien):
    os.makedirs(ordner, exist_ok=True)
    for name, erzeuge in dateien.items():
        text = json.dumps(erzeuge(), ensure_ascii=False, separators=(",", ":")) + "\n"
        with open(os.path.join(ordner, name), "w", encoding="utf-8") as aus:
            aus.write(text)


def main(argumente):
    hier = os.path.dirname(os.path.abspath(__file__))
    ziel = argumente[0] if argumente else os.path.join(hier, "..", "data", "diamantlabor", "messplatz")
    schreibe(ziel, DATEIEN)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
