// MeasureRecord: the result the DSP returns once per 25 sample blocks (one second), and the
// statistics group records inside it. The word positions are the DSP's (loop/record_layout.h);
// `mr` names them here. Positions are 32-bit word indexes (byte offset / 4).
#pragma once
#include <cstdint>
#include <cstring>

#include "loop/record_layout.h"

namespace mr = loop::rec;

struct MeasureRecord {
  uint32_t words[mr::kWords];

  float Float(uint32_t word) const {
    float v;
    std::memcpy(&v, &words[word], sizeof v);
    return v;
  }
  void SetFloat(uint32_t word, float v) { std::memcpy(&words[word], &v, sizeof v); }
  uint32_t Flag(uint32_t word) const { return words[word]; }
};
static_assert(sizeof(MeasureRecord) == 68164);

// One of the four statistics group records (1786 floats from mr::StatGroup(g)); mr::grp names
// the words. The groups hold, in this order, the maximum, mean, minimum and 95 % value of the
// per-second values over the interval.
struct StatGroupRecord {
  float values[mr::kStatGroupWords];
};
static_assert(sizeof(StatGroupRecord) == 7144);
static_assert(mr::kStatBlockWords * 4 == 28648);
static_assert(mr::StatGroup(4) + mr::kStatGroupWords + 14 == mr::kStatBlock + mr::kStatBlockWords);
