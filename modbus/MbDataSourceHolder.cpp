#include "MbDataSourceHolder.h"

CMbDataSourceHolder& CMbDataSourceHolder::Instance() {
  static CMbDataSourceHolder holder;
  return holder;
}

int CMbDataSourceHolder::GetSoeCount() {
  pellan::IMbDataSource* source = m_Source.load();
  return source ? source->GetSoeCount() : -1;
}

int CMbDataSourceHolder::GetSoeRecord(int index, unsigned char* record) {
  pellan::IMbDataSource* source = m_Source.load();
  return source ? source->GetSoeRecord(index, record) : 0;
}

int CMbDataSourceHolder::GetBit(int address, unsigned char* bit) {
  pellan::IMbDataSource* source = m_Source.load();
  return source ? source->GetBit(address, bit) : 0;
}

int CMbDataSourceHolder::GetValue(int index, uint32_t* value) {
  pellan::IMbDataSource* source = m_Source.load();
  return source ? source->GetValue(index, value) : 0;
}
