#include "comm/fluctuation_record.h"

#include "records/measure_record.h"

float AdjustNearInteger(float x) {
  // Also passes NaN on, and values whose integer part an int cannot hold (those floats are
  // whole numbers, so the band would not move them either).
  if (!(x >= 0.85f) || x >= 2147483648.0f) return x;
  const int whole = static_cast<int>(x);
  float f = x - static_cast<float>(whole);
  bool raised = false;
  if (f < 0.85f) {
    f += 1.0f;
    raised = true;
  }
  if (f > 0.85f && f < 1.38f) {
    if (f < 1.0f) {
      while (f < 0.95f) f += 0.02f;
    } else {
      while (f > 1.05f) f -= 0.02f;
    }
  }
  float result = static_cast<float>(whole) + f;
  if (raised) result -= 1.0f;
  return result;
}

FluctuationRecord MakeFluctuationRecord(const MeasureRecord& record, uint32_t wye) {
  FluctuationRecord out{};
  out.pstValid = record.Flag(mr::kPstValid);
  out.pltValid = record.Flag(mr::kPltValid);
  out.wye = wye;
  for (uint32_t p = 0; p < 3; ++p) {
    out.pst[p] = AdjustNearInteger(record.Float(mr::kPst + p));
    out.plt[p] = record.Float(mr::kPlt + p);
    out.fluctuation[p] = record.Float(mr::kVoltFluct + p);
    out.changesPerHour[p] = static_cast<float>(record.Flag(mr::kVoltChangeCount + p)) * 60.0f;
  }
  return out;
}
