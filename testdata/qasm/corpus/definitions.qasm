OPENQASM 2.0;
qreg a[2];
qreg b[2];
creg m[4];
gate g(t, s) x, y { barrier x; crx(t/2) x, y; rzz(-s*t) y, x; gphase(t); }
gate h2 x, y { h x; h y; }
g(tau/3, 2^-1) a, b;
h2 a[0], b[1];
ecr a[1], b[0];
cswap a[0], a[1], b[0];
c3x a[0], a[1], b[0], b[1];
rccx b[1], a[0], a[1];
u2(0, pi) b[0];
measure a[0] -> m[0];
measure b[1] -> m[2];
