#!/usr/bin/env python3
"""<Z> of a program of two blocks joined by one CX, from four state vectors of the blocks alone.

Usage: split_halves.py PROGRAM SIZE_A MASK...  The program's qubits 0 .. SIZE_A-1 form block A, the rest
block B; exactly one line "CX c t" has c in A and t in B. At that bridge, A_c is block A projected on
control value c and B_c is block B with X^c on the target; then each block runs its remaining gates.
Prints, per mask, sum over c, c' of <A_c|Z|A_c'> <B_c|Z|B_c'> in "%.17g".
"""
import sys
import numpy as np
from statevector import apply


def main():
    path, size_a, masks = sys.argv[1], int(sys.argv[2]), [int(m) for m in sys.argv[3:]]
    lines = [l for l in open(path).read().split("\n") if l.strip()]
    n = int(lines[0].split()[1])
    size_b = n - size_a
    halves = {0: [], 1: []}  # per block: list of ("gate", name, wires, params) or ("bridge",)
    for line in lines[1:]:
        f = line.split()
        arity = {"CX": 2, "CY": 2, "CZ": 2, "CP": 2, "SWAP": 2, "CCX": 3}.get(f[0], 1)
        wires = [int(x) for x in f[1:1 + arity]]
        params = [float(x) for x in f[1 + arity:]]
        sides = {w >= size_a for w in wires}
        if len(sides) == 2:
            assert f[0] == "CX" and wires[0] < size_a
            bridge_ctl, bridge_tgt = wires[0], wires[1] - size_a
            halves[0].append(("bridge",))
            halves[1].append(("bridge",))
            continue
        b = 1 if wires[0] >= size_a else 0
        halves[b].append(("gate", f[0], [w - b * size_a for w in wires], params))

    def run(b, c):
        width = size_a if b == 0 else size_b
        state = np.zeros(2 ** width, dtype=complex)
        state[0] = 1
        for item in halves[b]:
            if item[0] == "bridge":
                if b == 0:
                    idx = (np.arange(2 ** width) >> bridge_ctl) & 1
                    state = np.where(idx == c, state, 0)
                elif c == 1:
                    state = apply(state, width, "X", [bridge_tgt], [])
                continue
            state = apply(state, width, item[1], item[2], item[3])
        return state

    a = [run(0, c) for c in (0, 1)]
    bb = [run(1, c) for c in (0, 1)]
    for mask in masks:
        za, zb = mask & ((1 << size_a) - 1), mask >> size_a
        def sign(width, z):
            i = np.arange(2 ** width)
            parity = np.zeros(2 ** width, dtype=np.int64)
            for k in range(width):
                if z >> k & 1:
                    parity ^= (i >> k) & 1
            return 1 - 2 * parity
        sa, sb = sign(size_a, za), sign(size_b, zb)
        total = 0
        for c in (0, 1):
            for d in (0, 1):
                total += np.vdot(a[c], sa * a[d]) * np.vdot(bb[c], sb * bb[d])
        print("%.17g" % total.real)


if __name__ == "__main__":
    main()
