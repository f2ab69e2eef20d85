#!/usr/bin/env python3
"""Runs the same programs through two builds of the `phasenhof` command and compares their answers.

    python3 testdata/vergleich.py ALT/bin/phasenhof NEU/bin/phasenhof [--count 500] [--seed 1]

Programs: every native program and OpenQASM file under testdata/ (programs/, qasm/, fuzz/ seeds) and
`--count` generated native programs covering every output (samples, packed, top, z, state), every
instruction kind, dynamic programs (measurements, resets, conditions, noise) and OpenQASM. Answers are
compared as JSON with the timing fields left out (every key ending in "seconds" or "_s", "threads"); an error
answer is compared by its text and exit status. Prints one line per difference and a summary; exits 1
when any answer differs.

    --tolerance 1e-12: answers whose only differences are floating-point numbers (amplitudes, probabilities,
    expectations, norm errors) at most this far apart count as "close", not as different; integers (counts,
    shots, counters), strings and the structure must still agree exactly. The summary names how many answers
    were close and the largest distance seen.
"""
import argparse
import json
import math
import os
import random
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

ONE = ["I", "H", "X", "Y", "Z", "S", "SDG", "T", "TDG", "SX", "SXDG"]
ROT = ["RX", "RY", "RZ", "P"]
TWO = ["CX", "CY", "CZ", "SWAP"]
NOISE = ["BITFLIP", "PHASEFLIP", "DAMP"]


def angle(rng):
    return repr(round(rng.uniform(-math.pi, math.pi), 6))


def gate_line(rng, n, dynamic, clifford_only):
    r = rng.random()
    if clifford_only:
        if r < 0.5 or n < 2:
            return f"{rng.choice(['H', 'S', 'SDG', 'X', 'Y', 'Z', 'SX'])} {rng.randrange(n)}"
        a, b = rng.sample(range(n), 2)
        return f"{rng.choice(TWO)} {a} {b}"
    if r < 0.3 or n < 2:
        return f"{rng.choice(ONE)} {rng.randrange(n)}"
    if r < 0.5:
        return f"{rng.choice(ROT)} {rng.randrange(n)} {angle(rng)}"
    if r < 0.55:
        return f"U {rng.randrange(n)} {angle(rng)} {angle(rng)} {angle(rng)}"
    if r < 0.8:
        a, b = rng.sample(range(n), 2)
        return f"{rng.choice(TWO)} {a} {b}"
    if r < 0.85:
        a, b = rng.sample(range(n), 2)
        return f"CP {a} {b} {angle(rng)}"
    if r < 0.9 and n >= 3:
        a, b, c = rng.sample(range(n), 3)
        return f"CCX {a} {b} {c}"
    if dynamic:
        q = rng.randrange(n)
        kind = rng.random()
        if kind < 0.3:
            return f"M {q} {rng.randrange(n)}"
        if kind < 0.45:
            return f"RESET {q}"
        if kind < 0.7:
            return f"{rng.choice(NOISE)} {q} {round(rng.uniform(0, 0.3), 4)}"
        return f"IF {rng.randrange(n)} {rng.randrange(2)} {rng.choice(['X', 'H', 'Z'])} {q}"
    return f"H {rng.randrange(n)}"


def generated(rng, count):
    for i in range(count):
        kind = i % 10
        dynamic = kind in (3, 7)
        clifford_only = kind in (4, 8)
        if kind == 5:
            n = rng.randint(1, 6)
            output = "state"
        elif kind in (1, 9):
            n = rng.randint(1, 30 if clifford_only else 16)
            output = f"z {rng.randrange(1, 1 << min(n, 62)) & ((1 << n) - 1) or 1}"
        else:
            n = rng.randint(1, 40 if clifford_only else 18)
            output = rng.choice(["samples", "samples packed", f"samples top {rng.randint(1, 20)}"])
        if dynamic and output.startswith("z"):
            output = "samples"
        shots = rng.choice([1, 7, 100, 1000])
        lines = [f"PHASENHOF_CORE_V1 {n} {shots} {rng.randrange(1 << 32)} {output}"]
        for _ in range(rng.randint(0, 60)):
            lines.append(gate_line(rng, n, dynamic, clifford_only))
        yield f"generated {i}", "\n".join(lines) + "\n", ".txt"
        if i % 25 == 0:  # OpenQASM beside the native text
            q = max(2, n if n <= 10 else 10)
            body = [f"OPENQASM 2.0;", 'include "qelib1.inc";', f"qreg q[{q}];", f"creg c[{q}];"]
            for _ in range(rng.randint(1, 20)):
                a, b = rng.sample(range(q), 2)
                body.append(rng.choice([f"h q[{a}];", f"cx q[{a}],q[{b}];", f"rz({angle(rng)}) q[{a}];",
                                        f"t q[{a}];", f"cz q[{a}],q[{b}];"]))
            body.append("measure q -> c;")
            yield f"generated qasm {i}", "\n".join(body) + "\n", ".qasm"


def shipped():
    for sub in ("programs", "qasm", "fuzz"):
        root = os.path.join(HERE, sub)
        for folder, _, files in os.walk(root):
            for f in sorted(files):
                path = os.path.join(folder, f)
                if os.path.getsize(path) > 4 << 20:
                    continue
                with open(path, "rb") as fh:
                    data = fh.read()
                text = data.decode("utf-8", "replace")
                if text.startswith("PHASENHOF_CORE_V1"):
                    yield os.path.relpath(path, HERE), text, ".txt"
                elif f.endswith(".qasm") or text.lstrip().startswith("OPENQASM"):
                    yield os.path.relpath(path, HERE), text, ".qasm"


def untimed(value):
    if isinstance(value, dict):
        return {k: untimed(v) for k, v in value.items() if not k.endswith(("seconds", "_s")) and k != "threads"}
    if isinstance(value, list):
        return [untimed(v) for v in value]
    return value


def distance(a, b):
    """The largest distance between floating-point numbers of a and b, or None when anything else differs."""
    if isinstance(a, float) or isinstance(b, float):
        if isinstance(a, bool) or isinstance(b, bool) or not isinstance(a, (int, float)) or not isinstance(b, (int, float)):
            return None
        if a == b:
            return 0.0
        if math.isfinite(a) and math.isfinite(b):
            return abs(a - b)
        return None
    if isinstance(a, dict) and isinstance(b, dict):
        if a.keys() != b.keys():
            return None
        worst = 0.0
        for k in a:
            d = distance(a[k], b[k])
            if d is None:
                return None
            worst = max(worst, d)
        return worst
    if isinstance(a, (list, tuple)) and isinstance(b, (list, tuple)):
        if len(a) != len(b):
            return None
        worst = 0.0
        for x, y in zip(a, b):
            d = distance(x, y)
            if d is None:
                return None
            worst = max(worst, d)
        return worst
    return 0.0 if a == b else None


def answer(binary, path, threads):
    p = subprocess.run([binary, "--threads", str(threads), "run", path], capture_output=True, timeout=600)
    out = p.stdout.decode("utf-8", "replace")
    try:
        return p.returncode, untimed(json.loads(out)) if out else p.stderr.decode("utf-8", "replace")
    except json.JSONDecodeError:
        return p.returncode, out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("alt")
    ap.add_argument("neu")
    ap.add_argument("--count", type=int, default=500)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--tolerance", type=float, default=0.0)
    args = ap.parse_args()
    rng = random.Random(args.seed)
    same = differ = close = 0
    widest = 0.0
    start = time.time()
    with tempfile.TemporaryDirectory() as tmp:
        for name, text, suffix in list(shipped()) + list(generated(rng, args.count)):
            path = os.path.join(tmp, "p" + suffix)
            with open(path, "w") as fh:
                fh.write(text)
            a = answer(args.alt, path, args.threads)
            b = answer(args.neu, path, args.threads)
            if a == b:
                same += 1
                continue
            d = distance(a, b) if args.tolerance > 0 else None
            if d is not None and d <= args.tolerance:
                close += 1
                widest = max(widest, d)
                print(f"CLOSE {name}: largest distance {d:.3g}")
            else:
                differ += 1
                print(f"DIFFERENT {name}: {str(a)[:300]} | {str(b)[:300]}")
    summary = f"{same + close + differ} programs, {same} identical, "
    if args.tolerance > 0:
        summary += f"{close} within {args.tolerance:g} (largest distance {widest:.3g}), "
    print(summary + f"{differ} different, {time.time() - start:.1f} s")
    return 1 if differ else 0


if __name__ == "__main__":
    sys.exit(main())
