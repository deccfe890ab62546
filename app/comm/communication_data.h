// CommunicationData: the data image of one protocol channel. The main program's threads write
// values, statistics, events, voltage-event reports and the recording state into it; the
// plug-in reads it from its own threads and owns its flags, time value and setting-group
// access. Every accessor checks its index and refuses (0, or nothing) without touching the
// image; the two queues and the recording state are locked, the state entries are atomic words
// (producers and the plug-in's threads set and read them), everything else is copied whole
// without a lock. A
// plug-in copies the value blocks, headers and changed lists it reads in the writer's thread,
// when the writer notifies the completed update.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>

#include "comm/protocol_plugin.h"
#include "comm/record_ring.h"
#include "records/qvvr_report.h"
#include "records/soe_record.h"

class CommunicationData : public ICommunicationData {
 public:
  static constexpr uint32_t kSoeCapacity = 72;
  static constexpr uint32_t kQvvrCapacity = 24;
  static constexpr int32_t kStatGroupCount = 4;
  static constexpr int32_t kWiringStateIndex = 116;  // state entry of the physical connection

  CommunicationData();
  ~CommunicationData() override;

  // Clears the image, puts the wiring's physical connection into state entry 116, the LLN0
  // identity texts (ANSI code page) into the identity slots, sets flag 0 and fills the event
  // point map. 1.
  int32_t InitData() override;
  int32_t GetStateValue(int32_t index, uint32_t* value) override;
  int32_t SetStateValue(int32_t index, uint32_t value) override;
  int32_t GetArrayData(int32_t block, uint32_t index, float* value) override;
  int32_t SetArrayData(int32_t block, uint32_t index, float value) override;
  int32_t GetRecordState(uint32_t offset, void* out, uint32_t length) override;
  int32_t SetRecordState(uint32_t offset, const void* in, uint32_t length) override;
  // A text that does not fit a slot with its terminator leaves the slot empty (result 1).
  int32_t SetIdentityString(int32_t index, const char* text) override;
  // Clears `size` bytes of `buffer`, then copies the text with its terminator; 0 when it does
  // not fit.
  int32_t GetIdentityString(int32_t index, char* buffer, uint32_t size) override;
  int32_t SetFlag(int32_t index, uint8_t value) override;
  // The time value shares its storage with flags 4 to 19.
  int32_t SetTimeStamp(SYSTEMTIME time) override;
  int32_t GetTimeStamp(SYSTEMTIME* time) override;
  int32_t GetFlag(int32_t index, uint8_t* value) override;
  float* GetArrayBlock(int32_t block) override;
  void SetBlockHeader(int32_t which, BlockHeader header, SYSTEMTIME time) override;
  void GetBlockHeader(int32_t which, BlockHeader* header, SYSTEMTIME* time) override;
  int32_t PutSoeEvent(const SoeRecord* record) override;
  int32_t GetSoeEvent(SoeRecord* record) override;
  int32_t ClearSoeEvents() override;
  // The record's data point: the mapped point of its type, plus order - 2 for the per-order
  // harmonic events (types 13 and 14); -1 for an unmapped type or an order outside 2..50.
  int32_t GetSoeIndex(const SoeRecord* record) override;
  int32_t PutQvvrReport(const QvvrReport* report) override;
  int32_t GetQvvrReport(QvvrReport* report) override;
  void SetChangedLists(const ChangedIndexList* indexes, const ChangedPairList* pairs) override;
  void GetChangedLists(ChangedIndexList* indexes, ChangedPairList* pairs) override;
  void SetGroupChangedLists(int32_t group, const ChangedIndexList* indexes, const ChangedPairList* pairs) override;
  void GetGroupChangedLists(int32_t group, ChangedIndexList* indexes, ChangedPairList* pairs) override;
  // Setting groups: forwarded to the setting-group store; remote values outside the range of
  // the settings screens are refused.
  int32_t GetActiveSettingGroup() override;
  int32_t SetActiveSettingGroup(int32_t group) override;
  int32_t GetEditSettingGroup() override;
  void SetEditSettingGroup(int32_t group) override;
  int32_t GetSettingGroupCount() override;
  float GetActiveSetting(const char16_t* key) override;
  int32_t SetActiveSetting(const char16_t* key, float value) override;
  float GetEditSetting(const char16_t* key) override;
  int32_t SetEditSetting(const char16_t* key, float value) override;
  void SetUpdateFlags() override;
  void ClearUpdateFlag1() override;
  void ClearUpdateFlag2() override;
  int32_t GetUpdateFlag1() override;
  int32_t GetUpdateFlag2() override;

 private:
  struct ChangedLists {
    ChangedIndexList indexes;
    ChangedPairList pairs;
  };
  ChangedLists* GroupLists(int32_t group);
  void FillIdentityStrings();

  RecordRing<SoeRecord> m_SoeQueue{kSoeCapacity};
  RecordRing<QvvrReport> m_QvvrQueue{kQvvrCapacity};
  std::map<int32_t, int32_t> m_EventPoints;
  ChangedLists m_RealLists{};
  ChangedLists m_GroupLists[kStatGroupCount]{};
  int32_t m_UpdateFlag1 = 0;
  int32_t m_UpdateFlag2 = 0;
  float m_Blocks[kImageBlockCount][kImageBlockValues]{};
  BlockHeader m_StatHeader{};
  SYSTEMTIME m_StatTime{};
  BlockHeader m_RealHeader{};
  SYSTEMTIME m_RealTime{};
  uint32_t m_States[kImageStateCount]{};
  char m_Identity[kImageIdentityCount][kImageIdentitySize]{};
  uint8_t m_Flags[kImageFlagCount]{};
  std::mutex m_RecordStateLock;
  RecordStateBlock m_RecordState{};
};
