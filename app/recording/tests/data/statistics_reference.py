#!/usr/bin/python3
# Reference for the statistics accumulation test: a fixed float32 series (with repeated values)
# and its maximum, minimum, r.m.s. (double sums) and 95 % value: the k-th smallest, k = ceil(0.95 n).
import numpy as np

rng = np.random.default_rng(20240315)
n = 257
x = np.round(rng.normal(230.0, 6.0, n), 1).astype(np.float32)
x[10:20] = x[3]
k = -(-95 * n // 100)
s = np.sort(x)
pct = s[max(k, 1) - 1]
rms = np.float32(np.sqrt(np.sum(x.astype(np.float64) ** 2) / n))
with open("statistics_reference.txt", "w") as f:
    f.write(f"{n} {k}\n")
    f.write(" ".join(f"{v:.9g}" for v in x) + "\n")
    f.write(f"{x.max():.9g} {x.min():.9g} {rms:.9g} {pct:.9g}\n")
