#!/usr/bin/python3
"""Reference matrix exponentials (scipy.linalg.expm) and symmetric eigen-systems (numpy.linalg.eigh)
for fixed pseudo-random matrices. Prints one JSON object; exit status 3 without numpy/scipy."""
import json
import sys

try:
    import numpy as np
    import scipy.linalg
except ImportError:
    sys.exit(3)


def pairs(M):
    return [[float(z.real), float(z.imag)] for z in np.asarray(M, dtype=complex).reshape(-1)]


def main():
    rng = np.random.default_rng(20260101)
    out = {"expm": [], "jacobi": []}
    # Norms below, near and far above the Pade threshold, and a Liouvillian-like dissipative matrix.
    for n, norm in ((5, 0.3), (9, 5.0), (20, 40.0), (81, 300.0)):
        A = rng.normal(size=(n, n)) + 1j * rng.normal(size=(n, n))
        A *= norm / np.max(np.sum(np.abs(A), axis=0))
        out["expm"].append({"n": n, "a": pairs(A), "e": pairs(scipy.linalg.expm(A))})
    n = 30
    A = 1j * (rng.normal(size=(n, n)) * 3)
    A = A - A.conj().T - 2.0 * np.eye(n)
    out["expm"].append({"n": n, "a": pairs(A), "e": pairs(scipy.linalg.expm(A))})
    for n in (3, 9, 12):
        X = rng.normal(size=(n, n)) * 100
        S = (X + X.T) / 2
        w, v = np.linalg.eigh(S)
        out["jacobi"].append({"n": n, "a": [float(x) for x in S.reshape(-1)], "w": [float(x) for x in w],
                              "v": [float(x) for x in v.reshape(-1)]})
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
