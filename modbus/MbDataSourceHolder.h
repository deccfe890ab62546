// The data source attached by the host, one for the whole plug-in.
#pragma once
#include <atomic>

#include "Pellan.h"

class CMbDataSourceHolder {
 public:
  static CMbDataSourceHolder& Instance();
  void Set(pellan::IMbDataSource* source) { m_Source.store(source); }

  // Without a source: -1 for the count, 0 and nothing written for the others.
  int GetSoeCount();
  int GetSoeRecord(int index, unsigned char* record);
  int GetBit(int address, unsigned char* bit);
  int GetValue(int index, uint32_t* value);

 private:
  std::atomic<pellan::IMbDataSource*> m_Source{nullptr};
};
