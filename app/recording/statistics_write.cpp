#include "recording/statistics_write.h"

#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

#include "ce/debug.h"
#include "foundation/module_paths.h"
#include "foundation/param_mgr.h"
#include "foundation/system_helpers.h"
#include "recording/record_cleanup.h"

namespace {

bool MakeFolder(const std::string& path) { return IsDirectory(path) || mkdir(path.c_str(), 0755) == 0; }

int SecondsOfDay(const SYSTEMTIME& t) { return t.wHour * 3600 + t.wMinute * 60 + t.wSecond; }

}  // namespace

int PrepareStatisticsFolder(const std::string& folder, std::string* path) {
  const std::string exportFolder = GetStorageCardPath() + "export/";
  *path = exportFolder + folder;
  return MakeFolder(exportFolder) && MakeFolder(*path) ? 1 : 0;
}

void CStatisticsWrite::SetWorkingContext(int intervalSeconds, int hours, const char* folder) {
  if (!PrepareStatisticsFolder(folder != nullptr ? folder : kDefaultFolder, &m_path)) {
    WriteSysLog("[CStatisticsWrite]SetWorkingContext 创建目录[" + m_path + "]失败！", 0);
  }
  m_sts.Flush();
  m_sts.Init(intervalSeconds, 120);

  PqdifExportSettings settings;
  m_sts.GetSettings(&settings);
  if (CParamMgr* store = CParamMgr::GetInstance()) {
    SYSPARAM sys{};
    store->GetSysParam(&sys);
    settings.nominalVoltage = static_cast<float>(sys.StandVol * sys.PtRatio);
    settings.nominalCurrent = static_cast<float>(sys.I * sys.CtRatio);
  }
  settings.monitorName = "监测点名";
  settings.compress = 1;
  m_sts.SetSettings(settings);

  for (const GUID& q : {ID_QC_TOTAL_THD, ID_QC_SPECTRA_HGROUP, ID_QC_SPECTRA_IGROUP})
    m_sts.SetQuantityInterval(q, intervalSeconds, 2);
  for (const GUID& q : {ID_QC_P, ID_QC_Q, ID_QC_S, ID_QC_PF}) m_sts.SetQuantityInterval(q, intervalSeconds, 4);
  for (const GUID& q : {ID_QC_SPOS, ID_QC_SNEG, ID_QC_SZERO}) m_sts.SetQuantityInterval(q, intervalSeconds, 8);
  m_sts.SetQuantityInterval(ID_QC_FREQUENCY, intervalSeconds, 16);
  m_sts.SetQuantityInterval(ID_QC_FLKR_PST, 600, 32);
  m_sts.SetQuantityInterval(ID_QC_FLKR_PLT, 7200, 64);

  // At least one hour per file: a block of none would divide by zero.
  if (hours > 0) m_hoursPerFile = std::max(1, std::min(hours, intervalSeconds * 120 / 60));
  m_interval = intervalSeconds;
  m_day = 65535;
}

void CStatisticsWrite::CheckRecordTime(const SYSTEMTIME& time, int flags) {
  char day[16];
  std::snprintf(day, sizeof day, "%04d%02d%02d", time.wYear, time.wMonth, time.wDay);
  const std::string dayFolder = m_path + day;
  if (!IsDirectory(dayFolder)) {
    if (mkdir(dayFolder.c_str(), 0755) != 0) {
      WriteSysLog("[CStatisticsWrite]SetWorkingContext 创建目录[" + dayFolder + "]失败!", 0);
      return;
    }
    if (time.wYear == 0 && time.wMonth == 0 && time.wDay == 0) {
      WriteSysLog("STS return time is invalid!", 0);
      SYSTEMTIME now{};
      ce::GetLocalTime(&now);
      char line[96];
      std::snprintf(line, sizeof line, "[%02d-%02d-%02d %02d:%02d:%02d] STS return time is invalid!\r\n", now.wYear,
                    now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond);
      ce::DebugOutput(line);
    }
  }
  const SYSTEMTIME* last = m_sts.GetLastRecordTime();
  if (time.wDay != m_day) {
    SetOutputFolder(dayFolder + "/");
    m_day = time.wDay;
    m_hourBlock = HourBlock(time.wHour);
  } else if (last == nullptr) {
    m_hourBlock = HourBlock(time.wHour);
  } else if ((flags & 1) != 0) {
    const int elapsed = SecondsOfDay(time) - SecondsOfDay(*last);
    char line[96];
    if ((elapsed + 30) / 60 == (m_interval + 30) / 60) {
      if (time.wHour - m_hourBlock < m_hoursPerFile) return;
      std::snprintf(line, sizeof line, "TimeCatch:%d-%d >= %d\r\n", time.wHour, m_hourBlock, m_hoursPerFile);
      m_hourBlock = time.wHour;
    } else {
      std::snprintf(line, sizeof line, "ElapseTime[%d] != timePlot[%d]\r\n", elapsed, m_interval);
      m_hourBlock = HourBlock(time.wHour);
    }
    ce::DebugOutput(line);
    m_sts.Flush();
  }
}

int CStatisticsWrite::AppendOneRecord(const StsRecord& record, int mask) {
  if (m_sts.AppendOneRecord(record, mask) != 0) return 1;
  WriteSysLog("[CStatisticsWrite]AppendOneRecord 失败！", 0);
  return 0;
}

void CStatisticsWrite::SetOutputFolder(const std::string& folder) {
  m_sts.Flush();
  m_sts.SetFolder(folder);
}
