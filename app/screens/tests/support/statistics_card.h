// The statistics part of the screens' fixture card: daily statistics files in
// "export/Statistics/" of the current device folder's storage card, written by the recording
// side's own writer: synthetic days whose values name their block, row and phase, one day
// accumulated from a scenario's records, and malformed copies.
#pragma once
#include <functional>
#include <string>

#include "recording/statistics_record.h"

namespace screentest {

std::string StatisticsFolder();
std::string StatisticsFile(const std::string& day);

// The value of block `base` (its largest scale), row, phase and order index of record `n` of
// `count`: each of row, phase and order shifts it by its own step, the record by less than any.
float NamedStatValue(float base, int row, int phase, int index, int n, int count);

// `count` records spread evenly over the day from 00:00, every value named (NamedStatValue);
// `adjust` may change each record before it is written.
void WriteSyntheticDay(const std::string& day, int count,
                       const std::function<void(int n, CStatisticsRecord& record)>& adjust = {});

// A day of 10-minute intervals over `hours` hours, each accumulated (AddSample, Compute, Write,
// Reset) from a record every 3 simulated seconds of a 230 V / 5 A 50 Hz supply whose L1 voltage
// sags slowly towards midday, with flicker values on the hour only.
void WriteScenarioDay(const std::string& day, int hours = 24);

// Malformed files beside the good ones (each a copy of day `source` changed): a torn tail,
// a header only, an empty file, a header length beyond the file, a wrong header length.
enum class Malformed { TornTail, HeaderOnly, Empty, HeaderBeyondFile, WrongHeaderLength };
void WriteMalformedCopy(const std::string& source, const std::string& day, Malformed kind);

}  // namespace screentest
