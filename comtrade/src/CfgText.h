// The CFG text of a record set (IEEE C37.111-1999 layout): one builder per section and the
// parser of a whole CFG file.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "comtrade.h"

namespace orvex {

// The seven sections of a CFG file, in file order.
enum CfgSection {
  kStation,
  kChannels,
  kLineFrequency,
  kSampleRates,
  kTimeStamps,
  kFileType,
  kTimeMultiplier,
  kSectionCount
};

// Limits of what the reader accepts.
inline constexpr int kMaxChannels = 999999;
inline constexpr size_t kMaxCfgBytes = 16u << 20;

// Every field a CFG file carries.
struct CfgHeader {
  std::string stationName;
  std::string recDevId;
  int32_t revisionYear = 0;
  std::vector<ComtradeAnalogChannel> analog;
  std::vector<ComtradeDigitalChannel> digital;
  float lineFrequency = 0;
  std::vector<ComtradeSampleRate> rates;
  SYSTEMTIME startTime{};
  SYSTEMTIME triggerTime{};
  int32_t fileType = 0;
  float timeMultiplier = 0;
};

// Section builders: `out` is replaced by the section's lines in the GBK code page, each ending
// in CR LF. Commas, CR and LF inside text fields are replaced so they cannot shift the fields.
void BuildStationSection(std::string* out, const std::string& stationName, const std::string& recDevId,
                         int32_t revisionYear);
void BuildChannelSection(std::string* out, const std::vector<ComtradeAnalogChannel>& analog,
                         const std::vector<ComtradeDigitalChannel>& digital);
void BuildLineFrequencySection(std::string* out, float lineFrequency);
void BuildSampleRateSection(std::string* out, const std::vector<ComtradeSampleRate>& rates);
void BuildTimeStampSection(std::string* out, const SYSTEMTIME& start, const SYSTEMTIME& trigger);
void BuildFileTypeSection(std::string* out, int32_t fileType);
void BuildTimeMultiplierSection(std::string* out, float timeMultiplier);

// Cuts a channel's texts to the widths of their CFG fields.
void CutChannelTexts(ComtradeAnalogChannel* c);
void CutChannelTexts(ComtradeDigitalChannel* c);

// Parses a CFG file's bytes (GBK). False with a one-line reason in `error` ("line 4: ...")
// when a line is missing or malformed.
bool ParseCfgText(std::string_view text, CfgHeader* header, std::string* error);

}  // namespace orvex
