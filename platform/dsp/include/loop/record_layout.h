// Word positions of the measurement record and of the statistics group records that the DSP
// returns. The record is 17,041 little-endian 32-bit words; every position is an IEEE-754 f32
// unless it is called a flag or a count (u32). p = 0, 1, 2 is the phase L1, L2, L3; h is the
// harmonic order 1..50 (1 = fundamental); g is an interharmonic group 0..49 (between orders g and
// g + 1); b is one of the 35 bands of 200 Hz from 2 kHz.
#pragma once
#include <cstdint>

namespace loop::rec {

inline constexpr uint32_t kWords = 17041;
inline constexpr uint32_t kBytes = kWords * 4;  // 68,164

inline constexpr uint32_t kHarmonics = 50;
inline constexpr uint32_t kInterGroups = 50;
inline constexpr uint32_t kBands = 35;

inline constexpr uint32_t kVoltRms = 0;          // +p, phase (or channel) voltage r.m.s.
inline constexpr uint32_t kCurRms = 3;           // +p
inline constexpr uint32_t kLineVoltRms = 6;      // +p, L1-L2, L2-L3, L3-L1
inline constexpr uint32_t kVoltRmsNominal = 12;  // +p, phase voltage set against the nominal
inline constexpr uint32_t kCurFundRms = 15;      // +p, fundamental current r.m.s.

constexpr uint32_t VoltHarmRms(uint32_t p, uint32_t h) { return 18 + 50 * p + (h - 1); }
constexpr uint32_t CurHarm(uint32_t p, uint32_t h) { return 168 + 50 * p + (h - 1); }
constexpr uint32_t VoltHarmAngle(uint32_t p, uint32_t h) { return 318 + 50 * p + (h - 1); }  // degrees
constexpr uint32_t CurHarmAngle(uint32_t p, uint32_t h) { return 468 + 50 * p + (h - 1); }
constexpr uint32_t VoltInterGroup(uint32_t p, uint32_t g) { return 918 + 50 * p + g; }  // volts
constexpr uint32_t CurInterGroup(uint32_t p, uint32_t g) { return 1068 + 50 * p + g; }  // amperes
constexpr uint32_t VoltBand(uint32_t p, uint32_t b) { return 1218 + 35 * p + b; }
constexpr uint32_t CurBand(uint32_t p, uint32_t b) { return 1323 + 35 * p + b; }

inline constexpr uint32_t kDisplacementFactor = 1428;  // +p, cos of the fundamental angle U-I
inline constexpr uint32_t kVoltZeroSeq = 1431;
inline constexpr uint32_t kVoltPosSeq = 1432;
inline constexpr uint32_t kVoltNegSeq = 1433;
inline constexpr uint32_t kCurZeroSeq = 1434;
inline constexpr uint32_t kCurPosSeq = 1435;
inline constexpr uint32_t kCurNegSeq = 1436;
inline constexpr uint32_t kVoltUnbalance = 1437;  // negative sequence, percent
inline constexpr uint32_t kCurUnbalance = 1438;
// Powers: row r (0 total, 1..3 L1..L3), quantity q (0 active W, 1 reactive var, 2 apparent VA).
constexpr uint32_t Power(uint32_t r, uint32_t q) { return 1439 + 3 * r + q; }
constexpr uint32_t PowerFactor(uint32_t r) { return 1451 + r; }  // 0 total, 1..3 L1..L3
inline constexpr uint32_t kVoltFluct = 1455;                     // +p, percent of the nominal
inline constexpr uint32_t kPst = 1464;                           // +p
inline constexpr uint32_t kPlt = 1467;                           // +p
constexpr uint32_t VoltThd(uint32_t p) { return 1470 + 51 * p; }
constexpr uint32_t VoltHarmContent(uint32_t p, uint32_t h) { return 1470 + 51 * p + h; }  // percent
constexpr uint32_t CurThd(uint32_t p) { return 1623 + 51 * p; }
constexpr uint32_t CurHarmContent(uint32_t p, uint32_t h) { return 1623 + 51 * p + h; }
inline constexpr uint32_t kVoltZeroUnbalance = 1776;
inline constexpr uint32_t kCurZeroUnbalance = 1777;
inline constexpr uint32_t kPstValid = 1778;         // flag
inline constexpr uint32_t kPltValid = 1779;         // flag
inline constexpr uint32_t kVoltChangeCount = 1780;  // +p, u32: voltage changes in the last Pst interval
constexpr uint32_t VoltInterContent(uint32_t p, uint32_t g) { return 1783 + 50 * p + g; }  // percent
constexpr uint32_t CurInterContent(uint32_t p, uint32_t g) { return 1933 + 50 * p + g; }
constexpr uint32_t HarmPower(uint32_t p, uint32_t h) { return 2083 + 50 * p + (h - 1); }  // W
inline constexpr uint32_t kFreqHz = 2233;
// Harmonic reactive and apparent power of orders 2..50 (49 values at the start of each 50).
constexpr uint32_t HarmReactivePower(uint32_t p, uint32_t h) { return 2238 + 50 * p + (h - 2); }
constexpr uint32_t HarmApparentPower(uint32_t p, uint32_t h) { return 2388 + 50 * p + (h - 2); }
inline constexpr uint32_t kCurKFactor = 2687;               // +p
inline constexpr uint32_t kTotalDisplacementFactor = 2690;  // cos of the positive-sequence angle

// Statistics block: copied whole into each statistics job.
inline constexpr uint32_t kStatBlock = 9859;
inline constexpr uint32_t kStatBlockWords = 17021 - 9859;  // 7162 words, 28,648 bytes
inline constexpr uint32_t kStatTime = 9859;                // SYSTEMTIME, 4 words
inline constexpr uint32_t kStatGroups = 4;                 // maximum, mean, minimum, 95 % value
inline constexpr uint32_t kStatGroupWords = 1786;
constexpr uint32_t StatGroup(uint32_t g) { return 9863 + kStatGroupWords * (g - 1); }  // g = 1..4
inline constexpr uint32_t kStatIntervals = 7;
constexpr uint32_t StatReady(uint32_t k) { return 17022 + 2 * k; }  // k = 0..6, flag
// Intervals 6 and 7 also need these floats above -0.001 to count as ready.
inline constexpr uint32_t kStatReadyGate6 = 11630;
inline constexpr uint32_t kStatReadyGate7 = 11633;

// Statistics group record: the statistic over one interval of the per-second values.
namespace grp {
inline constexpr uint32_t kVoltRmsNominal = 0;  // +p  (record kVoltRmsNominal)
inline constexpr uint32_t kCurFundRms = 3;      // +p  (record kCurFundRms)
inline constexpr uint32_t kLineVoltRms = 6;     // +p
inline constexpr uint32_t kCurRms = 9;          // +p
inline constexpr uint32_t kVoltThd = 12;        // +p
inline constexpr uint32_t kCurThd = 15;         // +p
inline constexpr uint32_t kVoltFund = 18;       // +p, fundamental voltage r.m.s.
inline constexpr uint32_t kVoltRms = 21;        // +p
constexpr uint32_t VoltHarmContent(uint32_t p, uint32_t h) { return 24 + 50 * p + (h - 1); }
constexpr uint32_t CurHarmContent(uint32_t p, uint32_t h) { return 174 + 50 * p + (h - 1); }
constexpr uint32_t VoltHarmRms(uint32_t p, uint32_t h) { return 324 + 50 * p + (h - 1); }
constexpr uint32_t CurHarm(uint32_t p, uint32_t h) { return 474 + 50 * p + (h - 1); }
constexpr uint32_t VoltInterGroup(uint32_t p, uint32_t g) { return 624 + 50 * p + g; }
constexpr uint32_t CurInterGroup(uint32_t p, uint32_t g) { return 774 + 50 * p + g; }
constexpr uint32_t VoltInterContent(uint32_t p, uint32_t g) { return 924 + 50 * p + g; }
inline constexpr uint32_t kDisplacementFactor = 1134;                          // +p  (record 1428 + p)
constexpr uint32_t PowerFactor(uint32_t r) { return 1137 + r; }                // 0 total, 1..3 L1..L3
constexpr uint32_t Power(uint32_t q, uint32_t r) { return 1141 + 4 * q + r; }  // by quantity
// Harmonic powers of orders 1..50 (order 1: the fundamental powers) per phase.
constexpr uint32_t HarmPower(uint32_t p, uint32_t h) { return 1153 + 50 * p + (h - 1); }
constexpr uint32_t HarmReactivePower(uint32_t p, uint32_t h) { return 1303 + 50 * p + (h - 1); }
constexpr uint32_t HarmApparentPower(uint32_t p, uint32_t h) { return 1453 + 50 * p + (h - 1); }
// The same summed over the three phases by order: q = 0 active, 1 reactive, 2 apparent.
constexpr uint32_t AllHarmPower(uint32_t q, uint32_t h) { return 1603 + 50 * q + (h - 1); }
inline constexpr uint32_t kCurKFactor = 1753;  // +p (record 2687 + p)
inline constexpr uint32_t kSequence = 1756;    // 6 words: record 1431..1436
inline constexpr uint32_t kVoltUnbalance = 1762;
inline constexpr uint32_t kVoltZeroUnbalance = 1763;
inline constexpr uint32_t kCurUnbalance = 1764;
inline constexpr uint32_t kCurZeroUnbalance = 1765;
inline constexpr uint32_t kFreqHz = 1766;
inline constexpr uint32_t kPst = 1767;                      // +p, the latest closed Pst (record 1464 + p)
inline constexpr uint32_t kPlt = 1770;                      // +p, the latest closed Plt (record 1467 + p)
inline constexpr uint32_t kTotalDisplacementFactor = 1779;  // record 2690
}  // namespace grp

}  // namespace loop::rec
