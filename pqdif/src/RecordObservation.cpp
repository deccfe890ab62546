#include "RecordObservation.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Control.h"
#include "Log.h"
#include "ObjectPool.h"
#include "RecordContainer.h"
#include "RecordDataSource.h"
#include "pqdif.h"

namespace {
constexpr INT4 kVectorBytes = 2000;

bool ChannelInfoNotImplemented() {
  PqdifLog("PQDIF_R_Observation2::GetChannelInfo() Not Implement \r\n");
  return true;
}
}  // namespace

PQDIF_E_Element* PQDIF_R_Observation::Take(INT4 elementType) {
  return GetOwner()->GetObjectPool()->GetElementObject(elementType);
}

void PQDIF_R_Observation::GiveBack(PQDIF_E_Element* element) {
  GetOwner()->GetObjectPool()->ReleaseElementObject(element);
}

bool PQDIF_R_Observation::SetDataSource(PQDIF_R_General* dataSource) {
  m_pDataSource = dataSource;
  return true;
}

bool PQDIF_R_Observation::SetTriggerMethod(const UINT4* method) {
  m_TriggerMethod = *method;
  return true;
}

bool PQDIF_R_Observation::SetInfo(const PQDIFObservationInfo* info) {
  PQDIF_E_Collection* main = GetMainCollection();
  if (!main) return false;
  if (!main->SetVectorString(tagObservationName, std::string(info->name, strnlen(info->name, 255)), true)) {
    PqdifLog("PQDIF_R_Observation::SetInfo() -->SetVectorString Return Failed!\r\n");
    return false;
  }
  main->SetScalarTimeStamp(tagTimeCreate, info->timeCreate, true);
  main->SetScalarTimeStamp(tagTimeStart, info->timeStart, true);
  main->SetScalarUINT4(tagTriggerMethodID, info->triggerMethod, true);
  main->SetScalarTimeStamp(tagTimeTriggered, info->timeTriggered, true);
  if (info->duration > 0.0) main->SetScalarREAL8(tagCharactDuration, info->duration, true);
  if (info->triggerChannelCount > 0) {
    auto* vector = static_cast<PQDIF_E_Vector*>(Take(kElementVector));
    if (!vector) {
      PqdifLog("PQDIF_R_Observation::SetInfo() No Enough Vector In ObjPool 1\r\n");
      return false;
    }
    vector->SetTag(tagChannelTriggerIdx);
    // The record holds four trigger channels; a larger count stores those four.
    vector->SetValuesUINT4(info->triggerChannelIdx, std::min(info->triggerChannelCount, 4));
    if (!main->Add(vector)) {
      GiveBack(vector);
      return false;
    }
  }
  if (IsGuidDifferent(info->disturbanceCategory, ID_DISTURB_1159_NONE))
    main->SetScalarGUID(tagDisturbanceCategoryID, info->disturbanceCategory, true);
  auto* instances = static_cast<PQDIF_E_Collection*>(Take(kElementCollection));
  if (!instances) {
    PqdifLog("PQDIF_R_Observation::SetInfo() No Enough Collection2!\r\n");
    return false;
  }
  instances->SetTag(tagChannelInstances);
  if (!main->Add(instances)) {
    GiveBack(instances);
    return false;
  }
  return true;
}

bool PQDIF_R_Observation::GetInfo(PQDIFObservationInfo* info) {
  PQDIF_E_Collection* main = GetMainCollection();
  PQDIF_E_Scalar* method = FindScalarInCollection(main, tagTriggerMethodID);
  if (!method) return false;
  method->GetValueUINT4(&info->triggerMethod);
  if (info->triggerMethod != 1 && info->triggerMethod != 2) return false;

  PQDIF_E_Vector* name = FindVectorInCollection(main, tagObservationName);
  if (!name) return false;
  std::string text;
  CopyText(info->name, name->GetValues(&text) ? text : std::string());
  PQDIF_E_Scalar* created = FindScalarInCollection(main, tagTimeCreate);
  if (!created) return false;
  created->GetValueTimeStamp(&info->timeCreate);
  PQDIF_E_Scalar* started = FindScalarInCollection(main, tagTimeStart);
  if (!started) return false;
  const bool startRead = started->GetValueTimeStamp(&info->timeStart);
  if (info->triggerMethod == 2) return startRead;

  PQDIF_E_Scalar* triggered = FindScalarInCollection(main, tagTimeTriggered);
  if (!triggered) return false;
  triggered->GetValueTimeStamp(&info->timeTriggered);
  PQDIF_E_Scalar* duration = FindScalarInCollection(main, tagCharactDuration);
  if (!duration) return false;
  duration->GetValueREAL8(&info->duration);
  PQDIF_E_Scalar* category = FindScalarInCollection(main, tagDisturbanceCategoryID);
  if (!category) return false;
  category->GetValueGUID(&info->disturbanceCategory);
  PQDIF_E_Vector* channels = FindVectorInCollection(main, tagChannelTriggerIdx);
  if (!channels) return false;
  info->triggerChannelCount = channels->GetCount();
  const INT4 copied = channels->GetValuesUINT4(info->triggerChannelIdx, 4);
  return copied == info->triggerChannelCount;
}

PQDIF_E_Collection* PQDIF_R_Observation::GetChannelInstances() {
  return FindCollectionInCollection(GetMainCollection(), tagChannelInstances);
}

PQDIF_E_Collection* PQDIF_R_Observation::GetChannelInst(INT4 channel) {
  return TaggedCollectionAt(GetChannelInstances(), channel, tagOneChannelInst);
}

PQDIF_E_Collection* PQDIF_R_Observation::GetSeriesInstances(PQDIF_E_Collection* channelInst) {
  return FindCollectionInCollection(channelInst, tagSeriesInstances);
}

PQDIF_E_Collection* PQDIF_R_Observation::GetSeriesInst(INT4 channel, INT4 series) {
  return TaggedCollectionAt(GetSeriesInstances(GetChannelInst(channel)), series, tagOneSeriesInstance);
}

INT4 PQDIF_R_Observation::GetChannelCount() {
  PQDIF_E_Collection* instances = GetChannelInstances();
  return instances ? instances->GetCount() : -1;
}

INT4 PQDIF_R_Observation::AddChannel(const PQDIFChannelInstInfo* info) {
  PQDIF_E_Collection* instances = GetChannelInstances();
  if (!GetMainCollection() || !info || !instances) return -1;
  auto* inst = static_cast<PQDIF_E_Collection*>(Take(kElementCollection));
  if (!inst) {
    PqdifLog("[PQDIF_R_Observation::AddChanne] No Enough Collection!\r\n");
    return -1;
  }
  inst->SetTag(tagOneChannelInst);
  inst->SetScalarUINT4(tagChannelDefnIdx, info->channelDefnIdx, true);
  if (info->frequency > 0.0) inst->SetScalarREAL8(tagChannelFrequency, info->frequency, true);
  if (info->groupId > 0) inst->SetScalarINT2(tagChannelGroupID, info->groupId, true);
  auto* series = static_cast<PQDIF_E_Collection*>(Take(kElementCollection));
  if (!series) {
    PqdifLog("[PQDIF_R_Observation::AddChannel] No Enough Collection!\r\n");
    GiveBack(inst);
    return -1;
  }
  series->SetTag(tagSeriesInstances);
  inst->Add(series);
  if (!instances->Add(inst)) {
    GiveBack(inst);
    return -1;
  }
  return GetChannelCount() - 1;
}

bool PQDIF_R_Observation::GetChannelDefnIdx(INT4 channel, UINT4* index) {
  *index = 0xFFFFFFFFu;
  PQDIF_E_Scalar* s = FindScalarInCollection(GetChannelInst(channel), tagChannelDefnIdx);
  if (!s) return false;
  if (!s->GetValueUINT4(index)) *index = 0;
  return true;
}

bool PQDIF_R_Observation::GetChannelFrequencyAndGroup(INT4 channel, REAL8* frequency, INT2* groupId) {
  *frequency = -1.0;
  PQDIF_E_Collection* inst = GetChannelInst(channel);
  if (!inst) return true;
  if (PQDIF_E_Scalar* f = FindScalarInCollection(inst, tagChannelFrequency)) f->GetValueREAL8(frequency);
  if (PQDIF_E_Scalar* g = FindScalarInCollection(inst, tagChannelGroupID)) g->GetValueINT2(groupId);
  return true;
}

INT4 PQDIF_R_Observation::GetSeriesCount(INT4 channel) {
  PQDIF_E_Collection* series = GetSeriesInstances(GetChannelInst(channel));
  return series ? series->GetCount() : 0;
}

bool PQDIF_R_Observation::AddReal8(PQDIF_E_Collection* coll, const GUID& tag, REAL8 value) {
  auto* s = static_cast<PQDIF_E_Scalar*>(Take(kElementScalar));
  if (!s) return true;
  s->SetTag(tag);
  s->SetValueREAL8(value);
  if (coll->Add(s)) return true;
  GiveBack(s);
  return false;
}

bool PQDIF_R_Observation::AddUint4(PQDIF_E_Collection* coll, const GUID& tag, UINT4 value) {
  auto* s = static_cast<PQDIF_E_Scalar*>(Take(kElementScalar));
  if (!s) return true;
  s->SetTag(tag);
  s->SetValueUINT4(value);
  if (coll->Add(s)) return true;
  GiveBack(s);
  return false;
}

bool PQDIF_R_Observation::AddStoredValues(PQDIF_E_Collection* seriesInst, INT4 channel, INT4 series,
                                          const PQDIFSeriesInstInfo* info) {
  UINT4 defnIdx = 0;
  if (!GetChannelDefnIdx(channel, &defnIdx)) {
    PqdifLog("Observation::AddSeriesInst() -> 获取通道实例对应通道定义索引失败.");
    return false;
  }
  if (!m_pDataSource) {
    PqdifLog(" [Observation::AddSeriesInst] Observation所指向的DataSource为NULL!");
    return false;
  }
  UINT4 method = 0;
  if (!PQDIF_R_DataSource(*m_pDataSource).GetSeriesDefnStorageMethod(static_cast<INT4>(defnIdx), series, &method)) {
    PqdifLog(" [Observation::AddSeriesInst] 从DataSource中获取存储方式信息失败!");
    return false;
  }
  if ((method & 2u) != 0) {
    if (!AddReal8(seriesInst, tagSeriesOffset, info->offset)) return false;
    if (!AddReal8(seriesInst, tagSeriesScale, info->scale)) return false;
  }
  const bool values = (method & 1u) != 0;
  if (!values && (method & 4u) == 0) return true;
  if (values && info->valueCount < 1) {
    PqdifLog("Observation::AddSeriesInst() -> 数组长度 nValues <= 0 .");
    return false;
  }
  const bool big = values && m_TriggerMethod == 1 && static_cast<int64_t>(info->valueCount) * 8 > kVectorBytes;
  auto* vector = static_cast<PQDIF_E_Vector*>(Take(big ? kElementBigVector : kElementVector));
  if (!vector) {
    PqdifLog("[PQDIF_R_Observation::AddSeriesInst] No Enough Big Vector!\r\n");
    return false;
  }
  vector->SetTag(tagSeriesValues);
  vector->SetPhysicalType(ID_PHYS_TYPE_REAL8);
  if (!vector->SetValuesREAL8(info->values, info->valueCount) || !seriesInst->Add(vector)) {
    GiveBack(vector);
    return false;
  }
  return true;
}

INT4 PQDIF_R_Observation::AddSeriesInst(INT4 channel, const PQDIFSeriesInstInfo* info) {
  PQDIF_E_Collection* inst = GetChannelInst(channel);
  if (!inst) {
    PqdifLog("PQDIF_R_Observation::AddSeriesInst() -> 获取标签为tagOneChannelInst的collection失败.");
    return -1;
  }
  PQDIF_E_Collection* instances = GetSeriesInstances(inst);
  if (!instances) {
    PqdifLog("PQDIF_R_Observation::AddSeriesInst() -> 获取标签为tagSeriesInstances的collection失败.");
    return -1;
  }
  const INT4 n = instances->GetCount();
  auto* seriesInst = static_cast<PQDIF_E_Collection*>(Take(kElementCollection));
  if (!seriesInst) return -1;
  seriesInst->SetTag(tagOneSeriesInstance);
  if (info->baseQuantity > 0.0) AddReal8(seriesInst, tagSeriesBaseQuantity, info->baseQuantity);
  bool ok = true;
  if (info->shared) {
    if (static_cast<INT4>(info->shareChannelIdx) < 0 || static_cast<INT4>(info->shareSeriesIdx) < 0) {
      PqdifLog("Observation::AddSeriesInst() -> 使用共享序列时索引出现小于0的情况.");
      ok = false;
    } else {
      AddUint4(seriesInst, tagSeriesShareChannelIdx, info->shareChannelIdx);
      AddUint4(seriesInst, tagSeriesShareSeriesIdx, info->shareSeriesIdx);
    }
  } else {
    ok = AddStoredValues(seriesInst, channel, n, info);
  }
  if (!ok || !instances->Add(seriesInst)) {
    GiveBack(seriesInst);
    return -1;
  }
  return n;
}

PQDIF_E_Collection* PQDIF_R_Observation::NewSeriesInstance(INT4 channel, const char* noneText,
                                                           PQDIF_E_Collection** instances) {
  *instances = GetSeriesInstances(GetChannelInst(channel));
  if (!*instances) return nullptr;
  auto* seriesInst = static_cast<PQDIF_E_Collection*>(Take(kElementCollection));
  if (!seriesInst) {
    PqdifLog("%s", noneText);
    return nullptr;
  }
  seriesInst->SetTag(tagOneSeriesInstance);
  return seriesInst;
}

INT4 PQDIF_R_Observation::AddSeriesVector(INT4 channel, PQDIF_E_Vector* vector) {
  if (!vector) return -1;
  PQDIF_E_Collection* instances = nullptr;
  PQDIF_E_Collection* seriesInst =
      NewSeriesInstance(channel, "[PQDIF_R_Observation::AddSeriesVector] No Enough Collection!\r\n", &instances);
  if (!seriesInst) return -1;
  vector->SetTag(tagSeriesValues);
  seriesInst->Add(vector);
  if (!instances->Add(seriesInst)) {
    GiveBack(seriesInst);
    return -1;
  }
  return instances->GetCount() - 1;
}

INT4 PQDIF_R_Observation::AddSeriesShared(INT4 channel, UINT4 shareChannel, UINT4 shareSeries) {
  PQDIF_E_Collection* instances = nullptr;
  PQDIF_E_Collection* seriesInst =
      NewSeriesInstance(channel, "[PQDIF_R_Observation::AddSeriesShared] No Enough Collection!\r\n", &instances);
  if (!seriesInst) return -1;
  const struct {
    const GUID& tag;
    UINT4 value;
  } shares[] = {{tagSeriesShareChannelIdx, shareChannel}, {tagSeriesShareSeriesIdx, shareSeries}};
  for (const auto& s : shares) {
    auto* scalar = static_cast<PQDIF_E_Scalar*>(Take(kElementScalar));
    if (!scalar) {
      PqdifLog("[PQDIF_R_Observation::AddSeriesShared] No Enough Scalar!\r\n");
      GiveBack(seriesInst);
      return -1;
    }
    scalar->SetTag(s.tag);
    scalar->SetValueUINT4(s.value);
    seriesInst->Add(scalar);
  }
  if (!instances->Add(seriesInst)) {
    GiveBack(seriesInst);
    return -1;
  }
  return instances->GetCount() - 1;
}

bool PQDIF_R_Observation::GetSeriesShare(INT4 channel, INT4 series, PQDIFSeriesShareInfo* info) {
  PQDIF_E_Collection* inst = GetSeriesInst(channel, series);
  if (!inst) return false;
  PQDIF_E_Scalar* c = FindScalarInCollection(inst, tagSeriesShareChannelIdx);
  PQDIF_E_Scalar* s = FindScalarInCollection(inst, tagSeriesShareSeriesIdx);
  if (c && s) {
    UINT4 ci = 0, si = 0;
    c->GetValueUINT4(&ci);
    s->GetValueUINT4(&si);
    *info = {1, static_cast<INT4>(ci), static_cast<INT4>(si)};
    return true;
  }
  *info = {0, -1, -1};
  return false;
}

TIMESTAMPPQDIF TsAddSeconds(const TIMESTAMPPQDIF& ts, REAL8 seconds) {
  TIMESTAMPPQDIF out = ts;
  double s = ts.sec + seconds;
  if (s > 86400.0) {
    const double k = std::trunc(s / 86400.0);
    out.day = ts.day + static_cast<UINT4>(k);
    s -= k * 86400.0;
    if (out.day < ts.day) return {4294967295u, 86399.999999};
  } else if (s < 0.0) {
    const double k = 1.0 - std::trunc(s / 86400.0);
    out.day = ts.day - static_cast<UINT4>(k);
    s += k * 86400.0;
    if (out.day > ts.day) return {0, 0.0};
  }
  out.sec = std::floor(s * 1e9 + 0.5) / 1e9;
  return out;
}

bool PQDIF_R_Observation::SetTriggerInfo(UINT4 method, INT4 count, const UINT4* indices,
                                         const TIMESTAMPPQDIF& triggered) {
  if (!indices) return false;
  PQDIF_E_Collection* main = GetMainCollection();
  PQDIF_E_Scalar* m = FindOrCreateScalarInCollection(main, tagTriggerMethodID, ID_PHYS_TYPE_UNS_INTEGER4);
  if (!m) return false;
  m->SetValueUINT4(method);
  if (method == 1) {
    PQDIF_E_Vector* v = FindOrCreateVectorInCollection(main, tagChannelTriggerIdx, ID_PHYS_TYPE_UNS_INTEGER4);
    if (!v || !v->SetValuesUINT4(indices, count)) return false;
  }
  PQDIF_E_Scalar* t = FindOrCreateScalarInCollection(main, tagTimeTriggered, ID_PHYS_TYPE_TIMESTAMPPQDIF);
  return t && t->SetValueTimeStamp(triggered);
}

bool PQDIF_R_Observation::GetNameAndTimes(TIMESTAMPPQDIF* start, TIMESTAMPPQDIF* created, std::string* name) {
  *start = *created = {0, 0.0};
  name->clear();
  PQDIF_E_Collection* main = GetMainCollection();
  PQDIF_E_Scalar* s = FindScalarInCollection(main, tagTimeStart);
  if (!s || !s->GetValueTimeStamp(start)) return false;
  PQDIF_E_Scalar* c = FindScalarInCollection(main, tagTimeCreate);
  if (!c || !c->GetValueTimeStamp(created)) return false;
  PQDIF_E_Vector* n = FindVectorInCollection(main, tagObservationName);
  return n && n->GetValues(name);
}

bool PQDIF_R_Observation::GetTriggerInfo(UINT4* method, PQDIF_E_Vector** pvectTriggerChanIdx, TIMESTAMPPQDIF* triggered,
                                         GUID* category, REAL8* duration) {
  PQDIF_ASSERT(pvectTriggerChanIdx != 0);
  *method = 0;
  *pvectTriggerChanIdx = nullptr;
  *triggered = {0, 0.0};
  *category = ID_DISTURB_1159_NONE;
  *duration = 0.0;
  PQDIF_E_Collection* main = GetMainCollection();
  PQDIF_E_Scalar* m = FindScalarInCollection(main, tagTriggerMethodID);
  if (!m || !m->GetValueUINT4(method)) return false;
  if (*method == 1) {
    PQDIF_E_Vector* v = FindVectorInCollection(main, tagChannelTriggerIdx);
    if (v && v->GetPhysicalType() == ID_PHYS_TYPE_UNS_INTEGER4) *pvectTriggerChanIdx = v;
  }
  if (PQDIF_E_Scalar* t = FindScalarInCollection(main, tagTimeTriggered); t && !t->GetValueTimeStamp(triggered))
    return false;
  if (PQDIF_E_Scalar* c = FindScalarInCollection(main, tagDisturbanceCategoryID); c && !c->GetValueGUID(category))
    return false;
  if (PQDIF_E_Scalar* d = FindScalarInCollection(main, tagCharactDuration); d && !d->GetValueREAL8(duration))
    return false;
  return true;
}

bool PQDIF_R_Observation::GetTriggerMethod(UINT4* method) {
  PQDIF_E_Scalar* m = FindScalarInCollection(GetMainCollection(), tagTriggerMethodID);
  return m && m->GetValueUINT4(method);
}

INT4 PQDIF_R_Observation::AddSeriesArray(INT4 channel, INT4 count, const REAL8* values) {
  auto* vector = static_cast<PQDIF_E_Vector*>(Take(kElementVector));
  if (!vector) {
    PqdifLog("[PQDIF_R_Observation::AddSeriesArray] No Enough Vector!\r\n");
    return -1;
  }
  vector->SetTag(tagSeriesValues);
  vector->SetPhysicalType(ID_PHYS_TYPE_REAL8);
  bool ok = vector->SetCount(count);
  for (INT4 i = 0; ok && i < count; ++i) ok = vector->SetValueREAL8(i, values[i]) != 0;
  const INT4 index = ok ? AddSeriesVector(channel, vector) : -1;
  if (index < 0) GiveBack(vector);
  return index;
}

INT4 PQDIF_R_Observation::AddSeriesScale(INT4 channel, REAL8 offset, REAL8 scale, INT4 count) {
  PQDIF_E_Collection* instances = nullptr;
  PQDIF_E_Collection* seriesInst =
      NewSeriesInstance(channel, "[PQDIF_R_Observation::AddSeriesScale] No Enough Collection!\r\n", &instances);
  if (!seriesInst) return -1;
  const struct {
    const GUID& tag;
    REAL8 value;
    const char* none;
  } scalars[] = {{tagSeriesOffset, offset, "[PQDIF_R_Observation::AddSeriesScale] No Enough Scalar!\r\n"},
                 {tagSeriesScale, scale, "PQDIF_R_Observation::AddSeriesScale() No Enough Scalar!\r\n"}};
  for (const auto& s : scalars) {
    auto* scalar = static_cast<PQDIF_E_Scalar*>(Take(kElementScalar));
    if (!scalar) {
      PqdifLog("%s", s.none);
      GiveBack(seriesInst);
      return -1;
    }
    scalar->SetTag(s.tag);
    scalar->SetValueREAL8(s.value);
    seriesInst->Add(scalar);
  }
  auto* vector = static_cast<PQDIF_E_Vector*>(Take(kElementVector));
  if (!vector) {
    PqdifLog("PQDIF_R_Observation::AddSeriesScale() No Enough Vector!\r\n");
    GiveBack(seriesInst);
    return -1;
  }
  vector->SetTag(tagSeriesValues);
  vector->SetPhysicalType(ID_PHYS_TYPE_REAL8);
  bool ok = vector->SetCount(count);
  for (INT4 i = 0; ok && i < count; ++i) ok = vector->SetValueREAL8(i, offset + scale * i) != 0;
  seriesInst->Add(vector);
  if (!ok || !instances->Add(seriesInst)) {
    GiveBack(seriesInst);
    return -1;
  }
  return instances->GetCount();
}

bool PQDIF_R_Observation::IsSeriesShared(INT4 channel, INT4 series) {
  PQDIF_E_Collection* inst = GetSeriesInst(channel, series);
  return FindScalarInCollection(inst, tagSeriesShareChannelIdx) &&
         FindScalarInCollection(inst, tagSeriesShareSeriesIdx);
}

PQDIF_E_Vector* PQDIF_R_Observation::GetSeriesValuesVector(INT4 channel, INT4 series) {
  PQDIF_E_Collection* inst = GetSeriesInst(channel, series);
  return inst ? static_cast<PQDIF_E_Vector*>(inst->Find(tagSeriesValues, -1)) : nullptr;
}

bool PQDIF_R_Observation::GetSeriesValues(INT4 channel, INT4 series, SeriesValues* out) {
  PQDIF_E_Vector* v = GetSeriesValuesVector(channel, series);
  if (!v || v->GetElementType() == kElementScalar || v->GetElementType() == kElementCollection) return false;
  out->count = v->GetCount();
  if (v->GetValuesREAL8(out->buffer, out->capacity) < 0) {
    out->capacity = -1;
    return false;
  }
  return true;
}

bool PQDIF_R_Observation::GetSeriesScaling(INT4 channel, INT4 series, SeriesScaling* out) {
  PQDIF_E_Collection* inst = GetSeriesInst(channel, series);
  PQDIF_E_Vector* v = GetSeriesValuesVector(channel, series);
  PQDIF_E_Scalar* o = FindScalarInCollection(inst, tagSeriesOffset);
  PQDIF_E_Scalar* s = FindScalarInCollection(inst, tagSeriesScale);
  if (!v || !o || !s) {
    out->offset = out->scale = 0.0;
    out->count = 0;
    return false;
  }
  o->GetValueREAL8(&out->offset);
  s->GetValueREAL8(&out->scale);
  out->count = v->GetCount();
  return true;
}

INT4 PQDIF_R_Observation::GetSeriesValueCount(INT4 channel, INT4 series) {
  PQDIF_E_Vector* v = GetSeriesValuesVector(channel, series);
  return v ? v->GetCount() : 0;
}

bool PQDIF_R_Observation::GetSeriesBaseQuantity(INT4 channel, INT4 series, REAL8* value) {
  PQDIF_E_Scalar* s = FindScalarInCollection(GetSeriesInst(channel, series), tagSeriesBaseQuantity);
  return s && s->GetValueREAL8(value);
}

bool PQDIF_R_Observation::GetSeriesScaleOffset(INT4 channel, INT4 series, REAL8* scale, REAL8* offset) {
  PQDIF_E_Collection* inst = GetSeriesInst(channel, series);
  PQDIF_E_Scalar* s = FindScalarInCollection(inst, tagSeriesScale);
  PQDIF_E_Scalar* o = FindScalarInCollection(inst, tagSeriesOffset);
  return s && o && s->GetValueREAL8(scale) && o->GetValueREAL8(offset);
}

bool PQDIF_R_Observation::HasChannelDefnIdx(INT4 channel, INT4, INT4) {
  return FindScalarInCollection(GetChannelInst(channel), tagChannelDefnIdx) != nullptr;
}

INT4 PQDIF_R_Observation::CountSeriesValues(UINT4 storageMethod, const PQDIF_E_Vector* values) {
  if (!values) return 0;
  if (storageMethod & 1u) return values->GetCount();
  if ((storageMethod & 4u) == 0) return 0;
  int64_t total = 0;
  for (INT4 i = 1; i < values->GetCount(); i += 2) {
    REAL8 x = 0.0;
    values->GetValueAsREAL8(i, &x);
    total += static_cast<int64_t>(std::trunc(std::clamp(x, -2147483648.0, 2147483647.0)));
  }
  return static_cast<INT4>(std::clamp<int64_t>(total, 0, 0x7FFFFFFF));
}

std::unique_ptr<REAL8[]> PQDIF_R_Observation::ExpandSeriesValues(INT4, UINT4 storageMethod, INT4, REAL8 scale,
                                                                 REAL8 offset, const PQDIF_E_Vector* values,
                                                                 INT4* count) {
  *count = CountSeriesValues(storageMethod, values);
  const INT4 n = *count;
  if (n <= 0 || n >= (1 << 29)) return nullptr;
  std::unique_ptr<REAL8[]> out;
  if (storageMethod & 1u) {
    if (n != values->GetCount()) return nullptr;
    out.reset(new (std::nothrow) REAL8[static_cast<size_t>(n)]);
    for (INT4 i = 0; out && i < n; ++i) values->GetValueAsREAL8(i, &out[i]);
  } else if (storageMethod & 4u) {
    out.reset(new (std::nothrow) REAL8[static_cast<size_t>(n)]);
    if (!out) return nullptr;
    REAL8 first = 0.0;
    values->GetValueAsREAL8(0, &first);
    const INT4 runs = static_cast<INT4>(std::clamp(first, 0.0, 1073741823.0));
    REAL8 running = 0.0;
    INT4 filled = 0;
    for (INT4 k = 0; k < runs && 2 * k + 2 < values->GetCount(); ++k) {
      REAL8 length = 0.0, step = 0.0;
      values->GetValueAsREAL8(2 * k + 1, &length);
      values->GetValueAsREAL8(2 * k + 2, &step);
      for (INT4 j = 0; j < static_cast<INT4>(length) && filled < n; ++j) {
        out[filled++] = running;
        running += step;
      }
    }
    for (; filled < n; ++filled) out[filled] = running;
  }
  if (out && (storageMethod & 2u))
    for (INT4 i = 0; i < n; ++i) out[i] = out[i] * scale + offset;
  return out;
}

bool PQDIF_R_Observation::GetSampleTimes(TIMESTAMPPQDIF* out, const REAL8* offsets, INT4 n) {
  TIMESTAMPPQDIF start{}, created{};
  std::string name;
  const bool ok = GetNameAndTimes(&start, &created, &name) || start.day != 0;
  if (ok)
    for (INT4 i = 0; i < n; ++i) out[i] = TsAddSeconds(start, offsets[i]);
  return ok;
}

bool PQDIF_R_Observation2::GetChannelInfo(INT4, PQDIFChannelInstInfo*) { return ChannelInfoNotImplemented(); }

bool PQDIF_R_Observation2::GetChannelInfo(INT4, UINT4*) { return ChannelInfoNotImplemented(); }

bool PQDIF_R_Observation2::GetChannelInfo(INT4, REAL8*, INT2*) { return ChannelInfoNotImplemented(); }
