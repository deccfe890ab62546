#include "velkor_server.h"

#include <cstring>

#include "ce/debug.h"
#include "ce/time.h"
#include "records/qvvr_report.h"
#include "records/soe_record.h"

namespace {

char* Text(const std::string& s) { return const_cast<char*>(s.c_str()); }

constexpr uint16_t kQualityGood = 0x0000;
constexpr uint16_t kQualityQuestionable = 0x0003;  // validity bits

// A local time of the device as UTC; false for an invalid record.
bool LocalToUtc(const SYSTEMTIME& local, SYSTEMTIME* utc) {
  ce::FileTime ft = 0, u = 0;
  return ce::SystemTimeToFileTime(local, &ft) && ce::LocalFileTimeToFileTime(ft, &u) &&
         ce::FileTimeToSystemTime(u, utc);
}

void Log(const std::string& text) { ce::DebugOutput("[Velkor] " + text + "\r\n"); }

}  // namespace

CVelkorServer::~CVelkorServer() { Close(); }

int CVelkorServer::Open(const std::string& modelPath, const std::string& iedName) {
  Close();
  std::string ap = "S1";
  const int created = m_Stack.Create(Text(modelPath), this, nullptr, Text(iedName), Text(ap), 102);
  if (created != 1) {
    Log("cannot create the stack from " + modelPath + ": " + TqErrText(created));
    return 0;
  }
  Create();
  m_Open = true;
  m_Listed.clear();
  InitProcAddr();
  for (const Listed& l : m_Listed) {
    Object o;
    o.ld = l.ld;
    o.ref = l.ref;
    if (!Bind(o, l.addr)) {
      Close();
      return 0;
    }
    m_Objects.push_back(std::move(o));
  }
  m_Listed.clear();
  return 1;
}

void CVelkorServer::OnProcAddr(char* ld, char* ref, char* addr) { m_Listed.push_back({ld, ref, addr}); }

int CVelkorServer::Bind(Object& o, const std::string& addr) {
  const char* source = m_Stack.GetExtCfg(const_cast<char*>("Bind"), Text(addr));
  if (!source) {
    Log("no source for " + o.ld + "/" + o.ref + " (address " + addr + ")");
    return 0;
  }
  std::string error;
  std::optional<Binding> b = ParseBinding(source, &error);
  byte fc = 0;
  int len = 0;
  if (b && !GetDataPtr(Text(o.ld), Text(o.ref), &fc, &len)) error = "no data image";
  else if (b && SizeOf(b->kind) != 0 && SizeOf(b->kind) != len) error = "its type does not fit the source";
  else if (b && (b->kind == BindKind::Setting) != (fc == TQFC_SG)) error = "settings and constraint SG go together";
  if (!b || !error.empty()) {
    Log(o.ld + "/" + o.ref + ": " + error);
    return 0;
  }
  o.binding = *b;
  o.size = len;
  o.addrIndex = GetAddrIndex(Text(addr));
  o.last.assign(len, 0);
  return 1;
}

void CVelkorServer::Close() {
  if (!m_Open) return;
  m_Stack.Close();
  m_Objects.clear();
  m_Open = false;
}

void CVelkorServer::SetImage(ICommunicationData* image, RemoteRequestCallback callback) {
  m_Image = image;
  m_Callback = callback;
}

const CVelkorServer::Object* CVelkorServer::Find(const std::string& ld, const std::string& ref) const {
  for (const Object& o : m_Objects)
    if (o.ld == ld && o.ref == ref) return &o;
  return nullptr;
}

// ---- writing objects ----

void CVelkorServer::Write(Object& o, const void* data, int len, byte trigger) {
  std::vector<byte> bytes(o.size, 0);
  std::memcpy(bytes.data(), data, std::min(len, o.size));
  if (trigger) NotifyDataChg(o.addrIndex, trigger, bytes.data(), o.size);
  else UpdateData(o.addrIndex, bytes.data(), o.size);
  o.last = std::move(bytes);
}

void CVelkorServer::WriteBool(Object& o, bool value, byte trigger) {
  const byte v = value ? 1 : 0;
  Write(o, &v, 1, trigger);
}

void CVelkorServer::WriteTime(Object& o, const SYSTEMTIME& utc, byte trigger) {
  SYSTEMTIME copy = utc;
  UTCTIME t{};
  SystemTimeToUtc(&copy, &t);
  Write(o, &t, sizeof t, trigger);
}

void CVelkorServer::PublishAll() {
  if (!m_Image || !m_Open) return;
  char text[kImageIdentitySize];
  for (Object& o : m_Objects) {
    const Binding& b = o.binding;
    if (b.kind == BindKind::Const) {
      Write(o, &b.a, 4, 0);
    } else if (b.kind == BindKind::Identity && m_Image->GetIdentityString(b.a, text, sizeof text)) {
      Write(o, text, static_cast<int>(std::min<size_t>(std::strlen(text), o.size - 1)), 0);
    }
  }
  for (int32_t k = 0; k < kImageStateCount; ++k) PublishState(k, nullptr, 0);
  PublishRecordState();
  // The stack starts with the model's active group; the image's is the device's.
  const int32_t active = m_Image->GetActiveSettingGroup();
  if (!m_Objects.empty() && active >= 1 && active <= 255)
    SetSgActNo(Text(m_Objects.front().ld), static_cast<byte>(active));
}

void CVelkorServer::Publish(int32_t code, CBlockCopies& copies) {
  if (!m_Image || !m_Open) return;
  switch (code) {
    case kChangeRealTime: PublishBlocks(0, copies.Hold(code)); break;
    case kChangeStatistics: PublishBlocks(1, copies.Hold(code)); break;
    case kChangeSoeQueued: PublishEvents(); break;
    case kChangeRecordState: PublishRecordState(); break;
    case kChangeQvvrQueued: PublishReports(); break;
    default: break;
  }
}

// Values update silently; those the block's changed lists name are then notified, and so are
// header qualities that changed.
void CVelkorServer::PublishBlocks(int32_t first, std::span<const BlockCopy> blocks) {
  for (size_t i = 0; i < blocks.size(); ++i) {
    const int32_t block = first + static_cast<int32_t>(i);
    const BlockCopy& copy = blocks[i];
    if (!copy.present) continue;
    const ChangedIndexList& indexes = copy.indexes;
    const ChangedPairList& pairs = copy.pairs;
    auto listed = [&](int32_t index) {
      for (int32_t k = 0; k < indexes.count && k < static_cast<int32_t>(kChangedListCapacity); ++k)
        if (indexes.entries[k] == index) return true;
      for (int32_t k = 0; k < pairs.count && k < static_cast<int32_t>(kChangedListCapacity); ++k)
        if (index >= pairs.entries[k].first && index < pairs.entries[k].first + 3 * pairs.entries[k].second)
          return true;
      return false;
    };
    // The real-time header carries UTC, the statistics header the interval's local time.
    SYSTEMTIME utc = copy.time;
    const bool timeValid = block == 0 || LocalToUtc(copy.time, &utc);
    const uint16_t quality = copy.header.quality & kQualityVoltageEvent ? kQualityQuestionable : kQualityGood;
    std::vector<Object*> changed;
    for (Object& o : m_Objects) {
      const Binding& b = o.binding;
      if (b.a != block) continue;
      if (b.kind == BindKind::Block) {
        const float v = copy.values[b.b];
        Write(o, &v, 4, 0);
        if (listed(b.b)) changed.push_back(&o);
      } else if (b.kind == BindKind::Time && timeValid) {
        WriteTime(o, utc, 0);
      } else if (b.kind == BindKind::Quality) {
        uint16_t before = 0;
        std::memcpy(&before, o.last.data(), 2);
        Write(o, &quality, 2, before != quality ? TQTRG_QCHG : 0);
      }
    }
    for (Object* o : changed) Write(*o, o->last.data(), o->size, TQTRG_DCHG);
  }
}

void CVelkorServer::PublishState(int32_t entry, const SYSTEMTIME* utc, byte trigger) {
  uint32_t value = 0;
  if (!m_Image->GetStateValue(entry, &value)) return;
  for (Object& o : m_Objects)
    if (o.binding.kind == BindKind::StateTime && o.binding.a == entry && utc) WriteTime(o, *utc, 0);
  for (Object& o : m_Objects)
    if (o.binding.kind == BindKind::State && o.binding.a == entry) WriteBool(o, value != 0, trigger);
}

void CVelkorServer::PublishEvents() {
  SoeRecord record;
  while (m_Image->GetSoeEvent(&record)) {
    const int32_t entry = m_Image->GetSoeIndex(&record);
    if (entry < 0) continue;
    m_Image->SetStateValue(entry, static_cast<uint32_t>(record.begin));
    SYSTEMTIME utc{};  // an event without a valid time keeps the indication's last time
    PublishState(entry, LocalToUtc(record.time, &utc) ? &utc : nullptr, TQTRG_DCHG);
  }
}

void CVelkorServer::PublishReports() {
  QvvrReport report;
  while (m_Image->GetQvvrReport(&report)) {
    const bool begin = report.beginEnd == 0;
    Object* state = nullptr;
    for (Object& o : m_Objects) {
      switch (o.binding.kind) {
        case BindKind::QvvrTime: WriteTime(o, report.time, 0); break;
        case BindKind::QvvrMagnitude: WriteFloat(o, begin ? 0.0f : report.magnitude, 0); break;
        case BindKind::QvvrDuration: WriteFloat(o, begin ? 0.0f : report.duration, 0); break;
        case BindKind::QvvrState: state = &o; break;
        default: break;
      }
    }
    if (state) WriteBool(*state, begin, TQTRG_DCHG);
  }
}

void CVelkorServer::PublishRecordState() {
  RecordStateBlock block{};
  if (!m_Image->GetRecordState(0, &block, sizeof block)) return;
  for (Object& o : m_Objects) {
    const int32_t before = o.last.empty() ? 0 : o.last[0];
    if (o.binding.kind == BindKind::RecordNumber) Write(o, &block.eventNumber, 4, 0);
    if (o.binding.kind == BindKind::RecordRunning)
      WriteBool(o, block.running != 0, before != block.running ? TQTRG_DCHG : 0);
  }
}

void CVelkorServer::PublishFluctuation(const FluctuationRecord& record) {
  if (!m_Open) return;
  uint32_t words[sizeof(FluctuationRecord) / 4];
  std::memcpy(words, &record, sizeof words);
  for (Object& o : m_Objects)
    if (o.binding.kind == BindKind::Fluct) Write(o, &words[o.binding.a], 4, TQTRG_DCHG);
}

// ---- station requests ----

int32_t CVelkorServer::Request(int32_t type, int32_t command) {
  if (!m_Callback) return 0;
  RemoteRequest request{};
  request.type = type;
  std::memcpy(request.data, &command, sizeof command);
  return m_Callback(&request);
}

CVelkorServer::Object* CVelkorServer::FindControl(const char* ld, const char* ref) {
  const std::string value = std::string(ref) + ".Oper.ctlVal";
  for (Object& o : m_Objects)
    if (o.binding.kind == BindKind::ControlRecord && o.ld == ld && o.ref == value) return &o;
  return nullptr;
}

int CVelkorServer::OnWrite(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId) {
  if (Find(ld, ref)) return TQERR_ACCESS;
  return WriteDefProc(ld, ref, buf, image, fc, len, typeId);
}

int CVelkorServer::OnYkOper(char* ld, char* ref, byte* ctlVal, SYKOPER*, NADDCAUSE* cause) {
  if (!FindControl(ld, ref)) {
    *cause = ADDCAUSE_NOT_SUPPORTED;
    return 0;
  }
  if (!m_Image) {
    *cause = ADDCAUSE_BLOCKED_BY_PROCESS;
    return 0;
  }
  // Start (true) or stop (false) a waveform recording.
  const int32_t result = Request(3, ctlVal[0] ? 2 : 3);
  *cause = result ? ADDCAUSE_UNKNOWN : ADDCAUSE_BLOCKED_BY_PROCESS;
  ReplyYk(ld, ref, result ? 1 : 0, *cause);
  return result ? 1 : 0;
}

int CVelkorServer::OnSgInit(char*, byte* numOfSg, byte* actSg) {
  if (!m_Image) return 0;
  const int32_t count = m_Image->GetSettingGroupCount(), active = m_Image->GetActiveSettingGroup();
  if (count < 1 || count > 255 || active < 1 || active > count) return 0;
  *numOfSg = static_cast<byte>(count);
  *actSg = static_cast<byte>(active);
  return 1;
}

// A new active group is saved by the image and then applied by the main program.
int CVelkorServer::OnSgSetActNo(char*, byte sg) {
  if (!m_Image) return 0;
  if (m_Image->GetActiveSettingGroup() == sg) return 1;
  if (!m_Image->SetActiveSettingGroup(sg)) return 0;
  return Request(4, 0) ? 1 : 0;
}

int CVelkorServer::OnSgSetEditNo(char*, byte sg) {
  if (!m_Image || sg > m_Image->GetSettingGroupCount()) return 0;
  m_Image->SetEditSettingGroup(sg);
  return 1;
}

// Edits are saved as they are written; edits of the active group are then applied.
int CVelkorServer::OnSgCnfEdit(char*, byte sg) {
  if (!m_Image || sg != m_Image->GetEditSettingGroup()) return 0;
  return sg == m_Image->GetActiveSettingGroup() ? (Request(4, 0) ? 1 : 0) : 1;
}

std::u16string CVelkorServer::SettingKey(const char* ld, const char* ref) const {
  const Object* o = Find(ld, ref);
  if (!o || o->binding.kind != BindKind::Setting) return {};
  return std::u16string(o->binding.key.begin(), o->binding.key.end());
}

int CVelkorServer::OnSgGetData(char* ld, char* ref, byte sg, byte* buf, int len) {
  const std::u16string key = SettingKey(ld, ref);
  if (!m_Image || key.empty() || len != 4) return 0;
  float value = 0;
  if (sg == m_Image->GetActiveSettingGroup()) value = m_Image->GetActiveSetting(key.c_str());
  else if (sg == m_Image->GetEditSettingGroup()) value = m_Image->GetEditSetting(key.c_str());
  else return 0;
  std::memcpy(buf, &value, 4);
  return 1;
}

int CVelkorServer::OnSgSetData(char* ld, char* ref, byte sg, byte* buf, int len) {
  const std::u16string key = SettingKey(ld, ref);
  if (!m_Image || key.empty() || len != 4 || sg != m_Image->GetEditSettingGroup()) return 0;
  float value = 0;
  std::memcpy(&value, buf, 4);
  return m_Image->SetEditSetting(key.c_str(), value) ? 1 : 0;
}
