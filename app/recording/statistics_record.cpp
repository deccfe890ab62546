#include "recording/statistics_record.h"

#include <algorithm>
#include <cstring>
#include <iterator>

void CStatisticsRecord::Clear() {
  const int32_t mode = voltMode;
  std::memset(this, 0, sizeof *this);
  voltMode = mode;
  std::fill(std::begin(pst), std::end(pst), -1.0f);
  std::fill(std::begin(plt), std::end(plt), -1.0f);
}
