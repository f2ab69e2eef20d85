#!/usr/bin/python3
"""Recomputes the light, magnet, microwave, radio-frequency and readout-chain values of steinaufbau
independently and compares them with the program's document (relative 1e-12).

Usage: nachrechnen.py STEINAUFBAU KATALOGORDNER AUFBAU.json
Runs several variants of the setup (overrides and a changed copy of the setup file). Exit status 0 when
every value agrees, 1 with a list of differences otherwise. The electron's radio-frequency gain comes
from the physics core and is taken from the document; everything built on it is recomputed.
"""
import json
import math
import os
import subprocess
import sys
import tempfile

TOLERANZ = 1e-12
RANG = {"Datenblatt": 0, "Veröffentlichung": 0, "Messung": 0, "Naturkonstante": 0, "Aufbau": 0,
        "Eichung": 1, "Näherung": 2, "Schätzung": 3, "Annahme": 3}
RANGNAME = ["belegt", "geeicht", "Näherung", "Schätzung"]


def lade_katalog(ordner):
    teile = {}
    for name in os.listdir(ordner):
        if name.endswith(".json"):
            with open(os.path.join(ordner, name), encoding="utf-8") as f:
                teil = json.load(f)
            teile[teil["kennung"]] = teil
    return teile


class Modell:
    def __init__(self, katalog, aufbau, setze):
        self.katalog, self.plaetze, self.setze = katalog, aufbau["plaetze"], setze

    def hat(self, platz, wert):
        if f"{platz}.{wert}" in self.setze:
            return True
        p = self.plaetze[platz]
        if isinstance(p.get(wert), (int, float)) and not isinstance(p.get(wert), bool):
            return True
        return wert in self.katalog[p["teil"]]["werte"]

    def g(self, platz, wert):
        """(value, trail line, rank)"""
        key = f"{platz}.{wert}"
        p = self.plaetze[platz]
        kw = self.katalog[p["teil"]]["werte"].get(wert)
        if key in self.setze:
            x, einheit, herkunft, quelle = self.setze[key], (kw or {}).get("einheit", ""), "Aufbau", key + " (von Hand gesetzt)"
        elif isinstance(p.get(wert), (int, float)) and not isinstance(p.get(wert), bool):
            x, einheit, herkunft, quelle = float(p[wert]), "", "Aufbau", key + " (am Tisch eingestellt)"
        else:
            x, einheit, herkunft, quelle = float(kw["wert"]), kw.get("einheit", ""), kw["herkunft"], key
        zeile = f"{quelle} = {'%g' % x}" + (f" {einheit}" if einheit else "") + f" [{herkunft}]"
        return x, zeile, RANG[herkunft]


def cel(kc, p, a, b):
    """Bulirsch's general complete elliptic integral."""
    kc = abs(kc)
    e, m = kc, 1.0
    if p > 0:
        p = math.sqrt(p)
        b /= p
    else:
        f = kc * kc
        q = 1.0 - f
        g = 1.0 - p
        f -= p
        q *= b - a * p
        p = math.sqrt(f / g)
        a = (a - b) / g
        b = -q / (g * g * p) + a * p
    for _ in range(64):
        f = a
        a += b / p
        g = e / p
        b += f * g
        b += b
        p += g
        g = m
        m += kc
        if abs(g - kc) <= g * 1e-9:
            break
        kc = 2 * math.sqrt(e)
        e = kc * m
    return math.pi / 2 * (a * m + b) / (m * (m + p))


def zylinder_genau(br, R, H, z, rho):
    """(axial, radial) field in G of a magnet whose middle lies at axial distance z: its mantle's current."""
    b0 = br * 10000 / math.pi
    gamma = (R - rho) / (R + rho)
    bz = brho = 0.0
    for seite in (1.0, -1.0):
        zs = z + seite * H / 2
        nenner = math.sqrt(zs * zs + (rho + R) ** 2)
        kc = math.sqrt((zs * zs + (R - rho) ** 2) / (zs * zs + (R + rho) ** 2))
        brho += seite * b0 * (R / nenner) * cel(kc, 1, 1, -1)
        bz += seite * b0 * R / (R + rho) * (zs / nenner) * cel(kc, gamma * gamma, 1, gamma)
    return bz, brho


def rechne(m, v_rf):
    """Expected values and trail of the translation, given the electron's RF gain."""
    werte, weg = {}, []

    def schritt(name, wert, eingaben, mindest):
        weg.append((name, wert, [e[1] for e in eingaben], RANGNAME[max([mindest] + [e[2] for e in eingaben])]))

    # Light.
    P, lam, w = m.g("laser", "leistung_mW"), m.g("laser", "wellenlaenge_nm"), m.g("fokus", "fleck_um")
    sigma, n, d = m.g("stein", "lichtquerschnitt_cm2"), m.g("stein", "nv_ppb"), m.g("stein", "dicke_mm")
    T = m.g("fokus", "durchlass")[0] if m.hat("fokus", "durchlass") else 1.0
    A = math.pi * (w[0] * 1e-4 * 0.5) ** 2
    werte["anregungsrate_je_us"] = sigma[0] * (P[0] * 0.001 * T / A) / (1.9864748e-25 / (lam[0] * 1e-9)) * 1e-6
    werte["fehlstellen_im_licht"] = d[0] * (A * (n[0] * 1e-9 * 1.76e23)) * 0.1
    werte["kernspin_t2_dunkel_us"] = m.g("stein", "kernspin_t2_us")[0] if m.hat("stein", "kernspin_t2_us") else 2000.0
    schritt("anregungsrate", werte["anregungsrate_je_us"], [P, lam, w, sigma], 0)
    schritt("fehlstellen_im_licht", werte["fehlstellen_im_licht"], [n, w, d], 0)

    # Magnet.
    phi0, t2s = m.g("magnet", "fehlwinkel_grad"), m.g("stein", "t2stern_us")
    art = m.katalog[m.plaetze["magnet"]["teil"]]["art"]
    hinweise = []
    if art == "magnet_ideal":
        B = m.g("magnet", "feld_G")
        werte.update(feld_G=B[0], fehlwinkel_grad=phi0[0], t2stern_us=t2s[0], feldspanne_G=0.0, feldbreite_MHz=0.0,
                     feldwinkel_max_grad=0.0)
        schritt("feld_am_stein", B[0], [B], 0)
        schritt("fehlwinkel", phi0[0], [phi0], 0)
        schritt("linienbreite_als_t2stern", t2s[0], [t2s], 0)
    else:
        Br, D, H, a = (m.g("magnet", k) for k in ("remanenz_T", "durchmesser_mm", "hoehe_mm", "abstand_mm"))
        paar = m.hat("magnet", "paar") and m.g("magnet", "paar")[0] != 0
        u = m.g("magnet", "versatz_laengs_mm")[0] if m.hat("magnet", "versatz_laengs_mm") else 0.0
        v = m.g("magnet", "versatz_quer_mm")[0] if m.hat("magnet", "versatz_quer_mm") else 0.0
        beta = m.g("magnet", "strahl_zur_feldachse_grad")[0] if m.hat("magnet", "strahl_zur_feldachse_grad") else 54.7356
        R = D[0] / 2

        def f(x):
            return (Br[0] * 10000 * 0.5) * ((H[0] + x) / math.sqrt((H[0] + x) ** 2 + R ** 2) - x / math.sqrt(x ** 2 + R ** 2))

        def b0(z):
            return f(a[0] + z) + (f(a[0] - z) if paar else 0.0)

        def genau(z, r):
            mitte = a[0] + H[0] / 2
            bz, br = zylinder_genau(Br[0], R, H[0], z + mitte, abs(r))
            if paar:
                bz2, br2 = zylinder_genau(Br[0], R, H[0], z - mitte, abs(r))
                bz, br = bz + bz2, br + br2
            return bz, br

        bz_liste, alphas = [], []
        for k in range(41):
            s = (k / 40 - 0.5) * d[0]
            z = s * math.cos(math.radians(beta)) + u
            r = s * math.sin(math.radians(beta)) + v
            rand = math.sqrt((a[0] + z) ** 2 + R ** 2)
            if paar:
                rand = min(rand, math.sqrt((a[0] - z) ** 2 + R ** 2))
            if abs(r) <= 0.05 * rand:
                K = (b0(z + 0.01) - 2 * b0(z) + b0(z - 0.01)) / 1e-4
                S = (b0(z + 0.01) - b0(z - 0.01)) / 0.02
                bz, brho = b0(z) - (r * r / 4) * K, abs(abs(r) * -0.5 * S)
            else:
                bz, brho = genau(z, r)
                brho = abs(brho)
            alphas.append(math.degrees(math.atan2(brho, bz)))
            bz_liste.append(bz)
        spanne = max(bz_liste) - min(bz_liste)
        breite = spanne * 2.8025 * 0.5
        werte.update(feld_G=sum(bz_liste) / 41, feldspanne_G=spanne, feldbreite_MHz=breite,
                     feldwinkel_max_grad=max(alphas + [0.0]),
                     fehlwinkel_grad=math.sqrt(phi0[0] ** 2 + sum(x * x for x in alphas) / 41),
                     t2stern_us=1 / (2 * math.pi * (breite + 1 / (2 * math.pi * t2s[0]))))
        schritt("feld_am_stein", werte["feld_G"], [Br, D, H, a], 2)
        schritt("feldspanne_im_licht", spanne, [Br, D, H, a, d], 2)
        schritt("fehlwinkel", werte["fehlwinkel_grad"], [phi0, a], 2)
        schritt("linienbreite_als_t2stern", werte["t2stern_us"], [t2s, Br, D, H, a, d], 2)
        if breite > 1 / (2 * math.pi * t2s[0]):
            hinweise.append("Das Magnetfeld ist über den Lichtweg ungleichmäßiger, als der Stein breit ist: "
                            "Der Magnet bestimmt die Linienbreite.")
        if werte["feldwinkel_max_grad"] > 0.25:
            hinweise.append("Das Feld steht am Rand des Lichtwegs bis zu %.2g Grad schräg." % werte["feldwinkel_max_grad"])

    # Microwave and radio frequency.
    Pq, Gv, Ps = m.g("mw_quelle", "leistung_dBm"), m.g("mw_verstaerker", "verstaerkung_dB"), m.g("mw_verstaerker", "saettigung_dBm")
    Ra, za, s = m.g("mw_antenne", "radius_mm"), m.g("mw_antenne", "abstand_mm"), m.g("mw_antenne", "feldstreuung")
    L = m.g("mw_antenne", "kabelverlust_dB")[0] if m.hat("mw_antenne", "kabelverlust_dB") else 0.0
    gam = m.g("mw_antenne", "zur_achse_grad")[0] if m.hat("mw_antenne", "zur_achse_grad") else 54.7356
    p = 10 ** ((min(Ps[0], Pq[0] + Gv[0]) - L) / 10)
    I = math.sqrt(p * 0.001 * 2 / 50)
    Rm, zm = Ra[0] * 0.001, za[0] * 0.001
    B = Rm * (I * 0.012566370614359173 * Rm) / (2 * (Rm ** 2 + zm ** 2) ** 1.5)
    werte["mikrowelle_rabi_hoechstens_MHz"] = math.sin(math.radians(gam)) * B * 2.8025 / math.sqrt(2)
    werte["mikrowelle_feldstreuung"] = s[0]
    N, Rr, zr, Ir = (m.g("rf_spule", k) for k in ("windungen", "radius_mm", "abstand_mm", "strom_A"))
    delta = m.g("rf_spule", "zur_achse_grad")[0] if m.hat("rf_spule", "zur_achse_grad") else 54.7356
    Rm, zm = Rr[0] * 0.001, zr[0] * 0.001
    B = Rm * (N[0] * 0.012566370614359173 * Ir[0] * Rm) / (2 * (Rm ** 2 + zm ** 2) ** 1.5)
    werte["radiowelle_rabi_hoechstens_MHz"] = B * math.sin(math.radians(delta)) * (v_rf * (3.077e-4 / math.sqrt(2)))
    werte["radiowelle_verstaerkung"] = v_rf
    schritt("mikrowelle_rabi_hoechstens", werte["mikrowelle_rabi_hoechstens_MHz"], [Pq, Gv, Ps, Ra, za], 2)
    schritt("mikrowelle_feldstreuung", s[0], [s], 0)
    schritt("radiowelle_rabi_hoechstens", werte["radiowelle_rabi_hoechstens_MHz"], [N, Rr, zr, Ir], 0)

    # Readout chain.
    if m.hat("sammeloptik", "sammelanteil"):
        e = m.g("sammeloptik", "sammelanteil")
        werte["sammelanteil"] = e[0]
        schritt("sammelanteil", e[0], [e], 0)
    else:
        NA, nb, Tf = m.g("sammeloptik", "apertur"), m.g("stein", "brechungsindex"), m.g("filter", "durchlass")
        To = m.g("sammeloptik", "durchlass")[0] if m.hat("sammeloptik", "durchlass") else 1.0
        rho = (nb[0] - 1) / (nb[0] + 1)
        werte["sammelanteil"] = Tf[0] * ((1 - rho * rho) * ((1 - math.sqrt(1 - (NA[0] / nb[0]) ** 2)) * 0.5)) * To
        schritt("sammelanteil", werte["sammelanteil"], [NA, nb, Tf], 2)
    if m.hat("photodiode", "quantenausbeute"):
        q = m.g("photodiode", "quantenausbeute")
        werte["quantenausbeute"] = q[0]
        schritt("quantenausbeute", q[0], [q], 0)
    else:
        S = m.g("photodiode", "empfindlichkeit_A_je_W")
        werte["quantenausbeute"] = S[0] * 6.626e-34 * 2.998e8 / 1.1214e-25
        schritt("quantenausbeute", werte["quantenausbeute"], [S], 0)
    lr = m.g("referenzdiode", "restschwankung") if "referenzdiode" in m.plaetze else m.g("laser", "schwankung")
    werte["laserrauschen"] = lr[0]
    schritt("laserrauschen", lr[0], [lr], 0)
    i_n = m.g("signalverstaerker", "stromrauschen_A_je_wurzelHz")
    werte["stromrauschen_A_je_wurzelHz"] = i_n[0]
    schritt("stromrauschen_der_elektronik", i_n[0], [i_n], 0)

    # Prices.
    preis, ohne = 0.0, 0
    for p in m.plaetze.values():
        if not isinstance(p, dict):
            continue
        teil = m.katalog[p["teil"]]
        stueck = p.get("stueck", 1)
        if isinstance(teil.get("preis_eur"), dict) and isinstance(teil["preis_eur"].get("wert"), (int, float)):
            preis += stueck * teil["preis_eur"]["wert"]
        else:
            ohne += 1
    return werte, weg, hinweise, preis, ohne


def gleich(a, b):
    return a == b or abs(a - b) <= TOLERANZ * max(abs(a), abs(b))


def pruefe(programm, katalog_ordner, aufbau_pfad, setze, fehler):
    args = [programm, katalog_ordner, aufbau_pfad, "--messung", "keine"]
    for k, v in setze.items():
        args += ["--setze", f"{k}={v!r}"]
    lauf = subprocess.run(args, capture_output=True)
    name = os.path.basename(aufbau_pfad) + " " + " ".join(f"{k}={v}" for k, v in setze.items())
    if lauf.returncode != 0:
        fehler.append(f"{name}: Status {lauf.returncode}: {lauf.stderr.decode()}")
        return
    dok = json.loads(lauf.stdout.decode("utf-8"))
    with open(aufbau_pfad, encoding="utf-8") as f:
        aufbau = json.load(f)
    m = Modell(lade_katalog(katalog_ordner), aufbau, {k: float(v) for k, v in setze.items()})
    rw = dok["rechenwerte"]
    werte, weg, hinweise, preis, ohne = rechne(m, rw["radiowelle_verstaerkung"])
    if not 1 < rw["radiowelle_verstaerkung"] < 100:
        fehler.append(f"{name}: radiowelle_verstaerkung unplausibel: {rw['radiowelle_verstaerkung']}")
    for k, x in werte.items():
        if not gleich(rw[k], x):
            fehler.append(f"{name}: {k}: Programm {rw[k]!r}, nachgerechnet {x!r}")
    if len(dok["rechenweg"]) != len(weg):
        fehler.append(f"{name}: {len(dok['rechenweg'])} Schritte statt {len(weg)}")
    for s, (n, x, aus, belegt) in zip(dok["rechenweg"], weg):
        if s["name"] != n or not gleich(s["wert"], x) or s["aus"] != aus or s["belegt"] != belegt:
            fehler.append(f"{name}: Schritt {s['name']}: {s} statt {(n, x, aus, belegt)}")
    if dok["hinweise"] != hinweise:
        fehler.append(f"{name}: Hinweise {dok['hinweise']} statt {hinweise}")
    if not gleich(dok["preis_eur"], preis) or dok["teile_ohne_preis"] != ohne:
        fehler.append(f"{name}: Preis {dok['preis_eur']}/{dok['teile_ohne_preis']} statt {preis}/{ohne}")
    kopf = ["WERT feld_G %.17g" % rw["feld_G"], "WERT winkel_grad %.17g" % rw["fehlwinkel_grad"],
            "WERT pumpe %.17g" % rw["anregungsrate_je_us"],
            "MITTEL %.17g 41 %.17g" % (rw["t2stern_us"], rw["mikrowelle_feldstreuung"])]
    if dok["auftrag_kopf"] != kopf:
        fehler.append(f"{name}: auftrag_kopf {dok['auftrag_kopf']} statt {kopf}")


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    programm, katalog_ordner, aufbau_pfad = sys.argv[1:]
    fehler = []
    pruefe(programm, katalog_ordner, aufbau_pfad, {}, fehler)
    pruefe(programm, katalog_ordner, aufbau_pfad,
           {"magnet.paar": 1, "magnet.versatz_quer_mm": 0.2, "magnet.versatz_laengs_mm": 0.1,
            "magnet.strahl_zur_feldachse_grad": 30, "fokus.durchlass": 0.5, "mw_antenne.zur_achse_grad": 80,
            "sammeloptik.durchlass": 0.8, "mw_verstaerker.saettigung_dBm": 40, "stein.kernspin_t2_us": 500}, fehler)
    pruefe(programm, katalog_ordner, aufbau_pfad, {"magnet.abstand_mm": 3, "stein.dicke_mm": 1.5}, fehler)

    # A second setup: uniform field, a reference photodiode, detector efficiency and collection given.
    with open(aufbau_pfad, encoding="utf-8") as f:
        aufbau = json.load(f)
    aufbau["plaetze"]["magnet"] = {"teil": "magnet-helmholtz-labor"}
    aufbau["plaetze"]["referenzdiode"] = {"teil": "referenz-bpw34", "stueck": 3}
    aufbau["plaetze"]["laser"]["leistung_mW"] = 70
    with tempfile.TemporaryDirectory() as ordner:
        zweiter = os.path.join(ordner, "zweiter.json")
        with open(zweiter, "w", encoding="utf-8") as f:
            json.dump(aufbau, f, ensure_ascii=False)
        pruefe(programm, katalog_ordner, zweiter,
               {"photodiode.quantenausbeute": 0.7, "sammeloptik.sammelanteil": 0.02, "magnet.feld_G": 512.5}, fehler)

    for zeile in fehler:
        print(zeile)
    return 1 if fehler else 0


if __name__ == "__main__":
    sys.exit(main())
