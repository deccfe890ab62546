#include "recording/comtrade_wave_writer.h"

#include <algorithm>
#include <cstdio>

#include <comtrade.h>

#include "ce/debug.h"
#include "foundation/ini_file.h"
#include "foundation/module_paths.h"
#include "foundation/system_helpers.h"
#include "recording/storage_folder.h"

namespace {

constexpr int32_t kComtradeBufferSize = 1048576;

struct ChannelRow {
  const char* id;
  const char* phase;
  const char* unit;
  float CComtradeChannelScale::*factor;
};

constexpr ChannelRow kChannelRows[kWaveChannels] = {
    {"Ua", "A", "V", &CComtradeChannelScale::voltageScale},
    {"Ub", "B", "V", &CComtradeChannelScale::voltageScale},
    {"Uc", "C", "V", &CComtradeChannelScale::voltageScale},
    {"Un", "N", "V", &CComtradeChannelScale::neutralVoltageScale},
    {"Ia", "A", "A", &CComtradeChannelScale::currentScale},
    {"Ib", "B", "A", &CComtradeChannelScale::currentScale},
    {"Ic", "C", "A", &CComtradeChannelScale::currentScale},
    {"In", "N", "A", &CComtradeChannelScale::neutralCurrentScale},
};

void ReleaseComtrade(IComtrade* object) {
  if (object == nullptr) return;
  object->Release();
  delete object;
}

// A name from the configuration becomes part of a file name: separators would leave the folder.
std::string FileNamePart(std::string name, const char* key) {
  if (name.find_first_of("/\\") == std::string::npos) return name;
  std::replace_if(
      name.begin(), name.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
  WriteSysLog(std::string("TKPQCfg.ini Comtrade ") + key + ": path separators replaced by '_'", 1);
  return name;
}

}  // namespace

CComtradeWaveWriter::CComtradeWaveWriter() : m_pComtrade(IComtrade::CreateObject(), ReleaseComtrade) {
  if (m_pComtrade && !m_pComtrade->Init(nullptr, kComtradeBufferSize)) m_pComtrade.reset();
  if (!m_pComtrade) WriteSysLog("COMTRADE wave writer: no COMTRADE object, nothing will be recorded", 0);
}

CComtradeWaveWriter::~CComtradeWaveWriter() = default;

int CComtradeWaveWriter::LoadNames() {
  CIniFile ini;
  if (!ini.Load(GetModuleDir() + "TKPQCfg.ini", 0)) return 0;
  std::string ied;
  std::string ld;
  ini.GetString("Comtrade", "IEDName", &ied, "");
  ini.GetString("Comtrade", "LDName", &ld, "");
  m_IEDName = FileNamePart(std::move(ied), "IEDName");
  m_LDName = FileNamePart(std::move(ld), "LDName");
  return 1;
}

void CComtradeWaveWriter::SetComtradeInfo(const CComtradeChannelScale& info) {
  m_Info = info;
  if (!m_pComtrade) return;
  IComtrade& c = *m_pComtrade;
  c.SetStationName(m_Info.stationName);
  c.SetRecDevId(m_Info.recDevId);
  c.SetRevisionYear(m_Info.revisionYear);
  c.SetLineFrequency(m_Info.lineFrequency);
  c.SetFileType(0);
  c.SetTimeMultiplier(m_Info.timeMultiplier);
  c.SetChannelCount(kWaveChannels, 0);
  for (int k = 0; k < kWaveChannels; ++k) {
    const ChannelRow& row = kChannelRows[k];
    ComtradeAnalogChannel channel;
    channel.index = k + 1;
    channel.channelId = row.id;
    channel.phase = row.phase;
    channel.unit = row.unit;
    channel.a = m_Info.*row.factor;
    channel.min = -32768;
    channel.max = 32767;
    channel.primary = 1.0f;
    channel.secondary = 1.0f;
    c.SetAnalogChannel(k, &channel);
  }
}

void CComtradeWaveWriter::WriteBlock(const WaveSampleBlock& block, uint32_t recordNumber) {
  if (!m_pComtrade) return;
  const int first = m_State == kClosed ? 1 : 0;
  if (first) {
    OpenFile(block, recordNumber);
    m_State = kOpen;
  }
  AppendBlock(block, first);
}

int CComtradeWaveWriter::Close() {
  if (m_State != kOpen) return 1;
  const int saved = m_pComtrade->Save();
  ce::DebugOutput("end\r\n");
  m_State = kClosed;
  return saved;
}

void CComtradeWaveWriter::OpenFile(const WaveSampleBlock& block, uint32_t recordNumber) {
  m_pComtrade->SetStartTime(&block.time);
  m_pComtrade->SetTriggerTime(&block.time);
  const std::string exportDir = GetStorageCardPath() + "export/";
  const std::string folder = exportDir + "COMTRADE/";
  // A folder that cannot be made is traced; the save then fails and is reported at Close.
  if (EnsureFolder(exportDir)) EnsureFolder(folder);
  const SYSTEMTIME& t = block.time;
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "_%u_%04d%02d%02d_%02d%02d%02d_%03d", recordNumber, t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
  m_BasePath = folder + m_IEDName + "_" + m_LDName + stamp;
  m_pComtrade->SetFileName("", m_BasePath);
}

void CComtradeWaveWriter::AppendBlock(const WaveSampleBlock& block, int first) {
  for (int k = 0; k < kWaveChannels; ++k) {
    ComtradeChannelData data;
    data.data = const_cast<int16_t*>(block.samples + k * kWaveBlockSamples);
    data.stride = sizeof(int16_t);
    m_pComtrade->SetAnalogData(k, &data);
  }
  m_pComtrade->AppendSamples(kWaveSampleRate, kWaveBlockSamples, first);
}
