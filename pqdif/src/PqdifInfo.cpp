/*
 * Translates GUIDs, identifier numbers and type codes into names, and names back into keys. The
 * constructor of the single instance checks the type sizes, copies the static tables into vectors
 * and sorts three of them by key, as the binary searches in the private Find methods require. The
 * public getters build on those searches and differ in their answer to an unknown key: a fixed
 * text, null or an empty string. Lookups by name or by position within a tag scan the vectors in
 * their sorted order. The vectors do not change after construction, so pointers to their entries
 * stay valid.
 */
#include "PqdifInfo.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "Log.h"
#include "pqdif_vocabulary.h"

namespace {

#include "VocabularyTables.inc"

constexpr const char* kUnrecognized = "< Unrecognized >";

// Needs no order, because FindType scans it. A code added here also needs a line in kTypeSizes
// unless its size is 1.
const NI_Type kTypeEntries[] = {
    {"ID_PHYS_TYPE_BOOLEAN1", nullptr, 1},      {"ID_PHYS_TYPE_BOOLEAN2", nullptr, 2},
    {"ID_PHYS_TYPE_BOOLEAN4", nullptr, 3},      {"ID_PHYS_TYPE_CHAR1", nullptr, 10},
    {"ID_PHYS_TYPE_CHAR2", nullptr, 11},        {"ID_PHYS_TYPE_INTEGER1", nullptr, 20},
    {"ID_PHYS_TYPE_INTEGER2", nullptr, 21},     {"ID_PHYS_TYPE_INTEGER4", nullptr, 22},
    {"ID_PHYS_TYPE_UNS_INTEGER1", nullptr, 30}, {"ID_PHYS_TYPE_UNS_INTEGER2", nullptr, 31},
    {"ID_PHYS_TYPE_UNS_INTEGER4", nullptr, 32}, {"ID_PHYS_TYPE_REAL4", nullptr, 40},
    {"ID_PHYS_TYPE_REAL8", nullptr, 41},        {"ID_PHYS_TYPE_COMPLEX8", nullptr, 42},
    {"ID_PHYS_TYPE_COMPLEX16", nullptr, 43},    {"ID_PHYS_TYPE_TIMESTAMPPQDIF", nullptr, 50},
    {"ID_PHYS_TYPE_GUID", nullptr, 60},
};

// Byte size by code 0..69; every code not listed is 1.
constexpr auto kTypeSizes = [] {
  struct Table {
    uint8_t size[70];
  } t{};
  // Has to run before the lines below. It also covers the one-byte types 1, 10, 20 and 30, which
  // have no line of their own.
  for (auto& s : t.size) s = 1;
  t.size[2] = 2;
  t.size[3] = 4;
  t.size[11] = 2;
  t.size[21] = 2;
  t.size[22] = 4;
  t.size[31] = 2;
  t.size[32] = 4;
  t.size[40] = 4;
  t.size[41] = 8;
  t.size[42] = 8;
  t.size[43] = 16;
  t.size[50] = 12;
  t.size[60] = 16;
  return t;
}();

// Compares raw bytes. This order need not match the written form of a GUID; it only has to be the
// same in sorting and searching.
bool LessGuid(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) < 0; }
bool LessNI_Tag(const NI_Tag& a, const NI_Tag& b) { return LessGuid(a.tag, b.tag); }
bool LessNI_ID_GUID(const NI_ID_GUID& a, const NI_ID_GUID& b) { return LessGuid(a.id, b.id); }
// Orders by tag and then by number, so the identifiers of one tag stand together in ascending
// order.
bool LessNI_ID_Int(const NI_ID_Int& a, const NI_ID_Int& b) {
  const int c = std::memcmp(&a.tag, &b.tag, sizeof(GUID));
  return c != 0 ? c < 0 : a.id < b.id;
}

// Folds only the letters A to Z; all other bytes must match exactly. Neither pointer may be null.
bool SameNameNoCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  // True only if both texts ended together: "ab" against "abc" compares the terminator with 'c'
  // and fails.
  return *a == *b;
}

const char* NameOr(const char* name, const char* fallback) { return name ? name : fallback; }
const char* AliasOrName(const char* alias, const char* name) { return alias ? alias : name; }

}  // namespace

// The result is never zero, but it does not reveal an unknown type: 41 gives 8, while 45, which is
// not listed, and 99, which is out of range, both give 1.
INT4 GetNumBytesByType(INT4 physicalType) {
  if (physicalType < 0 || physicalType >= 70) return 1;
  return kTypeSizes.size[physicalType];
}

// The language builds a local static once, even if several threads make the first call together.
PQDIFInfo& PQDIFInfo::GetInstance() {
  static PQDIFInfo instance;
  return instance;
}

PQDIFInfo::PQDIFInfo() {
  // The size table must agree with the C++ types; a mismatch stops the process when the dictionary
  // is first used.
  PQDIF_ASSERT(GetNumBytesByType(1) == sizeof(BOOL1));
  PQDIF_ASSERT(GetNumBytesByType(2) == sizeof(BOOL2));
  PQDIF_ASSERT(GetNumBytesByType(3) == sizeof(BOOL4));
  PQDIF_ASSERT(GetNumBytesByType(10) == sizeof(CHAR1));
  PQDIF_ASSERT(GetNumBytesByType(11) == sizeof(CHAR2));
  PQDIF_ASSERT(GetNumBytesByType(20) == sizeof(INT1));
  PQDIF_ASSERT(GetNumBytesByType(21) == sizeof(INT2));
  PQDIF_ASSERT(GetNumBytesByType(22) == sizeof(INT4));
  PQDIF_ASSERT(GetNumBytesByType(30) == sizeof(UINT1));
  PQDIF_ASSERT(GetNumBytesByType(31) == sizeof(UINT2));
  PQDIF_ASSERT(GetNumBytesByType(32) == sizeof(UINT4));
  PQDIF_ASSERT(GetNumBytesByType(40) == sizeof(REAL4));
  PQDIF_ASSERT(GetNumBytesByType(41) == sizeof(REAL8));
  PQDIF_ASSERT(GetNumBytesByType(42) == sizeof(COMPLEX8));
  PQDIF_ASSERT(GetNumBytesByType(43) == sizeof(COMPLEX16));
  // Padding inside the structure would make it larger than the 12 bytes in the table and fail
  // here.
  PQDIF_ASSERT(GetNumBytesByType(50) == sizeof(TIMESTAMPPQDIF));
  PQDIF_ASSERT(GetNumBytesByType(60) == sizeof(GUID));
  m_Tags.assign(std::begin(kTagEntries), std::end(kTagEntries));
  m_IdGuids.assign(std::begin(kIdGuidEntries), std::end(kIdGuidEntries));
  m_IdInts.assign(std::begin(kIdIntEntries), std::end(kIdIntEntries));
  m_Types.assign(std::begin(kTypeEntries), std::end(kTypeEntries));
  // Each sort must use the same comparison as the matching lower_bound call. m_Types stays in
  // table order.
  std::sort(m_Tags.begin(), m_Tags.end(), LessNI_Tag);
  std::sort(m_IdGuids.begin(), m_IdGuids.end(), LessNI_ID_GUID);
  std::sort(m_IdInts.begin(), m_IdInts.end(), LessNI_ID_Int);
}

// The search yields the first entry not less than the key, which can be another tag or the end,
// hence both checks. The null names in the key are not compared.
const NI_Tag* PQDIFInfo::FindTag(const GUID& tag) const {
  const NI_Tag key{nullptr, nullptr, tag};
  auto it = std::lower_bound(m_Tags.begin(), m_Tags.end(), key, LessNI_Tag);
  return it != m_Tags.end() && IsGuidEqual(it->tag, tag) ? &*it : nullptr;
}

// Searches by id alone; the tag of the entry plays no part.
const NI_ID_GUID* PQDIFInfo::FindIDGUID(const GUID& id) const {
  const NI_ID_GUID key{nullptr, nullptr, GUID{}, id};
  auto it = std::lower_bound(m_IdGuids.begin(), m_IdGuids.end(), key, LessNI_ID_GUID);
  return it != m_IdGuids.end() && IsGuidEqual(it->id, id) ? &*it : nullptr;
}

// Tag and number form the key together, so equal numbers under different tags stay distinct.
const NI_ID_Int* PQDIFInfo::FindIDInt(const GUID& tag, INT4 value) const {
  const NI_ID_Int key{nullptr, nullptr, tag, value};
  auto it = std::lower_bound(m_IdInts.begin(), m_IdInts.end(), key, LessNI_ID_Int);
  return it != m_IdInts.end() && IsGuidEqual(it->tag, tag) && it->id == value ? &*it : nullptr;
}

// Scans the whole vector, because it is sorted by id and the entries of one tag may be scattered.
// The count drops only on a match: for n = 2 the tests see 2, 1 and 0, and the third match is
// returned. A negative n or one past the last match gives null.
const NI_ID_GUID* PQDIFInfo::FindNthIDGUIDOfTag(const GUID& tag, int n) const {
  for (const auto& e : m_IdGuids)
    if (IsGuidEqual(e.tag, tag) && n-- == 0) return &e;
  return nullptr;
}

// Matches come in ascending number: a tag with the numbers 5, 1 and 3 gives 1 for n = 0 and 5 for
// n = 2.
const NI_ID_Int* PQDIFInfo::FindNthIDIntOfTag(const GUID& tag, int n) const {
  for (const auto& e : m_IdInts)
    if (IsGuidEqual(e.tag, tag) && n-- == 0) return &e;
  return nullptr;
}

const NI_Type* PQDIFInfo::FindType(INT4 type) const {
  for (const auto& e : m_Types)
    if (e.type == type) return &e;
  return nullptr;
}

// Suited to display, as an unknown tag gives a fixed text instead of null.
const char* PQDIFInfo::GetNameOfTag(const GUID& tag) const { return NameOr(GetNameTag(tag), kUnrecognized); }
// Null lets the caller tell an unknown tag from a known one.
const char* PQDIFInfo::GetNameTag(const GUID& tag) const {
  const NI_Tag* e = FindTag(tag);
  return e ? e->name : nullptr;
}
// A tag without an alias gives its name; an unknown tag gives an empty string, not null.
const char* PQDIFInfo::GetAliasTag(const GUID& tag) const {
  const NI_Tag* e = FindTag(tag);
  return e ? AliasOrName(e->alias, e->name) : "";
}
// Ignores ASCII case and takes the first match. The output is left unchanged when the result is
// false.
bool PQDIFInfo::GetTagFromName(const char* name, GUID& tag) const {
  for (const auto& e : m_Tags)
    if (SameNameNoCase(e.name, name)) {
      tag = e.tag;
      return true;
    }
  return false;
}

const char* PQDIFInfo::GetNameOfID(const GUID& id) const { return NameOr(GetNameID(id), kUnrecognized); }
const char* PQDIFInfo::GetNameID(const GUID& id) const {
  const NI_ID_GUID* e = FindIDGUID(id);
  return e ? e->name : nullptr;
}
const char* PQDIFInfo::GetAliasID(const GUID& id) const {
  const NI_ID_GUID* e = FindIDGUID(id);
  return e ? AliasOrName(e->alias, e->name) : "";
}
bool PQDIFInfo::GetIDFromName(const char* name, GUID& id) const {
  for (const auto& e : m_IdGuids)
    if (SameNameNoCase(e.name, name)) {
      id = e.id;
      return true;
    }
  return false;
}

// This overload needs the tag as well, because a number alone does not identify an entry.
const char* PQDIFInfo::GetNameOfID(const GUID& tag, INT4 value) const {
  return NameOr(GetNameID(tag, value), kUnrecognized);
}
const char* PQDIFInfo::GetNameID(const GUID& tag, INT4 value) const {
  const NI_ID_Int* e = FindIDInt(tag, value);
  return e ? e->name : nullptr;
}
const char* PQDIFInfo::GetAliasID(const GUID& tag, INT4 value) const {
  const NI_ID_Int* e = FindIDInt(tag, value);
  return e ? AliasOrName(e->alias, e->name) : "";
}
// Searches the identifiers of all tags and reports the tag it found. If two tags shared a name,
// the one that sorts first would win.
bool PQDIFInfo::GetIDFromName(const char* name, GUID& tag, INT4& value) const {
  for (const auto& e : m_IdInts)
    if (SameNameNoCase(e.name, name)) {
      tag = e.tag;
      value = e.id;
      return true;
    }
  return false;
}

const char* PQDIFInfo::GetNameOfType(INT4 type) const { return NameOr(GetNameType(type), kUnrecognized); }
const char* PQDIFInfo::GetNameType(INT4 type) const {
  const NI_Type* e = FindType(type);
  return e ? e->name : nullptr;
}
const char* PQDIFInfo::GetAliasType(INT4 type) const {
  const NI_Type* e = FindType(type);
  return e ? e->alias : "";
}

// Gives the limit for the position n: valid values run from 0 to this count minus 1.
int PQDIFInfo::CountIDGUIDOfTag(const GUID& tag) const {
  return static_cast<int>(
      std::count_if(m_IdGuids.begin(), m_IdGuids.end(), [&](const NI_ID_GUID& e) { return IsGuidEqual(e.tag, tag); }));
}
int PQDIFInfo::CountIDIntOfTag(const GUID& tag) const {
  return static_cast<int>(
      std::count_if(m_IdInts.begin(), m_IdInts.end(), [&](const NI_ID_Int& e) { return IsGuidEqual(e.tag, tag); }));
}

// The index is a position in the sorted order, so it can shift when tags are added to the table.
bool PQDIFInfo::GetTagByIndex(int index, GUID& tag) const {
  if (index < 0 || index >= static_cast<int>(m_Tags.size())) return false;
  tag = m_Tags[index].tag;
  return true;
}
bool PQDIFInfo::GetTagNameByIndex(int index, std::string& name) const {
  if (index < 0 || index >= static_cast<int>(m_Tags.size())) return false;
  name = m_Tags[index].name;
  return true;
}

// Returns the name and fills in the id; when n has no match it returns null and leaves the id
// alone.
const char* PQDIFInfo::GetIDGUIDOfTag(const GUID& tag, int n, GUID& id) const {
  const NI_ID_GUID* e = FindNthIDGUIDOfTag(tag, n);
  if (!e) return nullptr;
  id = e->id;
  return e->name;
}
const char* PQDIFInfo::GetIDIntOfTag(const GUID& tag, int n, INT4& value) const {
  const NI_ID_Int* e = FindNthIDIntOfTag(tag, n);
  if (!e) return nullptr;
  value = e->id;
  return e->name;
}

// Goes through the tags and, under each one, its integer and then its GUID identifiers, turning
// each key into a name and back.
void PQDIFInfo::SelfCheck() const {
  for (const auto& t : m_Tags) {
    const std::string strName = t.name;
    const GUID guidTag = t.tag;
    GUID guidTmpTag{};
    PQDIF_ASSERT(strName == GetNameOfTag(guidTag));
    PQDIF_ASSERT(strName == GetNameTag(guidTag));
    // Holds only for a tag that has no alias or whose alias equals its name.
    PQDIF_ASSERT(strName == GetAliasTag(guidTag));
    // PQDIF_ASSERT evaluates its expression in every build, so the lookup that fills guidTmpTag
    // does run. Passing requires tag names that differ by more than case.
    PQDIF_ASSERT(GetTagFromName(strName.c_str(), guidTmpTag) && (!memcmp(&guidTmpTag, &guidTag, sizeof(GUID))));
    for (int n = 0; n < CountIDIntOfTag(guidTag); ++n) {
      INT4 iID = 0, iIDTmp = 0;
      // The loop limit keeps this from being null, which std::string does not accept.
      const std::string strIDName = GetIDIntOfTag(guidTag, n, iID);
      PQDIF_ASSERT(strIDName == GetNameOfID(guidTag, iID));
      PQDIF_ASSERT(strIDName == GetNameID(guidTag, iID));
      // The search by name ignores the tag, so a name repeated under another tag can fail here.
      PQDIF_ASSERT(GetIDFromName(strIDName.c_str(), guidTmpTag, iIDTmp) &&
                   (!memcmp(&guidTag, &guidTmpTag, sizeof(GUID))) && iID == iIDTmp);
      std::cout << "nameID =" << strIDName << "valueID = " << iID << std::endl;
    }
    for (int n = 0; n < CountIDGUIDOfTag(guidTag); ++n) {
      GUID guidID{}, guidTmpID{};
      const std::string strIDName = GetIDGUIDOfTag(guidTag, n, guidID);
      PQDIF_ASSERT(strIDName == GetNameOfID(guidID));
      PQDIF_ASSERT(strIDName == GetNameID(guidID));
      PQDIF_ASSERT(GetIDFromName(strIDName.c_str(), guidTmpID) && (!memcmp(&guidID, &guidTmpID, sizeof(GUID))));
      std::printf("    %s %s\n", strIDName.c_str(), GetAliasID(guidID));
    }
  }
}
