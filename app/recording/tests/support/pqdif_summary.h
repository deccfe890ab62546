// What the independent PQDIF reader (pqdif/tests/pqdif_reader.py, through
// tests/data/pqdif_text.py) finds in a file: the data source, its channel definitions and the
// observations with their channel instances and series values.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct PqdifSummary {
  struct Channel {
    int defn = -1;
    int group = -1;
    std::vector<std::vector<double>> series;
  };
  struct Observation {
    std::string name;
    std::vector<Channel> channels;
  };
  bool read = false;  // the reader went through the whole file without an inconsistency
  std::string output;
  int compression = -1;
  std::string sourceName, serialNumber;
  std::vector<std::string> channelNames;
  std::vector<Observation> observations;

  const Observation* Find(const std::string& name) const {
    for (const Observation& o : observations) {
      if (o.name == name) return &o;
    }
    return nullptr;
  }
};

namespace pqdif_summary {

inline std::string Quoted(const std::string& line) {
  const size_t a = line.find('"'), b = line.rfind('"');
  return a != std::string::npos && b > a ? line.substr(a + 1, b - a - 1) : std::string();
}

inline std::vector<double> Values(const std::string& line) {
  std::vector<double> values;
  const char* p = line.c_str() + line.find('[') + 1;
  while (*p != ']' && *p != '\0') {
    char* end = nullptr;
    values.push_back(std::strtod(p, &end));
    if (end == p) break;
    p = end;
    while (*p == ',' || *p == ' ') ++p;
  }
  return values;
}

inline std::string Trimmed(const std::string& line) { return line.substr(line.find_first_not_of(' ')); }

}  // namespace pqdif_summary

// Runs the reader; `scratch` receives its output.
inline PqdifSummary ReadPqdif(const std::string& path, const std::string& scratch) {
  using namespace pqdif_summary;
  PqdifSummary s;
  const std::string command = std::string("/usr/bin/python3 ") + PQDIF_TEXT_SCRIPT + " " + PQDIF_READER_DIR + " '" +
                              path + "' " + PQDIF_DICTIONARY_DIR + " > '" + scratch + "'";
  s.read = std::system(command.c_str()) == 0;
  std::FILE* f = std::fopen(scratch.c_str(), "rb");
  if (f == nullptr) return s;
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) s.output.append(buffer, n);
  std::fclose(f);
  std::string record;
  size_t start = 0;
  while (start < s.output.size()) {
    size_t end = s.output.find('\n', start);
    if (end == std::string::npos) end = s.output.size();
    const std::string line = s.output.substr(start, end - start);
    start = end + 1;
    if (line.rfind("record ", 0) == 0) {
      record = line.substr(7, line.find(' ', 7) - 7);
      if (record == "tagRecObservation") s.observations.emplace_back();
      continue;
    }
    if (line.find_first_not_of(' ') == std::string::npos) continue;
    const std::string t = Trimmed(line);
    const auto value = [&t] { return std::atoi(t.c_str() + t.find('=') + 1); };
    if (t.rfind("tagCompressionAlgorithmID =", 0) == 0) s.compression = value();
    if (record == "tagRecDataSource") {
      if (t.rfind("tagNameDS =", 0) == 0) s.sourceName = Quoted(t);
      if (t.rfind("tagSerialNumberDS =", 0) == 0) s.serialNumber = Quoted(t);
      if (t.rfind("tagChannelName =", 0) == 0) s.channelNames.push_back(Quoted(t));
    }
    if (record == "tagRecObservation" && !s.observations.empty()) {
      PqdifSummary::Observation& o = s.observations.back();
      if (t.rfind("tagObservationName =", 0) == 0) o.name = Quoted(t);
      if (t == "tagOneChannelInst") o.channels.emplace_back();
      if (o.channels.empty()) continue;
      if (t.rfind("tagChannelDefnIdx =", 0) == 0) o.channels.back().defn = value();
      if (t.rfind("tagChannelGroupID =", 0) == 0) o.channels.back().group = value();
      if (t.rfind("tagSeriesValues =", 0) == 0) o.channels.back().series.push_back(Values(t));
    }
  }
  return s;
}
