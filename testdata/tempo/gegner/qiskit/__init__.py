"""Stand-in for Qiskit: the circuit calls the benchmark script makes, recorded for the stand-in Aer."""
__version__ = "0.99.0+ersatz"


class QuantumCircuit(object):
    def __init__(self, qubits, bits):
        self.num_qubits = qubits
        self.gatter = []
        self.gemessen = False

    def _merke(self, name, *qubits):
        self.gatter.append((name, list(qubits)))

    def h(self, q):
        self._merke("h", q)

    def rx(self, winkel, q):
        self._merke("rx", q)

    def ry(self, winkel, q):
        self._merke("ry", q)

    def rz(self, winkel, q):
        self._merke("rz", q)

    def cx(self, a, b):
        self._merke("cx", a, b)

    def cp(self, winkel, a, b):
        self._merke("cp", a, b)

    def swap(self, a, b):
        self._merke("swap", a, b)

    def measure(self, qubits, bits):
        self.gemessen = list(qubits) == list(range(self.num_qubits))
