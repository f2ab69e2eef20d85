OPENQASM 3;
include "stdgates.inc";
qubit[3] q;
bit[3] c;
reset q;
h q[0];
c[0] = measure q[0];
if (c[0] == 1) { x q[1]; cx q[1], q[2]; }
if (!c[0]) rz(pi/4) q[2];
c = measure q;
