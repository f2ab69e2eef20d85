#!/usr/bin/python3
"""Independent numpy check of the station's evaluations on made points.

Usage: auswertung_numpy.py resonanz|ramsey|kernrabi|kernlinie
Prints one JSON object: the made points ("punkte", plus "kern" for kernlinie) and what numpy finds on them.
Exit status 3 when numpy is missing (the calling test then skips)."""
import json
import math
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(3)


def glaetten(a):
    n = len(a)
    return np.array([a[max(0, i - 1):min(n, i + 2)].mean() for i in range(n)])


def resonanz():
    # A Lorentz dip 1 - d / (1 + (2x/w)^2) centred between two grid points, fine scan (baseline 1).
    d, w, mitte = 0.031, 0.8, 1553.037
    f = np.round(np.linspace(1550.0, 1556.0, 61), 4)
    v = 1 - d / (1 + (2 * (f - mitte) / w) ** 2)
    g = glaetten(v)
    e = int(np.argmin(g))
    d0 = 1 - g[e]
    n = len(f)
    dip = [i for i in range(n) if 1 - g[i] > 0.4 * d0 and abs(i - e) <= n // 3]
    x = f[dip] - f[e]
    y = 1 / np.maximum(1 - v[dip], 1e-6)
    c2, c1, c0 = np.polyfit(x, y, 2)
    s = c1 / (2 * c2)
    ymin = c0 - c1 * c1 / (4 * c2)
    return {
        "punkte": [{"f": float(a), "v": float(b)} for a, b in zip(f, v)],
        "f0_MHz": float(f[e] - s),
        "tiefe": float(1 / ymin),
        "breite_MHz": float(2 * math.sqrt(ymin / c2)),
    }


def rauschen(n, seed):
    return np.random.default_rng(seed).normal(0, 1, n)


def ramsey():
    # 3 µs of Ramsey fringes at 2.07 MHz with noise; the amplitude spectrum on k * 0.02 MHz, k = 1 ... 250.
    t = np.round(np.linspace(0, 3, 121), 4)
    v = 0.85 + 0.05 * np.cos(2 * np.pi * 2.07 * t + 0.4) * np.exp(-t / 1.2) + 0.004 * rauschen(len(t), 1)
    f = np.arange(1, 251) * 0.02
    a = np.exp(-2j * np.pi * np.outer(f, t)) @ (v - v.mean())
    amp = 2 * np.abs(a) / len(t)
    k = int(np.argmax(amp))
    return {"punkte": [{"t": float(x), "v": float(y), "s": 0.004} for x, y in zip(t, v)],
            "schwingung_MHz": float(f[k]), "hub": float(2 * amp[k])}


def kernrabi():
    # A nuclear Rabi oscillation of 2.43 kHz over 0 ... 1000 µs with noise; spectrum on 0.30 ... 14.99 kHz
    # and the vertex of the parabola through the peak and its neighbours.
    t = np.round(np.linspace(0, 1000, 101), 2)
    v = 0.9 + 0.02 * np.cos(2 * np.pi * 2.43 * t / 1000) + 0.002 * rauschen(len(t), 2)
    f = np.arange(30, 1500) * 0.01
    a = np.abs(np.exp(-2j * np.pi * np.outer(f, t) / 1000) @ (v - v.mean()))
    i = int(np.argmax(a))
    q = a[i - 1] - 2 * a[i] + a[i + 1]
    F = f[i] + (a[i - 1] - a[i + 1]) * 0.005 / q
    return {"punkte": [{"t": float(x), "v": float(y), "s": 0.002} for x, y in zip(t, v)],
            "rabi_kHz": float(F), "hub": float(4 * a[i] / len(t))}


def kernlinie():
    # A made dip shape on a ±30 kHz grid, measured over ±10 kHz with the line 1.3 kHz off and noise; the
    # residual of the straight-line fit for every offset of 0.02 kHz over the margin of 20 kHz.
    x = np.linspace(-30, 30, 241)
    leuchten = 1 - 0.08 / (1 + (x / 2.0) ** 2)
    f = np.round(np.linspace(-10, 10, 41), 3)
    v = 0.97 * (1 - 0.08 / (1 + ((f - 1.3) / 2.0) ** 2)) + 0.003 * rauschen(len(f), 3)
    marge = x[-1] - max(abs(f[0]), abs(f[-1]))
    K = int(math.floor(2 * marge / 0.02 + 0.5))
    beste, rest_beste = 0.0, None
    for k in range(K + 1):
        o = k * 0.02 - marge
        m = np.interp(f - o, x, leuchten)
        mm, vv = m - m.mean(), v - v.mean()
        smm, smv = (mm * mm).sum(), (mm * vv).sum()
        if smm > 0 and smv > 0:
            rest = (vv * vv).sum() - smv * smv / smm
            if rest_beste is None or rest < rest_beste:
                beste, rest_beste = o, rest
    kern = {"kernlinie_MHz": 5.0, "verstimmung_kHz": [float(a) for a in x],
            "staerken": {"2.5": {"leuchten": [float(a) for a in leuchten], "tiefe": 0.08, "breite_kHz": 4.0}}}
    return {"punkte": [{"f": float(a), "v": float(b), "s": 0.003} for a, b in zip(f, v)], "kern": kern,
            "mitte_kHz": float(beste), "rest": float(rest_beste), "versaetze": K + 1}


print(json.dumps({"resonanz": resonanz, "ramsey": ramsey, "kernrabi": kernrabi, "kernlinie": kernlinie}[sys.argv[1]]()))
