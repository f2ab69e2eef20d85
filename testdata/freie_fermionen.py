#!/usr/bin/python3
"""Exact densities of free fermions hopping on an open chain under the particle lab's Trotter circuit.

Usage: freie_fermionen.py SITES START W STEPS
Prints one JSON object: {"d": disorder values, "dichte": rows after steps 0, 2, ..., STEPS}.
Each step multiplies the single-particle matrix by the 2x2 hopping blocks exp(-i 0.35 X) of the even bonds,
then of the odd bonds, then by the on-site phases exp(i 0.35 d_j); the disorder comes from Python's random.
"""
import json
import random
import sys

import numpy as np

L, start, W, S = int(sys.argv[1]), sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
theta = 0.35

if start == "damm":
    besetzt = list(range(L // 2))
elif start == "neel":
    besetzt = list(range(0, L, 2))
else:
    besetzt = [L // 2 - 1, L // 2]

random.seed(L + 20261108)
d = [W * (2 * random.random() - 1) for _ in range(L)]

block = np.array([[np.cos(theta), -1j * np.sin(theta)], [-1j * np.sin(theta), np.cos(theta)]])
schritt = np.eye(L, dtype=complex)
for anfang in (0, 1):
    for i in range(anfang, L - 1, 2):
        g = np.eye(L, dtype=complex)
        g[i:i + 2, i:i + 2] = block
        schritt = g @ schritt
if any(x != 0 for x in d):
    schritt = np.diag(np.exp(1j * theta * np.array(d))) @ schritt

U = np.eye(L, dtype=complex)
zeilen = []
for k in range(S + 1):
    if k % 2 == 0:
        zeilen.append([float(v) for v in (np.abs(U[:, besetzt]) ** 2).sum(axis=1)])
    U = schritt @ U
print(json.dumps({"d": d, "dichte": zeilen}))
