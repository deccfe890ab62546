// LatestCopy: the newest complete copy of data that a writer keeps replacing, for one reader
// thread. The writer fills a spare copy under a small lock and makes it the newest; the reader
// holds the newest and reads it without the lock, unchanged, until it holds again. Three
// copies: the newest, the one held, and the spare the writer fills.
#pragma once
#include <mutex>

template <typename T>
class LatestCopy {
 public:
  // `fill` (T&) writes the spare copy, which then becomes the newest. The lock is held while it
  // runs: keep it to a copy.
  template <typename Fill>
  void Put(Fill&& fill) {
    std::lock_guard g(m_Lock);
    int spare = 0;
    while (spare == m_Newest || spare == m_Held) ++spare;
    fill(m_Copies[spare]);
    m_Newest = spare;
  }

  // The reader's thread: holds the newest copy (value-initialised before the first Put).
  const T& Hold() {
    std::lock_guard g(m_Lock);
    m_Held = m_Newest;
    return m_Copies[m_Held];
  }
  // The reader's thread: the copy the last Hold returned.
  const T& Held() const { return m_Copies[m_Held]; }

  // Every copy value-initialised again; only while no reader uses a copy.
  void Clear() {
    std::lock_guard g(m_Lock);
    for (T& copy : m_Copies) copy = T{};
    m_Newest = m_Held = 0;
  }

 private:
  static constexpr int kCopies = 3;

  std::mutex m_Lock;  // the indexes, and the spare while it is filled
  T m_Copies[kCopies]{};
  int m_Newest = 0;
  int m_Held = 0;  // written by the reader only
};
