// The two interfaces through which the data manager reports to the data center.
#pragma once
#include <cstdint>

// Live-screen refreshes: one per measurement record and one per AD block.
class CDisplayNotify {
 public:
  virtual ~CDisplayNotify() = default;
  virtual int NotifyDataUpdate() = 0;
  virtual int NotifyWaveUpdate() = 0;
};

// Recording states and COMTRADE writes, handed on to the protocol channels and the
// alarm-output adapter.
class CDataEventSink {
 public:
  virtual ~CDataEventSink() = default;
  // state 1: recording begins, 0: ends. Non-zero when every channel accepted it.
  virtual int OnRecordState(uint32_t number, int32_t state) = 0;
  virtual int OnComtradeWriteBegin(int32_t kind) = 0;
  virtual int OnComtradeWriteEnd(int32_t kind) = 0;
};
