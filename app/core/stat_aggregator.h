// Daily statistics: a day's interval records become, for each quantity, the largest maximum,
// the smallest minimum, the average of the interval averages and the 95 % value. The finished
// day goes to the protocol side at the first record of the next day.
#pragma once
#include <cstdint>

#include "ce/time.h"

inline constexpr int kStatElements = 1786;

// One interval record: local time of the interval, then its maximum, minimum and average values.
// Elements 1767-1769 carry new values every 10 minutes, 1770-1772 every 2 hours.
struct AggregatorInput {
  SYSTEMTIME header;
  float maximum[kStatElements];
  float minimum[kStatElements];
  float average[kStatElements];
};

// Kinds of AggregatorInput given to CStatAggregator::AddRecord.
inline constexpr uint32_t kStatRegular = 1u << 0;
inline constexpr uint32_t kStatTenMinute = 1u << 5;
inline constexpr uint32_t kStatTwoHour = 1u << 6;

// Keeps, for each element, its largest values of the day in descending order, as many as the
// 95 % value needs (5 % of the values expected, at least 1).
class CCp95Sorter {
 public:
  static constexpr int kRows = 73;

  CCp95Sorter();
  // Expected regular, 10-minute and 2-hour counts of the day; the counts start at 0.
  void Setup(int regular, int tenMinute, int twoHour);
  void AddRecord(const float* maximum);
  void Add10MinValues(const float* maximum);
  void Add2HourValues(const float* maximum);
  void Clear();
  // Fills the result row: for each sorted element the smallest of its kept values.
  void Finish();
  const float* GetResultRow() const;

  int Capacity(int table) const { return m_Capacity[table]; }  // 0 main, 1 10-minute, 2 2-hour

 private:
  float m_Main[kRows][kStatElements];
  float m_TenMinute[3][kRows];
  float m_TwoHour[3][kRows];
  int m_Capacity[3];
  int m_Count[3];
  int m_ResultRow = 0;
};

// Enters `value` into a column kept in descending order (`stride` floats between entries) that
// holds `count` values and at most `capacity`; the caller raises the count while below capacity.
void InsertDescending(float* column, int stride, int count, int capacity, float value);

class CStatAggregator {
 public:
  static CStatAggregator& GetInstance();

  void AddRecord(const AggregatorInput& record, uint32_t mask);
  // Starts a day with `interval` minutes per regular record; 1.
  int StartDay(int interval);
  void Reset();

  const SYSTEMTIME& Header() const { return m_Header; }
  const float* Maximum() const { return m_Maximum; }
  const float* Minimum() const { return m_Minimum; }
  const float* Average() const { return m_Average; }
  const float* Cp95() const { return m_Cp95; }
  int ExpectedCount() const { return m_ExpectedCount; }
  const CCp95Sorter& Sorter() const { return m_Sorter; }

 protected:
  CStatAggregator();
  CStatAggregator(const CStatAggregator&) = delete;
  CStatAggregator& operator=(const CStatAggregator&) = delete;

 private:
  struct Group;
  static const Group kGroups[3];
  void AddGroup(const Group& group, const AggregatorInput& record, uint32_t mask);
  void FinishDay();

  SYSTEMTIME m_Header{};
  float m_Maximum[kStatElements];
  float m_Minimum[kStatElements];
  float m_Average[kStatElements];
  float m_Cp95[kStatElements];
  CCp95Sorter m_Sorter;
  int m_ExpectedCount = 0;
  int m_Interval = 0;
  int m_CurrentDay = 0;
  uint8_t m_FirstRecord[3] = {1, 1, 1};  // regular, 10-minute, 2-hour
  int m_Received[3] = {0, 0, 0};         // records in each average block of the day
};
