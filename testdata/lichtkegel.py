#!/usr/bin/python3
"""<Z> of single qubits of a wide native program from a numpy state vector of each qubit's backward light
cone: only the gates that can influence the qubit are simulated, on the qubits they touch.

Usage: lichtkegel.py Q1 [Q2 ...] < program  ->  a JSON list of <Z_q>, one per qubit asked for.
Gates: H, X, Z, RX, RY, RZ (angle in radians), CX, CZ. Lines that start with "PHASENHOF" are skipped."""
import json
import sys

import numpy as np


def einzel(name, w):
    c, s = np.cos(w / 2), np.sin(w / 2)
    return {
        "H": np.array([[1, 1], [1, -1]], dtype=complex) / np.sqrt(2),
        "X": np.array([[0, 1], [1, 0]], dtype=complex),
        "Z": np.diag([1, -1]).astype(complex),
        "RX": np.array([[c, -1j * s], [-1j * s, c]]),
        "RY": np.array([[c, -s], [s, c]], dtype=complex),
        "RZ": np.diag([np.exp(-1j * w / 2), np.exp(1j * w / 2)]),
    }[name]


def anwenden(psi, n, m, ziel, kontrolle=None):
    t = psi.reshape([2] * n)  # axis n-1-j is local qubit j
    a = n - 1 - ziel
    neu = np.moveaxis(np.tensordot(m, t, axes=([1], [a])), 0, a)
    if kontrolle is not None:
        idx = [slice(None)] * n
        idx[n - 1 - kontrolle] = 0
        neu[tuple(idx)] = t[tuple(idx)]
    return neu.reshape(-1)


def main():
    gatter = []
    for zeile in sys.stdin:
        teile = zeile.split()
        if not teile or teile[0].startswith("PHASENHOF"):
            continue
        name = teile[0]
        if name in ("CX", "CZ"):
            gatter.append((name, [int(teile[1]), int(teile[2])], 0.0))
        else:
            gatter.append((name, [int(teile[1])], float(teile[2]) if len(teile) > 2 else 0.0))
    werte = []
    for q in (int(x) for x in sys.argv[1:]):
        kegel, auswahl = {q}, []
        for g in reversed(gatter):
            if kegel & set(g[1]):
                kegel |= set(g[1])
                auswahl.append(g)
        auswahl.reverse()
        lokal = {k: i for i, k in enumerate(sorted(kegel))}
        n = len(lokal)
        psi = np.zeros(2 ** n, dtype=complex)
        psi[0] = 1
        for name, draehte, w in auswahl:
            if name == "CX":
                psi = anwenden(psi, n, einzel("X", 0), lokal[draehte[1]], lokal[draehte[0]])
            elif name == "CZ":
                psi = anwenden(psi, n, einzel("Z", 0), lokal[draehte[1]], lokal[draehte[0]])
            else:
                psi = anwenden(psi, n, einzel(name, w), lokal[draehte[0]])
        p = np.abs(psi) ** 2
        vorzeichen = 1 - 2 * ((np.arange(2 ** n) >> lokal[q]) & 1)
        werte.append(float(np.dot(p, vorzeichen)))
    json.dump(werte, sys.stdout)


if __name__ == "__main__":
    main()
