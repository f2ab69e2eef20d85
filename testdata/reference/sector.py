#!/usr/bin/env python3
"""Independent dense reference for series programs (output reihe).

Reads programs separated by lines "---" on standard input; for each prints one line with the mean
occupation of every site after the preparation and after each segment: rows separated by ";", values by
",", in "%.17g". The whole 2^n state is simulated; bit q of a basis index is site q.
XXZ(theta, delta) on sites (a, b), phi = theta * delta / 2: |00> and |11> gain exp(-i phi); on
{|01>, |10>} it applies exp(+i phi) [[cos theta, -i sin theta], [-i sin theta, cos theta]].
"""
import sys
import numpy as np


def run(text):
    lines = [l for l in text.strip("\n").split("\n") if l.strip()]
    head = lines[0].split()
    n = int(head[1])
    i = head.index("reihe")
    prep, per, segs = int(head[i + 1]), int(head[i + 2]), int(head[i + 3])
    gates = []
    for line in lines[1:]:
        w = line.split()
        name = w[0]
        shape = {"XXZ": (2, 2), "CZ": (2, 0), "CP": (2, 1), "RZ": (1, 1), "P": (1, 1)}.get(name, (1, 0))
        wires = [int(x) for x in w[1:1 + shape[0]]]
        params = [float(x) for x in w[1 + shape[0]:1 + shape[0] + shape[1]]]
        gates.append((name, wires, params))
    assert len(gates) == prep + per * segs

    start = 0
    for name, wires, _ in gates[:prep]:
        if name == "X":
            start ^= 1 << wires[0]
    psi = np.zeros(2 ** n, dtype=complex)
    psi[start] = 1
    psi = psi.reshape([2] * n)  # axis n-1-q is site q
    ax = lambda q: n - 1 - q

    def rows():
        p = np.abs(psi) ** 2
        return [p.take(1, axis=ax(q)).sum() for q in range(n)]

    def one(q, f0, f1):
        nonlocal psi
        t = np.moveaxis(psi, ax(q), 0).copy()
        t[0] *= f0
        t[1] *= f1
        psi = np.moveaxis(t, 0, ax(q))

    out = [rows()]
    for s in range(segs):
        for name, wires, params in gates[prep + s * per: prep + (s + 1) * per]:
            if name == "XXZ":
                a, b = wires
                theta, delta = params
                phi = theta * delta / 2
                c, sn = np.cos(theta), np.sin(theta)
                t = np.moveaxis(psi, [ax(a), ax(b)], [0, 1]).copy()
                t00, t01, t10, t11 = t[0, 0].copy(), t[0, 1].copy(), t[1, 0].copy(), t[1, 1].copy()
                t[0, 0] = np.exp(-1j * phi) * t00
                t[1, 1] = np.exp(-1j * phi) * t11
                t[1, 0] = np.exp(1j * phi) * (c * t10 - 1j * sn * t01)
                t[0, 1] = np.exp(1j * phi) * (c * t01 - 1j * sn * t10)
                psi = np.moveaxis(t, [0, 1], [ax(a), ax(b)])
            elif name in ("CZ", "CP"):
                a, b = wires
                f = -1 if name == "CZ" else np.exp(1j * params[0])
                t = np.moveaxis(psi, [ax(a), ax(b)], [0, 1]).copy()
                t[1, 1] *= f
                psi = np.moveaxis(t, [0, 1], [ax(a), ax(b)])
            elif name == "I":
                pass
            else:
                q = wires[0]
                if name == "RZ":
                    one(q, np.exp(-0.5j * params[0]), np.exp(0.5j * params[0]))
                else:
                    f = {"Z": -1, "S": 1j, "SDG": -1j, "T": np.exp(1j * np.pi / 4),
                         "TDG": np.exp(-1j * np.pi / 4)}.get(name)
                    if name == "P":
                        f = np.exp(1j * params[0])
                    one(q, 1, f)
        out.append(rows())
    return ";".join(",".join("%.17g" % v for v in r) for r in out)


def main():
    parts = sys.stdin.read().split("---\n")
    for p in parts:
        if p.strip():
            print(run(p))


if __name__ == "__main__":
    main()
