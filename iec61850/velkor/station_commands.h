// The requests of the station port, each a line of words, made as a station's client calls
// (sim.h) and answered with one line, or for `reports` with a count line and one line per report:
//   read LD REF                  -> the value
//   write LD REF TYPE VALUE      -> ok            (TYPE a model type: BOOLEAN, INT32, FLOAT32, VisString255 ...)
//   operate LD REF TYPE VALUE    -> ok | refused CAUSE   (REF the control object, e.g. RDRE1.RcdTrg)
//   sgselect LD N | sgedit LD N | sgconfirm LD N      -> ok | refused
//   sgget LD REF N               -> the value of group N
//   sgset LD REF N VALUE         -> ok | refused
//   reports                      -> N, then N lines "LD REF VALUE" of the reports sent so far
//                                   (the newest kTqSimMaxReports of them)
//   dropped                      -> "CODES REPORTS": change codes dropped by the plug-in's queue,
//                                   then reports the stack dropped before a station took them
// Stack rejections answer "error " and the reason; malformed lines "error usage: ...".
// Values: booleans true/false, numbers in C notation, times as UTC "YYYY-MM-DDTHH:MM:SS.mmmZ",
// quality as 0xNNNN, texts as they are; objects without a source in hexadecimal bytes.
#pragma once
#include <cstdint>
#include <string>

#include "velkor_server.h"

std::string RunStationCommand(const std::string& line, CVelkorServer& server, uint64_t dropped);
