// Loop: the link to the measurement DSP. This build runs the DSP program in software inside the
// calling process; the calls, their order and their results are those of the board's link.
//
// DSP_Create loads the DSP program (the file must exist) and hands out the message areas:
// areas[0] is the send area (its size in bytes given as a decimal string, at least 16,409),
// areas[1] is set by every successful receive to the message received. Each DSP_Execute_Send
// passes the message written at the start of the send area; DSP_Execute_Receive blocks until
// the DSP has a reply and fails once the DSP was stopped (stop packet) or deleted.
#pragma once
#include <cstdint>

#define LOOP_API __attribute__((visibility("default")))

#define DSP_RESULT_OK 0u
#define DSP_RESULT_FAILED 0x80008008u

extern "C" {
LOOP_API uint32_t DSP_Create(const char* programPath, uint8_t** areas, const char* sendAreaSize, uint32_t flags);
LOOP_API uint32_t DSP_Execute_Send(uint32_t processor);
// kindWord and link are the caller's and are not touched.
LOOP_API uint32_t DSP_Execute_Receive(uint32_t processor, uint8_t** receiveArea, void* kindWord, void* link);
LOOP_API uint32_t DSP_Delete(uint32_t processor);
}
