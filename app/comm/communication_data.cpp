#include "comm/communication_data.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>

#include "ce/debug.h"
#include "ce/text.h"
#include "foundation/param_mgr.h"
#include "foundation/register_map.h"
#include "foundation/setting_group_mgr.h"

namespace {

constexpr int32_t kTimeFlagOffset = 4;  // the time value occupies flags 4 to 19
static_assert(kTimeFlagOffset + sizeof(SYSTEMTIME) == kImageFlagCount);
static_assert(alignof(uint32_t) >= std::atomic_ref<uint32_t>::required_alignment);

// Event type -> data point.
constexpr std::pair<int32_t, int32_t> kEventPoints[] = {
    {1, 0},    {2, 1},    {3, 2},    {4, 3},    {5, 4},    {6, 5},    {21, 6},   {7, 7},
    {11, 8},   {13, 9},   {14, 58},  {15, 107}, {16, 108}, {17, 109}, {18, 110}, {19, 111},
    {20, 112}, {25, 114}, {26, 115}, {27, 117}, {28, 118}, {29, 119}};
constexpr int32_t kHarmVoltEvent = 13;
constexpr int32_t kHarmCurEvent = 14;
constexpr int32_t kFirstHarmOrder = 2;
constexpr int32_t kLastHarmOrder = 50;

bool ValidBlock(int32_t block) {
  if (block >= 0 && block < kImageBlockCount) return true;
  ce::DebugOutput("[IEC61850] CommunicationData::GetArrayData() -> updt noe right! \r\n");
  return false;
}

bool InRange(int32_t index, int32_t count) { return index >= 0 && index < count; }

bool WithinRecordState(uint32_t offset, uint32_t length) {
  return offset <= sizeof(RecordStateBlock) && length <= sizeof(RecordStateBlock) - offset;
}

std::string KeyName(const char16_t* key) { return key ? ce::ToUtf8(key) : std::string(); }

}  // namespace

CommunicationData::CommunicationData() = default;
CommunicationData::~CommunicationData() = default;

int32_t CommunicationData::InitData() {
  ce::DebugOutput("[IEC61850] CommunicationData::InitData() \r\n");
  std::memset(m_Blocks, 0, sizeof m_Blocks);
  std::memset(m_States, 0, sizeof m_States);
  WIRECONNPARAM wiring{};
  if (const CParamMgr* store = CParamMgr::GetInstance()) store->GetWireConnParam(&wiring);
  m_States[kWiringStateIndex] = static_cast<uint32_t>(wiring.PhyConnect);
  m_RecordState = {};
  std::memset(m_Identity, 0, sizeof m_Identity);
  m_RealHeader = m_StatHeader = BlockHeader{kBlockHeaderType, 0, 0};
  m_RealTime = m_StatTime = SYSTEMTIME{};
  m_UpdateFlag1 = m_UpdateFlag2 = 0;
  FillIdentityStrings();
  m_Flags[0] = 1;
  m_EventPoints.clear();
  m_EventPoints.insert(std::begin(kEventPoints), std::end(kEventPoints));
  return 1;
}

void CommunicationData::FillIdentityStrings() {
  const CParamMgr* store = CParamMgr::GetInstance();
  if (!store) {
    ce::DebugOutput("[IEC61850] CommunicationData::InitData() configuration store not available\r\n");
    return;
  }
  LLN0PARAM lln0;
  store->GetLln0Param(&lln0);
  const std::string* texts[kImageIdentityCount] = {
      &lln0.corpName,   &lln0.subCorpName, &lln0.stationName, &lln0.stationV,    &lln0.busName,
      &lln0.pointName,  &lln0.pointV,      &lln0.sapID,       &lln0.monitorID,   &lln0.dateInstall,
      &lln0.ipAddress1, &lln0.macAddress1, &lln0.ipAddress2,  &lln0.macAddress2, &lln0.portNo};
  for (int32_t i = 0; i < kImageIdentityCount; ++i) {
    // A text that does not convert or fit stays empty.
    ce::Utf8ToGbk(*texts[i], m_Identity[i], kImageIdentitySize);
  }
}

int32_t CommunicationData::GetStateValue(int32_t index, uint32_t* value) {
  if (!InRange(index, kImageStateCount) || !value) return 0;
  *value = std::atomic_ref(m_States[index]).load(std::memory_order_relaxed);
  return 1;
}

int32_t CommunicationData::SetStateValue(int32_t index, uint32_t value) {
  if (!InRange(index, kImageStateCount)) return 0;
  std::atomic_ref(m_States[index]).store(value, std::memory_order_relaxed);
  return 1;
}

int32_t CommunicationData::GetArrayData(int32_t block, uint32_t index, float* value) {
  if (!ValidBlock(block)) return 0;
  if (index >= kImageBlockValues || !value) return 0;
  *value = m_Blocks[block][index];
  return 1;
}

int32_t CommunicationData::SetArrayData(int32_t block, uint32_t index, float value) {
  if (!ValidBlock(block)) return 0;
  if (index >= kImageBlockValues) return 0;
  m_Blocks[block][index] = value;
  return 1;
}

int32_t CommunicationData::GetRecordState(uint32_t offset, void* out, uint32_t length) {
  if (!WithinRecordState(offset, length) || !out) return 0;
  std::lock_guard g(m_RecordStateLock);
  std::memcpy(out, reinterpret_cast<const unsigned char*>(&m_RecordState) + offset, length);
  return 1;
}

int32_t CommunicationData::SetRecordState(uint32_t offset, const void* in, uint32_t length) {
  if (!WithinRecordState(offset, length) || !in) return 0;
  std::lock_guard g(m_RecordStateLock);
  std::memcpy(reinterpret_cast<unsigned char*>(&m_RecordState) + offset, in, length);
  return 1;
}

int32_t CommunicationData::SetIdentityString(int32_t index, const char* text) {
  if (!InRange(index, kImageIdentityCount) || !text) return 0;
  char* slot = m_Identity[index];
  const size_t length = strnlen(text, kImageIdentitySize);
  std::memset(slot, 0, kImageIdentitySize);
  if (length < kImageIdentitySize) std::memcpy(slot, text, length);
  return 1;
}

int32_t CommunicationData::GetIdentityString(int32_t index, char* buffer, uint32_t size) {
  if (!InRange(index, kImageIdentityCount) || !buffer) return 0;
  std::memset(buffer, 0, size);
  const size_t length = strnlen(m_Identity[index], kImageIdentitySize);
  if (length + 1 > size) return 0;
  std::memcpy(buffer, m_Identity[index], length);
  return 1;
}

int32_t CommunicationData::SetFlag(int32_t index, uint8_t value) {
  if (!InRange(index, kImageFlagCount)) return 0;
  m_Flags[index] = value;
  return 1;
}

int32_t CommunicationData::SetTimeStamp(SYSTEMTIME time) {
  std::memcpy(m_Flags + kTimeFlagOffset, &time, sizeof time);
  return 1;
}

int32_t CommunicationData::GetTimeStamp(SYSTEMTIME* time) {
  if (!time) return 0;
  std::memcpy(time, m_Flags + kTimeFlagOffset, sizeof *time);
  return 1;
}

int32_t CommunicationData::GetFlag(int32_t index, uint8_t* value) {
  if (!InRange(index, kImageFlagCount) || !value) return 0;
  *value = m_Flags[index];
  return 1;
}

float* CommunicationData::GetArrayBlock(int32_t block) {
  return InRange(block, kImageBlockCount) ? m_Blocks[block] : nullptr;
}

void CommunicationData::SetBlockHeader(int32_t which, BlockHeader header, SYSTEMTIME time) {
  (which == 0 ? m_RealHeader : m_StatHeader) = header;
  (which == 0 ? m_RealTime : m_StatTime) = time;
}

void CommunicationData::GetBlockHeader(int32_t which, BlockHeader* header, SYSTEMTIME* time) {
  if (header) *header = which == 0 ? m_RealHeader : m_StatHeader;
  if (time) *time = which == 0 ? m_RealTime : m_StatTime;
}

int32_t CommunicationData::PutSoeEvent(const SoeRecord* record) { return record ? m_SoeQueue.Put(*record) : 0; }
int32_t CommunicationData::GetSoeEvent(SoeRecord* record) { return record ? m_SoeQueue.Get(record) : 0; }

int32_t CommunicationData::ClearSoeEvents() {
  m_SoeQueue.Clear();
  return 1;
}

int32_t CommunicationData::GetSoeIndex(const SoeRecord* record) {
  if (!record) return -1;
  const auto it = m_EventPoints.find(record->type);
  if (it == m_EventPoints.end()) return -1;
  if (record->type == kHarmVoltEvent || record->type == kHarmCurEvent) {
    // Orders 2 to 50 only: any other order would name another event's point.
    if (record->harmOrder < kFirstHarmOrder || record->harmOrder > kLastHarmOrder) return -1;
    return it->second + record->harmOrder - kFirstHarmOrder;
  }
  return it->second;
}

int32_t CommunicationData::PutQvvrReport(const QvvrReport* report) { return report ? m_QvvrQueue.Put(*report) : 0; }
int32_t CommunicationData::GetQvvrReport(QvvrReport* report) { return report ? m_QvvrQueue.Get(report) : 0; }

void CommunicationData::SetChangedLists(const ChangedIndexList* indexes, const ChangedPairList* pairs) {
  if (indexes) m_RealLists.indexes = *indexes;
  if (pairs) m_RealLists.pairs = *pairs;
}

void CommunicationData::GetChangedLists(ChangedIndexList* indexes, ChangedPairList* pairs) {
  if (indexes) *indexes = m_RealLists.indexes;
  if (pairs) *pairs = m_RealLists.pairs;
}

CommunicationData::ChangedLists* CommunicationData::GroupLists(int32_t group) {
  return group >= 1 && group <= kStatGroupCount ? &m_GroupLists[group - 1] : nullptr;
}

void CommunicationData::SetGroupChangedLists(int32_t group, const ChangedIndexList* indexes,
                                             const ChangedPairList* pairs) {
  ChangedLists* lists = GroupLists(group);
  if (!lists) return;
  if (indexes) lists->indexes = *indexes;
  if (pairs) lists->pairs = *pairs;
}

void CommunicationData::GetGroupChangedLists(int32_t group, ChangedIndexList* indexes, ChangedPairList* pairs) {
  const ChangedLists* lists = GroupLists(group);
  if (!lists) return;
  if (indexes) *indexes = lists->indexes;
  if (pairs) *pairs = lists->pairs;
}

int32_t CommunicationData::GetActiveSettingGroup() {
  const CSettingGroupMgr* groups = CSettingGroupMgr::GetInstance();
  return groups ? groups->GetActiveGroup() : -1;
}

int32_t CommunicationData::SetActiveSettingGroup(int32_t group) {
  CSettingGroupMgr* groups = CSettingGroupMgr::GetInstance();
  return groups ? groups->SetActiveGroup(group) : 0;
}

int32_t CommunicationData::GetEditSettingGroup() {
  const CSettingGroupMgr* groups = CSettingGroupMgr::GetInstance();
  return groups ? groups->GetEditGroup() : -1;
}

void CommunicationData::SetEditSettingGroup(int32_t group) {
  if (CSettingGroupMgr* groups = CSettingGroupMgr::GetInstance()) groups->SetEditGroup(group);
}

int32_t CommunicationData::GetSettingGroupCount() {
  const CSettingGroupMgr* groups = CSettingGroupMgr::GetInstance();
  return groups ? groups->GetGroupNum() : 0;
}

float CommunicationData::GetActiveSetting(const char16_t* key) {
  const CSettingGroupMgr* groups = CSettingGroupMgr::GetInstance();
  return groups ? groups->GetValue(KeyName(key)) : CSettingGroupMgr::kMissingValue;
}

int32_t CommunicationData::SetActiveSetting(const char16_t* key, float value) {
  CSettingGroupMgr* groups = CSettingGroupMgr::GetInstance();
  const std::string name = KeyName(key);
  if (!groups || !CheckRemoteGroupValue(name, value)) return 0;
  return groups->SetValue(name, value);
}

float CommunicationData::GetEditSetting(const char16_t* key) {
  const CSettingGroupMgr* groups = CSettingGroupMgr::GetInstance();
  return groups ? groups->GetEditValue(KeyName(key)) : CSettingGroupMgr::kMissingValue;
}

int32_t CommunicationData::SetEditSetting(const char16_t* key, float value) {
  CSettingGroupMgr* groups = CSettingGroupMgr::GetInstance();
  const std::string name = KeyName(key);
  if (!groups || !CheckRemoteGroupValue(name, value)) return 0;
  return groups->SetEditValue(name, value);
}

void CommunicationData::SetUpdateFlags() { m_UpdateFlag1 = m_UpdateFlag2 = 1; }
void CommunicationData::ClearUpdateFlag1() { m_UpdateFlag1 = 0; }
void CommunicationData::ClearUpdateFlag2() { m_UpdateFlag2 = 0; }
int32_t CommunicationData::GetUpdateFlag1() { return m_UpdateFlag1; }
int32_t CommunicationData::GetUpdateFlag2() { return m_UpdateFlag2; }
