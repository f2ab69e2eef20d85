OPENQASM 3;
include "stdgates.inc";
qubit[2] q;
bit[2] c;
x q[0];
c[0] = measure q[0];
if (c[0] == 1) { reset q[0]; x q[1]; c[0] = measure q[0]; }
if (!c[1]) { h q[0]; measure q -> c; }
c[1] = measure q[1];
