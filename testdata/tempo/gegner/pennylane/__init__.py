"""Stand-in for PennyLane: devices "lightning.qubit" and "lightning.kokkos", the operations the benchmark
script queues inside a QNode, and qml.sample()."""
import _ersatz

__version__ = "0.99.0+ersatz"

_band = None


def _merke(name, wires):
    if _band is None:
        raise RuntimeError("Ersatz: Operation ausserhalb eines QNode")
    _band.append((name, list(wires) if isinstance(wires, (list, tuple)) else [wires]))


class _Geraet(object):
    def __init__(self, name, wires, shots, c_dtype):
        self.name = name
        self.wires = wires
        self.shots = shots
        self.c_dtype = c_dtype


def device(name, wires=None, shots=None, c_dtype=None):
    if name == "lightning.kokkos":
        import pennylane_lightning.lightning_kokkos_ops  # noqa: F401  (present only with Kokkos)
    elif name != "lightning.qubit":
        raise RuntimeError("Ersatz: unbekanntes Geraet " + str(name))
    return _Geraet(name, wires, shots, c_dtype)


def Hadamard(wires):
    _merke("h", wires)


def RX(winkel, wires):
    _merke("rx", wires)


def RY(winkel, wires):
    _merke("ry", wires)


def RZ(winkel, wires):
    _merke("rz", wires)


def CNOT(wires):
    _merke("cx", wires)


def ControlledPhaseShift(winkel, wires):
    _merke("cp", wires)


def SWAP(wires):
    _merke("swap", wires)


def sample():
    return "sample"


class QNode(object):
    def __init__(self, funktion, geraet):
        self.funktion = funktion
        self.geraet = geraet

    def __call__(self):
        global _band
        _band = []
        try:
            if self.funktion() != "sample":
                raise RuntimeError("Ersatz: der QNode gibt qml.sample() zurueck")
            gatter = _band
        finally:
            _band = None
        key = _ersatz.pruefen(self.geraet.wires, gatter, "kokkos" if self.geraet.name == "lightning.kokkos" else "lightning")
        import numpy
        einfach = key == "lightning-einfach"
        if self.geraet.c_dtype is not (numpy.complex64 if einfach else numpy.complex128) or self.geraet.shots != 2048:
            raise RuntimeError("Ersatz: falsche Genauigkeit oder Schusszahl fuer " + key)
        _ersatz.lauf(key)
        return []
