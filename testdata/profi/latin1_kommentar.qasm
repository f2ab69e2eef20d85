OPENQASM 2.0;
include "qelib1.inc";
// Glück: aus einem Editor in Latin-1 gesichert
qreg q[1];
creg c[1];
h q[0];
measure q -> c;
