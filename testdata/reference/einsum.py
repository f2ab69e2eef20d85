#!/usr/bin/env python3
"""Independent tensor reference: reads one JSON case per line from standard input,
{"a": {"legs": [...], "data": [re, im, re, im, ...]}, "b": {...}, "order": [...]}, where the first leg
is the most significant bit of the entry index, and prints one JSON line per case:
{"contract": [...], "permuted": [...]}: numpy.einsum of a and b over their shared labels (result legs:
a's other legs, then b's other legs) and a re-laid for `order`, both flattened as re, im pairs."""
import json
import os
import sys

# One BLAS thread: the reference works on small arrays, and spinning BLAS threads slow a busy machine.
os.environ.setdefault("OPENBLAS_NUM_THREADS", "1")
import numpy as np

LETTERS = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"


def tensor(t):
    d = np.array(t["data"], dtype=float)
    return (d[0::2] + 1j * d[1::2]).reshape([2] * len(t["legs"]))


def flat(x):
    x = np.asarray(x).reshape(-1)
    out = np.empty(2 * x.size)
    out[0::2], out[1::2] = x.real, x.imag
    return out.tolist()


def main():
    for line in sys.stdin:
        if not line.strip():
            continue
        case = json.loads(line)
        la, lb = case["a"]["legs"], case["b"]["legs"]
        labels = {l: LETTERS[i] for i, l in enumerate(dict.fromkeys(la + lb))}
        out_legs = [l for l in la if l not in lb] + [l for l in lb if l not in la]
        spec = "".join(labels[l] for l in la) + "," + "".join(labels[l] for l in lb) + "->" + \
            "".join(labels[l] for l in out_legs)
        c = np.einsum(spec, tensor(case["a"]), tensor(case["b"]))
        p = np.einsum("".join(labels[l] for l in la) + "->" + "".join(labels[l] for l in case["order"]),
                      tensor(case["a"]))
        print(json.dumps({"contract": flat(c), "permuted": flat(p)}))


if __name__ == "__main__":
    main()
