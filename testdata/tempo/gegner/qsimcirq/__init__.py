"""Stand-in for qsimcirq: QSimOptions and QSimSimulator.run on the stand-in Cirq circuit."""
import _ersatz

__version__ = "0.99.2+ersatz"


class QSimOptions(object):
    def __init__(self, max_fused_gate_size=2, **andere):
        self.max_fused_gate_size = max_fused_gate_size


class QSimSimulator(object):
    def __init__(self, qsim_options=None):
        breite = qsim_options.max_fused_gate_size if qsim_options else None
        if breite not in (2, 3):
            raise RuntimeError("Ersatz: Fusionsbreite 2 oder 3")

    def run(self, circuit, repetitions=1):
        ops = circuit.ops
        if not ops or ops[-1].name != "measure" or repetitions != 2048:
            raise RuntimeError("Ersatz: am Ende alle Qubits messen, 2048 Wiederholungen")
        key = _ersatz.pruefen(len(ops[-1].qubits), [(o.name, o.qubits) for o in ops[:-1]], "qsim")
        _ersatz.lauf(key)
        return None
