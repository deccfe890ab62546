#include "block_copies.h"

#include <cstring>

namespace {

void CopyBlock(ICommunicationData& image, int32_t block, BlockCopy* out) {
  const float* values = image.GetArrayBlock(block);
  out->present = values != nullptr;
  if (!values) return;
  std::memcpy(out->values, values, sizeof out->values);
  image.GetBlockHeader(block, &out->header, &out->time);
  if (block == 0) image.GetChangedLists(&out->indexes, &out->pairs);
  else image.GetGroupChangedLists(block, &out->indexes, &out->pairs);
}

// Copies blocks `first` on into `copy`, one per element.
template <size_t N>
void CopyBlocks(ICommunicationData& image, int32_t first, LatestCopy<std::array<BlockCopy, N>>& copy) {
  copy.Put([&](std::array<BlockCopy, N>& blocks) {
    for (size_t i = 0; i < N; ++i) CopyBlock(image, first + static_cast<int32_t>(i), &blocks[i]);
  });
}

}  // namespace

void CBlockCopies::SetImage(ICommunicationData* image) {
  std::lock_guard g(m_ImageLock);
  m_Image = image;
}

void CBlockCopies::Take(int32_t code) {
  std::lock_guard g(m_ImageLock);
  if (!m_Image) return;
  if (code == kChangeRealTime) CopyBlocks(*m_Image, 0, m_RealTime);
  if (code == kChangeStatistics) CopyBlocks(*m_Image, 1, m_Statistics);
}

std::span<const BlockCopy> CBlockCopies::Hold(int32_t code) {
  if (code == kChangeRealTime) return m_RealTime.Hold();
  if (code == kChangeStatistics) return m_Statistics.Hold();
  return {};
}
