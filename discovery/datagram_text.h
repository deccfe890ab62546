// Text of the datagrams: GBK bytes on the wire, UTF-16 inside, each side within its buffer.
#pragma once
#include <cstddef>
#include <string>

constexpr size_t kDatagramBytes = 1024;  // receive and send buffers
constexpr size_t kTextUnits = 1023;      // request, reply, adapter list, joined pairs

// The datagram's text up to its first zero byte. False when it is not GBK text or does not
// fit kTextUnits.
bool DecodeRequest(const char* data, size_t size, std::u16string* text);

// The reply's bytes, without terminator. False when it has no GBK form or does not fit the send
// buffer with its terminator.
bool EncodeReply(std::u16string_view text, std::string* bytes);
