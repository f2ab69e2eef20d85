"""Stand-in for Qiskit Aer: AerSimulator.run(...).result().get_counts() on the stand-in circuit."""
import _ersatz

__version__ = "0.99.1+ersatz"


class _Ergebnis(object):
    def __init__(self, schuesse):
        self.schuesse = schuesse

    def get_counts(self):
        return {"0": self.schuesse}


class _Auftrag(object):
    def __init__(self, ergebnis):
        self.ergebnis = ergebnis

    def result(self):
        return self.ergebnis


class AerSimulator(object):
    def __init__(self, method=None, precision=None):
        if method != "statevector" or precision != "double":
            raise RuntimeError("Ersatz: Aer braucht statevector und double")

    def run(self, qc, shots=1024, seed_simulator=None):
        key = _ersatz.pruefen(qc.num_qubits, qc.gatter, "aer")
        if not qc.gemessen or shots != 2048:
            raise RuntimeError("Ersatz: alle Qubits messen, 2048 Schuesse")
        _ersatz.lauf(key)
        return _Auftrag(_Ergebnis(shots))
