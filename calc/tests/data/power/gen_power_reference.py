#!/usr/bin/python3
"""Generates the numpy reference of the symmetrical-component, power and IEEE 1459 tests.

Writes power_reference.h beside this script: every case as a list of tones (channel, amplitude in
counts, harmonic order, phase in degrees) from which the test builds the same int16 window, and the
expected results computed here with numpy from the same quantised samples (powers) or from the
injected phasors (symmetrical components).

Device: 7 voltage channels (0-2 phase-to-neutral L1-L3, 3 neutral, 4-6 line-to-line L12, L23, L31),
4 current channels (L1-L3, neutral); point 0 "phase" maps V 0,1,2,3; point 1 "line" maps V 4,5,6,3;
both map I 0,1,2,3.

Run with Debian's python (python3-numpy): /usr/bin/python3 gen_power_reference.py
"""
import os
import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
F32 = np.float32
RATE, N, F0, BIN = 25600, 5120, 50, 10
V_SCALE = float(F32(0.02093112))
I_SCALE = float(F32(0.0004322601))
A = np.exp(2j * np.pi / 3)
t = np.arange(N) / RATE


def phasor(amplitude, degrees):
    return amplitude * np.exp(1j * np.radians(degrees))


def balanced(amplitude, degrees, order=1, sequence=1):
    """Phasors of L1, L2, L3 for a positive (1), negative (2) or zero (0) sequence set."""
    step = {1: -120.0, 2: 120.0, 0: 0.0}[sequence]
    return [phasor(amplitude, degrees + k * step) for k in range(3)]


def case(name, v, i, wiring=7):
    """v, i: {order: [phasors of L1, L2, L3]} (current neutral follows from the phases)."""
    return dict(name=name, v=v, i=i, wiring=wiring)


def add(*sets):
    return [sum(p) for p in zip(*sets)]


V1 = 15000.0
I1 = 8000.0
CASES = [
    case("balanced_in_phase", {1: balanced(V1, 20)}, {1: balanced(I1, 20)}),
    case("lagging_30", {1: balanced(V1, 20)}, {1: balanced(I1, -10)}),
    case("leading_45", {1: balanced(V1, 20)}, {1: balanced(I1, 65)}),
    case("export", {1: balanced(V1, 20)}, {1: balanced(I1, 200)}),
    case("zero_current", {1: balanced(V1, 20)}, {1: balanced(0.0, 0)}),
    case("negative_2pc", {1: add(balanced(V1, 20), balanced(0.02 * V1, 50, sequence=2))},
         {1: add(balanced(I1, 0), balanced(0.05 * I1, -30, sequence=2))}),
    case("negative_10pc", {1: add(balanced(V1, 20), balanced(0.10 * V1, -70, sequence=2))},
         {1: add(balanced(I1, 0), balanced(0.10 * I1, 100, sequence=2))}),
    case("zero_sequence", {1: add(balanced(V1, 20), balanced(0.05 * V1, 60, sequence=0))},
         {1: add(balanced(I1, -5), balanced(0.2 * I1, 10, sequence=0))}),
    case("swapped_phases", {1: balanced(V1, 20, sequence=2)}, {1: balanced(I1, 0, sequence=2)}),
    case("distorted_single_phase",
         {1: [phasor(V1, 10), 0, 0], 3: [phasor(0.05 * V1, 40), 0, 0], 5: [phasor(0.03 * V1, -60), 0, 0]},
         {1: [phasor(I1, -10), 0, 0], 3: [phasor(0.30 * I1, 15), 0, 0], 5: [phasor(0.15 * I1, 80), 0, 0],
          7: [phasor(0.10 * I1, -120), 0, 0]}, wiring=0),
    case("line_to_line_load", {1: balanced(V1, 0)}, {1: [phasor(I1, 0), phasor(I1, 180), 0]}),
]


def tones(c):
    """(kind, channel, amplitude, order, degrees): kind 0 voltage, 1 current."""
    out = []
    for order, ph in sorted(c["v"].items()):
        ph = [complex(p) for p in ph]
        line = [ph[0] - ph[1], ph[1] - ph[2], ph[2] - ph[0]]
        for ch, p in enumerate(ph + [0j] + line):
            if abs(p) > 0:
                out.append((0, ch, abs(p), order, np.degrees(np.angle(p))))
    for order, ph in sorted(c["i"].items()):
        ph = [complex(p) for p in ph]
        for ch, p in enumerate(ph + [-(ph[0] + ph[1] + ph[2])]):
            if abs(p) > 1e-9:
                out.append((1, ch, abs(p), order, np.degrees(np.angle(p))))
    return out


def signals(c):
    v = np.zeros((7, N))
    i = np.zeros((4, N))
    for kind, ch, amplitude, order, degrees in tones(c):
        target = v if kind == 0 else i
        target[ch] += amplitude * np.sin(2 * np.pi * order * F0 * t + np.radians(degrees))
    q = lambda x: np.clip(np.round(x), -32768, 32767).astype(np.int16)
    return q(v), q(i)


def spectrum(x, scale):
    """r.m.s. magnitude and phase (sine convention) of orders 1..50."""
    X = np.fft.rfft(x.astype(np.float64))
    bins = X[BIN * np.arange(1, 51)]
    return np.abs(bins) * 2 / N / np.sqrt(2) * scale, np.angle(bins) + np.pi / 2


def fortescue(ph):
    ph = np.asarray(ph)
    zero = ph.sum() / 3
    pos = (ph[0] + A * ph[1] + A * A * ph[2]) / 3
    neg = (ph[0] + A * A * ph[1] + A * ph[2]) / 3
    return [zero, pos, neg]


def iec_negative_ratio(line_magnitudes):
    u = np.asarray(line_magnitudes)
    beta = (u ** 4).sum() / (u ** 2).sum() ** 2
    r = np.sqrt(max(3 - 6 * beta, 0.0))
    return np.sqrt(max((1 - r) / (1 + r), 0.0)) * 100


def expected(c):
    v, i = signals(c)
    rms = lambda x, s: np.sqrt(np.mean(x.astype(np.float64) ** 2)) * s
    vs = [spectrum(v[ch], V_SCALE) for ch in range(7)]
    cs = [spectrum(i[ch], I_SCALE) for ch in range(4)]
    res = {}
    # Symmetrical components of the phase point from the injected fundamental phasors (r.m.s., scaled).
    for kind, group, scale in (("voltage", c["v"][1], V_SCALE), ("current", c["i"][1], I_SCALE)):
        ph = [complex(p) / np.sqrt(2) * scale for p in group]
        comp = fortescue(ph)
        for label, z in zip(("zero", "positive", "negative"), comp):
            res[f"{kind}_{label}"] = abs(z)
            res[f"{kind}_{label}_angle"] = np.degrees(np.angle(z)) % 360 if abs(z) > 1e-6 * abs(comp[1]) + 1e-12 else -1
        pos = abs(comp[1])
        res[f"{kind}_zero_unbalance"] = abs(comp[0]) / pos * 100 if pos > 0 else 0
        res[f"{kind}_negative_unbalance"] = abs(comp[2]) / pos * 100 if pos > 0 else 0
    line = [abs(complex(c["v"][1][a]) - complex(c["v"][1][b])) for a, b in ((0, 1), (1, 2), (2, 0))]
    res["iec_negative_unbalance"] = iec_negative_ratio(line)
    # Window powers of the phase point, one block per window.
    p_tot = q_tot = 0.0
    for key in ("p", "q", "s", "pf", "hp"):
        res[key] = []
    for e in range(4):
        u, c_ = v[e].astype(np.float64), i[e].astype(np.float64)
        p = np.mean(u * c_) * V_SCALE * I_SCALE
        s = rms(v[e], V_SCALE) * rms(i[e], I_SCALE)
        sign = 1.0 if np.sin(vs[e][1][0] - cs[e][1][0]) >= 0 else -1.0
        q = sign * np.sqrt(max(s * s - p * p, 0.0))
        res["p"].append(p)
        res["q"].append(q)
        res["s"].append(s)
        res["pf"].append(p / s if s > 0 else 0.0)
        res["hp"].append([vs[e][0][h] * cs[e][0][h] * np.cos(vs[e][1][h] - cs[e][1][h]) for h in range(7)])
        if e < 3:
            p_tot += p
            q_tot += q
    res["total_p"], res["total_q"] = p_tot, q_tot
    res["total_s"] = np.hypot(p_tot, q_tot)
    # IEEE 1459 from its definitions on the same windows.
    V = [rms(v[ch], V_SCALE) for ch in range(7)]
    I = [rms(i[ch], I_SCALE) for ch in range(4)]
    Vf = [vs[ch][0][0] for ch in range(7)]
    If = [cs[ch][0][0] for ch in range(4)]
    if c["wiring"] == 7:
        ve = np.sqrt((3 * (V[0] ** 2 + V[1] ** 2 + V[2] ** 2) + V[4] ** 2 + V[5] ** 2 + V[6] ** 2) / 18)
        ve1 = np.sqrt((3 * (Vf[0] ** 2 + Vf[1] ** 2 + Vf[2] ** 2) + Vf[4] ** 2 + Vf[5] ** 2 + Vf[6] ** 2) / 18)
        ie = np.sqrt((I[0] ** 2 + I[1] ** 2 + I[2] ** 2 + I[3] ** 2) / 3)
        ie1 = np.sqrt((If[0] ** 2 + If[1] ** 2 + If[2] ** 2 + If[3] ** 2) / 3)
        vph = [Vf[k] * np.exp(1j * vs[k][1][0]) for k in range(3)]
        iph = [If[k] * np.exp(1j * cs[k][1][0]) for k in range(3)]
        vz, vp, vn = fortescue(vph)
        iz, ip, in_ = fortescue(iph)
        p1pos = 3 * (vp * np.conj(ip)).real
        q1pos = 3 * (vp * np.conj(ip)).imag
        res["ieee_p1pos"], res["ieee_q1pos"] = p1pos, q1pos
        res["ieee_pneg"] = 3 * (vn * np.conj(in_)).real
        res["ieee_pzero"] = 3 * (vz * np.conj(iz)).real
        s1pos = np.hypot(p1pos, q1pos)
        res["ieee_pf1pos"] = p1pos / s1pos if s1pos > 0 else 0.0
        m = 3
    else:
        ve, ve1, ie, ie1 = V[0], Vf[0], I[0], If[0]
        p1 = Vf[0] * If[0] * np.cos(vs[0][1][0] - cs[0][1][0])
        res["ieee_p1pos"], res["ieee_q1pos"] = p1, Vf[0] * If[0] * np.sin(vs[0][1][0] - cs[0][1][0])
        res["ieee_pneg"] = res["ieee_pzero"] = 0.0
        res["ieee_pf1pos"] = p1 / (Vf[0] * If[0])
        m = 1
    se, se1 = m * ve * ie, m * ve1 * ie1
    p_sys = p_tot if c["wiring"] == 7 else res["p"][0]
    res.update(ieee_ve=ve, ieee_ie=ie, ieee_ve1=ve1, ieee_ie1=ie1, ieee_se=se, ieee_se1=se1,
               ieee_sen=np.sqrt(max(se ** 2 - se1 ** 2, 0)),
               ieee_pf=p_sys / se if se > 0 else 0.0,
               ieee_thd_ve=np.sqrt(max(ve ** 2 - ve1 ** 2, 0)) / ve1 * 100 if ve1 > 0 else 0.0,
               ieee_thd_ie=np.sqrt(max(ie ** 2 - ie1 ** 2, 0)) / ie1 * 100 if ie1 > 0 else 0.0)
    return res


def declare(key, value):
    if isinstance(value, list):
        dims = f"[{len(value)}]" + (f"[{len(value[0])}]" if isinstance(value[0], list) else "")
        return f"    double {key}{dims};"
    return f"    double {key};"


def literal(value):
    if isinstance(value, list):
        return "{" + ", ".join(literal(v) for v in value) + "}"
    return repr(float(value))


def main():
    keys = None
    lines = ["// Generated by gen_power_reference.py (numpy); do not edit.", "// clang-format off", "#pragma once", "",
             "namespace power_reference {", "",
             "struct Tone { int kind; int channel; double amplitude; int order; double degrees; };", ""]
    rows = []
    for n, c in enumerate(CASES):
        lines.append(f"const Tone kTones{n}[] = {{")
        for kind, ch, amplitude, order, degrees in tones(c):
            lines.append(f"    {{{kind}, {ch}, {amplitude!r}, {order}, {degrees!r}}},")
        lines.append("};")
        res = expected(c)
        keys = keys or list(res)
        rows.append((n, c, res))
    lines += ["", "struct Expected {"] + [declare(k, rows[0][2][k]) for k in keys] + ["};", "",
              "struct Case { const char *name; unsigned wiring; const Tone *tones; unsigned tone_count; Expected expected; };",
              "", "const Case kCases[] = {"]
    for n, c, res in rows:
        values = ", ".join(literal(res[k]) for k in keys)
        lines.append(f"    {{\"{c['name']}\", {c['wiring']}, kTones{n}, sizeof kTones{n} / sizeof(Tone), {{{values}}}}},")
    lines += ["};", "", "}  // namespace power_reference", ""]
    with open(os.path.join(HERE, "power_reference.h"), "w") as f:
        f.write("\n".join(lines))


if __name__ == "__main__":
    main()
