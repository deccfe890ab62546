// CComtrade: the one implementation of IComtrade. Caches the header of one record set and its
// CFG sections, packs appended samples into a work buffer and writes the three files.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "CfgText.h"
#include "comtrade.h"

namespace orvex {

class CComtrade final : public IComtrade {
 public:
  CComtrade() = default;
  ~CComtrade() override;
  CComtrade(const CComtrade&) = delete;
  CComtrade& operator=(const CComtrade&) = delete;

  int Init(void* buffer, int32_t size) override;
  void Release() override;
  void SetFileName(const std::string& folder, const std::string& name) override;
  void SetChannelCount(int32_t analog, int32_t digital) override;
  void GetChannelCount(int32_t* analog, int32_t* digital) override;
  void AppendSamples(float rate, int32_t count, int32_t restart) override;
  void SetInfText(const std::string& text) override;
  int Save() override;
  int Load() override;
  int32_t ReadSamples(int32_t first, int32_t count) override;
  const std::string& GetInfText() override;
  int32_t GetSampleRateCount() override;
  int GetSampleRate(int32_t index, ComtradeSampleRate* rate) override;
  int SetAnalogData(int32_t channel, const ComtradeChannelData* data) override;
  int GetAnalogData(int32_t channel, ComtradeChannelData* data) override;
  int SetDigitalData(int32_t channel, const ComtradeChannelData* data) override;
  int GetDigitalData(int32_t channel, ComtradeChannelData* data) override;
  int SetAnalogChannel(int32_t channel, const ComtradeAnalogChannel* record) override;
  int GetAnalogChannel(int32_t channel, ComtradeAnalogChannel* record) override;
  int SetDigitalChannel(int32_t channel, const ComtradeDigitalChannel* record) override;
  int GetDigitalChannel(int32_t channel, ComtradeDigitalChannel* record) override;
  void SetStationName(const std::string& name) override;
  const char* GetStationName() override;
  void SetRecDevId(const std::string& id) override;
  const char* GetRecDevId() override;
  void SetRevisionYear(int32_t year) override;
  int32_t GetRevisionYear() override;
  void SetLineFrequency(float hz) override;
  float GetLineFrequency() override;
  void SetTimeMultiplier(float multiplier) override;
  float GetTimeMultiplier() override;
  void SetStartTime(const SYSTEMTIME* time) override;
  const SYSTEMTIME* GetStartTime() override;
  void SetTriggerTime(const SYSTEMTIME* time) override;
  const SYSTEMTIME* GetTriggerTime() override;
  void SetFileType(int32_t type) override;
  int32_t GetFileType() override;
  void AppendSamplesAt(float rate, int32_t count, double startTime, int32_t restart) override;

 private:
  enum DataFileState { kDatIdle = 0, kDatCreate = 1, kDatAppend = 2 };

  // AppendSamples with `startTime` null, AppendSamplesAt with it set.
  void Append(float rate, int32_t count, int32_t restart, const double* startTime);
  // True when the data file being written has no fixed rate.
  bool Timed() const { return !m_Header.rates.empty() && m_Header.rates.front().rate == 0.0f; }
  // Stamp units per record at `rate`, and the stamp of sample number `sample`.
  double StampStep(double rate) const { return 1e6 / rate / m_StampUnit; }
  uint64_t StampOf(uint32_t sample) const;
  void AssembleCfgText();
  void PackPending();
  bool ChannelDataSet() const;
  void FreeOwnBuffer();

  int32_t m_DataFileState = kDatIdle;
  std::string m_SectionText[kSectionCount];
  std::string m_CfgText;
  bool m_SectionChanged[kSectionCount] = {};
  int32_t m_WrittenCount = 0;
  int32_t m_PendingCount = 0;
  // Time-stamp base: sample number m_StampBaseSample carries the stamp m_StampBase, later
  // samples follow at m_SampleRate. A stamp counts m_StampUnit microseconds: 1 in a file of a
  // fixed rate, the time multiplier in a file without one.
  double m_SampleRate = 0;
  uint32_t m_StampBaseSample = 1;
  uint64_t m_StampBase = 0;
  double m_StampUnit = 1;
  std::string m_InfText;
  bool m_CallerBuffer = false;
  uint8_t* m_Buffer = nullptr;
  int32_t m_BufferSize = 0;
  int32_t m_BufferFill = 0;
  int32_t m_FlushThreshold = 0;
  std::string m_CfgPath;
  std::string m_DatPath;
  std::string m_InfPath;
  CfgHeader m_Header;
  std::vector<ComtradeChannelData> m_AnalogData;
  std::vector<ComtradeChannelData> m_DigitalData;
};

}  // namespace orvex
