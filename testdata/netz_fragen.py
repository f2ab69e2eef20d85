#!/usr/bin/python3
"""Reference answers for the playground's network questions: random circuits in the playground notation
(steps joined by ".", blocks of a step by ","), their state vectors from a plain numpy simulation, block
questions with the probabilities of their open qubits, and the probability of every answer.

Usage: netz_fragen.py COUNT SEED  ->  a JSON list of
  {"qubits", "programm", "block": {"offen", "bits", "p"}, "wahrscheinlich": {answer text: probability}}
Qubit j is bit j of the basis index. As on the page, bit texts and answers write the highest qubit first;
p[o] belongs to the outcome o whose bit j is the value of the j-th listed open qubit."""
import json
import math
import sys

import numpy as np

FEST = {
    "X": np.array([[0, 1], [1, 0]], dtype=complex),
    "H": np.array([[1, 1], [1, -1]], dtype=complex) / np.sqrt(2),
    "Z": np.diag([1, -1]).astype(complex),
    "S": np.diag([1, 1j]),
    "T": np.diag([1, np.exp(1j * np.pi / 4)]),
}


def gedreht(name, grad):
    w = grad * math.pi / 180.0
    c, s = np.cos(w / 2), np.sin(w / 2)
    return {
        "RX": np.array([[c, -1j * s], [-1j * s, c]]),
        "RY": np.array([[c, -s], [s, c]], dtype=complex),
        "RZ": np.diag([np.exp(-1j * w / 2), np.exp(1j * w / 2)]),
    }[name]


def anwenden(psi, n, m, ziel, kontrollen=()):
    """The 2x2 matrix m on qubit ziel where every control qubit is 1."""
    t = psi.reshape([2] * n)  # axis n-1-j is qubit j
    a = n - 1 - ziel
    neu = np.moveaxis(np.tensordot(m, t, axes=([1], [a])), 0, a)
    if kontrollen:
        maske = np.zeros([2] * n, dtype=bool)
        idx = [slice(None)] * n
        for k in kontrollen:
            idx[n - 1 - k] = 1
        maske[tuple(idx)] = True
        neu = np.where(maske, neu, t)
    return neu.reshape(-1)


def schaltung(rng, n):
    psi = np.zeros(2 ** n, dtype=complex)
    psi[0] = 1
    schritte = []
    for _ in range(int(rng.integers(2, 9))):
        frei = [int(q) for q in rng.permutation(n)]
        bloecke = []
        while frei and (not bloecke or rng.integers(0, 3)):
            art = int(rng.integers(0, 4))
            if art == 0 or len(frei) < 2:
                name, q = str(rng.choice(list(FEST))), frei.pop()
                bloecke.append(f"{name}{q}")
                psi = anwenden(psi, n, FEST[name], q)
            elif art == 1:
                name, q, grad = str(rng.choice(["RX", "RY", "RZ"])), frei.pop(), int(rng.integers(0, 361))
                bloecke.append(f"{name}{q}@{grad}")
                psi = anwenden(psi, n, gedreht(name, grad), q)
            elif art == 2 or len(frei) < 3:
                name, a, b = str(rng.choice(["CX", "CZ", "SWAP"])), frei.pop(), frei.pop()
                bloecke.append(f"{name}{a}-{b}")
                if name == "SWAP":
                    psi = np.swapaxes(psi.reshape([2] * n), n - 1 - a, n - 1 - b).reshape(-1)
                else:
                    psi = anwenden(psi, n, FEST[name[1]], b, (a,))
            else:
                a, b, c = frei.pop(), frei.pop(), frei.pop()
                bloecke.append(f"CCX{a}-{b}-{c}")
                psi = anwenden(psi, n, FEST["X"], c, (a, b))
        schritte.append(",".join(bloecke))
    return ".".join(schritte), psi


def main():
    anzahl, seed = int(sys.argv[1]), int(sys.argv[2])
    rng = np.random.default_rng(seed)
    faelle = []
    for _ in range(anzahl):
        n = int(rng.integers(2, 9))
        programm, psi = schaltung(rng, n)
        wahrscheinlich = np.abs(psi) ** 2
        offen = [int(q) for q in rng.permutation(n)[: int(rng.integers(1, min(n, 4) + 1))]]
        # The fixed bits of a drawn answer, so that the block mostly holds some probability.
        gezogen = int(rng.choice(2 ** n, p=wahrscheinlich / wahrscheinlich.sum()))
        fest = {q: (gezogen >> q) & 1 for q in range(n) if q not in offen}
        bits = "".join("-" if q in offen else str(fest[q]) for q in reversed(range(n)))
        basis = sum(v << q for q, v in fest.items())
        p = []
        for o in range(2 ** len(offen)):
            index = basis + sum(((o >> j) & 1) << q for j, q in enumerate(offen))
            p.append(float(wahrscheinlich[index]))
        faelle.append({
            "qubits": n,
            "programm": programm,
            "block": {"offen": offen, "bits": bits, "p": p},
            "wahrscheinlich": {format(i, f"0{n}b"): float(w) for i, w in enumerate(wahrscheinlich) if w > 1e-12},
        })
    json.dump(faelle, sys.stdout)


if __name__ == "__main__":
    main()
