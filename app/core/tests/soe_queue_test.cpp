#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/guid_lock_mgr.h"
#include "recording/soe_data.h"
#include "core/soe_queue.h"
#include "foundation/storage_device.h"
#include "temp_device_dir.h"

namespace {

// Counts the records handed to the SOE file writer; tests wait on it with a bound.
struct WrittenRecords {
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int32_t> types;

  static void Listener(const SoeRecord* record) {
    WrittenRecords& self = Instance();
    std::lock_guard<std::mutex> guard(self.lock);
    self.types.push_back(record->type);
    self.changed.notify_all();
  }
  static WrittenRecords& Instance() {
    static WrittenRecords instance;
    return instance;
  }
  bool WaitFor(size_t count) {
    std::unique_lock<std::mutex> guard(lock);
    return changed.wait_for(guard, std::chrono::seconds(10), [&] { return types.size() >= count; });
  }
};

SoeRecord Record(int32_t type) {
  SoeRecord r;
  r.type = type;
  r.begin = 1;
  r.phase = 0;
  r.value = 50.5f;
  return r;
}

class SoeQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_Card = m_Device.StorageCard();
    AddSoeWriteListener(&WrittenRecords::Listener);
  }

  // The records of today's file after its 19-byte header.
  std::vector<SoeRecord> ReadToday(std::string* header) {
    std::ifstream in(m_Card + "export/SOE/" + SOEDATA::TodayFileName(), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    *header = bytes.substr(0, 19);
    std::vector<SoeRecord> records((bytes.size() - 19) / 36);
    if (!records.empty()) std::memcpy(records.data(), bytes.data() + 19, records.size() * 36);
    return records;
  }

  TempDeviceDir m_Device;
  std::string m_Card;
  CStorageDevice m_Storage{nullptr, [](ce::MemoryStatus* s) {
                             s->availPhys = 1ull << 30;
                             return true;
                           }};
  std::vector<int32_t> m_Hooked;
  CSoeQueue m_Queue{&m_Storage, [this](const SoeRecord& r) { m_Hooked.push_back(r.type); }};
};

TEST_F(SoeQueueTest, QueuedRecordsReachTodaysFileInOrder) {
  ASSERT_EQ(m_Queue.Start(), 1);
  for (int32_t type : {1, 2, 3}) {
    m_Queue.Put(Record(type));
    m_Queue.Signal();
  }
  ASSERT_TRUE(WrittenRecords::Instance().WaitFor(3));
  m_Queue.Stop();
  std::string header;
  std::vector<SoeRecord> records = ReadToday(&header);
  EXPECT_EQ(header, std::string("\x0F\0\0\0D\0e\0f\0a\0u\0l\0t\0 ", 19));
  ASSERT_EQ(records.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(records[i].type, i + 1);
    EXPECT_EQ(records[i].value, 50.5f);
  }
  EXPECT_EQ(m_Hooked, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(SoeQueueTest, RecordQueuedDuringABatchIsWrittenAtTheNextWake) {
  ASSERT_EQ(m_Queue.Start(), 1);
  CGuidLockMgr::GetInstance()->LockSoeFiles();  // the writer's batch waits for the file lock
  m_Queue.Put(Record(4));
  m_Queue.Signal();
  m_Queue.Put(Record(5));
  m_Queue.Signal();
  CGuidLockMgr::GetInstance()->UnlockSoeFiles();
  ASSERT_TRUE(WrittenRecords::Instance().WaitFor(2));
  m_Queue.Stop();
  std::string header;
  std::vector<SoeRecord> records = ReadToday(&header);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].type, 4);
  EXPECT_EQ(records[1].type, 5);
}

TEST_F(SoeQueueTest, StopWritesWhatIsStillQueued) {
  ASSERT_EQ(m_Queue.Start(), 1);
  m_Queue.Put(Record(6));  // no wake before the stop
  m_Queue.Put(Record(7));
  m_Queue.Stop();
  std::string header;
  EXPECT_EQ(ReadToday(&header).size(), 2u);
}

TEST_F(SoeQueueTest, LowMemoryDropsRecordsWithoutTrigger) {
  CStorageDevice low(nullptr, [](ce::MemoryStatus* s) {
    s->availPhys = 1024;
    return true;
  });
  while (low.IsMemoryEnough(1)) {
  }
  std::vector<int32_t> hooked;
  CSoeQueue queue(&low, [&](const SoeRecord& r) { hooked.push_back(r.type); });
  ASSERT_EQ(queue.Start(), 1);
  queue.Put(Record(8));
  queue.Signal();
  queue.Stop();
  EXPECT_TRUE(hooked.empty());
  EXPECT_FALSE(std::ifstream(m_Card + "export/SOE/" + SOEDATA::TodayFileName()).good());
}

}  // namespace
