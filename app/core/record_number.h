// The event record number of voltage events and waveform recordings: loaded at start, advanced
// after each recorded event and stored back (key FltNumber) so numbering continues across
// restarts.
#pragma once
#include <cstdint>

class CDataEventSink;

uint32_t LoadFltNumber();
// The current number, without the lock.
uint32_t GetFltNumber();
// Takes the current number and advances it atomically, stores the new number; returns the
// number taken.
uint32_t NextFltNumber();
// Hands the record state (1 begins, 0 ends) with the current number to the sink; when the sink
// accepted and `advance` is set, advances the number. 0 without a sink, else the sink's result.
int ReportRecordState(CDataEventSink* sink, int32_t state, bool advance);
