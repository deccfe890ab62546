// The contract between a protocol channel and a protocol plug-in (the IEC 61850 server, the
// Modbus slave): the data image interface the plug-in reads, the plug-in object the channel
// drives, the request record of the remote-request callback and the two exports of a plug-in
// library. Both sides call the interfaces by slot, so the order of the virtual operations is
// part of the contract: append nothing in between.
#pragma once
#include <cstdint>

#include "ce/time.h"

struct SoeRecord;
struct QvvrReport;
struct FluctuationRecord;

inline constexpr int32_t kImageBlockCount = 5;       // block 0 real time, 1..4 statistics groups
inline constexpr uint32_t kImageBlockValues = 1451;  // floats per value block
inline constexpr int32_t kImageStateCount = 121;
inline constexpr int32_t kImageIdentityCount = 15;
inline constexpr uint32_t kImageIdentitySize = 256;  // bytes per identity slot, with terminator
inline constexpr int32_t kImageFlagCount = 20;
inline constexpr uint32_t kChangedListCapacity = 400;

// Change codes of IProtocolPlugin::NotifyDataChanged.
enum ProtocolChange : int32_t {
  kChangeRealTime = 0,
  kChangeStatistics = 1,
  kChangeSoeQueued = 9,
  kChangeRecordState = 11,
  kChangeQvvrQueued = 16,
};

// Block indexes whose value changed.
struct ChangedIndexList {
  int32_t entries[kChangedListCapacity];
  int32_t count;
};
static_assert(sizeof(ChangedIndexList) == 1604);

// Changed three-phase arrays: the first index of the L1 array and the values per phase.
struct ChangedPair {
  int32_t first;
  int32_t second;
};
struct ChangedPairList {
  ChangedPair entries[kChangedListCapacity];
  int32_t count;
};
static_assert(sizeof(ChangedPairList) == 3204);

struct BlockHeader {
  int16_t type;     // 13
  uint8_t quality;  // 0, or 0x40 while a voltage event affects the data
  uint8_t spare;
};
static_assert(sizeof(BlockHeader) == 4);
inline constexpr int16_t kBlockHeaderType = 13;
inline constexpr uint8_t kQualityVoltageEvent = 0x40;

// Byte 0 (and its copy, byte 1) is 1 while a waveform recording runs; bytes 4..7 hold the event
// record number it started with.
struct RecordStateBlock {
  uint8_t running;
  uint8_t runningCopy;
  uint8_t unused[2];
  int32_t eventNumber;
};
static_assert(sizeof(RecordStateBlock) == 8);

// The request record of the remote-request callback, as the plug-in builds it.
// Type 1: `item` the remote parameter id; bytes 8..11 the float value when byte 16 is 14,
// bytes 12..15 the float value when byte 16 is 7 and always the integer value.
// Type 2: `item` the text item; bytes 8..79 a zero-terminated ANSI text.
// Type 3: bytes 8..11 the command.
struct RemoteRequest {
  int32_t type;
  int32_t item;
  unsigned char data[72];
};
static_assert(sizeof(RemoteRequest) == 80);
using RemoteRequestCallback = int32_t (*)(const RemoteRequest* request);

// The data image one channel hands to its plug-in. Results: 1 done, 0 refused (a refused call
// changes nothing).
class ICommunicationData {
 public:
  virtual ~ICommunicationData() = default;
  virtual int32_t InitData() = 0;
  virtual int32_t GetStateValue(int32_t index, uint32_t* value) = 0;
  virtual int32_t SetStateValue(int32_t index, uint32_t value) = 0;
  virtual int32_t GetArrayData(int32_t block, uint32_t index, float* value) = 0;
  virtual int32_t SetArrayData(int32_t block, uint32_t index, float value) = 0;
  virtual int32_t GetRecordState(uint32_t offset, void* out, uint32_t length) = 0;
  virtual int32_t SetRecordState(uint32_t offset, const void* in, uint32_t length) = 0;
  virtual int32_t SetIdentityString(int32_t index, const char* text) = 0;
  virtual int32_t GetIdentityString(int32_t index, char* buffer, uint32_t size) = 0;
  virtual int32_t SetFlag(int32_t index, uint8_t value) = 0;
  virtual int32_t SetTimeStamp(SYSTEMTIME time) = 0;
  virtual int32_t GetTimeStamp(SYSTEMTIME* time) = 0;
  virtual int32_t GetFlag(int32_t index, uint8_t* value) = 0;
  virtual float* GetArrayBlock(int32_t block) = 0;
  // which 0: the real-time header; any other value: the statistics header.
  virtual void SetBlockHeader(int32_t which, BlockHeader header, SYSTEMTIME time) = 0;
  virtual void GetBlockHeader(int32_t which, BlockHeader* header, SYSTEMTIME* time) = 0;
  virtual int32_t PutSoeEvent(const SoeRecord* record) = 0;
  virtual int32_t GetSoeEvent(SoeRecord* record) = 0;
  virtual int32_t ClearSoeEvents() = 0;
  virtual int32_t GetSoeIndex(const SoeRecord* record) = 0;
  virtual int32_t PutQvvrReport(const QvvrReport* report) = 0;
  virtual int32_t GetQvvrReport(QvvrReport* report) = 0;
  virtual void SetChangedLists(const ChangedIndexList* indexes, const ChangedPairList* pairs) = 0;
  virtual void GetChangedLists(ChangedIndexList* indexes, ChangedPairList* pairs) = 0;
  virtual void SetGroupChangedLists(int32_t group, const ChangedIndexList* indexes, const ChangedPairList* pairs) = 0;
  virtual void GetGroupChangedLists(int32_t group, ChangedIndexList* indexes, ChangedPairList* pairs) = 0;
  virtual int32_t GetActiveSettingGroup() = 0;
  virtual int32_t SetActiveSettingGroup(int32_t group) = 0;
  virtual int32_t GetEditSettingGroup() = 0;
  virtual void SetEditSettingGroup(int32_t group) = 0;
  virtual int32_t GetSettingGroupCount() = 0;
  // Key names are UTF-16 texts; an unknown key (or no active group) reads -0.1.
  virtual float GetActiveSetting(const char16_t* key) = 0;
  virtual int32_t SetActiveSetting(const char16_t* key, float value) = 0;
  virtual float GetEditSetting(const char16_t* key) = 0;
  virtual int32_t SetEditSetting(const char16_t* key, float value) = 0;
  virtual void SetUpdateFlags() = 0;
  virtual void ClearUpdateFlag1() = 0;
  virtual void ClearUpdateFlag2() = 0;
  virtual int32_t GetUpdateFlag1() = 0;
  virtual int32_t GetUpdateFlag2() = 0;
};

// The plug-in object. Every operation returns non-zero on success.
class IProtocolPlugin {
 public:
  virtual ~IProtocolPlugin() = default;
  // Holds `image` until Detach and calls `callback` from its own threads; 0 refuses.
  virtual int32_t Attach(ICommunicationData* image, RemoteRequestCallback callback, int32_t reserved) = 0;
  // After it returns the plug-in no longer touches the image.
  virtual int32_t Detach() = 0;
  virtual int32_t Reserved() = 0;  // keeps the slot order; never called
  virtual int32_t StartServer() = 0;
  virtual int32_t StopServer() = 0;
  virtual int32_t SetConfig(const void* config) = 0;  // never called by the channel
  // The image was updated (ProtocolChange); returns without waiting for the station.
  virtual int32_t NotifyDataChanged(int32_t code) = 0;
  virtual int32_t InitSoeTime() = 0;
  // Copies what it needs of the record before returning.
  virtual int32_t PushFluctuation(const FluctuationRecord* record) = 0;
};

// The exports of a plug-in library (extern "C": CreateProtocol, FreeProtocol).
using CreateProtocolFn = IProtocolPlugin* (*)();
using FreeProtocolFn = int32_t (*)(IProtocolPlugin* plugin);
inline constexpr const char* kCreateProtocolExport = "CreateProtocol";
inline constexpr const char* kFreeProtocolExport = "FreeProtocol";
