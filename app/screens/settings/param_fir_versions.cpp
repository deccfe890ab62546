// Sub-page 0 of the system settings page: the versions of the instrument's parts and its serial
// number, read only.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/dsp_link.h"
#include "screens/settings/param_fir_dlg.h"
#include "ui/product_version.h"
#include "core/sys_info.h"

namespace {

std::string HexVersion(uint32_t word) {
  char text[16];
  std::snprintf(text, sizeof(text), "V%x", word);
  return text;
}

// The running program's file (at most 260 characters); empty when it cannot be read.
std::string OwnFilePath() {
  char path[261] = {};
  const ssize_t n = readlink("/proc/self/exe", path, 260);
  return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// The running program's own product version: read once, its file does not change while it runs
// (reading it scans the whole file).
const std::string& OwnProductVersion() {
  static const std::string version = [] {
    std::string product;
    GetProductVersion(&product, OwnFilePath());
    return product;
  }();
  return version;
}

void ReplaceAll(std::string* text, const std::string& from, const std::string& to) {
  for (size_t pos = text->find(from); pos != std::string::npos; pos = text->find(from, pos + to.size()))
    text->replace(pos, from.size(), to);
}

}  // namespace

void CParamFirDlg::DrawInfoBackground() {
  CPageImage& image = m_Look.Image(kInfoPage);
  DrawCommonBackground(image);
  if (image.IsNull()) return;
  DrawSettingsLabels(image.DC(), {{"版本信息", {15, 115, 85, 140}, gui::DT_LEFT},
                                  {"硬件版本 ", {10, 155, 100, 180}, gui::DT_RIGHT},
                                  {"软件版本 ", {10, 195, 100, 220}, gui::DT_RIGHT},
                                  {"DSP版本 ", {10, 235, 100, 260}, gui::DT_RIGHT},
                                  {"系统版本 ", {10, 275, 100, 300}, gui::DT_RIGHT},
                                  {"硬件序列号 ", {10, 315, 100, 340}, gui::DT_RIGHT}});
  DrawSettingsLine(image.DC(), {15, 145}, {250, 145}, kSettingsSeparator);
}

void CParamFirDlg::ShowVersionInfo() {
  tvoSysInfo info;
  // A word the driver does not give shows as "V0".
  uint32_t osVersion = 0, hardwareVersion = 0;
  info.GetOsVersion(&osVersion);
  m_VersionText[3].SetWindowText(HexVersion(osVersion));
  info.GetHardwareVersion(&hardwareVersion);
  m_VersionText[0].SetWindowText(HexVersion(hardwareVersion));
  float dspVersion = 0.0f;
  if (CDspLink* link = CDspLink::GetInstance()) link->GetDspVersion(&dspVersion);
  char dspText[32];
  std::snprintf(dspText, sizeof(dspText), "V%3.2f", double(dspVersion));
  m_VersionText[2].SetWindowText(dspText);
  std::string serial;
  if (!GetSystemIdText(&serial)) serial = "xxx_xxx_xxx";
  m_VersionText[4].SetWindowText(serial);
  m_VersionText[1].SetWindowText(SoftwareVersionText(OwnProductVersion()));
}

std::string SoftwareVersionText(const std::string& productVersion) {
  std::string text = "V" + productVersion;
  ReplaceAll(&text, ", ", ".");
  return text;
}
