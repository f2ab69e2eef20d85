"""Stand-in for Cirq: qubits, the gates the benchmark script builds, measurement and circuits."""
__version__ = "0.99.0+ersatz"


class LineQubit(object):
    def __init__(self, x):
        self.x = x

    @staticmethod
    def range(n):
        return [LineQubit(i) for i in range(n)]


class _Op(object):
    def __init__(self, name, qubits):
        self.name = name
        self.qubits = [q.x for q in qubits]


class _Gatter(object):
    def __init__(self, name):
        self.name = name

    def __call__(self, *qubits):
        return _Op(self.name, qubits)


H = _Gatter("h")
CNOT = _Gatter("cx")
SWAP = _Gatter("swap")


def rx(winkel):
    return _Gatter("rx")


def ry(winkel):
    return _Gatter("ry")


def rz(winkel):
    return _Gatter("rz")


def CZPowGate(exponent=1.0):
    return _Gatter("cp")


def measure(*qubits, **optionen):
    return _Op("measure", qubits)


class Circuit(object):
    def __init__(self, ops):
        self.ops = list(ops)
