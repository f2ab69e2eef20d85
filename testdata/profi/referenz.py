#!/usr/bin/python3
"""Reference values for the calculator: random native programs, their state vectors and the expectation
values of random Pauli products, computed with a plain numpy state-vector simulation.

Usage: referenz.py COUNT SEED  ->  a JSON list of {"text", "zustand": [[re, im], ...], "produkte": [[p, v], ...]}
Qubit j is bit j of the basis index."""
import json
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "reference"))
from statevector import apply  # noqa: E402


# The one-qubit gates without an angle, in the order the draw picks from.
EINFACH = ["H", "X", "Y", "Z", "S", "SDG", "T", "TDG", "SX", "SXDG"]


def anwenden(psi, n, name, qubits, winkel=()):
    return apply(psi, n, name, list(qubits), list(winkel))


def programm(rng, n):
    zeilen, psi = [], np.zeros(2 ** n, dtype=complex)
    psi[0] = 1
    for _ in range(rng.integers(5, 30)):
        art = rng.integers(0, 6)
        q = [int(x) for x in rng.permutation(n)[:3]]
        w = float(rng.uniform(-4, 4))
        if art == 0:
            name = str(rng.choice(EINFACH))
            zeilen.append(f"{name} {q[0]}")
            psi = anwenden(psi, n, name, [q[0]])
        elif art == 1:
            name = str(rng.choice(["RX", "RY", "RZ", "P"]))
            zeilen.append(f"{name} {q[0]} {w!r}")
            psi = anwenden(psi, n, name, [q[0]], [w])
        elif art == 2:
            t, p, l = (float(x) for x in rng.uniform(-4, 4, 3))
            zeilen.append(f"U {q[0]} {t!r} {p!r} {l!r}")
            psi = anwenden(psi, n, "U", [q[0]], [t, p, l])
        elif art == 3:
            name = str(rng.choice(["CX", "CY", "CZ"]))
            zeilen.append(f"{name} {q[0]} {q[1]}")
            psi = anwenden(psi, n, name, q[:2])
        elif art == 4:
            if rng.integers(0, 2):
                zeilen.append(f"CP {q[0]} {q[1]} {w!r}")
                psi = anwenden(psi, n, "CP", q[:2], [w])
            else:
                zeilen.append(f"SWAP {q[0]} {q[1]}")
                psi = anwenden(psi, n, "SWAP", q[:2])
        elif n >= 3:
            zeilen.append(f"CCX {q[0]} {q[1]} {q[2]}")
            psi = anwenden(psi, n, "CCX", q[:3])
    return zeilen, psi


def erwartung(psi, n, produkt):
    phi = psi.copy()  # the reference applies gates in place
    for buchstabe, q in produkt:
        phi = anwenden(phi, n, buchstabe, [q])
    return float(np.real(np.vdot(psi, phi)))


def main():
    anzahl, seed = int(sys.argv[1]), int(sys.argv[2])
    rng = np.random.default_rng(seed)
    faelle = []
    for _ in range(anzahl):
        n = int(rng.integers(2, 11))
        zeilen, psi = programm(rng, n)
        produkte = []
        for _ in range(3):
            k = int(rng.integers(1, n + 1))
            qubits = [int(x) for x in rng.permutation(n)[:k]]
            produkt = [(str(rng.choice(["X", "Y", "Z"])), q) for q in qubits]
            text = " ".join(f"{b}{q}" for b, q in produkt)
            produkte.append([text, erwartung(psi, n, produkt)])
        faelle.append({
            "text": f"QUBITS {n}\n" + "\n".join(zeilen) + "\n",
            "zustand": [[float(z.real), float(z.imag)] for z in psi],
            "produkte": produkte,
        })
    json.dump(faelle, sys.stdout)


if __name__ == "__main__":
    main()
