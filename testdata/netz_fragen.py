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
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "reference"))
from statevector import apply  # noqa: E402

# The one-qubit gates without an angle, in the order the draw picks from.
FEST = ["X", "H", "Z", "S", "T"]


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
                name, q = str(rng.choice(FEST)), frei.pop()
                bloecke.append(f"{name}{q}")
                psi = apply(psi, n, name, [q], [])
            elif art == 1:
                name, q, grad = str(rng.choice(["RX", "RY", "RZ"])), frei.pop(), int(rng.integers(0, 361))
                bloecke.append(f"{name}{q}@{grad}")
                psi = apply(psi, n, name, [q], [grad * math.pi / 180.0])
            elif art == 2 or len(frei) < 3:
                name, a, b = str(rng.choice(["CX", "CZ", "SWAP"])), frei.pop(), frei.pop()
                bloecke.append(f"{name}{a}-{b}")
                psi = apply(psi, n, name, [a, b], [])
            else:
                a, b, c = frei.pop(), frei.pop(), frei.pop()
                bloecke.append(f"CCX{a}-{b}-{c}")
                psi = apply(psi, n, "CCX", [a, b, c], [])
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
