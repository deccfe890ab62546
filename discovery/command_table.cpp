/*
 * Finds the command that a request contains and builds its reply. Dispatch walks the rows in order
 * and calls the handler selected by the row's kind; for the device command that handler gathers
 * the adapter list, then the configured pairs, and joins both into one text. Nothing is kept
 * between requests.
 */
#include "command_table.h"

#include "adapter_list.h"
#include "datagram_text.h"
#include "trace.h"

namespace {

int WriteResponseError(std::u16string* reply) {
  *reply = u"response Error";
  return 1;
}

int EndOfTable(std::u16string_view, std::u16string* reply) { return WriteResponseError(reply); }

const DiscoveryCommand kCommands[] = {
    {kDeviceCommand, 2, nullptr, nullptr, BuildDeviceReply},
    {kTableEnd, 0, EndOfTable, nullptr, nullptr},
};

}  // namespace

std::span<const DiscoveryCommand> DiscoveryCommands() { return kCommands; }

int DiscoveryCommandDispatch(std::span<const DiscoveryCommand> table, std::u16string_view request,
                             std::u16string* reply) {
  for (const DiscoveryCommand& command : table) {
    // Tested before the search and the kind, so this loop never calls the end row's handler.
    if (command.name == kTableEnd) return 0;
    // The name may stand anywhere in the request; if several names occur, the earliest row wins.
    size_t position = request.find(command.name);
    if (position == std::u16string_view::npos) continue;
    switch (command.kind) {
      case 0:
      case 3: return command.onRequest(request, reply);
      case 1: return command.onPosition(position);
      case 2: return command.onReply(reply);
      default: return WriteResponseError(reply);
    }
  }
  return 0;
}

int BuildDeviceReply(std::u16string* reply) {
  std::u16string adapterList;
  // Without a qualifying adapter there is no reply, so the configuration is not read at all.
  if (!BuildAdapterList(&adapterList)) return 0;
  DiscoveryConfig config;
  LoadDiscoveryConfig(&config);
  return FormatDeviceReply(adapterList, config, reply);
}

int FormatDeviceReply(std::u16string_view adapterList, const DiscoveryConfig& config, std::u16string* reply) {
  std::u16string pairs = JoinConfigPairs(config);
  std::u16string text = u"respone=";
  text += kDeviceCommand;
  text += u';';
  text += adapterList;
  text += u';';
  text += pairs;
  text += u';';
  // Checked before *reply is assigned, so a text that is too long leaves the caller's string
  // alone; exactly 1023 units still pass.
  if (text.size() > kTextUnits) {
    DiscoveryTrace(kTraceError, "discovery: reply of %zu units (pairs %zu) is longer than %zu units; not sent\n",
                   text.size(), pairs.size(), kTextUnits);
    return 0;
  }
  *reply = std::move(text);
  return 1;
}
