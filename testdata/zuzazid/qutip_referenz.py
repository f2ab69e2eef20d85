#!/usr/bin/python3
"""Reference for the NV-centre Lindblad model, computed with QuTiP.

Reads a diamond job text (only WERT, RATEN, OPTION, START stationaer|thermisch, LASER, DUNKEL and
ZUSTAND are understood) and prints one JSON object {"zustaende": [...]}: for every ZUSTAND the
blocks "gg" (9x9), "ee" (9x9) and "ss" (3x3) of the full 21-level density matrix as [re, im] pairs,
row-major. The model is built from QuTiP spin operators; steady states come from
qutip.steadystate, time evolution from the (dense, scipy) exponential of qutip.liouvillian.

Usage: qutip_referenz.py JOBFILE        (exit status 3 when QuTiP cannot be imported)
"""
import json
import math
import sys

try:
    import numpy as np
    import qutip as qt
    import scipy.linalg
except ImportError:
    sys.exit(3)

DEFAULTS = dict(D_gs=2870.0, D_es=1420.0, ge=2.8025, gn=3.077e-4, Q=-4.94588, A_par_gs=-2.16519,
                A_perp_gs=-2.635, A_par_es=-40.0, A_perp_es=-23.0, T1e_gs=1e4, T2e_gs=100.0, T1n_gs=1e7,
                T2n_gs=10.0, T1e_es=1e3, T2e_es=0.01, T1n_es=1e5, T2n_es=1e3, k_r=67.4, eps=0.0, k_isc0=9.9,
                k_isc1=91.6, k_s0=4.83, k_s1=1.055, feld_G=0.0, winkel=0.0, azimut=0.0, pumpe=5.0)
OPTIONS = dict(anregung="ms", verluste_labor=True)

S = {a: qt.jmat(1, a) for a in "xyz"}
I3 = qt.qeye(3)


def triplet(p, D, Apar, Aperp):
    B, th, ph = p["feld_G"], p["winkel"], p["azimut"]
    bx, by, bz = B * math.sin(th) * math.cos(ph), B * math.sin(th) * math.sin(ph), B * math.cos(th)
    H = D * qt.tensor(S["z"] ** 2, I3) + p["Q"] * qt.tensor(I3, S["z"] ** 2)
    H += p["ge"] * (bx * qt.tensor(S["x"], I3) + by * qt.tensor(S["y"], I3) + bz * qt.tensor(S["z"], I3))
    H -= p["gn"] * (bx * qt.tensor(I3, S["x"]) + by * qt.tensor(I3, S["y"]) + bz * qt.tensor(I3, S["z"]))
    H += Apar * qt.tensor(S["z"], S["z"]) + Aperp * (qt.tensor(S["x"], S["x"]) + qt.tensor(S["y"], S["y"]))
    return H.full()


def hamiltonian(p):
    H = np.zeros((21, 21), dtype=complex)
    H[0:9, 0:9] = triplet(p, p["D_gs"], p["A_par_gs"], p["A_perp_gs"])
    H[9:18, 9:18] = triplet(p, p["D_es"], p["A_par_es"], p["A_perp_es"])
    B, th, ph = p["feld_G"], p["winkel"], p["azimut"]
    n = [math.sin(th) * math.cos(ph), math.sin(th) * math.sin(ph), math.cos(th)]
    Hs = p["Q"] * S["z"] ** 2 - p["gn"] * B * (n[0] * S["x"] + n[1] * S["y"] + n[2] * S["z"])
    H[18:21, 18:21] = Hs.full()
    return qt.Qobj(H)


def level(manifold, m):
    """Electronic level index of the 7-level model: g+1 g0 g-1 e+1 e0 e-1 s."""
    return {"g": 0, "e": 3}[manifold] + m if manifold != "s" else 6


def op7(pairs):
    E = np.zeros((7, 7))
    for i, j in pairs:
        E[i, j] += 1.0
    return E


def jumps(p, pump):
    """(rate, 21x21 operator) of every Lindblad jump."""
    out = []
    if OPTIONS["anregung"] == "produkt":
        chans = [np.diag([1.0, 0, 0]), np.diag([0, 1.0, 0]), np.diag([0, 0, 1.0])]
    else:
        chans = [np.eye(3)]

    def add(rate, E):
        if rate > 0:
            for N in chans:
                out.append((rate, np.kron(E, N)))

    if OPTIONS["anregung"] == "kollektiv":
        add(pump, op7([(level("e", m), level("g", m)) for m in range(3)]))
        add(p["k_r"], op7([(level("g", m), level("e", m)) for m in range(3)]))
    else:
        for m in range(3):
            add(pump, op7([(level("e", m), level("g", m))]))
            add(p["k_r"], op7([(level("g", m), level("e", m))]))
    for h in range(3):
        for i in range(3):
            if i != h:
                add(pump * p["eps"], op7([(level("e", i), level("g", h))]))
                add(p["k_r"] * p["eps"], op7([(level("g", i), level("e", h))]))
        add(p["k_isc0"] if h == 1 else p["k_isc1"], op7([(6, level("e", h))]))
        add(p["k_s0"] if h == 1 else p["k_s1"], op7([(level("g", h), 6)]))
    if OPTIONS["verluste_labor"]:
        Iz = np.diag([1.0, 0, -1.0])
        for man, suf in (("g", "gs"), ("e", "es")):
            b = level(man, 0)
            sz = np.zeros((7, 7))
            sz[b, b], sz[b + 2, b + 2] = 1.0, -1.0
            P = np.zeros((7, 7))
            for k in range(3):
                P[b + k, b + k] = 1.0
            out.append((2 / p["T2e_" + suf], np.kron(sz, np.eye(3))))
            out.append((2 / p["T2n_" + suf], np.kron(P, Iz)))
            for i in range(3):
                for j in range(3):
                    if i != j:
                        out.append((1 / (3 * p["T1e_" + suf]), np.kron(op7([(b + i, b + j)]), np.eye(3))))
                        N = np.zeros((3, 3))
                        N[i, j] = 1.0
                        out.append((1 / (3 * p["T1n_" + suf]), np.kron(P, N)))
        out.append((2 / p["T2n_gs"], np.kron(op7([(6, 6)]), Iz)))
    return [math.sqrt(r) * qt.Qobj(J) for r, J in out]


def liouvillian(p, laser):
    return qt.liouvillian(2 * math.pi * hamiltonian(p), jumps(p, p["pumpe"] if laser else 0.0))


def blocks(rho):
    M = rho.full()
    def flat(B):
        return [[float(z.real), float(z.imag)] for z in B.reshape(-1)]
    return {"gg": flat(M[0:9, 0:9]), "ee": flat(M[9:18, 9:18]), "ss": flat(M[18:21, 18:21])}


def main():
    p = dict(DEFAULTS)
    rho = None
    states = []
    with open(sys.argv[1], encoding="utf-8") as f:
        lines = [l.split("#")[0].split() for l in f]
    lines = [l for l in lines if l][1:]
    for w in lines:
        cmd = w[0]
        if cmd == "WERT":
            name, val = w[1], float(w[2])
            if name in ("winkel_grad", "azimut_grad"):
                p[name[:-5]] = val * math.pi / 180
            else:
                p[name] = val
        elif cmd == "RATEN":
            for k, v in zip(("k_r", "eps", "k_isc0", "k_isc1", "k_s0", "k_s1"), w[1:7]):
                p[k] = float(v)
        elif cmd == "OPTION":
            OPTIONS[w[1]] = w[2] if w[1] == "anregung" else (w[2] == "1")
        elif cmd == "START" and w[1] == "stationaer":
            rho = qt.steadystate(2 * math.pi * hamiltonian(p), jumps(p, p["pumpe"]))
        elif cmd == "START" and w[1] == "thermisch":
            d = np.zeros(21)
            d[0:9] = 1 / 9
            rho = qt.Qobj(np.diag(d))
        elif cmd in ("LASER", "DUNKEL"):
            L = liouvillian(p, cmd == "LASER")
            # Dense exponential of QuTiP's superoperator (column-stacked vectorisation).
            U = scipy.linalg.expm(L.full() * float(w[1]))
            v = U @ qt.operator_to_vector(rho).full()
            rho = qt.vector_to_operator(qt.Qobj(v, dims=[[[21], [21]], [1]]))
        elif cmd == "ZUSTAND":
            states.append(blocks(rho))
        else:
            raise SystemExit("not understood: " + " ".join(w))
    json.dump({"zustaende": states}, sys.stdout)


if __name__ == "__main__":
    main()
