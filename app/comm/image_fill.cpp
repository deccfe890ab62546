#include "comm/image_fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/param_mgr.h"
#include "records/measure_record.h"

ImageConfig ReadImageConfig() {
  ImageConfig config;
  const CParamMgr* store = CParamMgr::GetInstance();
  if (!store) return config;
  SYSPARAM sys{};
  store->GetSysParam(&sys);
  WIRECONNPARAM wiring{};
  store->GetWireConnParam(&wiring);
  config.wye = wiring.Category == 4 && wiring.SubConnectType == 1;
  config.nominal = static_cast<float>(sys.PtRatio) * static_cast<float>(sys.StandVol);
  return config;
}

void CopyWords(float* dst, const MeasureRecord& record, uint32_t word, uint32_t count) {
  std::memcpy(dst, &record.words[word], count * sizeof(float));
}

CImageFill::CImageFill(float* block, bool changeTest, float changeRate)
    : m_Block(block), m_ChangeTest(changeTest), m_ChangeRate(changeRate) {}

void CImageFill::KeepPreviousAndClear() {
  std::memcpy(m_Previous, m_Block, sizeof m_Previous);
  std::fill(m_Block, m_Block + kImageBlockValues, 0.0f);
}

void CImageFill::Set(uint32_t index, float value) {
  m_Block[index] = value;
  const float previous = m_Previous[index];
  if (m_ChangeTest && std::fabs(value - previous) > previous * m_ChangeRate) List(static_cast<int32_t>(index));
}

void CImageFill::Copy(uint32_t index, const float* values, uint32_t count) {
  std::memcpy(m_Block + index, values, count * sizeof(float));
}

void CImageFill::CopyRecord(uint32_t index, const MeasureRecord& record, uint32_t word, uint32_t count) {
  CopyWords(m_Block + index, record, word, count);
}

void CImageFill::Fill(uint32_t index, float value, uint32_t count) {
  std::fill(m_Block + index, m_Block + index + count, value);
}

void CImageFill::Append(ChangedIndexList* list, int32_t index) {
  if (list->count < 0 || static_cast<uint32_t>(list->count) >= kChangedListCapacity) return;
  list->entries[list->count++] = index;
}

void CImageFill::Append(ChangedPairList* list, ChangedPair pair) {
  if (list->count < 0 || static_cast<uint32_t>(list->count) >= kChangedListCapacity) return;
  list->entries[list->count++] = pair;
}
