#!/usr/bin/env python3
"""Peer of the network benchmark: carries out a contraction plan that the benchmark wrote, step by step
with numpy.tensordot, the same way the library does (the part that no sliced label reaches once, the
rest once per slice assignment, summed), and prints one JSON line {"seconds": execution time,
"result": [re, im, ...]}.

The plan file is one JSON object: "tensors" [{"legs": [...], "data": [re, im, ...]}], "open" [...],
"sliced" [...] and "steps" [[a, b, result], ...]; every leg has dimension 2, the first leg is the most
significant bit, and a step's result has a's remaining legs first, then b's."""
import json
import sys
import time

import numpy as np


def main():
    with open(sys.argv[1]) as f:
        plan = json.load(f)
    inputs = []
    for t in plan["tensors"]:
        d = np.array(t["data"], dtype=float)
        inputs.append(((d[0::2] + 1j * d[1::2]).reshape([2] * len(t["legs"])), list(t["legs"])))
    sliced, steps, n_in = plan["sliced"], plan["steps"], len(inputs)
    sliced_set = set(sliced)
    depends = [any(l in sliced_set for l in legs) for _, legs in inputs] + [False] * len(steps)
    for a, b, r in steps:
        depends[r] = depends[a] or depends[b]

    def contract(x, y):
        (ta, la), (tb, lb) = x, y
        shared = [l for l in la if l in lb]
        t = np.tensordot(ta, tb, axes=([la.index(l) for l in shared], [lb.index(l) for l in shared]))
        return t, [l for l in la if l not in shared] + [l for l in lb if l not in shared]

    t0 = time.perf_counter()
    cache = {i: inputs[i] for i in range(n_in) if not depends[i]}
    for a, b, r in steps:
        if not depends[r]:
            cache[r] = contract(cache.pop(a), cache.pop(b))
    final = steps[-1][2] if steps else 0
    passes = 2 ** len(sliced) if depends[final] else 1
    total = None
    for s in range(passes):
        work = {}
        for i in range(n_in):
            if not depends[i]:
                continue
            t, legs = inputs[i]
            index = tuple((s >> sliced.index(l)) & 1 if l in sliced_set else slice(None) for l in legs)
            work[i] = (t[index], [l for l in legs if l not in sliced_set])
        for a, b, r in steps:
            if depends[r]:
                x = work.pop(a) if depends[a] else cache[a]
                y = work.pop(b) if depends[b] else cache[b]
                work[r] = contract(x, y)
        t, legs = work[final] if depends[final] else cache[final]
        if plan["open"]:
            t = np.transpose(t, [legs.index(l) for l in plan["open"]])
        total = t.copy() if total is None else total + t
    seconds = time.perf_counter() - t0
    flat = np.asarray(total).reshape(-1)
    out = np.empty(2 * flat.size)
    out[0::2], out[1::2] = flat.real, flat.imag
    print(json.dumps({"seconds": seconds, "result": out.tolist()}))


if __name__ == "__main__":
    main()
