OPENQASM 3.0;
qubit[1] q;
/* block
   comment */
rx(-(1 + 2*3)^2 / 4.5e1) q[0]; // line comment
ry(sqrt(2)*sin(π/3) - cos(τ) + exp(ℇ - 2) + atan(1) + arcsin(0.5) + arccos(0.5) + arctan(1_000)) q[0];
rz(2**3**0.5 - log(10) + ln(3) + tan(0.1) + asin(0.2) + acos(0.3)) q[0];
