// Host synchronisation tables of the calculation library on the core OS layer: a counting semaphore
// and a lock. Waits "for ever" are bounded by a test time-out, after which the wait fails instead of
// hanging the test.
#pragma once

#include <cstdint>

#include "calvex.h"
#include "ce/sync.h"

namespace calvex_test {

constexpr uint32_t kTestWaitMs = 20000;

class CeSemaphore {
 public:
  explicit CeSemaphore(uint32_t foreverMs = kTestWaitMs);
  ~CeSemaphore();
  CeSemaphore(const CeSemaphore &) = delete;
  CeSemaphore &operator=(const CeSemaphore &) = delete;

  sem_counter *table() { return &m_Table.table; }
  int32_t Count() const { return m_Semaphore.Count(); }

 private:
  // The library hands the slots the table's address; the host record starts with it.
  struct Table {
    sem_counter table;
    CeSemaphore *owner;
  };
  static int SetCount(sem_counter *table, int32_t count);
  static int Up(sem_counter *table);
  static int Down(sem_counter *table, int32_t timeout);
  static CeSemaphore *Owner(sem_counter *table) { return reinterpret_cast<Table *>(table)->owner; }

  ce::Semaphore m_Semaphore;
  uint32_t m_ForeverMs;
  Table m_Table;
};

class CeLock {
 public:
  CeLock();
  ~CeLock();
  CeLock(const CeLock &) = delete;
  CeLock &operator=(const CeLock &) = delete;

  mutex_locker *table() { return &m_Table.table; }

 private:
  struct Table {
    mutex_locker table;
    CeLock *owner;
  };
  static int Lock(mutex_locker *table, int32_t argument);
  static int Unlock(mutex_locker *table);
  static CeLock *Owner(mutex_locker *table) { return reinterpret_cast<Table *>(table)->owner; }

  ce::CriticalSection m_Section;
  Table m_Table;
};

}  // namespace calvex_test
