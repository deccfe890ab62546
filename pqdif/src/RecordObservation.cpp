#include "RecordObservation.h"

#include <cmath>
#include <cstring>

#include "Control.h"
#include "Log.h"
#include "ObjectPool.h"
#include "RecordContainer.h"
#include "RecordDataSource.h"
#include "pqdif.h"

namespace {
constexpr INT4 kVectorBytes = 2000;
}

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
  const bool big = values && m_TriggerMethod == 1 &&
                   static_cast<int64_t>(info->valueCount) * 8 > kVectorBytes;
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

INT4 PQDIF_R_Observation::AddSeriesVector(INT4 channel, PQDIF_E_Vector* vector) {
  PQDIF_E_Collection* instances = GetSeriesInstances(GetChannelInst(channel));
  if (!vector || !instances) return -1;
  auto* seriesInst = static_cast<PQDIF_E_Collection*>(Take(kElementCollection));
  if (!seriesInst) {
    PqdifLog("[PQDIF_R_Observation::AddSeriesVector] No Enough Collection!\r\n");
    return -1;
  }
  seriesInst->SetTag(tagOneSeriesInstance);
  vector->SetTag(tagSeriesValues);
  seriesInst->Add(vector);
  if (!instances->Add(seriesInst)) {
    GiveBack(seriesInst);
    return -1;
  }
  return instances->GetCount() - 1;
}

INT4 PQDIF_R_Observation::AddSeriesShared(INT4 channel, UINT4 shareChannel, UINT4 shareSeries) {
  PQDIF_E_Collection* instances = GetSeriesInstances(GetChannelInst(channel));
  if (!instances) return -1;
  auto* seriesInst = static_cast<PQDIF_E_Collection*>(Take(kElementCollection));
  if (!seriesInst) {
    PqdifLog("[PQDIF_R_Observation::AddSeriesShared] No Enough Collection!\r\n");
    return -1;
  }
  seriesInst->SetTag(tagOneSeriesInstance);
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
