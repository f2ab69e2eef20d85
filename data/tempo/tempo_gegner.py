# -*- coding: utf-8 -*-
"""Phasenhof's benchmark script: finds and times other quantum simulators in this Python environment.

    python tempo_gegner.py probe
        Last line: a JSON object with the version text of every simulator present, by name: "aer" (Qiskit
        Aer), "qsim" (qsimcirq), "lightning" (PennyLane Lightning), "kokkos" (PennyLane Lightning Kokkos).

    python tempo_gegner.py messen KEY CASES CASE
        Times the simulator KEY ("aer", "qsim", "lightning", "lightning-einfach", "kokkos") on the case named
        CASE of the case list CASES (JSON). Prints "BEREIT" once the circuit is built, "LAUF <seconds>" after
        every run and last {"outer": <seconds>}. Each run draws 2,048 samples and is timed around the whole
        simulator call; a warm-up run, then the median of five. qsim runs in single precision with gate
        fusion of width 2 and of width 3 (twelve runs, the better median counts). Lightning runs complex128,
        "lightning-einfach" complex64, Kokkos complex128; these three run once from 26 qubits on.

Runs on Python 3.6 and later; on older interpreters it exits with status 2 before doing anything.
"""
from __future__ import print_function

import sys

if sys.version_info < (3, 6):
    sys.stderr.write("tempo_gegner.py braucht Python 3.6 oder neuer.\n")
    sys.exit(2)

import json
import math
import time

SCHUESSE = 2048
LAEUFE = 6  # a warm-up and five timed runs
EIN_LAUF_AB = 26  # Lightning and Kokkos run once from this many qubits on


def zeile(text):
    print(text, flush=True)


def version(verteilungen, modul):
    """The installed version: the distribution's metadata, else the module's __version__."""
    try:
        from importlib import metadata
    except ImportError:
        metadata = None
    if metadata is not None:
        for name in verteilungen:
            try:
                return metadata.version(name)
            except Exception:
                pass
    v = getattr(modul, "__version__", None)
    return str(v) if v is not None else "?"


def probe():
    gefunden = {}
    try:
        import qiskit  # noqa: F401
        import qiskit_aer
        gefunden["aer"] = version(["qiskit-aer", "qiskit_aer"], qiskit_aer)
    except Exception:
        pass
    try:
        import cirq  # noqa: F401
        import qsimcirq
        gefunden["qsim"] = version(["qsimcirq"], qsimcirq)
    except Exception:
        pass
    try:
        import pennylane  # noqa: F401
        import pennylane_lightning
        gefunden["lightning"] = version(["pennylane_lightning", "PennyLane-Lightning", "PennyLane_Lightning"],
                                        pennylane_lightning)
    except Exception:
        pass
    try:
        import pennylane  # noqa: F401,F811
        # The compiled part that only the Kokkos package brings; Lightning alone has the device's Python side.
        import pennylane_lightning.lightning_kokkos_ops as kokkos
        gefunden["kokkos"] = version(["pennylane_lightning_kokkos", "PennyLane-Lightning-Kokkos",
                                      "PennyLane_Lightning_Kokkos"], kokkos)
    except Exception:
        pass
    zeile(json.dumps(gefunden, sort_keys=True))


def fall_lesen(pfad, name):
    with open(pfad, "rb") as datei:
        faelle = json.loads(datei.read().decode("utf-8"))
    for fall in faelle:
        if fall.get("case") == name:
            return fall
    raise SystemExit("Schaltung nicht gefunden: " + name)


# ---- One builder per simulator family: the circuit, and the call that is timed.

def aer(fall):
    from qiskit import QuantumCircuit
    from qiskit_aer import AerSimulator
    n = fall["qubits"]
    qc = QuantumCircuit(n, n)
    for name, qubits, werte in fall["gates"]:
        if name == "h":
            qc.h(qubits[0])
        elif name in ("rx", "ry", "rz"):
            getattr(qc, name)(werte[0], qubits[0])
        elif name == "cx":
            qc.cx(qubits[0], qubits[1])
        elif name == "cp":
            qc.cp(werte[0], qubits[0], qubits[1])
        elif name == "swap":
            qc.swap(qubits[0], qubits[1])
    qc.measure(list(range(n)), list(range(n)))
    sim = AerSimulator(method="statevector", precision="double")

    def lauf(nummer):
        sim.run(qc, shots=SCHUESSE, seed_simulator=nummer + 1).result().get_counts()
    return lauf


def qsim(fall, breite):
    import cirq
    import qsimcirq
    n = fall["qubits"]
    q = cirq.LineQubit.range(n)
    ops = []
    for name, qubits, werte in fall["gates"]:
        if name == "h":
            ops.append(cirq.H(q[qubits[0]]))
        elif name in ("rx", "ry", "rz"):
            ops.append(getattr(cirq, name)(werte[0])(q[qubits[0]]))
        elif name == "cx":
            ops.append(cirq.CNOT(q[qubits[0]], q[qubits[1]]))
        elif name == "cp":
            ops.append(cirq.CZPowGate(exponent=werte[0] / math.pi)(q[qubits[0]], q[qubits[1]]))
        elif name == "swap":
            ops.append(cirq.SWAP(q[qubits[0]], q[qubits[1]]))
    ops.append(cirq.measure(*q, key="m"))
    schaltung = cirq.Circuit(ops)
    sim = qsimcirq.QSimSimulator(qsim_options=qsimcirq.QSimOptions(max_fused_gate_size=breite))

    def lauf(nummer):
        sim.run(schaltung, repetitions=SCHUESSE)
    return lauf


def pennylane(fall, geraet, einfach):
    import numpy
    import pennylane as qml
    n = fall["qubits"]
    art = numpy.complex64 if einfach else numpy.complex128
    dev = qml.device(geraet, wires=n, shots=SCHUESSE, c_dtype=art)

    def schaltung():
        for name, qubits, werte in fall["gates"]:
            if name == "h":
                qml.Hadamard(wires=qubits[0])
            elif name == "rx":
                qml.RX(werte[0], wires=qubits[0])
            elif name == "ry":
                qml.RY(werte[0], wires=qubits[0])
            elif name == "rz":
                qml.RZ(werte[0], wires=qubits[0])
            elif name == "cx":
                qml.CNOT(wires=[qubits[0], qubits[1]])
            elif name == "cp":
                qml.ControlledPhaseShift(werte[0], wires=[qubits[0], qubits[1]])
            elif name == "swap":
                qml.SWAP(wires=[qubits[0], qubits[1]])
        return qml.sample()
    knoten = qml.QNode(schaltung, dev)

    def lauf(nummer):
        knoten()
    return lauf


# ---- Timing.

def zeiten(lauf, anzahl, versatz=0):
    """Runs `anzahl` times, one "LAUF" line each; answers the seconds of every run."""
    liste = []
    for i in range(anzahl):
        anfang = time.perf_counter()
        lauf(versatz + i)
        s = time.perf_counter() - anfang
        zeile("LAUF {!r}".format(s))
        liste.append(s)
    return liste


def median(werte):
    werte = sorted(werte)
    return werte[len(werte) // 2]


def messen(key, pfad, name):
    fall = fall_lesen(pfad, name)
    if key == "qsim":
        laeufe = [qsim(fall, 2), qsim(fall, 3)]
        zeile("BEREIT")
        erste = zeiten(laeufe[0], LAEUFE)
        zweite = zeiten(laeufe[1], LAEUFE, LAEUFE)
        outer = min(median(erste[1:]), median(zweite[1:]))
    else:
        if key == "aer":
            lauf = aer(fall)
        elif key in ("lightning", "lightning-einfach"):
            lauf = pennylane(fall, "lightning.qubit", key == "lightning-einfach")
        elif key == "kokkos":
            lauf = pennylane(fall, "lightning.kokkos", False)
        else:
            raise SystemExit("Unbekannter Simulator: " + key)
        einmal = key != "aer" and fall["qubits"] >= EIN_LAUF_AB
        zeile("BEREIT")
        if einmal:
            outer = zeiten(lauf, 1)[0]
        else:
            outer = median(zeiten(lauf, LAEUFE)[1:])
    zeile(json.dumps({"outer": outer}))


def main(argumente):
    if argumente[:1] == ["probe"] and len(argumente) == 1:
        probe()
    elif argumente[:1] == ["messen"] and len(argumente) == 4:
        messen(argumente[1], argumente[2], argumente[3])
    else:
        sys.stderr.write("Aufruf: tempo_gegner.py probe | messen KEY FAELLE FALL\n")
        sys.exit(2)


if __name__ == "__main__":
    main(sys.argv[1:])
