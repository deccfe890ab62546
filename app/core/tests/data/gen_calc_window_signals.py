#!/usr/bin/python3
"""Writes calc_window_signals.bin and calc_window_signals.inc for calc_window_test.cpp.

For each line frequency, 6144 converter counts at 25.6 kHz (six AD blocks) of a phase voltage of known
content: a 230 V fundamental, harmonics and interharmonics on multiples of the line frequency, phases
drawn from a seeded generator. Counts are volts / 0.02093112 (the main program's voltage scale),
rounded. Re-running reproduces both files.
"""
import numpy as np

RATE = 25600
SAMPLES = 6 * 1024
SCALE = 0.02093112
FREQUENCIES = [49.5, 49.95, 50.0, 50.05, 50.5, 59.5, 60.0, 60.5]
# (multiple of the line frequency, r.m.s. volts)
CONTENT = [(1, 230.0), (2, 2.3), (3, 11.5), (5, 13.8), (7, 9.2), (11, 4.6), (13, 3.45), (17, 1.15),
           (23, 2.3), (37, 0.9), (49, 1.15), (2.5, 2.3), (7.5, 1.15), (20.5, 0.3)]

rng = np.random.default_rng(61000)
t = np.arange(SAMPLES) / RATE
signals = []
for f in FREQUENCIES:
    u = np.zeros(SAMPLES)
    for multiple, rms in CONTENT:
        u += np.sqrt(2) * rms * np.sin(2 * np.pi * multiple * f * t + rng.uniform(-np.pi, np.pi))
    counts = np.round(u / SCALE)
    assert np.abs(counts).max() < 32767
    signals.append(counts.astype('<i2'))
np.concatenate(signals).tofile('calc_window_signals.bin')

with open('calc_window_signals.inc', 'w') as out:
    out.write('// Written by gen_calc_window_signals.py.\n')
    out.write('constexpr double kSignalFrequencies[] = {%s};\n' % ', '.join(repr(f) for f in FREQUENCIES))
    out.write('constexpr SignalComponent kSignalContent[] = {\n')
    for multiple, rms in CONTENT:
        out.write('    {%r, %r},\n' % (float(multiple), rms))
    out.write('};\n')
