// Writing one value block of the data image in place, with the changed lists of the update.
#pragma once
#include <cstdint>

#include "comm/protocol_plugin.h"

struct MeasureRecord;

// What the fillers read of the configuration at every update.
struct ImageConfig {
  bool wye = false;      // wiring category 4, sub-type 1
  float nominal = 0.0f;  // PtRatio x StandVol, single precision
};
ImageConfig ReadImageConfig();

// `count` words of the record from `word` on, as floats.
void CopyWords(float* dst, const MeasureRecord& record, uint32_t word, uint32_t count);

class CImageFill {
 public:
  // With `changeTest`, Set lists an index whose value moved by more than `changeRate` of the
  // value it held before the update.
  CImageFill(float* block, bool changeTest, float changeRate);

  // Keeps the block's values as the previous values and sets the block to 0.
  void KeepPreviousAndClear();
  const float* Previous(uint32_t index) const { return m_Previous + index; }
  const float* Block() const { return m_Block; }

  // Writes the value and applies the change test.
  void Set(uint32_t index, float value);
  // Writes without the test.
  void Put(uint32_t index, float value) { m_Block[index] = value; }
  void Copy(uint32_t index, const float* values, uint32_t count);
  void CopyRecord(uint32_t index, const MeasureRecord& record, uint32_t word, uint32_t count);
  void Fill(uint32_t index, float value, uint32_t count);
  void List(int32_t index) { Append(&m_Indexes, index); }
  void AppendPair(int32_t first, int32_t count) { Append(&m_Pairs, ChangedPair{first, count}); }

  const ChangedIndexList& Indexes() const { return m_Indexes; }
  const ChangedPairList& Pairs() const { return m_Pairs; }

 private:
  static void Append(ChangedIndexList* list, int32_t index);
  static void Append(ChangedPairList* list, ChangedPair pair);

  float* m_Block;
  bool m_ChangeTest;
  float m_ChangeRate;
  float m_Previous[kImageBlockValues] = {};
  ChangedIndexList m_Indexes{};
  ChangedPairList m_Pairs{};
};
