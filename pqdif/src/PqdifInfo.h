// The PQDIF dictionary: names of the tags, GUID identifiers, integer identifiers and physical
// types, with lookups by key, by name and by position. One per process, built on first use.
#pragma once
#include <string>
#include <vector>

#include "pqdif_types.h"

struct NI_Tag {
  const char* name;
  const char* alias;
  GUID tag;
};
struct NI_ID_GUID {
  const char* name;
  const char* alias;
  GUID tag;
  GUID id;
};
struct NI_ID_Int {
  const char* name;
  const char* alias;
  GUID tag;
  INT4 id;
};
struct NI_Type {
  const char* name;
  const char* alias;
  INT4 type;
};

class PQDIFInfo {
 public:
  static PQDIFInfo& GetInstance();

  const char* GetNameOfTag(const GUID& tag) const;
  const char* GetNameTag(const GUID& tag) const;
  const char* GetAliasTag(const GUID& tag) const;
  bool GetTagFromName(const char* name, GUID& tag) const;

  const char* GetNameOfID(const GUID& id) const;
  const char* GetNameID(const GUID& id) const;
  const char* GetAliasID(const GUID& id) const;
  bool GetIDFromName(const char* name, GUID& id) const;

  const char* GetNameOfID(const GUID& tag, INT4 value) const;
  const char* GetNameID(const GUID& tag, INT4 value) const;
  const char* GetAliasID(const GUID& tag, INT4 value) const;
  bool GetIDFromName(const char* name, GUID& tag, INT4& value) const;

  const char* GetNameOfType(INT4 type) const;
  const char* GetNameType(INT4 type) const;
  const char* GetAliasType(INT4 type) const;

  int CountIDGUIDOfTag(const GUID& tag) const;
  int CountIDIntOfTag(const GUID& tag) const;
  bool GetTagByIndex(int index, GUID& tag) const;
  bool GetTagNameByIndex(int index, std::string& name) const;
  const char* GetIDGUIDOfTag(const GUID& tag, int n, GUID& id) const;
  const char* GetIDIntOfTag(const GUID& tag, int n, INT4& value) const;

  // Checks every lookup against every entry; stops the program at the first inconsistency.
  void SelfCheck() const;

 private:
  PQDIFInfo();
  const NI_Tag* FindTag(const GUID& tag) const;
  const NI_ID_GUID* FindIDGUID(const GUID& id) const;
  const NI_ID_Int* FindIDInt(const GUID& tag, INT4 value) const;
  const NI_ID_GUID* FindNthIDGUIDOfTag(const GUID& tag, int n) const;
  const NI_ID_Int* FindNthIDIntOfTag(const GUID& tag, int n) const;
  const NI_Type* FindType(INT4 type) const;

  std::vector<NI_Tag> m_Tags;
  std::vector<NI_ID_GUID> m_IdGuids;
  std::vector<NI_ID_Int> m_IdInts;
  std::vector<NI_Type> m_Types;
};
