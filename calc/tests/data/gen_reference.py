#!/usr/bin/python3
"""Generates the numpy reference of the Calvex tests.

Writes, beside this script:
  reference_signals.bin  int16 little-endian sample blocks (offsets in reference_data.h)
  reference_data.h       configuration, block offsets and the expected results

Run with Debian's python (python3-numpy): /usr/bin/python3 gen_reference.py
The signals are deterministic (fixed seed); re-running reproduces both files byte for byte.
"""
import os
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
RNG = np.random.default_rng(20240611)

F32 = np.float32

# Window of the main program's configuration.
RATE = 25600
N = 5120
F0 = 50
K = 10  # fundamental bin
HARMONICS = 50
SUBGROUPS = 50
INTERHARMONICS = 50
BANDS = 35
V_SCALE = float(F32(0.02093112))
I_SCALE = float(F32(0.0004322601))

# Preprocessor window: 6400 Hz, 50 Hz -> 128 samples per cycle, 10 cycles.
PRE_RATE = 6400
PRE_N = 1280

t = np.arange(N) / RATE


def tone(amplitude, freq, degrees):
    return amplitude * np.sin(2 * np.pi * freq * t + np.radians(degrees))


def quantise(x):
    return np.clip(np.round(x), -32768, 32767).astype(np.int16)


def channel_signals():
    noise = lambda a: RNG.normal(0.0, a, N)
    v = [
        # fundamental at 20 deg, 5 % third at 30 deg, fifth, 75 Hz interharmonic, 2.5 kHz band tone, DC
        tone(15000, 50, 20) + tone(750, 150, 30) + tone(300, 250, -45) + tone(200, 75, 0)
        + tone(100, 2500, 60) + 50 + noise(3),
        tone(15000, 50, -100) + tone(450, 350, 10) + tone(120, 137.5, 0) + noise(3),
        tone(15000, 50, 140) + tone(600, 550, 80) + tone(80, 4100, 0) - 120 + noise(3),
        tone(200, 150, 0) + noise(2),
    ]
    i = [
        tone(8000, 50, -10) + tone(2400, 150, 5) + tone(1600, 250, 50) + tone(800, 350, -20) + noise(2),
        tone(8000, 50, -130) + tone(1200, 250, 0) + noise(2),
        tone(6000, 50, 110) + tone(3000, 150, 90) + tone(500, 450, 0) + 30 + noise(2),
        tone(3000, 150, 0) + noise(2),
    ]
    return [quantise(x) for x in v], [quantise(x) for x in i]


def spectrum_results(x, scale, relative_to=None):
    n = len(x)
    X = np.fft.rfft(x.astype(np.float64))
    P = np.abs(X) ** 2 / (n * n)
    P[0] = X[0].real ** 2 / (n * n)
    root2 = np.sqrt(2.0) * scale
    r = {}
    r['dc'] = np.sqrt(P[0]) * scale
    orders = np.arange(1, HARMONICS + 1)
    centre = orders * K
    r['harmonic'] = np.sqrt(P[centre]) * root2
    r['phase'] = np.angle(X[centre]) + np.pi / 2
    r['subgroup'] = np.sqrt(P[centre - 1] + P[centre] + P[centre + 1]) * root2
    r['interharmonic'] = np.array([np.sqrt(P[j * K + 2:(j + 1) * K - 1].sum()) for j in range(INTERHARMONICS)]) * root2
    # 200 Hz bands centred on 2100 Hz + 200 b: 2005 Hz .. 2200 Hz + 200 b at 5 Hz spacing.
    df = RATE / N
    r['band'] = np.array([np.sqrt(P[int(round((2005 + 200 * b) / df)):int(round((2205 + 200 * b) / df))].sum())
                          for b in range(BANDS)]) * root2
    ref = r['subgroup'][0] if relative_to is None else relative_to
    r['harmonic_total'] = np.sqrt((r['subgroup'][1:] ** 2).sum())
    r['thd'] = np.sqrt((r['subgroup'][1:40] ** 2).sum()) * 100 / ref
    r['interharmonic_distortion'] = np.sqrt((r['interharmonic'] ** 2).sum()) * 100 / ref
    r['band_distortion'] = np.sqrt((r['band'] ** 2).sum()) * 100 / ref
    r['dc_ratio'] = r['dc'] / ref * 100
    r['subgroup_ratio'] = r['subgroup'] / ref * 100
    r['harmonic_ratio'] = r['harmonic'] / r['harmonic'][0] * 100
    r['even_distortion'] = np.sqrt((r['subgroup_ratio'][1::2] ** 2).sum())
    r['odd_distortion'] = np.sqrt((r['subgroup_ratio'][2::2] ** 2).sum())
    return r


def rms_results(x, scale):
    xf = x.astype(np.float64)
    r = {}
    r['rms'] = np.sqrt(np.mean(xf ** 2)) * scale
    r['maximum'] = xf.max() * scale
    r['minimum'] = xf.min() * scale
    r['crest_factor'] = max(xf.max(), -xf.min()) * scale / r['rms']
    r['rectified_mean'] = np.mean(np.abs(xf)) * scale
    r['form_factor'] = r['rms'] / r['rectified_mean']
    r['half_rms'] = np.sqrt(np.mean(xf.reshape(-1, 256) ** 2, axis=1)) * scale
    return r


def k_factor_weighted(a):
    h = np.arange(1, 51)
    return (h ** 2 * a[:50] ** 2).sum() / (a[:50] ** 2).sum()


def k_factor_odd(a, rms, e, q):
    h = np.arange(1, 50, 2)
    total = ((a[h - 1] / a[0]) ** 2 * h.astype(np.float64) ** q).sum()
    f = a[0] / rms
    return np.sqrt(1 + e / (e + 1) * f * f * total)


def wrap_degrees(d):
    return np.mod(d, 360.0)


# ---- preprocessor references (int16 arithmetic wraps) -------------------------------------------

def pre_signals():
    tp = np.arange(PRE_N) / PRE_RATE
    ph = lambda a, deg, off=0: quantise(a * np.sin(2 * np.pi * 50 * tp + np.radians(deg)) + off
                                        + RNG.normal(0, 5, PRE_N))
    v = [ph(20000, 0, 40), ph(20000, -120, -25), ph(20000, 120, 10), ph(500, 30)]
    i = [ph(9000, -20, 300), ph(9000, -140, -150), ph(9000, 100, 75), ph(800, 0, -20)]
    return v, i


def w(x):
    return np.asarray(x, dtype=np.int64).astype(np.int16)


def wiring(v, i, kind):
    v = [c.astype(np.int64) for c in v]
    i = [c.astype(np.int64) for c in i]
    if kind == 4:
        i[1] = w(-(i[0] + i[2])).astype(np.int64)
        a, b, c = v[0], v[1], v[2]
        v = [a - b, b - c, c - a, np.zeros(PRE_N)]
        i[3] = np.zeros(PRE_N)
    elif kind == 10:
        v3 = w(v[3] - v[2]).astype(np.int64)
        a, b = v[0], v[1]
        v = [a - b, 2 * b + a, -a - w(b + a).astype(np.int64), v3]
    return [w(c) for c in v], [w(c) for c in i]


def trunc_div(a, b):
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


def integrate(x, g):
    n = len(x)
    x = [int(s) for s in x]
    total = sum(x)
    partial = 0
    acc = 0
    out = []
    for k in range(1, n + 1):
        partial += x[k - 1]
        y = partial - trunc_div(k * total, n)
        acc += y
        out.append(int(F32(y) * g))
    d = int(F32(acc) * g / F32(n))
    return w(np.array(out) - d)


def integral_factor(rate, gain, freq):
    step = F32(float(F32(gain) * F32(2.0)) * np.pi / float(F32(rate)))
    return F32(F32(step / F32(freq)) * F32(2500.0))


def dc_removal(x):
    s = int(np.sum(x.astype(np.int64)))
    return w(x.astype(np.int64) - trunc_div(s, len(x)))


def correct(x, gain, offset):
    y = x.astype(F32) * F32(gain) - F32(offset)
    yd = y.astype(np.float64)
    r = np.where(y >= 0, yd + 0.5, yd - 0.5)
    return np.clip(np.trunc(r), -32768, 32767).astype(np.int16)


# ---- output --------------------------------------------------------------------------------------

def c_array(name, values, ctype='float'):
    values = np.atleast_1d(values)
    if ctype == 'float':
        body = ', '.join('NAN' if np.isnan(v) else repr(float(v)) for v in values)
    else:
        body = ', '.join(str(int(v)) for v in values)
    return f'static const {ctype} {name}[{len(values)}] = {{{body}}};\n'


def main():
    v, i = channel_signals()
    blocks = []  # (name, int16 array)
    blocks.append(('kWindowVoltage', np.concatenate(v)))
    blocks.append(('kWindowCurrent', np.concatenate(i)))

    channels = []
    for c in range(4):
        channels.append(('V%d' % c, v[c], V_SCALE))
    for c in range(4):
        channels.append(('I%d' % c, i[c], I_SCALE))

    results = []
    for name, x, scale in channels:
        r = spectrum_results(x, scale)
        r.update(rms_results(x, scale))
        results.append(r)

    # Phase step: every angle relative to the fundamental of V0 at its own order, degrees in [0, 360).
    reference = results[0]['phase'][0]
    orders = np.arange(1, HARMONICS + 1)
    for r in results:
        degrees = wrap_degrees(np.degrees(r['phase'] - orders * reference))
        # Orders without a real component have a meaningless phase: not compared.
        r['phase_degrees'] = np.where(r['harmonic'] > 0.003 * r['harmonic'].max(), degrees, np.nan)

    k_weighted = [k_factor_weighted(results[4 + e]['harmonic']) for e in range(4)]
    k_odd = [k_factor_odd(results[4 + e]['harmonic'], results[4 + e]['rms'], 0.1, 1.7) for e in range(4)]
    displacement = [np.cos(results[e]['phase'][0] - results[4 + e]['phase'][0]) for e in range(4)]

    # THD against the total r.m.s. (relative-to-r.m.s. switch) for V0.
    thd_rms_v0 = np.sqrt((results[0]['subgroup'][1:40] ** 2).sum()) * 100 / results[0]['rms']

    pv, pi_ = pre_signals()
    blocks.append(('kPreVoltage', np.concatenate(pv)))
    blocks.append(('kPreCurrent', np.concatenate(pi_)))
    w4v, w4i = wiring(pv, pi_, 4)
    blocks.append(('kWiring4Voltage', np.concatenate(w4v)))
    blocks.append(('kWiring4Current', np.concatenate(w4i)))
    w10v, _ = wiring(pv, pi_, 10)
    blocks.append(('kWiring10Voltage', np.concatenate(w10v)))
    g = integral_factor(PRE_RATE, 1.3, 49.9)
    blocks.append(('kIntegralCurrent', np.concatenate([integrate(c, g) for c in pi_])))
    blocks.append(('kDcRemovalCurrent', np.concatenate([dc_removal(c) for c in pi_])))
    # Direct mode truncates the offset before use; the table takes it as it is.
    blocks.append(('kFixDirect', correct(pv[0], 1.0137, 3.0)))
    blocks.append(('kFixTable', correct(pv[0], 1.0137, 3.6)))

    offset = 0
    header = ['// Generated by gen_reference.py (numpy reference of the Calvex tests). Do not edit.\n',
              '// clang-format off\n#pragma once\n#include <cmath>\n#include <cstdint>\n\nnamespace reference {\n\n',
              f'constexpr uint32_t kRate = {RATE};\nconstexpr uint32_t kN = {N};\n',
              f'constexpr uint32_t kPreRate = {PRE_RATE};\nconstexpr uint32_t kPreN = {PRE_N};\n',
              f'constexpr float kVoltageScale = {V_SCALE!r}f;\nconstexpr float kCurrentScale = {I_SCALE!r}f;\n',
              'constexpr float kIntegralGain = 1.3f;\nconstexpr float kIntegralFrequency = 49.9f;\n',
              'constexpr float kFixGain = 1.0137f;\nconstexpr float kFixOffset = 3.6f;\n\n',
              '// Sample blocks in reference_signals.bin: offset and length in samples.\n']
    with open(os.path.join(HERE, 'reference_signals.bin'), 'wb') as f:
        for name, data in blocks:
            f.write(data.astype('<i2').tobytes())
            header.append(f'constexpr uint32_t {name}[2] = {{{offset}, {len(data)}}};\n')
            offset += len(data)

    header.append('\n// Per channel: V0..V3 then I0..I3.\n')
    scalar_keys = ['rms', 'maximum', 'minimum', 'crest_factor', 'rectified_mean', 'form_factor', 'dc',
                   'dc_ratio', 'thd', 'harmonic_total', 'interharmonic_distortion', 'band_distortion',
                   'even_distortion', 'odd_distortion']
    for key in scalar_keys:
        header.append(c_array('k_' + key, [r[key] for r in results]))
    array_keys = ['half_rms', 'harmonic', 'harmonic_ratio', 'phase_degrees', 'subgroup', 'subgroup_ratio',
                  'interharmonic', 'band']
    for key in array_keys:
        flat = np.concatenate([r[key] for r in results])
        header.append(c_array('k_' + key, flat))
        header.append(f'constexpr uint32_t k_{key}_count = {len(results[0][key])};\n')
    header.append(c_array('kKFactorWeighted', k_weighted))
    header.append(c_array('kKFactorOdd', k_odd))
    header.append('constexpr float kKFactorE = 0.1f;\nconstexpr float kKFactorQ = 1.7f;\n')
    header.append(c_array('kDisplacementFactor', displacement))
    header.append(c_array('kThdToRmsV0', [thd_rms_v0]))
    header.append('\n}  // namespace reference\n')
    with open(os.path.join(HERE, 'reference_data.h'), 'w') as f:
        f.write(''.join(header))


if __name__ == '__main__':
    main()
