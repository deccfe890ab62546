/*
 * Builds and reads a tree of definitions: the main collection holds one list of channels, each
 * channel holds a list of series, and channels and series are addressed by their zero-based place
 * in those lists. SetInfo creates the empty channel list, AddChannelDefn adds a channel with an
 * empty series list, and AddSeriesDefn2 fills that, so they have to be called in this order. Later
 * setters and getters walk the same path down from the main collection on each call and keep no
 * pointers between calls. Some getters insist on every element they read, while others fall back
 * to defaults.
 */
#include "RecordDataSource.h"

#include <algorithm>
#include <cstring>

#include "Control.h"
#include "Log.h"
#include "ObjectPool.h"
#include "RecordContainer.h"
#include "pqdif.h"

// Both the element kind and the tag must match before the cast, so a foreign element at that index
// gives null instead of being read as a collection. A null parent gives null too, which lets
// lookups be chained.
PQDIF_E_Collection* TaggedCollectionAt(PQDIF_E_Collection* parent, INT4 index, const GUID& tag) {
  if (!parent) return nullptr;
  PQDIF_E_Element* child = parent->GetAt(index);
  if (!child || child->GetElementType() != kElementCollection || !IsGuidEqual(child->GetTag(), tag)) return nullptr;
  return static_cast<PQDIF_E_Collection*>(child);
}

// Gets a collection that belongs to no parent yet. It can be null when the pool has none to give,
// so callers test it before setting a tag.
PQDIF_E_Collection* PQDIF_R_DataSource::TakeCollection() {
  return static_cast<PQDIF_E_Collection*>(m_Record.GetOwner()->GetObjectPool()->GetElementObject(kElementCollection));
}

// Stores the identity elements and then an empty channel list. Only the text setters are checked;
// a failure there returns before the channel list is made, and AddChannelDefn then has nothing to
// add to.
bool PQDIF_R_DataSource::SetInfo(const PQDIFDataSourceInfo* info) {
  PQDIF_E_Collection* main = m_Record.GetMainCollection();
  if (!main) return false;
  main->SetScalarGUID(tagDataSourceTypeID, info->dataSourceType, true);
  main->SetScalarGUID(tagVendorID, info->vendor, true);
  main->SetScalarGUID(tagEquipmentID, info->equipment, true);
  main->SetScalarTimeStamp(tagEffective, info->effective, true);
  // One row for each text. Rows marked optional, the owner and the location, are left out when
  // they hold the unset text; the others are stored regardless.
  const struct {
    const GUID& tag;
    const char (&text)[256];
    bool optional;
    const char* failure;
  } texts[] = {
      {tagSerialNumberDS, info->serialNumber, false,
       "PQDIF_R_DataSource::SetInfo() -->SetVectorString Return 1 Failed!\r\n"},
      {tagVersionDS, info->version, false, "PQDIF_R_DataSource::SetInfo() -->SetVectorString Return 2 Failed!\r\n"},
      {tagNameDS, info->name, false, "PQDIF_R_DataSource::SetInfo() -->SetVectorString Return 3 Failed!\r\n"},
      {tagOwnerDS, info->owner, true, "PQDIF_R_DataSource::SetInfo() -->SetVectorString Return 4 Failed!\r\n"},
      {tagLocationDS, info->location, true, "PQDIF_R_DataSource::SetInfo() -->SetVectorString Return 5 Failed!\r\n"},
      {tagTimeZoneDS, info->timeZone, false, "PQDIF_R_DataSource::SetInfo() -->SetVectorString Return 6 Failed!\r\n"},
  };
  for (const auto& t : texts) {
    // Reads at most 255 characters, so a field without a terminator is not read past its end.
    const std::string text(t.text, strnlen(t.text, 255));
    if (t.optional && IsUnsetText(text.c_str())) continue;
    if (!main->SetVectorString(t.tag, text, true)) {
      // The message goes in as an argument, not as the format, so a percent sign in it would be
      // printed as it is.
      PqdifLog("%s", t.failure);
      return false;
    }
  }
  PQDIF_E_Collection* defns = TakeCollection();
  if (!defns) {
    PqdifLog("PQDIF_R_DataSource::SetInfo() No Enough Big Collection!\r\n");
    return false;
  }
  // GetChannelDefns finds the list by this tag, so without it no channel could be added or read.
  defns->SetTag(tagChannelDefns);
  return main->Add(defns);
}

// Returns the new channel's index, which the series methods take as their channel argument, or -1
// on failure.
INT4 PQDIF_R_DataSource::AddChannelDefn(const PQDIFChannelDefnInfo* info) {
  PQDIF_E_Collection* defns = GetChannelDefns();
  if (!defns) return -1;
  PQDIF_E_Collection* defn = TakeCollection();
  if (!defn) {
    PqdifLog("PQDIF_R_DataSource::AddChannelDefn() No Enough Collection!\r\n");
    return -1;
  }
  defn->SetTag(tagOneChannelDefn);
  defn->SetVectorString(tagChannelName, std::string(info->name, strnlen(info->name, 255)), true);
  defn->SetScalarUINT4(tagPhaseID, info->phase, true);
  defn->SetScalarUINT4(tagQuantityMeasuredID, info->quantityMeasured, true);
  defn->SetScalarGUID(tagQuantityTypeID, info->quantityType, true);
  // Each channel gets its own series list even while it has no series; AddSeriesDefn2 looks for
  // that list and does not create it.
  PQDIF_E_Collection* series = TakeCollection();
  if (!series) {
    PqdifLog("PQDIF_R_DataSource::AddChannelDefn() No Enough Collection!\r\n");
    return -1;
  }
  series->SetTag(tagSeriesDefns);
  defn->Add(series);
  if (!defns->Add(defn)) return -1;
  // The new channel is the last child, so its index is the count less one: the first channel gives
  // 1 - 1 = 0.
  return GetChannelDefnCount() - 1;
}

// Returns the index of the new series within its channel, or -1 when the channel does not exist or
// the definition can't be added.
INT4 PQDIF_R_DataSource::AddSeriesDefn2(INT4 channel, const PQDIFSeriesDefnInfo* info) {
  PQDIF_E_Collection* series = GetSeriesDefns(GetChannelDefn(channel));
  if (!series) return -1;
  PQDIF_E_Collection* defn = TakeCollection();
  if (!defn) {
    PqdifLog("PQDIF_R_DataSource::AddSeriesDefn2() No Enough Collection!\r\n");
    return -1;
  }
  defn->SetTag(tagOneSeriesDefn);
  defn->SetScalarGUID(tagValueTypeID, info->valueType, true);
  // A prefix of 0 is not stored, and GetSeriesDefn2 reports a missing prefix as 6, so 0 written
  // here reads back as 6.
  if (info->greekPrefix != 0) defn->SetScalarUINT4(tagHintGreekPrefixID, info->greekPrefix, true);
  defn->SetScalarUINT4(tagQuantityUnitsID, info->units, true);
  defn->SetScalarGUID(tagQuantityCharacteristicID, info->quantityCharacteristic, true);
  defn->SetScalarUINT4(tagStorageMethodID, info->storageMethod, true);
  // Zero, negative and NaN values all fail this test and add no element; GetSeriesDefnNominal then
  // returns false with -1.0.
  if (info->nominalQuantity > 0.0) defn->SetScalarREAL8(tagSeriesNominalQuantity, info->nominalQuantity, true);
  if (!series->Add(defn)) return -1;
  return GetSeriesDefnCount(channel) - 1;
}

// Updates the nominal value or adds the element if the series has none. Unlike AddSeriesDefn2 it
// stores zero and negative values as well.
bool PQDIF_R_DataSource::SetSeriesDefnNominal(INT4 channel, INT4 series, REAL8 value) {
  PQDIF_E_Collection* defn = GetSeriesDefn(channel, series);
  if (!defn) return false;
  PQDIF_E_Scalar* scalar = m_Record.FindScalarInCollection(defn, tagSeriesNominalQuantity);
  if (!scalar) {
    scalar = static_cast<PQDIF_E_Scalar*>(m_Record.GetOwner()->GetObjectPool()->GetElementObject(kElementScalar));
    if (!scalar) {
      PqdifLog("[PQDIF_R_DataSource::SetSeriesDefnNominal] No Enough Scalar!\r\n");
      return false;
    }
    scalar->SetTag(tagSeriesNominalQuantity);
    if (!defn->Add(scalar)) {
      // After a failed Add the scalar belongs to no collection, so it has to go back to the pool
      // here or nobody would return it.
      m_Record.GetOwner()->GetObjectPool()->ReleaseElementObject(scalar);
      return false;
    }
  }
  return scalar->SetValueREAL8(value);
}

PQDIF_E_Collection* PQDIF_R_DataSource::GetChannelDefns() {
  return m_Record.FindCollectionInCollection(m_Record.GetMainCollection(), tagChannelDefns);
}

// Tells a missing list, -1, from an empty one, 0.
INT4 PQDIF_R_DataSource::GetChannelDefnCount() {
  PQDIF_E_Collection* defns = GetChannelDefns();
  return defns ? defns->GetCount() : -1;
}

PQDIF_E_Collection* PQDIF_R_DataSource::GetChannelDefn(INT4 channel) {
  return TaggedCollectionAt(GetChannelDefns(), channel, tagOneChannelDefn);
}

PQDIF_E_Collection* PQDIF_R_DataSource::GetSeriesDefns(PQDIF_E_Collection* channelDefn) {
  return m_Record.FindCollectionInCollection(channelDefn, tagSeriesDefns);
}

// Gives -1 when the channel or its series list is missing, and 0 for a channel that has no series
// yet.
INT4 PQDIF_R_DataSource::GetSeriesDefnCount(INT4 channel) {
  PQDIF_E_Collection* series = GetSeriesDefns(GetChannelDefn(channel));
  return series ? series->GetCount() : -1;
}

// Takes a channel definition already looked up, so a caller that goes through many series need not
// search for the channel each time.
PQDIF_E_Collection* PQDIF_R_DataSource::GetSeriesDefnAt(PQDIF_E_Collection* channelDefn, INT4 series) {
  return TaggedCollectionAt(GetSeriesDefns(channelDefn), series, tagOneSeriesDefn);
}

PQDIF_E_Collection* PQDIF_R_DataSource::GetSeriesDefn(INT4 channel, INT4 series) {
  return GetSeriesDefnAt(GetChannelDefn(channel), series);
}

// Strict reader: value type, units, characteristic and storage method must all be present and
// readable. The nominal quantity is not filled in. On false, some fields of info may already have
// been overwritten.
bool PQDIF_R_DataSource::GetSeriesDefn2(INT4 channel, INT4 series, PQDIFSeriesDefnInfo* info) {
  PQDIF_E_Collection* defn = GetSeriesDefn(channel, series);
  if (!defn) return false;
  PQDIF_E_Scalar* valueType = m_Record.FindScalarInCollection(defn, tagValueTypeID);
  if (!valueType) return false;
  bool good = valueType->GetValueGUID(&info->valueType);
  PQDIF_E_Scalar* units = m_Record.FindScalarInCollection(defn, tagQuantityUnitsID);
  // Tests the result of the previous read together with the next lookup; the same pattern carries
  // a failed read through the steps below until one of them returns.
  if (!units || !good) return false;
  good = units->GetValueUINT4(&info->units);
  PQDIF_E_Scalar* greek = m_Record.FindScalarInCollection(defn, tagHintGreekPrefixID);
  // The prefix is the one optional element: without it the result is 6 and the call can still
  // succeed. A prefix that is present but can't be read makes good false.
  if (greek && good) good = greek->GetValueUINT4(&info->greekPrefix);
  else info->greekPrefix = 6;
  PQDIF_E_Scalar* characteristic = m_Record.FindScalarInCollection(defn, tagQuantityCharacteristicID);
  if (!characteristic || !good) return false;
  good = characteristic->GetValueGUID(&info->quantityCharacteristic);
  PQDIF_E_Scalar* method = m_Record.FindScalarInCollection(defn, tagStorageMethodID);
  if (!method || !good) return false;
  return method->GetValueUINT4(&info->storageMethod);
}

// Sets -1.0 before the lookup, so the output is defined even when the series or its nominal
// element is missing.
bool PQDIF_R_DataSource::GetSeriesDefnNominal(INT4 channel, INT4 series, REAL8* value) {
  *value = -1.0;
  PQDIF_E_Scalar* s = m_Record.FindScalarInCollection(GetSeriesDefn(channel, series), tagSeriesNominalQuantity);
  return s && s->GetValueREAL8(value);
}

// Gives no default: *method is meaningful only when the result is true.
bool PQDIF_R_DataSource::GetSeriesDefnStorageMethod(INT4 channel, INT4 series, UINT4* method) {
  PQDIF_E_Scalar* s = m_Record.FindScalarInCollection(GetSeriesDefn(channel, series), tagStorageMethodID);
  return s && s->GetValueUINT4(method);
}

namespace {

// Keeps an absent scalar apart from one whose getter refused the read, because callers differ in
// which of the two they accept.
enum class Read { Missing, OtherType, Done };

// Looks up one scalar and reads it with the getter passed in; the type of out has to match that
// getter. A null collection counts as Missing, so a failed lookup can be passed straight in. When
// the scalar is missing, *out is not touched and keeps the caller's default.
template <class T>
Read ReadScalar(PQDIF_E_Collection* coll, const GUID& tag, bool (PQDIF_E_Scalar::*get)(T*) const, T* out) {
  auto* s = coll ? static_cast<PQDIF_E_Scalar*>(coll->Find(tag, kElementScalar)) : nullptr;
  if (!s) return Read::Missing;
  return (s->*get)(out) ? Read::Done : Read::OtherType;
}

// The out buffer must have room for 256 characters, as up to 255 are copied and a zero follows. If
// the vector is missing or can't be read as text, out stays unchanged.
bool ReadText(PQDIF_E_Collection* coll, const GUID& tag, char* out) {
  auto* v = coll ? static_cast<PQDIF_E_Vector*>(coll->Find(tag, kElementVector)) : nullptr;
  std::string text;
  if (!v || !v->GetValues(&text)) return false;
  const size_t n = std::min<size_t>(text.size(), 255);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
  return true;
}

}  // namespace

// Shared by the four setters below, which differ only in the tag. True means that the series was
// found; the outcome of the store itself is not reported.
bool PQDIF_R_DataSource::SetSeriesDefnUINT4(INT4 channel, INT4 series, const GUID& tag, UINT4 value) {
  PQDIF_E_Collection* defn = GetSeriesDefn(channel, series);
  if (!defn) return false;
  defn->SetScalarUINT4(tag, value, true);
  return true;
}
bool PQDIF_R_DataSource::SetSeriesDefnGreekPrefix(INT4 channel, INT4 series, UINT4 value) {
  return SetSeriesDefnUINT4(channel, series, tagHintGreekPrefixID, value);
}
bool PQDIF_R_DataSource::SetSeriesDefnPreferredUnits(INT4 channel, INT4 series, UINT4 value) {
  return SetSeriesDefnUINT4(channel, series, tagHintPreferredUnitsID, value);
}
bool PQDIF_R_DataSource::SetSeriesDefnDefaultDisplay(INT4 channel, INT4 series, UINT4 value) {
  return SetSeriesDefnUINT4(channel, series, tagHintDefaultDisplayID, value);
}
bool PQDIF_R_DataSource::SetSeriesDefnSignificantDigits(INT4 channel, INT4 series, UINT4 value) {
  return SetSeriesDefnUINT4(channel, series, tagQuantitySignificantDigitsID, value);
}
// Same rule as SetSeriesDefnUINT4, for a floating-point value.
bool PQDIF_R_DataSource::SetSeriesDefnResolution(INT4 channel, INT4 series, REAL8 value) {
  PQDIF_E_Collection* defn = GetSeriesDefn(channel, series);
  if (!defn) return false;
  defn->SetScalarREAL8(tagQuantityResolutionID, value, true);
  return true;
}

// Stops at the first missing element. A scalar that is present but refuses the read still counts
// as found and leaves its field alone, while a text must be read successfully. Effective time,
// owner, location and time zone are not filled in.
bool PQDIF_R_DataSource::GetInfo(PQDIFDataSourceInfo* info) {
  PQDIF_E_Collection* main = m_Record.GetMainCollection();
  return ReadScalar(main, tagDataSourceTypeID, &PQDIF_E_Scalar::GetValueGUID, &info->dataSourceType) != Read::Missing &&
         ReadScalar(main, tagVendorID, &PQDIF_E_Scalar::GetValueGUID, &info->vendor) != Read::Missing &&
         ReadScalar(main, tagEquipmentID, &PQDIF_E_Scalar::GetValueGUID, &info->equipment) != Read::Missing &&
         ReadText(main, tagSerialNumberDS, info->serialNumber) && ReadText(main, tagVersionDS, info->version) &&
         ReadText(main, tagNameDS, info->name);
}

// Lenient counterpart of GetInfo: it tries all nine elements and returns false only without a main
// collection. A caller that needs to know what was missing has to preset the outputs.
bool PQDIF_R_DataSource::GetInfoFields(GUID* type, GUID* vendor, GUID* equipment, char* serialNumber, char* version,
                                       char* name, char* owner, char* location, char* timeZone) {
  PQDIF_E_Collection* main = m_Record.GetMainCollection();
  if (!main) return false;
  ReadScalar(main, tagDataSourceTypeID, &PQDIF_E_Scalar::GetValueGUID, type);
  ReadScalar(main, tagVendorID, &PQDIF_E_Scalar::GetValueGUID, vendor);
  ReadScalar(main, tagEquipmentID, &PQDIF_E_Scalar::GetValueGUID, equipment);
  ReadText(main, tagSerialNumberDS, serialNumber);
  ReadText(main, tagVersionDS, version);
  ReadText(main, tagNameDS, name);
  ReadText(main, tagOwnerDS, owner);
  ReadText(main, tagLocationDS, location);
  ReadText(main, tagTimeZoneDS, timeZone);
  return true;
}

// Outputs get their defaults before the channel is looked up, so they are defined even when the
// result is false. True means that the channel exists, not that all four elements were there.
bool PQDIF_R_DataSource::GetChannelDefnInfo(INT4 channel, char* name, UINT4* phase, GUID* quantityType,
                                            UINT4* quantityMeasured) {
  name[0] = '\0';
  *phase = 0;
  *quantityType = tagBlank;
  *quantityMeasured = 0;
  PQDIF_E_Collection* defn = GetChannelDefn(channel);
  if (!defn) return false;
  ReadText(defn, tagChannelName, name);
  ReadScalar(defn, tagPhaseID, &PQDIF_E_Scalar::GetValueUINT4, phase);
  ReadScalar(defn, tagQuantityTypeID, &PQDIF_E_Scalar::GetValueGUID, quantityType);
  ReadScalar(defn, tagQuantityMeasuredID, &PQDIF_E_Scalar::GetValueUINT4, quantityMeasured);
  return true;
}

// Only a successful read gives true. AddChannelDefn does not write this element, so a channel made
// by it alone gives false.
bool PQDIF_R_DataSource::GetPrimarySeriesIdx(INT4 channel, UINT4* index) {
  return ReadScalar(GetChannelDefn(channel), tagPrimarySeriesIdx, &PQDIF_E_Scalar::GetValueUINT4, index) == Read::Done;
}

// A missing element keeps its default and is no failure, but one that refuses the read is: a
// series without a storage method gives true and 1 here, where GetSeriesDefn2 gives false.
bool PQDIF_R_DataSource::GetSeriesDefnInfo(INT4 channel, INT4 series, UINT4* units, GUID* valueType,
                                           GUID* characteristic, UINT4* storageMethod) {
  *units = 0;
  *valueType = ID_SERIES_VALUE_TYPE_VAL;
  *characteristic = ID_QC_NONE;
  *storageMethod = 1;
  PQDIF_E_Collection* defn = GetSeriesDefn(channel, series);
  if (!defn) return false;
  return ReadScalar(defn, tagQuantityUnitsID, &PQDIF_E_Scalar::GetValueUINT4, units) != Read::OtherType &&
         ReadScalar(defn, tagValueTypeID, &PQDIF_E_Scalar::GetValueGUID, valueType) != Read::OtherType &&
         ReadScalar(defn, tagQuantityCharacteristicID, &PQDIF_E_Scalar::GetValueGUID, characteristic) !=
             Read::OtherType &&
         ReadScalar(defn, tagStorageMethodID, &PQDIF_E_Scalar::GetValueUINT4, storageMethod) != Read::OtherType;
}

// The digits decide the result: without them the call returns false and leaves 0xFFFFFFFF in
// place. The resolution may be missing, which gives true with 0.0.
bool PQDIF_R_DataSource::GetSeriesDefnPrecision(INT4 channel, INT4 series, UINT4* digits, REAL8* resolution) {
  *digits = 0xFFFFFFFFu;
  *resolution = 0.0;
  PQDIF_E_Collection* defn = GetSeriesDefn(channel, series);
  // A series that was not found is null here; ReadScalar turns that into Missing, so no separate
  // test is needed.
  const Read d = ReadScalar(defn, tagQuantitySignificantDigitsID, &PQDIF_E_Scalar::GetValueUINT4, digits);
  if (d != Read::Done) return false;
  return ReadScalar(defn, tagQuantityResolutionID, &PQDIF_E_Scalar::GetValueREAL8, resolution) != Read::OtherType;
}
