#include "screens/settings/edit_values.h"

#include <cmath>
#include <limits>

#include "ui/pq_edit.h"

namespace {

int32_t TruncateToInt(float value) {
  if (std::isnan(value)) return 0;
  // 2^31 is exactly representable in float; everything at or above it saturates.
  if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

void SetEditFromInt(CPQEdit& edit, int32_t value) {
  if (edit.GetMode() == CPQEdit::kInteger) edit.SetIntValue(value);
  else if (edit.GetMode() == CPQEdit::kDecimal) edit.SetFloatValue(static_cast<float>(value));
}

void SetEditFromFloat(CPQEdit& edit, float value) {
  if (edit.GetMode() == CPQEdit::kInteger) edit.SetIntValue(TruncateToInt(value));
  else if (edit.GetMode() == CPQEdit::kDecimal) edit.SetFloatValue(value);
}
