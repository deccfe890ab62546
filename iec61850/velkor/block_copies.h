// The value blocks of the data image as the fillers' completed updates left them. The image
// itself has no lock: each notification of change code 0 or 1 copies its blocks with their
// header and changed lists in the filler's thread, right after the update, and the worker
// publishes the newest copy, so it never reads a block while it is being filled.
#pragma once
#include <array>
#include <cstdint>
#include <mutex>
#include <span>

#include "ce/time.h"
#include "comm/latest_copy.h"
#include "comm/protocol_plugin.h"

// One value block with its header, the header's time and the changed lists of its update.
struct BlockCopy {
  bool present;  // the image had the block
  float values[kImageBlockValues];
  BlockHeader header;
  SYSTEMTIME time;
  ChangedIndexList indexes;
  ChangedPairList pairs;
};

class CBlockCopies {
 public:
  static constexpr int32_t kStatisticsBlocks = kImageBlockCount - 1;

  // The image copies are taken from. Null waits for a copy under way and takes no more.
  void SetImage(ICommunicationData* image);
  // In the filler's thread, once the update of `code` is complete: block 0 for change code 0,
  // blocks 1 to 4 for change code 1; any other code copies nothing.
  void Take(int32_t code);
  // In the worker: the newest copies of the blocks of `code` (first block first), unchanged
  // until the worker's next Hold of that code; empty for any other code.
  std::span<const BlockCopy> Hold(int32_t code);

 private:
  std::mutex m_ImageLock;  // the image, held while a copy is taken
  ICommunicationData* m_Image = nullptr;
  LatestCopy<std::array<BlockCopy, 1>> m_RealTime;
  LatestCopy<std::array<BlockCopy, kStatisticsBlocks>> m_Statistics;
};
