#include "station_client.h"

#include <cstdlib>

#include "ce/paths.h"

StationClient::StationClient() : CLineClient(ce::RuntimeDir() + "iec61850") {}

std::vector<std::string> StationClient::Reports() {
  std::vector<std::string> out;
  const int count = std::atoi(Ask("reports").c_str());
  for (int i = 0; i < count; ++i) out.push_back(ReadLine());
  return out;
}
