#!/usr/bin/python3
"""QuTiP side of the steinrechner benchmark: the same computations as bench/steinrechner.cpp.

  steinrechner.py stationaer FELD_G              steady state of the 21-level lab model (laser on)
  steinrechner.py lichtreihe FELD_G SCHRITT N    N points of the emission rate under the laser,
                                                 from the thermal ground state (mesolve)
  steinrechner.py pulsreihe FELD_G SCHRITT N T2STERN PROBEN STREUUNG F_MW RABI
                                                 N steps of one microwave pulse on the ensemble of
                                                 ground-state samples (mesolve per sample)
Prints {"sekunden": best wall time of the computation, imports excluded, "werte": [...]}.
Exit status 3 when QuTiP is missing.
"""
import json
import math
import sys
import time

try:
    import numpy as np
    import qutip as qt
except ImportError:
    sys.exit(3)

sys.path.insert(0, __file__.rsplit("/", 2)[0] + "/testdata/zuzazid")
import qutip_referenz as ref  # noqa: E402  (the model of the correctness tests)

# Single-threaded, as the comparison is meant; QuTiP's OpenMP path also collapses on a busy machine.
EINFACH = qt.Options(use_openmp=False)


def best(f, mal):
    zeiten, wert = [], None
    for _ in range(mal):
        t0 = time.perf_counter()
        wert = f()
        zeiten.append(time.perf_counter() - t0)
    return min(zeiten), wert


def stationaer(feld):
    p = dict(ref.DEFAULTS, feld_G=feld)
    def f():
        rho = qt.steadystate(2 * math.pi * ref.hamiltonian(p), ref.jumps(p, p["pumpe"]))
        return [float(x) for x in np.real(np.diag(rho.full()))]
    return best(f, 5)


def lichtreihe(feld, schritt, n):
    p = dict(ref.DEFAULTS, feld_G=feld)
    d = np.zeros(21)
    d[0:9] = 1 / 9
    rho0 = qt.Qobj(np.diag(d))
    emission = np.zeros((21, 21))
    for L in range(9, 18):
        emission[L, L] = p["k_r"] * (1 + 2 * p["eps"])
    tlist = np.arange(n) * schritt
    def f():
        r = qt.mesolve(2 * math.pi * ref.hamiltonian(p), rho0, tlist, ref.jumps(p, p["pumpe"]), [qt.Qobj(emission)],
                       options=EINFACH)
        return [float(x) for x in r.expect[0]]
    return best(f, 3)


def grund_rot(p, f_mw, rabi, d, faktor):
    """Rotating-frame ground Hamiltonian of a microwave pulse (MHz), field on the axis."""
    S, I3 = ref.S, ref.I3
    B = p["feld_G"]
    H = (p["D_gs"] - f_mw) * qt.tensor(S["z"] ** 2, I3) + p["ge"] * B * qt.tensor(S["z"], I3)
    H += p["Q"] * qt.tensor(I3, S["z"] ** 2) - p["gn"] * B * qt.tensor(I3, S["z"])
    H += p["A_par_gs"] * qt.tensor(S["z"], S["z"]) + d * qt.tensor(S["z"], I3)
    X = np.zeros((3, 3))
    X[2, 1] = X[0, 1] = 1.0
    H += (rabi * faktor / 2) * qt.tensor(qt.Qobj(X + X.T), I3)
    return H


def grund_sprunge(p):
    S, I3 = ref.S, ref.I3
    c = [math.sqrt(2 / p["T2e_gs"]) * qt.tensor(S["z"], I3), math.sqrt(2 / p["T2n_gs"]) * qt.tensor(I3, S["z"])]
    for i in range(3):
        for j in range(3):
            if i != j:
                E = np.zeros((3, 3))
                E[i, j] = 1.0
                c.append(math.sqrt(1 / (3 * p["T1e_gs"])) * qt.tensor(qt.Qobj(E), I3))
                c.append(math.sqrt(1 / (3 * p["T1n_gs"])) * qt.tensor(I3, qt.Qobj(E)))
    return c


def proben(t2, n, streuung):
    knoten = [-2.6519613568352334, -1.6735516287674714, -0.8162878828589646, 0, 0.8162878828589646,
              1.6735516287674714, 2.6519613568352334]
    gew = [0.0005482688559722182, 0.03075712396758651, 0.24012317860501273, 0.45714285714285713,
           0.24012317860501273, 0.03075712396758651, 0.0005482688559722182]
    ds = [math.tan(((i + 0.5) / n - 0.5) * math.pi) / (2 * math.pi * t2) for i in range(n)] if t2 > 0 else [0.0]
    out = []
    for d in ds:
        if streuung != 0:
            out += [(d, 1 + math.sqrt(2) * streuung * x, w / len(ds)) for x, w in zip(knoten, gew)]
        else:
            out.append((d, 1.0, 1.0 / len(ds)))
    return out


def pulsreihe(feld, schritt, n, t2, anzahl, streuung, f_mw, rabi):
    p = dict(ref.DEFAULTS, feld_G=feld)
    rho0 = qt.tensor(qt.basis(3, 1) * qt.basis(3, 1).dag(), qt.basis(3, 1) * qt.basis(3, 1).dag())
    tlist = np.arange(n + 1) * schritt
    c = grund_sprunge(p)
    ms0 = qt.tensor(qt.basis(3, 1) * qt.basis(3, 1).dag(), ref.I3)
    def f():
        summe = np.zeros(n + 1)
        for d, faktor, w in proben(t2, anzahl, streuung):
            r = qt.mesolve(2 * math.pi * grund_rot(p, f_mw, rabi, d, faktor), rho0, tlist, c, [ms0], options=EINFACH)
            summe += w * np.asarray(r.expect[0])
        return [float(x) for x in summe[1:]]
    return best(f, 1)


def main():
    art, zahlen = sys.argv[1], [float(x) for x in sys.argv[2:]]
    if art == "stationaer":
        t, w = stationaer(zahlen[0])
    elif art == "lichtreihe":
        t, w = lichtreihe(zahlen[0], zahlen[1], int(zahlen[2]))
    else:
        t, w = pulsreihe(zahlen[0], zahlen[1], int(zahlen[2]), zahlen[3], int(zahlen[4]), zahlen[5], zahlen[6], zahlen[7])
    json.dump({"sekunden": t, "werte": w}, sys.stdout)


if __name__ == "__main__":
    main()
