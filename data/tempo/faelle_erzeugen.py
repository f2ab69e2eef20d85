#!/usr/bin/env python3
"""Writes tempo-faelle.json, the benchmark's test circuits: QFT, random brickwork, Quantum Volume and QAOA
at 16, 20, 24, 26 and 28 qubits, with the gates h, rx, ry, rz, cx, cp and swap only. Fixed seed: running it
again gives the same file.

    python3 data/tempo/faelle_erzeugen.py > data/tempo/tempo-faelle.json

The processor refuses a run whose gates x 2^qubits exceed 2e10; every circuit of at most 24 qubits stays
below that, so the square Quantum Volume circuit of 24 qubits is cut to five layers.
"""
import json
import math
import random

GROESSEN = [16, 20, 24, 26, 28]
# Layers of the brickwork and Quantum Volume circuits (Quantum Volume is square up to 20 qubits), rounds of
# QAOA.
SCHICHTEN = {16: 20, 20: 20, 24: 24, 26: 20, 28: 20}
QV_SCHICHTEN = {16: 16, 20: 20, 24: 5, 26: 5, 28: 5}
QAOA_RUNDEN = 4


def winkel(zufall):
    return round(zufall.uniform(-math.pi, math.pi), 12)


def qft(n):
    gatter = []
    for ziel in range(n - 1, -1, -1):
        gatter.append(["h", [ziel], []])
        for k, steuer in enumerate(range(ziel - 1, -1, -1)):
            gatter.append(["cp", [steuer, ziel], [round(math.pi / 2 ** (k + 1), 17)]])
    for i in range(n // 2):
        gatter.append(["swap", [i, n - 1 - i], []])
    return gatter


def ziegel(n, zufall):
    gatter = [["h", [q], []] for q in range(n)]
    for schicht in range(SCHICHTEN[n]):
        for q in range(n):
            gatter.append([zufall.choice(["rx", "ry", "rz"]), [q], [winkel(zufall)]])
        for q in range(schicht % 2, n - 1, 2):
            gatter.append(["cx", [q, q + 1], []])
    return gatter


def u3(q, zufall):
    return [["rz", [q], [winkel(zufall)]], ["ry", [q], [winkel(zufall)]], ["rz", [q], [winkel(zufall)]]]


def su4(a, b, zufall):
    # The three-CX form of a two-qubit unitary with random angles.
    g = u3(a, zufall) + u3(b, zufall)
    g += [["cx", [a, b], []], ["ry", [a], [winkel(zufall)]], ["rz", [b], [winkel(zufall)]], ["cx", [b, a], []],
          ["ry", [a], [winkel(zufall)]], ["cx", [a, b], []]]
    return g + u3(a, zufall) + u3(b, zufall)


def quantum_volume(n, zufall):
    gatter = []
    for _ in range(QV_SCHICHTEN[n]):
        reihe = list(range(n))
        zufall.shuffle(reihe)
        for i in range(0, n - 1, 2):
            gatter += su4(reihe[i], reihe[i + 1], zufall)
    return gatter


def dreier_graph(n, zufall):
    # A random 3-regular graph without loops or double edges (pairing model, repeated until it fits).
    while True:
        enden = [q for q in range(n) for _ in range(3)]
        zufall.shuffle(enden)
        kanten = set()
        gut = True
        for i in range(0, len(enden), 2):
            a, b = sorted((enden[i], enden[i + 1]))
            if a == b or (a, b) in kanten:
                gut = False
                break
            kanten.add((a, b))
        if gut:
            return sorted(kanten)


def qaoa(n, zufall):
    kanten = dreier_graph(n, zufall)
    gatter = [["h", [q], []] for q in range(n)]
    for _ in range(QAOA_RUNDEN):
        gamma = winkel(zufall)
        beta = winkel(zufall)
        for a, b in kanten:
            gatter += [["cx", [a, b], []], ["rz", [b], [2 * gamma]], ["cx", [a, b], []]]
        for q in range(n):
            gatter.append(["rx", [q], [2 * beta]])
    return gatter


def main():
    zufall = random.Random(20261213)
    faelle = []
    for n in GROESSEN:
        faelle.append({"case": "QFT {}".format(n), "qubits": n, "gates": qft(n)})
        faelle.append({"case": "Zufallsschichten {}".format(n), "qubits": n, "gates": ziegel(n, zufall)})
        faelle.append({"case": "Quantum Volume {}".format(n), "qubits": n, "gates": quantum_volume(n, zufall)})
        faelle.append({"case": "QAOA {}".format(n), "qubits": n, "gates": qaoa(n, zufall)})
    # One case per line, one gate list per line: small diffs, readable heads.
    zeilen = [json.dumps(f, separators=(",", ":")) for f in faelle]
    print("[\n" + ",\n".join(zeilen) + "\n]")


if __name__ == "__main__":
    main()
