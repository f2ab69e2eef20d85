#!/usr/bin/env python3
"""numpy's complex matmul at the sizes of netz_bench: prints the BLAS numpy loaded, then for each size
the best of a few runs in complex multiply-adds per second (G/s). Threads follow OPENBLAS_NUM_THREADS."""
import sys
import time
import numpy as np


def blas_name():
    try:
        from threadpoolctl import threadpool_info
        return ", ".join(f"{i['internal_api']} {i.get('filepath', '')}" for i in threadpool_info())
    except Exception:
        pass
    with open("/proc/self/maps") as f:
        libs = sorted({l.split()[-1] for l in f if "blas" in l.lower() or "lapack" in l.lower()})
    return ", ".join(libs) or "unknown"


def main():
    rng = np.random.default_rng(1)
    for n in map(int, sys.argv[1:]):
        a = rng.standard_normal((n, n)) + 1j * rng.standard_normal((n, n))
        b = rng.standard_normal((n, n)) + 1j * rng.standard_normal((n, n))
        a @ b
        best = 1e9
        for _ in range(5 if n > 512 else 50):
            t = time.perf_counter()
            a @ b
            best = min(best, time.perf_counter() - t)
        print(f"numpy matmul {n}x{n}: {n ** 3 / best / 1e9:.2f} G complex multiply-adds/s")
    print("numpy BLAS: " + blas_name())


if __name__ == "__main__":
    main()
