// A float history of fixed capacity N: the latest N values, oldest first, for the trend charts.
#pragma once
#include <cstdint>
#include <cstring>

template <int N>
class CRollingHistory {
  static_assert(N > 0);

 public:
  // Forgets the values; their storage keeps what it held.
  void Clear() { m_Count = 0; }
  // Appends `value`; once full the oldest value drops out and the others move down one place.
  void Push(float value) {
    if (m_Count < N) {
      m_Values[m_Count++] = value;
      return;
    }
    std::memmove(m_Values, m_Values + 1, sizeof(float) * (N - 1));
    m_Values[N - 1] = value;
  }
  float* GetData() { return m_Values; }
  const float* GetData() const { return m_Values; }
  int32_t GetCount() const { return m_Count; }
  static constexpr int Capacity() { return N; }

 private:
  float m_Values[N] = {};
  int32_t m_Count = 0;
};
