#!/usr/bin/python3
"""Reference values for the calculator: random native programs, their state vectors and the expectation
values of random Pauli products, computed with a plain numpy state-vector simulation.

Usage: referenz.py COUNT SEED  ->  a JSON list of {"text", "zustand": [[re, im], ...], "produkte": [[p, v], ...]}
Qubit j is bit j of the basis index."""
import json
import sys

import numpy as np

EINS = {
    "H": np.array([[1, 1], [1, -1]]) / np.sqrt(2),
    "X": np.array([[0, 1], [1, 0]]),
    "Y": np.array([[0, -1j], [1j, 0]]),
    "Z": np.diag([1, -1]),
    "S": np.diag([1, 1j]),
    "SDG": np.diag([1, -1j]),
    "T": np.diag([1, np.exp(1j * np.pi / 4)]),
    "TDG": np.diag([1, np.exp(-1j * np.pi / 4)]),
    "SX": np.array([[0.5 + 0.5j, 0.5 - 0.5j], [0.5 - 0.5j, 0.5 + 0.5j]]),
    "SXDG": np.array([[0.5 - 0.5j, 0.5 + 0.5j], [0.5 + 0.5j, 0.5 - 0.5j]]),
}


def gedreht(name, w):
    c, s = np.cos(w / 2), np.sin(w / 2)
    return {
        "RX": np.array([[c, -1j * s], [-1j * s, c]]),
        "RY": np.array([[c, -s], [s, c]]),
        "RZ": np.diag([np.exp(-1j * w / 2), np.exp(1j * w / 2)]),
        "P": np.diag([1, np.exp(1j * w)]),
    }[name]


def u(t, p, l):
    c, s = np.cos(t / 2), np.sin(t / 2)
    return np.array([[c, -np.exp(1j * l) * s], [np.exp(1j * p) * s, np.exp(1j * (p + l)) * c]])


def anwenden(psi, n, m, ziel, kontrollen=()):
    """Applies the 2x2 matrix m to qubit ziel where every control qubit is 1."""
    t = psi.reshape([2] * n)  # axis n-1-j is qubit j
    a = n - 1 - ziel
    neu = np.tensordot(m, t, axes=([1], [a]))
    neu = np.moveaxis(neu, 0, a)
    if kontrollen:
        maske = np.zeros([2] * n, dtype=bool)
        idx = [slice(None)] * n
        for k in kontrollen:
            idx[n - 1 - k] = 1
        maske[tuple(idx)] = True
        neu = np.where(maske, neu, t)
    return neu.reshape(-1)


def tausch(psi, n, a, b):
    t = psi.reshape([2] * n)
    return np.swapaxes(t, n - 1 - a, n - 1 - b).reshape(-1)


def programm(rng, n):
    zeilen, psi = [], np.zeros(2 ** n, dtype=complex)
    psi[0] = 1
    for _ in range(rng.integers(5, 30)):
        art = rng.integers(0, 6)
        q = [int(x) for x in rng.permutation(n)[:3]]
        w = float(rng.uniform(-4, 4))
        if art == 0:
            name = str(rng.choice(list(EINS)))
            zeilen.append(f"{name} {q[0]}")
            psi = anwenden(psi, n, EINS[name], q[0])
        elif art == 1:
            name = str(rng.choice(["RX", "RY", "RZ", "P"]))
            zeilen.append(f"{name} {q[0]} {w!r}")
            psi = anwenden(psi, n, gedreht(name, w), q[0])
        elif art == 2:
            t, p, l = (float(x) for x in rng.uniform(-4, 4, 3))
            zeilen.append(f"U {q[0]} {t!r} {p!r} {l!r}")
            psi = anwenden(psi, n, u(t, p, l), q[0])
        elif art == 3:
            name = str(rng.choice(["CX", "CY", "CZ"]))
            zeilen.append(f"{name} {q[0]} {q[1]}")
            psi = anwenden(psi, n, EINS[name[1]], q[1], (q[0],))
        elif art == 4:
            if rng.integers(0, 2):
                zeilen.append(f"CP {q[0]} {q[1]} {w!r}")
                psi = anwenden(psi, n, gedreht("P", w), q[1], (q[0],))
            else:
                zeilen.append(f"SWAP {q[0]} {q[1]}")
                psi = tausch(psi, n, q[0], q[1])
        elif n >= 3:
            zeilen.append(f"CCX {q[0]} {q[1]} {q[2]}")
            psi = anwenden(psi, n, EINS["X"], q[2], (q[0], q[1]))
    return zeilen, psi


def erwartung(psi, n, produkt):
    phi = psi
    for buchstabe, q in produkt:
        phi = anwenden(phi, n, EINS[buchstabe], q)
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
