#!/usr/bin/env python3
"""Independent network reference: reads one JSON network per line from standard input,
{"tensors": [{"legs": [...], "data": [re, im, ...]}, ...], "open": [...]}, every leg of dimension 2 and the
first leg the most significant bit of the entry index, and prints for each one JSON line
{"result": [re, im, ...]}: numpy.einsum of all tensors at once, summed over every label that is not open,
with the result's legs in the order of "open" (a scalar when it is empty).

With the argument "paths" it prints instead, for each network, {"cost": c} where c is the sum over the
pairwise steps of numpy.einsum_path(optimize="greedy") of 2^(|A| + |B| - shared), the complex multiply-adds
of the path in the unit of the library's planner (without numpy's default cap on intermediate sizes)."""
import json
import os
import sys

os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
import numpy as np

LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
# The greedy path without numpy's default cap on intermediates (the largest input or output), which
# otherwise ends the path with one step over all remaining operands.
GREEDY = ("greedy", 2 ** 62)


def spec(net):
    labels = {}
    for t in net["tensors"]:
        for l in t["legs"]:
            if l not in labels:
                labels[l] = LETTERS[len(labels)]
    ins = ",".join("".join(labels[l] for l in t["legs"]) for t in net["tensors"])
    return ins + "->" + "".join(labels[l] for l in net["open"])


def tensor(t):
    d = np.array(t["data"], dtype=float)
    return (d[0::2] + 1j * d[1::2]).reshape([2] * len(t["legs"]))


def path_cost(net):
    ops = [np.empty([2] * len(t["legs"])) for t in net["tensors"]]  # the path needs the shapes only
    path, _ = np.einsum_path(spec(net), *ops, optimize=GREEDY)
    legs = [set(t["legs"]) for t in net["tensors"]]
    cost = 0.0
    for step in path[1:]:
        taken = [legs.pop(i) for i in sorted(step, reverse=True)]
        acc = taken[0]
        for b in taken[1:]:
            cost += 2.0 ** (len(acc) + len(b) - len(acc & b))
            acc = acc ^ b
        legs.append(acc)
    return cost


def main():
    paths = len(sys.argv) > 1 and sys.argv[1] == "paths"
    for line in sys.stdin:
        if not line.strip():
            continue
        net = json.loads(line)
        if paths:
            print(json.dumps({"cost": path_cost(net)}))
            continue
        r = np.asarray(np.einsum(spec(net), *[tensor(t) for t in net["tensors"]], optimize=GREEDY)).reshape(-1)
        out = np.empty(2 * r.size)
        out[0::2], out[1::2] = r.real, r.imag
        print(json.dumps({"result": out.tolist()}))


if __name__ == "__main__":
    main()
