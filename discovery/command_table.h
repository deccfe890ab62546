// The command table and the device reply.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "discovery_config.h"

inline constexpr std::u16string_view kDeviceCommand = u"are you pqdevice?";
inline constexpr std::u16string_view kTableEnd = u"_INTERNAL_EVENT_END";

// Handlers return non-zero when they wrote a reply. Which one a row calls follows its kind:
// 0 and 3 the request handler, 1 the position handler, 2 the reply handler.
using RequestHandler = int (*)(std::u16string_view request, std::u16string* reply);
using PositionHandler = int (*)(size_t position);
using ReplyHandler = int (*)(std::u16string* reply);

struct DiscoveryCommand {
  std::u16string_view name;
  int32_t kind;
  RequestHandler onRequest;
  PositionHandler onPosition;
  ReplyHandler onReply;
};

// The responder's table: the device command, then the end row.
std::span<const DiscoveryCommand> DiscoveryCommands();

// Runs the first row whose name occurs in the request (case-sensitive), searching up to the
// end row; 0 when none does. A row of unknown kind writes "response Error" and gives 1.
int DiscoveryCommandDispatch(std::span<const DiscoveryCommand> table, std::u16string_view request,
                             std::u16string* reply);

// "respone=are you pqdevice?;<adapter list>;<joined pairs>;" from the adapters and
// disconfig.ini of the moment; 0 (no reply) when no adapter qualifies.
int BuildDeviceReply(std::u16string* reply);

// The reply from an adapter list and the pairs; 0 (traced) when it would not fit kTextUnits.
int FormatDeviceReply(std::u16string_view adapterList, const DiscoveryConfig& config, std::u16string* reply);
