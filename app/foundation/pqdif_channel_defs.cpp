#include "foundation/pqdif_channel_defs.h"

namespace {

// One line per quantity GUID, its text form beside it.
// clang-format off
constexpr PqdifGuid kQ1 = {0xA6B31AE5, 0xB451, 0x11D1, {0xAE, 0x17, 0x00, 0x60, 0x08, 0x3A, 0x26, 0x28}};  // A6B31AE5-B451-11D1-AE17-0060083A2628
constexpr PqdifGuid kQ2 = {0xA6B31AEC, 0xB451, 0x11D1, {0xAE, 0x17, 0x00, 0x60, 0x08, 0x3A, 0x26, 0x28}};  // A6B31AEC-B451-11D1-AE17-0060083A2628
constexpr PqdifGuid kQ3 = {0x07EF68AF, 0x9FF5, 0x11D2, {0xB3, 0x0B, 0x00, 0x60, 0x08, 0xB3, 0x71, 0x83}};  // 07EF68AF-9FF5-11D2-B30B-006008B37183
constexpr PqdifGuid kQ4 = {0x515BF320, 0x71CA, 0x11D4, {0xA4, 0xB3, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};  // 515BF320-71CA-11D4-A4B3-444553540000
constexpr PqdifGuid kQ5 = {0x515BF321, 0x71CA, 0x11D4, {0xA4, 0xB3, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};  // 515BF321-71CA-11D4-A4B3-444553540000
constexpr PqdifGuid kQ6 = {0xA6B31AE1, 0xB451, 0x11D1, {0xAE, 0x17, 0x00, 0x60, 0x08, 0x3A, 0x26, 0x28}};  // A6B31AE1-B451-11D1-AE17-0060083A2628
constexpr PqdifGuid kQ7 = {0xA6B31AE4, 0xB451, 0x11D1, {0xAE, 0x17, 0x00, 0x60, 0x08, 0x3A, 0x26, 0x28}};  // A6B31AE4-B451-11D1-AE17-0060083A2628
constexpr PqdifGuid kQ8 = {0xA6B31AE6, 0xB451, 0x11D1, {0xAE, 0x17, 0x00, 0x60, 0x08, 0x3A, 0x26, 0x28}};  // A6B31AE6-B451-11D1-AE17-0060083A2628
constexpr PqdifGuid kQ9 = {0xA6B31AE3, 0xB451, 0x11D1, {0xAE, 0x17, 0x00, 0x60, 0x08, 0x3A, 0x26, 0x28}};  // A6B31AE3-B451-11D1-AE17-0060083A2628
constexpr PqdifGuid kQ10 = {0xA6B31AD3, 0xB451, 0x11D1, {0xAE, 0x17, 0x00, 0x60, 0x08, 0x3A, 0x26, 0x28}};  // A6B31AD3-B451-11D1-AE17-0060083A2628
constexpr PqdifGuid kQ11 = {0x1CDDA475, 0x1EBB, 0x42D8, {0x80, 0x87, 0xD0, 0x1B, 0x0B, 0x5C, 0xFA, 0x97}};  // 1CDDA475-1EBB-42D8-8087-D01B0B5CFA97
constexpr PqdifGuid kQ12 = {0x672D0310, 0x7810, 0x11D4, {0xA4, 0xB3, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};  // 672D0310-7810-11D4-A4B3-444553540000
constexpr PqdifGuid kQ13 = {0x672D0316, 0x7810, 0x11D4, {0xA4, 0xB3, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};  // 672D0316-7810-11D4-A4B3-444553540000
constexpr PqdifGuid kQ14 = {0xA6B31AE8, 0xB451, 0x11D1, {0xAE, 0x17, 0x00, 0x60, 0x08, 0x3A, 0x26, 0x28}};  // A6B31AE8-B451-11D1-AE17-0060083A2628
constexpr PqdifGuid kQ15 = {0xA6B31AE7, 0xB451, 0x11D1, {0xAE, 0x17, 0x00, 0x60, 0x08, 0x3A, 0x26, 0x28}};  // A6B31AE7-B451-11D1-AE17-0060083A2628
constexpr PqdifGuid kQ16 = {0xA6B31AEA, 0xB451, 0x11D1, {0xAE, 0x17, 0x00, 0x60, 0x08, 0x3A, 0x26, 0x28}};  // A6B31AEA-B451-11D1-AE17-0060083A2628
constexpr PqdifGuid kQ17 = {0xD71A4B91, 0x3C92, 0x11D4, {0x9F, 0x2C, 0x00, 0x20, 0x78, 0xE0, 0xB7, 0x23}};  // D71A4B91-3C92-11D4-9F2C-002078E0B723
constexpr PqdifGuid kQ18 = {0xD71A4B92, 0x3C92, 0x11D4, {0x9F, 0x2C, 0x00, 0x20, 0x78, 0xE0, 0xB7, 0x23}};  // D71A4B92-3C92-11D4-9F2C-002078E0B723
constexpr PqdifGuid kQ19 = {0x5E51E006, 0x9C95, 0x4C5E, {0x87, 0x8F, 0x7C, 0xA8, 0x7C, 0x0D, 0x2A, 0x0E}};  // 5E51E006-9C95-4C5E-878F-7CA87C0D2A0E
constexpr PqdifGuid kQ20 = {0x53BE6BA8, 0x0789, 0x455B, {0x9A, 0x95, 0xDA, 0x12, 0x86, 0x83, 0xDD, 0xA7}};  // 53BE6BA8-0789-455B-9A95-DA128683DDA7
// clang-format on
}  // namespace

const PqdifChannelDef g_PqdifChannelDefs[kPqdifChannelDefCount] = {
    // quantity, measured, units, phase, observation, first flag, channels, offset,
    // channel stride, first frequency, frequency step, value stride, values, name
    {kQ1, 1, 6, 1, 0, 0, 3, 0, 4, 50.0f, 0.0f, 0, 1, "V RMS"},
    {kQ1, 2, 7, 1, 0, 4, 3, 12, 4, 50.0f, 0.0f, 0, 1, "I RMS"},
    {kQ1, 1, 6, 5, 0, 0, 1, 24, 4, 50.0f, 0.0f, 0, 1, "V RMS AB"},
    {kQ1, 1, 6, 6, 0, 1, 1, 28, 4, 50.0f, 0.0f, 0, 1, "V RMS BC"},
    {kQ1, 1, 6, 7, 0, 2, 1, 32, 4, 50.0f, 0.0f, 0, 1, "V RMS CA"},
    {kQ2, 1, 19, 1, 1, 0, 3, 48, 4, 50.0f, 0.0f, 0, 1, "V THD"},
    {kQ2, 2, 19, 1, 1, 4, 3, 60, 4, 50.0f, 0.0f, 0, 1, "I THD"},
    {kQ3, 1, 15, 0, 2, 0, 1, 7064, 4, 50.0f, 0.0f, 0, 1, "V Freq"},
    {kQ4, 1, 0, 1, 3, 0, 3, 7068, 4, 50.0f, 0.0f, 0, 1, "V Flicker Pst"},
    {kQ5, 1, 0, 1, 3, 0, 3, 7080, 4, 50.0f, 0.0f, 0, 1, "V Flicker Plt"},
    {kQ6, 3, 9, 1, 4, 0, 3, 4568, 4, 50.0f, 0.0f, 0, 1, "P"},
    {kQ7, 3, 10, 1, 4, 0, 3, 4584, 4, 50.0f, 0.0f, 0, 1, "Q"},
    {kQ8, 3, 8, 1, 4, 0, 3, 4600, 4, 50.0f, 0.0f, 0, 1, "S"},
    {kQ9, 3, 0, 1, 4, 0, 3, 4552, 4, 50.0f, 0.0f, 0, 1, "PF"},
    {kQ10, 3, 0, 1, 4, 0, 3, 4536, 4, 50.0f, 0.0f, 0, 1, "DF"},
    {kQ6, 3, 9, 13, 4, 0, 1, 4564, 4, 50.0f, 0.0f, 0, 1, "P Total"},
    {kQ7, 3, 10, 13, 4, 0, 1, 4580, 4, 50.0f, 0.0f, 0, 1, "Q Total"},
    {kQ8, 3, 8, 13, 4, 0, 1, 4596, 4, 50.0f, 0.0f, 0, 1, "S Total"},
    {kQ9, 3, 0, 13, 4, 0, 1, 4548, 4, 50.0f, 0.0f, 0, 1, "PF Total"},
    {kQ10, 3, 0, 13, 4, 0, 1, 7116, 4, 50.0f, 0.0f, 0, 1, "DF Total"},
    {kQ11, 3, 9, 1, 4, 0, 3, 4612, 200, 50.0f, 0.0f, 0, 1, "P Fund"},
    {kQ12, 3, 10, 1, 4, 0, 3, 5212, 200, 50.0f, 0.0f, 0, 1, "Q Fund"},
    {kQ13, 3, 8, 1, 4, 0, 3, 5812, 200, 50.0f, 0.0f, 0, 1, "S Fund"},
    {kQ11, 3, 9, 13, 4, 0, 1, 6412, 4, 50.0f, 0.0f, 0, 1, "P Fund All"},
    {kQ12, 3, 10, 13, 4, 0, 1, 6612, 4, 50.0f, 0.0f, 0, 1, "Q Fund All"},
    {kQ13, 3, 8, 13, 4, 0, 1, 6812, 4, 50.0f, 0.0f, 0, 1, "S Fund All"},
    {kQ14, 1, 19, 13, 5, 0, 1, 7048, 4, 50.0f, 0.0f, 0, 1, "V NegSeg imb Total"},
    {kQ14, 2, 19, 13, 5, 0, 1, 7056, 4, 50.0f, 0.0f, 0, 1, "I NegSeg imb Total"},
    {kQ15, 1, 19, 13, 5, 0, 1, 7052, 4, 50.0f, 0.0f, 0, 1, "V ZerSeg imb Total"},
    {kQ15, 2, 19, 13, 5, 0, 1, 7060, 4, 50.0f, 0.0f, 0, 1, "I ZerSeg imb Total"},
    {kQ16, 1, 6, 13, 6, 0, 1, 7028, 4, 50.0f, 0.0f, 0, 1, "V SPOS Total"},
    {kQ16, 2, 7, 13, 6, 0, 1, 7040, 4, 50.0f, 0.0f, 0, 1, "I SPOS Total"},
    {kQ17, 1, 6, 13, 6, 0, 1, 7032, 4, 50.0f, 0.0f, 0, 1, "V SNEG Total"},
    {kQ17, 2, 7, 13, 6, 0, 1, 7044, 4, 50.0f, 0.0f, 0, 1, "I SNEG Total"},
    {kQ18, 1, 6, 13, 6, 0, 1, 7024, 4, 50.0f, 0.0f, 0, 1, "V SZERO Total"},
    {kQ18, 2, 7, 13, 6, 0, 1, 7036, 4, 50.0f, 0.0f, 0, 1, "I SZERO Total"},
    {kQ19, 1, 6, 1, 7, 0, 1, 2496, 64, 50.0f, 50.0f, 4, 16, "V Interharmonic Group A"},
    {kQ19, 1, 6, 2, 8, 1, 1, 2696, 64, 50.0f, 50.0f, 4, 16, "V Interharmonic Group B"},
    {kQ19, 1, 6, 3, 9, 2, 1, 2896, 64, 50.0f, 50.0f, 4, 16, "V Interharmonic Group C"},
    {kQ19, 2, 7, 1, 10, 4, 1, 3096, 64, 50.0f, 50.0f, 4, 16, "I Interharmonic Group A"},
    {kQ19, 2, 7, 2, 11, 5, 1, 3296, 64, 50.0f, 50.0f, 4, 16, "I Interharmonic Group B"},
    {kQ19, 2, 7, 3, 12, 6, 1, 3496, 64, 50.0f, 50.0f, 4, 16, "I Interharmonic Group C"},
    {kQ20, 1, 19, 1, 13, 0, 1, 96, 200, 50.0f, 50.0f, 4, 50, "V Harmonic Ratio A"},
    {kQ20, 1, 19, 2, 14, 1, 1, 296, 200, 50.0f, 50.0f, 4, 50, "V Harmonic Ratio B"},
    {kQ20, 1, 19, 3, 15, 2, 1, 496, 200, 50.0f, 50.0f, 4, 50, "V Harmonic Ratio C"},
    {kQ20, 2, 7, 1, 16, 4, 1, 696, 200, 50.0f, 50.0f, 4, 50, "I Harmonic Group A"},
    {kQ20, 2, 7, 2, 17, 5, 1, 896, 200, 50.0f, 50.0f, 4, 50, "I Harmonic Group B"},
    {kQ20, 2, 7, 3, 18, 6, 1, 1096, 200, 50.0f, 50.0f, 4, 50, "I Harmonic Group C"},
    {kQ20, 3, 8, 1, 19, 0, 1, 4612, 200, 50.0f, 50.0f, 4, 50, "P Harmonic Power A"},
    {kQ20, 3, 8, 2, 20, 0, 1, 4812, 200, 50.0f, 50.0f, 4, 50, "P Harmonic Power B"},
    {kQ20, 3, 8, 3, 21, 0, 1, 5012, 200, 50.0f, 50.0f, 4, 50, "P Harmonic Power C"},
    {kQ20, 3, 8, 13, 22, 0, 1, 6412, 4, 50.0f, 50.0f, 4, 50, "P Harmonic Power All"},
};

const PqdifGuid g_PqdifValueTypeGuids[kPqdifValueTypeCount] = {
    {0xC690E862,
     0xF755,
     0x11CF,
     {0x9D, 0x89, 0x00, 0x80, 0xC7, 0x2E, 0x70, 0xA3}},  // C690E862-F755-11CF-9D89-0080C72E70A3
    {0x67F6AF98,
     0xF753,
     0x11CF,
     {0x9D, 0x89, 0x00, 0x80, 0xC7, 0x2E, 0x70, 0xA3}},  // 67F6AF98-F753-11CF-9D89-0080C72E70A3
    {0x67F6AF9A,
     0xF753,
     0x11CF,
     {0x9D, 0x89, 0x00, 0x80, 0xC7, 0x2E, 0x70, 0xA3}},  // 67F6AF9A-F753-11CF-9D89-0080C72E70A3
    {0x67F6AF99,
     0xF753,
     0x11CF,
     {0x9D, 0x89, 0x00, 0x80, 0xC7, 0x2E, 0x70, 0xA3}},  // 67F6AF99-F753-11CF-9D89-0080C72E70A3
    {0xC690E860,
     0xF755,
     0x11CF,
     {0x9D, 0x89, 0x00, 0x80, 0xC7, 0x2E, 0x70, 0xA3}},  // C690E860-F755-11CF-9D89-0080C72E70A3
};
