// Reading a checked request's data from the attached data source into the process-wide result
// buffer.
#pragma once
#include "MbPduParser.h"

class CMbProc {
 public:
  virtual ~CMbProc() = default;
  virtual int GetProcResponse(const MbRequest& request, MbResult* result) { return 0; }
};

class CMbRdCoilProc : public CMbProc {
 public:
  int GetProcResponse(const MbRequest& request, MbResult* result) override;
};

class CMbRdSoeProc : public CMbProc {
 public:
  // -1 when the records cannot be read (the result then carries no bytes).
  int GetProcResponse(const MbRequest& request, MbResult* result) override;
  // 1 when `count` records from `first` were read into `buffer`.
  int GetSoeData(uint8_t first, uint8_t count, uint8_t* buffer, MbResult* result);
};

class CMbRdInputRegProc : public CMbProc {
 public:
  int GetProcResponse(const MbRequest& request, MbResult* result) override;
};
