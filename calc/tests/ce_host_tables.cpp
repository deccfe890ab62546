/*
 * Fills the library's semaphore and lock tables with static functions that forward to the ce
 * objects. The constructors run the library's init first and then set the slots and the owner, so
 * init cannot overwrite them. A call brings just the table's address, from which Owner finds the
 * object. The destructors hand the table back to the library while the ce members still exist.
 */
#include "ce_host_tables.h"

#include <limits>

namespace calvex_test {

CeSemaphore::CeSemaphore(uint32_t foreverMs)
    : m_Semaphore(0, std::numeric_limits<int32_t>::max()), m_ForeverMs(foreverMs) {
  sem_counter_init(&m_Table.table);
  m_Table.table.set_count = SetCount;
  m_Table.table.up = Up;
  m_Table.table.down = Down;
  m_Table.owner = this;
}

CeSemaphore::~CeSemaphore() { sem_counter_destroy(&m_Table.table); }

int CeSemaphore::SetCount(sem_counter *table, int32_t count) {
  ce::Semaphore &s = Owner(table)->m_Semaphore;
  if (count < 0) return -1;
  // Release only adds, so the old count is drained with zero-time waits first; the result is then
  // exactly count.
  while (s.Wait(0) == ce::WaitResult::Signaled) {
  }
  return count == 0 || s.Release(count) ? 0 : -1;
}

int CeSemaphore::Up(sem_counter *table) { return Owner(table)->m_Semaphore.Release() ? 0 : -1; }

int CeSemaphore::Down(sem_counter *table, int32_t timeout) {
  CeSemaphore *self = Owner(table);
  const uint32_t ms = timeout < 0 ? self->m_ForeverMs : static_cast<uint32_t>(timeout);
  return self->m_Semaphore.Wait(ms) == ce::WaitResult::Signaled ? 0 : -1;
}

CeLock::CeLock() {
  mutex_locker_init(&m_Table.table);
  m_Table.table.lock = Lock;
  m_Table.table.unlock = Unlock;
  m_Table.owner = this;
}

CeLock::~CeLock() { mutex_locker_destroy(&m_Table.table); }

int CeLock::Lock(mutex_locker *table, int32_t) {
  Owner(table)->m_Section.Enter();
  return 0;
}

int CeLock::Unlock(mutex_locker *table) {
  Owner(table)->m_Section.Leave();
  return 0;
}

}  // namespace calvex_test
