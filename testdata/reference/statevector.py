#!/usr/bin/env python3
"""Independent state-vector reference for native program texts (unitary gates only).

Reads programs separated by lines "---" on standard input; for each prints one line with the <Z> value
of the header's mask (output z), the probabilities of all basis states (output samples), or for the
output word "around <mask>" the most likely index followed by the probabilities of the indices that
differ from it only in the mask's bits; numbers in "%.17g". With the argument --binary, the probabilities of
all basis states of each program instead, 2^n little-endian doubles a program, whatever its output word
(millions of numbers, which text would spend most of the time on).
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


CONTROLLED = {"CX": "X", "CY": "Y", "CZ": "Z", "CP": "P", "CCX": "X"}


def apply(state, n, name, wires, params):
    """Applies the gate to the state in place (bit q of an index is qubit q) and returns it.

    Works on views of the one array, so that a wide state is never copied whole: a gate's matrix acts on
    the two halves its target splits the amplitudes into, within the part where every control is 1."""
    psi = state.reshape([2] * n)  # a view; axis k holds qubit n-1-k
    ax = lambda q: n - 1 - q
    if name == "SWAP":
        a, b = wires
        i01 = [slice(None)] * n
        i01[ax(a)], i01[ax(b)] = 0, 1
        i10 = [slice(None)] * n
        i10[ax(a)], i10[ax(b)] = 1, 0
        kept = psi[tuple(i01)].copy()
        psi[tuple(i01)] = psi[tuple(i10)]
        psi[tuple(i10)] = kept
        return state
    if name in CONTROLLED:
        *controls, target = wires
        m = one_qubit(CONTROLLED[name], params)
    elif len(wires) == 1:
        controls, target = [], wires[0]
        m = one_qubit(name, params)
    else:
        raise ValueError(name)
    i0 = [slice(None)] * n
    for c in controls:
        i0[ax(c)] = 1
    i1 = list(i0)
    i0[ax(target)], i1[ax(target)] = 0, 1
    i0, i1 = tuple(i0), tuple(i1)
    if m[0, 1] == 0 and m[1, 0] == 0:
        if m[0, 0] != 1:
            psi[i0] *= m[0, 0]
        if m[1, 1] != 1:
            psi[i1] *= m[1, 1]
        return state
    a0, a1 = psi[i0], psi[i1]
    new0 = m[0, 0] * a0 + m[0, 1] * a1
    new1 = m[1, 0] * a0 + m[1, 1] * a1
    psi[i0], psi[i1] = new0, new1
    return state


def parities(n, mask):
    """The parity of the bits of `mask` in every index 0 .. 2^n - 1."""
    x = np.arange(2 ** n, dtype=np.int64) & mask
    for shift in (32, 16, 8, 4, 2, 1):
        x ^= x >> shift
    return x & 1


def final_state(text):
    """The program's header words and its state after every gate."""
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
    return head, state


def run(text):
    head, state = final_state(text)
    n = int(head[1])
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
        signs = 1 - 2 * parities(n, mask)
        return "%.17g" % float(np.sum(signs * probs))
    return " ".join("%.17g" % p for p in probs)


def main():
    binary = sys.argv[1:] == ["--binary"]
    for chunk in sys.stdin.read().split("---\n"):
        if not chunk.strip():
            continue
        if binary:
            probs = np.abs(final_state(chunk)[1]) ** 2
            sys.stdout.buffer.write(probs.astype("<f8").tobytes())
        else:
            print(run(chunk))


if __name__ == "__main__":
    main()
