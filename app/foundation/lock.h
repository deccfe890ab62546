// In-process locks: a recursive critical section and its scoped guard.
#pragma once
#include "ce/sync.h"

class CCritSec {
 public:
  CCritSec() = default;
  CCritSec(const CCritSec&) = delete;
  CCritSec& operator=(const CCritSec&) = delete;
  int TryEnter() { return m_Section.TryEnter() ? 1 : 0; }
  void Enter() { m_Section.Enter(); }
  void Leave() { m_Section.Leave(); }

 private:
  ce::CriticalSection m_Section;
};

// The owner may lock again; every Lock needs its Unlock.
class CLock {
 public:
  CLock() = default;
  CLock(const CLock&) = delete;
  CLock& operator=(const CLock&) = delete;
  void Lock() { m_Section.Enter(); }
  void Unlock() { m_Section.Leave(); }
  int TryLock() { return m_Section.TryEnter(); }

 private:
  CCritSec m_Section;
};

class CAutoLock {
 public:
  explicit CAutoLock(CLock* lock) : m_Lock(lock) { m_Lock->Lock(); }
  ~CAutoLock() { m_Lock->Unlock(); }
  CAutoLock(const CAutoLock&) = delete;
  CAutoLock& operator=(const CAutoLock&) = delete;

 private:
  CLock* m_Lock;
};

using CLockSection = CLock;
using CLockGuard = CAutoLock;
