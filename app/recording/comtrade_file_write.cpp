// Writing side of CComtradeFile and the text forms of CComtradeTime.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "ce/text.h"
#include "recording/comtrade_file.h"

namespace {

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return n < 0 ? std::string() : std::string(text, std::min<size_t>(n, sizeof text - 1));
}

void CloseFile(std::FILE** f) {
  if (*f != nullptr) std::fclose(*f);
  *f = nullptr;
}

int WriteText(std::FILE* f, const std::string& text) {
  return f != nullptr && std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fflush(f) == 0;
}

}  // namespace

CComtradeTime::CComtradeTime(const SYSTEMTIME& t)
    : year(t.wYear),
      month(t.wMonth),
      day(t.wDay),
      hour(t.wHour),
      minute(t.wMinute),
      second(t.wSecond + 0.001f * t.wMilliseconds) {}

bool CComtradeTime::IsValid() const {
  return year >= 1901 && year <= 2999 && month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour >= 0 &&
         hour <= 23 && minute >= 0 && minute <= 59 && second >= 0.0f && second < 60.0f;
}

std::string CComtradeTime::DateText() const { return Format("%02d/%02d/%04d", day, month, year); }

std::string CComtradeTime::TimeText() const {
  return Format("%02d:%02d:%lf", hour, minute, static_cast<double>(second));
}

std::string CComtradeTime::LineText() const { return DateText() + "," + TimeText(); }

float CComtradeFile::GetSamplesPerCycle(int i) const {
  if (i < 0 || i >= m_RateCount || i >= static_cast<int>(m_Rates.size())) return -1.0f;
  return m_Rates[i].samp / m_LineFreq;
}

int CComtradeFile::Create(const char* base, int dataType, int withHdr, uint32_t datSize) {
  if (dataType != 0 && dataType != 1) return Fail("unknown data type");
  if (base == nullptr || *base == '\0' || datSize == 0) return Fail("no base path or data size");
  std::string path;
  if (!ce::GbkToUtf8(base, &path)) return Fail("base path is not valid ANSI text");
  CloseWrite();
  if (withHdr) m_hHdr = std::fopen((path + ".HDR").c_str(), "w+b");
  m_hCfg = std::fopen((path + ".CFG").c_str(), "w+b");
  m_hInf = std::fopen((path + ".INF").c_str(), "w+b");
  m_FileType = dataType == 0 ? "ASCII" : "BINARY";
  m_hDatWrite = ::open((path + ".DAT").c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (m_hDatWrite < 0 || ::ftruncate(m_hDatWrite, datSize) != 0) {
    CloseWrite();
    return Fail("cannot create " + path + ".DAT");
  }
  void* view = ::mmap(nullptr, datSize, PROT_READ | PROT_WRITE, MAP_SHARED, m_hDatWrite, 0);
  if (view == MAP_FAILED) {
    CloseWrite();
    return Fail("cannot map " + path + ".DAT");
  }
  m_pWriteView = static_cast<unsigned char*>(view);
  m_WriteSize = datSize;
  m_WriteOffset = 0;
  return 1;
}

int CComtradeFile::WriteCfg() {
  std::string t = Format("%s,%s,%d\r\n", m_StationName.c_str(), m_RecDevId.c_str(), m_RevYear);
  t += Format("%ld,%ldA,%ldD\r\n", static_cast<long>(m_Analog.size() + m_Digital.size()),
              static_cast<long>(m_Analog.size()), static_cast<long>(m_Digital.size()));
  for (const CAnalogChannelInfo& c : m_Analog) {
    t += Format("%ld,%s,%s,%s,%s,%lf,%lf,%lf,%ld,%ld,%lf,%lf,%c\r\n", static_cast<long>(c.index), c.chId.c_str(),
                c.ph.c_str(), c.ccbm.c_str(), c.uu.c_str(), double{c.a}, double{c.b}, double{c.skew},
                static_cast<long>(c.min), static_cast<long>(c.max), double{c.primary}, double{c.secondary}, c.ps);
  }
  for (const CDigitalChannelInfo& c : m_Digital) {
    t += Format("%ld,%s,%s,%s,%d\r\n", static_cast<long>(c.index), c.chId.c_str(), c.ph.c_str(), c.ccbm.c_str(), c.y);
  }
  t += Format("%lf\r\n", double{m_LineFreq});
  t += Format("%d\r\n", m_RateCount);
  for (int i = 0; i < m_RateCount && i < static_cast<int>(m_Rates.size()); ++i) {
    t += Format("%lf,%ld\r\n", double{m_Rates[i].samp}, static_cast<long>(m_Rates[i].endSamp));
  }
  t += m_StartTime.LineText() + "\r\n" + m_TriggerTime.LineText() + "\r\n";
  t += m_FileType + "\r\n" + Format("%lf\r\n", double{m_TimeMult});
  return WriteText(m_hCfg, t) ? 1 : Fail("cannot write the CFG");
}

int CComtradeFile::AppendData(const void* data, size_t size) {
  if (m_pWriteView == nullptr || size > m_WriteSize - m_WriteOffset) {
    return Fail("data record does not fit the data file");
  }
  std::memcpy(m_pWriteView + m_WriteOffset, data, size);
  m_WriteOffset += static_cast<uint32_t>(size);
  return 1;
}

int CComtradeFile::WriteDataRecord(const CComtradeDataRecord& r) {
  if (m_FileType == "ASCII") {
    std::string line = Format("%ld,%ld,", static_cast<long>(r.number), static_cast<long>(r.time));
    for (int32_t v : r.analog) line += Format("%ld,", static_cast<long>(v));
    for (uint16_t v : r.digital) line += Format("%d,", v);
    line.back() = '\r';
    line += '\n';
    return AppendData(line.data(), line.size());
  }
  std::vector<unsigned char> rec;
  auto put = [&](uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) rec.push_back(static_cast<unsigned char>(v >> (8 * i)));
  };
  put(static_cast<uint32_t>(r.number), 4);
  put(static_cast<uint32_t>(r.time), 4);
  for (int32_t v : r.analog) put(static_cast<uint16_t>(std::clamp(v, -32767, 32767)), 2);
  for (size_t w = 0; w * 16 < r.digital.size(); ++w) {
    uint32_t word = 0;
    for (size_t k = 0; k < 16 && w * 16 + k < r.digital.size(); ++k) {
      if (r.digital[w * 16 + k] != 0) word |= 1u << k;
    }
    put(word, 2);
  }
  return AppendData(rec.data(), rec.size());
}

int CComtradeFile::WriteInf(int channel, int type) {
  const std::string text = "[ComtradeEvent]\r\n;事件通道,1-A,2-B,3-C\r\n" + Format("EventChannel=%d\r\n", channel) +
                           ";告警类型,1-暂升,2-暂降,3-中断,4-电流冲击\r\n" + Format("EventType=%d\r\n", type);
  return WriteText(m_hInf, text) ? 1 : Fail("cannot write the INF");
}

int CComtradeFile::WriteHdrText(const std::string& text) {
  return WriteText(m_hHdr, text + "\n") ? 1 : Fail("cannot write the HDR");
}

int CComtradeFile::WriteInfText(const std::string& text) {
  return WriteText(m_hInf, text + "\n") ? 1 : Fail("cannot write the INF");
}

int CComtradeFile::CloseWrite() {
  int ok = 1;
  if (m_pWriteView != nullptr) {
    ::munmap(m_pWriteView, m_WriteSize);
    m_pWriteView = nullptr;
  }
  if (m_hDatWrite >= 0) {
    if (::ftruncate(m_hDatWrite, m_WriteOffset) != 0) ok = Fail("cannot cut the data file");
    ::close(m_hDatWrite);
    m_hDatWrite = -1;
  }
  CloseFile(&m_hHdr);
  CloseFile(&m_hCfg);
  CloseFile(&m_hInf);
  m_WriteSize = 0;
  m_WriteOffset = 0;
  return ok;
}
