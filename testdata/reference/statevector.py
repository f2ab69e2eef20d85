#!/usr/bin/env python3
"""Independent state-vector reference for native program texts (unitary gates only).

Reads programs separated by lines "---" on standard input; for each prints one line with the <Z> value
of the header's mask (output z), the probabilities of all basis states (output samples), or for the
output word "around <mask>" the most likely index followed by the probabilities of the indices that
differ from it only in the mask's bits; numbers in "%.17g".
Gate definitions are the textbook matrices, written here without reference to the library's code.
"""
import os
import sys

# One BLAS thread: the reference works on small arrays, and spinning BLAS threads slow a busy machine.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
import numpy as np

S2 = 1 / np.sqrt(2)


def one_qubit(name, p):
    c, s = np.cos, np.sin
    if name == "I": return np.eye(2)
    if name == "H": return np.array([[S2, S2], [S2, -S2]])
    if name == "X": return np.array([[0, 1], [1, 0]])
    if name == "Y": return np.array([[0, -1j], [1j, 0]])
    if name == "Z": return np.diag([1, -1])
    if name == "S": return np.diag([1, 1j])
    if name == "SDG": return np.diag([1, -1j])
    if name == "T": return np.diag([1, np.exp(1j * np.pi / 4)])
    if name == "TDG": return np.diag([1, np.exp(-1j * np.pi / 4)])
    if name == "SX": return 0.5 * np.array([[1 + 1j, 1 - 1j], [1 - 1j, 1 + 1j]])
    if name == "SXDG": return 0.5 * np.array([[1 - 1j, 1 + 1j], [1 + 1j, 1 - 1j]])
    if name == "RX": return np.array([[c(p[0] / 2), -1j * s(p[0] / 2)], [-1j * s(p[0] / 2), c(p[0] / 2)]])
    if name == "RY": return np.array([[c(p[0] / 2), -s(p[0] / 2)], [s(p[0] / 2), c(p[0] / 2)]])
    if name == "RZ": return np.diag([np.exp(-1j * p[0] / 2), np.exp(1j * p[0] / 2)])
    if name == "P": return np.diag([1, np.exp(1j * p[0])])
    if name == "U":
        t, ph, la = p
        return np.array([[c(t / 2), -np.exp(1j * la) * s(t / 2)],
                         [np.exp(1j * ph) * s(t / 2), np.exp(1j * (ph + la)) * c(t / 2)]])
    raise ValueError(name)


def apply(state, n, name, wires, params):
    psi = state.reshape([2] * n)  # axis k holds qubit n-1-k
    ax = lambda q: n - 1 - q
    if len(wires) == 1:
        m = one_qubit(name, params)
        psi = np.moveaxis(np.tensordot(m, psi, axes=([1], [ax(wires[0])])), 0, ax(wires[0]))
        return psi.reshape(-1)
    if name in ("CX", "CY", "CZ", "CP"):
        c, t = wires
        if name == "CX": m = one_qubit("X", [])
        elif name == "CY": m = one_qubit("Y", [])
        elif name == "CZ": m = one_qubit("Z", [])
        else: m = one_qubit("P", params)
        idx = [slice(None)] * n
        idx[ax(c)] = 1
        sub = psi[tuple(idx)]
        t_ax = ax(t) - (1 if ax(t) > ax(c) else 0)
        sub = np.moveaxis(np.tensordot(m, sub, axes=([1], [t_ax])), 0, t_ax)
        psi = psi.copy()
        psi[tuple(idx)] = sub
        return psi.reshape(-1)
    if name == "SWAP":
        return np.swapaxes(psi, ax(wires[0]), ax(wires[1])).reshape(-1)
    if name == "CCX":
        a, b, t = wires
        idx = [slice(None)] * n
        idx[ax(a)] = 1
        idx[ax(b)] = 1
        psi = psi.copy()
        i0 = list(idx); i0[ax(t)] = 0
        i1 = list(idx); i1[ax(t)] = 1
        x0, x1 = psi[tuple(i0)].copy(), psi[tuple(i1)].copy()
        psi[tuple(i0)], psi[tuple(i1)] = x1, x0
        return psi.reshape(-1)
    raise ValueError(name)


def run(text):
    lines = text.strip("\n").split("\n")
    head = lines[0].split()
    n = int(head[1])
    state = np.zeros(2 ** n, dtype=complex)
    state[0] = 1
    for line in lines[1:]:
        f = line.split()
        name = f[0]
        arity = {"CX": 2, "CY": 2, "CZ": 2, "CP": 2, "SWAP": 2, "CCX": 3}.get(name, 1)
        wires = [int(x) for x in f[1:1 + arity]]
        params = [float(x) for x in f[1 + arity:]]
        state = apply(state, n, name, wires, params)
    probs = np.abs(state) ** 2
    if head[4] == "around":
        # The most likely index x, then the probabilities of the indices that differ from x only in the
        # bits of the mask: bit j of the count picks the j-th lowest mask bit.
        mask = int(head[5])
        bits = [b for b in range(n) if (mask >> b) & 1]
        x = int(np.argmax(probs))
        out = [str(x)]
        for o in range(2 ** len(bits)):
            y = x & ~mask
            for j, b in enumerate(bits):
                if (o >> j) & 1:
                    y |= 1 << b
            out.append("%.17g" % probs[y])
        return " ".join(out)
    if head[4] == "z":
        mask = int(head[5])
        signs = np.array([(-1) ** bin(i & mask).count("1") for i in range(2 ** n)])
        return "%.17g" % float(np.sum(signs * probs))
    return " ".join("%.17g" % p for p in probs)


def main():
    for chunk in sys.stdin.read().split("---\n"):
        if chunk.strip():
            print(run(chunk))


if __name__ == "__main__":
    main()
