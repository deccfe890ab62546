#include "comm/modbus_data_map.h"

#include <cstring>

void CModbusDataMap::SetImage(ICommunicationData* image) {
  m_Image = image;
  m_Values.Clear();
  m_NextIndex = -1;
}

void CModbusDataMap::TakeEvents() {
  ICommunicationData* image = m_Image;
  if (!image) return;
  SoeRecord record;
  while (image->GetSoeEvent(&record)) {
    const int32_t entry = image->GetSoeIndex(&record);
    if (entry >= 0) image->SetStateValue(entry, static_cast<uint32_t>(record.begin));
    std::lock_guard g(m_Lock);
    m_History.push_back(record);
    if (m_History.size() > kHistory) m_History.pop_front();
  }
}

int CModbusDataMap::GetSoeCount() {
  std::lock_guard g(m_Lock);
  return static_cast<int>(m_History.size());
}

// Bytes 0..5 year - 2000, month, day, hour, minute, second; 6..7 milliseconds (u16 LE);
// u16 LE at 12 the event type, at 14 the begin flag; byte 16 the phase (0xFF none).
int CModbusDataMap::GetSoeRecord(int index, unsigned char* out) {
  SoeRecord r;
  {
    std::lock_guard g(m_Lock);
    if (index < 0 || static_cast<size_t>(index) >= m_History.size()) return 0;
    r = m_History[index];
  }
  std::memset(out, 0, kMbSoeRecordSize);
  const SYSTEMTIME& t = r.time;
  const uint16_t fields[] = {static_cast<uint16_t>(t.wYear - 2000), t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond};
  for (size_t i = 0; i < 6; ++i) out[i] = static_cast<unsigned char>(fields[i]);
  auto u16 = [&](size_t at, uint32_t v) {
    out[at] = static_cast<unsigned char>(v & 0xFF);
    out[at + 1] = static_cast<unsigned char>((v >> 8) & 0xFF);
  };
  u16(6, t.wMilliseconds);
  u16(12, static_cast<uint32_t>(r.type));
  u16(14, static_cast<uint32_t>(r.begin));
  out[16] = r.phase >= 0 && r.phase <= 2 ? static_cast<unsigned char>(r.phase) : 0xFF;
  return 1;
}

int CModbusDataMap::GetBit(int address, unsigned char* bit) {
  uint32_t state = 0;
  ICommunicationData* image = m_Image;
  *bit = image && address >= 0 && address < kImageStateCount && image->GetStateValue(address, &state) && state != 0;
  return 1;
}

void CModbusDataMap::TakeValues() {
  ICommunicationData* image = m_Image;
  const float* block = image ? image->GetArrayBlock(0) : nullptr;
  if (!block) return;
  m_Values.Put(
      [block](std::array<float, kImageBlockValues>& values) { std::memcpy(values.data(), block, sizeof values); });
}

int CModbusDataMap::GetValue(int index, uint32_t* value) {
  float f = 0.0f;
  if (index >= 0 && static_cast<uint32_t>(index) < kImageBlockValues) {
    const auto& values = index == m_NextIndex ? m_Values.Held() : m_Values.Hold();
    m_NextIndex = index + 1;
    f = values[index];
  }
  std::memcpy(value, &f, sizeof f);
  return 1;
}
