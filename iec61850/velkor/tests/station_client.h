// A station on the plug-in's station port: one request line, one answer.
#pragma once
#include <string>
#include <vector>

#include "line_client.h"

class StationClient : public lineport::test::CLineClient {
 public:
  // Connects to the port of the device folder's run folder.
  StationClient();

  // The reports sent since the last call, each "LD REF VALUE".
  std::vector<std::string> Reports();
};
