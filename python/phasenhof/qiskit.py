"""Anschluss an Qiskit: ``from phasenhof.qiskit import PhasenhofSimulator``.

    sim = PhasenhofSimulator()
    sim.run(schaltung, shots=1000).counts
"""

try:
    from qiskit import qasm2 as _qasm2
except ImportError as _fehler:
    raise ImportError(
        "Für den Qiskit-Anschluss fehlt Qiskit in dieser Python-Umgebung. Installiere es dort und importiere "
        "phasenhof.qiskit dann noch einmal.") from _fehler

import phasenhof as _phasenhof


class PhasenhofSimulator:
    """Rechnet Qiskit-Schaltungen mit Phasenhof; sie gehen als OpenQASM 2.0 an den Befehl „phasenhof“."""

    def run(self, schaltung, shots=2048, seed=1):
        return _phasenhof.run(_qasm2.dumps(schaltung), shots=shots, seed=seed)
