#!/usr/bin/python3
"""R.m.s. of sliding windows with numpy: window_rms.py <samples file> <length> <step> prints one
value per window (samples one per line, windows length apart by step, only whole windows)."""
import sys

import numpy as np

samples = np.loadtxt(sys.argv[1], dtype=np.float32).astype(np.float64)
length, step = int(sys.argv[2]), int(sys.argv[3])
count = (len(samples) - length) // step + 1
for k in range(max(count, 0)):
    window = samples[k * step:k * step + length]
    print(repr(float(np.float32(np.sqrt(np.mean(window * window))))))
