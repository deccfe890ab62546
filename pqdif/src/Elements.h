// The in-memory element tree of a record body: collections of up to 800 children, scalars of one
// value and vectors of values of one physical type. Elements come from the object pool.
#pragma once
#include <cstring>
#include <string>

#include "PqdifRecord.h"
#include "pqdif_vocabulary.h"

// Kinds returned by GetElementType, which FindScalar and FindVector test before casting an element
// down. Find treats -1, the value of kElementBase, as a wildcard.
enum : INT4 {
  kElementBase = -1,
  kElementCollection = 1,
  kElementScalar = 2,
  kElementVector = 3,
  kElementBigVector = 5,
};

// Base of the tree nodes: a tag by which a collection finds the node, and the physical type that
// tells how its bytes are read.
class PQDIF_E_Element : public PQDIFRecord {
 public:
  virtual INT4 GetElementType() const { return kElementBase; }
  // Virtual because a vector has to recount its used bytes when the type changes; here only the
  // type is recorded.
  virtual void SetPhysicalType(UINT4 type) { m_PhysicalType = type; }

  const GUID& GetTag() const { return m_Tag; }
  void SetTag(const GUID& tag) { m_Tag = tag; }
  UINT4 GetPhysicalType() const { return m_PhysicalType; }
  // Bytes per value of the current physical type. In a vector it is the factor between element
  // counts and byte counts, so both shift when the type does.
  INT4 GetSize() const { return GetNumBytesByType(static_cast<INT4>(m_PhysicalType)); }

 protected:
  // Brings the shared fields back to their starting state; the Init methods and the vector's Reset
  // rely on it.
  void ClearTagAndType() {
    m_Tag = GUID{};
    m_PhysicalType = 0;
  }

 private:
  GUID m_Tag{};
  // 0 stands for no type set; a scalar refuses GetValue in that state.
  UINT4 m_PhysicalType = 0;
};

// One value held inline together with its physical type. Typed getters demand the type used when
// storing and convert nothing: a value stored with SetValueINT2 cannot be read with GetValueINT4.
class PQDIF_E_Scalar : public PQDIF_E_Element {
 public:
  INT4 GetElementType() const override { return kElementScalar; }
  void Init();
  // Nothing is allocated, so clearing tag, type and bytes is a full reset.
  void Reset() { Init(); }

  bool SetValue(UINT4 type, const uint8_t* bytes);
  bool GetValue(UINT4* type, uint8_t bytes[16]) const;

  // Each typed setter records its type and bytes in one step and returns true in all cases.
  bool SetValueUINT2(UINT2 v) { return SetTyped(ID_PHYS_TYPE_UNS_INTEGER2, v); }
  bool SetValueINT2(INT2 v) { return SetTyped(ID_PHYS_TYPE_INTEGER2, v); }
  bool SetValueUINT4(UINT4 v) { return SetTyped(ID_PHYS_TYPE_UNS_INTEGER4, v); }
  bool SetValueINT4(INT4 v) { return SetTyped(ID_PHYS_TYPE_INTEGER4, v); }
  // Widened to an INT4 because a C++ bool may be narrower than the 4 bytes that GetValueBOOL4
  // reads.
  bool SetValueBOOL4(bool v) { return SetTyped(ID_PHYS_TYPE_BOOLEAN4, static_cast<INT4>(v ? 1 : 0)); }
  bool SetValueREAL4(REAL4 v) { return SetTyped(ID_PHYS_TYPE_REAL4, v); }
  bool SetValueREAL8(REAL8 v) { return SetTyped(ID_PHYS_TYPE_REAL8, v); }
  bool SetValueCOMPLEX8(COMPLEX8 v) { return SetTyped(ID_PHYS_TYPE_COMPLEX8, v); }
  bool SetValueCOMPLEX16(COMPLEX16 v) { return SetTyped(ID_PHYS_TYPE_COMPLEX16, v); }
  bool SetValueGUID(const GUID& v) { return SetTyped(ID_PHYS_TYPE_GUID, v); }
  bool SetValueTimeStamp(const TIMESTAMPPQDIF& v) { return SetTyped(ID_PHYS_TYPE_TIMESTAMPPQDIF, v); }

  // The typed getters return false and leave *v untouched when the stored type differs.
  bool GetValueUINT2(UINT2* v) const { return GetTyped(ID_PHYS_TYPE_UNS_INTEGER2, v); }
  bool GetValueINT2(INT2* v) const { return GetTyped(ID_PHYS_TYPE_INTEGER2, v); }
  bool GetValueUINT4(UINT4* v) const { return GetTyped(ID_PHYS_TYPE_UNS_INTEGER4, v); }
  bool GetValueINT4(INT4* v) const { return GetTyped(ID_PHYS_TYPE_INTEGER4, v); }
  bool GetValueBOOL4(INT4* v) const;
  bool GetValueREAL4(REAL4* v) const { return GetTyped(ID_PHYS_TYPE_REAL4, v); }
  bool GetValueREAL8(REAL8* v) const { return GetTyped(ID_PHYS_TYPE_REAL8, v); }
  bool GetValueCOMPLEX8(COMPLEX8* v) const { return GetTyped(ID_PHYS_TYPE_COMPLEX8, v); }
  bool GetValueCOMPLEX16(COMPLEX16* v) const { return GetTyped(ID_PHYS_TYPE_COMPLEX16, v); }
  bool GetValueGUID(GUID* v) const { return GetTyped(ID_PHYS_TYPE_GUID, v); }
  bool GetValueTimeStamp(TIMESTAMPPQDIF* v) const { return GetTyped(ID_PHYS_TYPE_TIMESTAMPPQDIF, v); }

 private:
  template <class T>
  bool SetTyped(UINT4 type, const T& v);
  template <class T>
  bool GetTyped(UINT4 type, T* v) const;

  // Sized for the widest values stored here, such as a GUID or a COMPLEX16.
  uint8_t m_Value[16] = {};
};

// T must be trivially copyable and fit the 16 bytes of m_Value. Bytes past sizeof v keep their
// previous contents.
template <class T>
inline bool PQDIF_E_Scalar::SetTyped(UINT4 type, const T& v) {
  PQDIF_E_Element::SetPhysicalType(type);
  std::memcpy(m_Value, &v, sizeof v);
  return true;
}

// The type is compared before the copy, so a value is not reinterpreted as another type. T must be
// the C++ type that belongs to the given physical type.
template <class T>
inline bool PQDIF_E_Scalar::GetTyped(UINT4 type, T* v) const {
  if (GetPhysicalType() != type) return false;
  std::memcpy(v, m_Value, sizeof *v);
  return true;
}

// Array of values in a byte buffer whose capacity is set by Init and does not grow on writing. The
// length is kept in bytes, and counts and offsets are derived from it through GetSize(), so a type
// must be set before elements are counted or accessed.
class PQDIF_E_Vector : public PQDIF_E_Element {
 public:
  ~PQDIF_E_Vector() override;
  // Reports the kind given to Init, so one class serves both ordinary and big vectors.
  INT4 GetElementType() const override { return m_Kind; }
  void SetPhysicalType(UINT4 type) override;

  // Pool only: capacity in bytes and the kind it reports (3 or 5); the buffer is made once.
  void Init(INT4 capacity, INT4 kind);
  // Keeps the buffer, capacity, kind and used byte count; it is Init that sets the count back to
  // 0.
  void Reset() { ClearTagAndType(); }

  bool SetCount(INT4 n);
  bool GetCount(INT4* n) const;
  INT4 GetCount() const;
  // Writing through this pointer does not change the count, so SetCount has to be called
  // separately. At most GetCapacity() bytes may be written.
  uint8_t* GetBuffer() { return m_pBuffer; }
  const uint8_t* GetBuffer() const { return m_pBuffer; }
  INT4 GetCapacity() const { return m_Capacity; }

  bool SetValues(const std::string& text);
  bool GetValues(std::string* text) const;

  // The bulk setters fill from index 0 and switch the vector to their own type, so no earlier
  // SetPhysicalType is needed.
  bool SetValuesINT1(const INT1* v, INT4 n);
  bool SetValuesINT2(const INT2* v, INT4 n);
  bool SetValuesINT4(const INT4* v, INT4 n);
  bool SetValuesUINT4(const UINT4* v, INT4 n);
  bool SetValuesREAL4(const REAL4* v, INT4 n);
  bool SetValuesREAL8(const REAL8* v, INT4 n);
  bool SetValuesTimeStamp(const TIMESTAMPPQDIF* v, INT4 n);

  // max is the room in v counted in elements, not bytes.
  INT4 GetValuesINT1(INT1* v, INT4 max) const { return GetBulk(ID_PHYS_TYPE_INTEGER1, v, max); }
  INT4 GetValuesINT2(INT2* v, INT4 max) const { return GetBulk(ID_PHYS_TYPE_INTEGER2, v, max); }
  INT4 GetValuesINT4(INT4* v, INT4 max) const { return GetBulk(ID_PHYS_TYPE_INTEGER4, v, max); }
  INT4 GetValuesUINT4(UINT4* v, INT4 max) const { return GetBulk(ID_PHYS_TYPE_UNS_INTEGER4, v, max); }
  INT4 GetValuesREAL4(REAL4* v, INT4 max) const { return GetBulk(ID_PHYS_TYPE_REAL4, v, max); }
  INT4 GetValuesTimeStamp(TIMESTAMPPQDIF* v, INT4 max) const { return GetBulk(ID_PHYS_TYPE_TIMESTAMPPQDIF, v, max); }
  INT4 GetValuesREAL8(REAL8* v, INT4 max) const;

  // The indexed setters return the bytes written, so nonzero means success and 0 an index outside
  // the capacity. Each one also switches the whole vector to its type, so elements written earlier
  // under another type are then read differently.
  INT4 SetValueINT1(INT4 i, INT1 v) { return SetAt(ID_PHYS_TYPE_INTEGER1, i, &v); }
  INT4 SetValueINT2(INT4 i, INT2 v) { return SetAt(ID_PHYS_TYPE_INTEGER2, i, &v); }
  INT4 SetValueINT4(INT4 i, INT4 v) { return SetAt(ID_PHYS_TYPE_INTEGER4, i, &v); }
  INT4 SetValueUINT4(INT4 i, UINT4 v) { return SetAt(ID_PHYS_TYPE_UNS_INTEGER4, i, &v); }
  INT4 SetValueREAL4(INT4 i, REAL4 v) { return SetAt(ID_PHYS_TYPE_REAL4, i, &v); }
  INT4 SetValueREAL8(INT4 i, REAL8 v) { return SetAt(ID_PHYS_TYPE_REAL8, i, &v); }
  INT4 SetValueTimeStamp(INT4 i, const TIMESTAMPPQDIF& v) { return SetAt(ID_PHYS_TYPE_TIMESTAMPPQDIF, i, &v); }
  // Indexed reads leave the type alone; a mismatch gives false.
  bool GetValueINT1(INT4 i, INT1* v) const { return GetAt(ID_PHYS_TYPE_INTEGER1, i, v); }
  bool GetValueINT2(INT4 i, INT2* v) const { return GetAt(ID_PHYS_TYPE_INTEGER2, i, v); }
  bool GetValueINT4(INT4 i, INT4* v) const { return GetAt(ID_PHYS_TYPE_INTEGER4, i, v); }
  bool GetValueUINT4(INT4 i, UINT4* v) const { return GetAt(ID_PHYS_TYPE_UNS_INTEGER4, i, v); }
  bool GetValueREAL4(INT4 i, REAL4* v) const { return GetAt(ID_PHYS_TYPE_REAL4, i, v); }
  bool GetValueREAL8(INT4 i, REAL8* v) const { return GetAt(ID_PHYS_TYPE_REAL8, i, v); }
  bool GetValueTimeStamp(INT4 i, TIMESTAMPPQDIF* v) const { return GetAt(ID_PHYS_TYPE_TIMESTAMPPQDIF, i, v); }

  // Raw access in the current type: the caller's array must hold GetSize() bytes, in both
  // directions.
  bool SetValue(INT4 index, const uint8_t* bytes);
  bool GetValue(INT4 index, uint8_t* bytes) const;
  // Numeric access for callers that do not know the stored type. The type must be set beforehand,
  // since unlike the typed setters this one does not choose it.
  bool SetValueAsREAL8(INT4 index, REAL8 x);
  bool GetValueAsREAL8(INT4 index, REAL8* x) const;

 private:
  bool Exists(INT4 index) const;
  void StoreAt(INT4 index, const void* bytes);
  INT4 SetAt(UINT4 type, INT4 index, const void* value);
  bool GetAt(UINT4 type, INT4 index, void* value) const;
  bool SetBulk(UINT4 type, const void* values, INT4 n, const char* message);
  INT4 GetBulk(UINT4 type, void* values, INT4 max) const;

  // Null until the first Init, so Init must run before any element is accessed.
  uint8_t* m_pBuffer = nullptr;
  bool m_OwnsBuffer = false;
  // Counted in bytes, not elements, and kept within m_Capacity.
  INT4 m_Used = 0;
  INT4 m_Capacity = 0;
  INT4 m_Kind = 0;
};

// Ordered list of child pointers with typed access by tag. Children it has accepted are its own to
// release, through its owner's pool, when they are replaced, removed or reset.
class PQDIF_E_Collection : public PQDIF_E_Element {
 public:
  static constexpr INT4 BUFFER_SIZE = 800;

  INT4 GetElementType() const override { return kElementCollection; }
  void Init();
  // Gives every child back to the pool, then empties the collection.
  void Reset();

  INT4 GetCount() const { return m_Count; }
  PQDIF_E_Element* GetAt(INT4 index) const;
  // The returned child still belongs to the collection, so callers must not release it themselves.
  PQDIF_E_Element* Find(const GUID& tag, INT4 elementType) const;
  bool Add(PQDIF_E_Element* element);
  bool AddOrReplace(PQDIF_E_Element* element);
  void RemoveAt(INT4 index);

  // In this and the other setters, replace chooses between AddOrReplace and plain Add; with false,
  // a second child with the same tag is simply appended.
  bool SetVectorString(const GUID& tag, const std::string& text, bool replace);
  void SetVectorString(const GUID& tag, const char* text, bool replace);
  void SetVectorINT1(const GUID& tag, const INT1* v, INT4 n, bool replace);
  void SetVectorINT2(const GUID& tag, const INT2* v, INT4 n, bool replace);
  void SetVectorINT4(const GUID& tag, const INT4* v, INT4 n, bool replace);
  bool SetVectorUINT4(const GUID& tag, const UINT4* v, INT4 n, bool replace);
  void SetVectorREAL4(const GUID& tag, const REAL4* v, INT4 n, bool replace);
  void SetVectorREAL8(const GUID& tag, const REAL8* v, INT4 n, bool replace);
  void SetVectorTimeStamp(const GUID& tag, const TIMESTAMPPQDIF* v, INT4 n, bool replace);

  // The scalar setters return nothing. When no scalar is available or the collection is full, the
  // failure shows up in the log.
  void SetScalarGUID(const GUID& tag, const GUID& v, bool replace);
  void SetScalarTimeStamp(const GUID& tag, const TIMESTAMPPQDIF& v, bool replace);
  void SetScalarUINT2(const GUID& tag, UINT2 v, bool replace);
  void SetScalarINT2(const GUID& tag, INT2 v, bool replace);
  void SetScalarUINT4(const GUID& tag, UINT4 v, bool replace);
  void SetScalarINT4(const GUID& tag, INT4 v, bool replace);
  void SetScalarBOOL4(const GUID& tag, bool v, bool replace);
  void SetScalarREAL4(const GUID& tag, REAL4 v, bool replace);
  void SetScalarREAL8(const GUID& tag, REAL8 v, bool replace);
  void SetScalarCOMPLEX8(const GUID& tag, COMPLEX8 v, bool replace);
  void SetScalarCOMPLEX16(const GUID& tag, COMPLEX16 v, bool replace);

  // size is the full length of the buffer, terminator included, and must be at least 1.
  bool GetVectorString(const GUID& tag, char* buffer, INT4 size) const;
  // The result is the number of elements copied or a negative value, so test for greater than 0
  // rather than for nonzero.
  INT4 GetVectorINT1(const GUID& tag, INT1* v, INT4 max) const;
  INT4 GetVectorINT2(const GUID& tag, INT2* v, INT4 max) const;
  INT4 GetVectorINT4(const GUID& tag, INT4* v, INT4 max) const;
  INT4 GetVectorUINT4(const GUID& tag, UINT4* v, INT4 max) const;
  INT4 GetVectorREAL4(const GUID& tag, REAL4* v, INT4 max) const;
  INT4 GetVectorREAL8(const GUID& tag, REAL8* v, INT4 max) const;
  INT4 GetVectorTimeStamp(const GUID& tag, TIMESTAMPPQDIF* v, INT4 max) const;

  // False covers both a missing tag and a stored type other than the one asked for; *v is then
  // unchanged.
  bool GetScalarGUID(const GUID& tag, GUID* v) const;
  bool GetScalarTimeStamp(const GUID& tag, TIMESTAMPPQDIF* v) const;
  bool GetScalarUINT2(const GUID& tag, UINT2* v) const;
  bool GetScalarINT2(const GUID& tag, INT2* v) const;
  bool GetScalarUINT4(const GUID& tag, UINT4* v) const;
  bool GetScalarINT4(const GUID& tag, INT4* v) const;
  bool GetScalarBOOL4(const GUID& tag, INT4* v) const;
  bool GetScalarREAL4(const GUID& tag, REAL4* v) const;
  bool GetScalarREAL8(const GUID& tag, REAL8* v) const;
  bool GetScalarCOMPLEX8(const GUID& tag, COMPLEX8* v) const;
  bool GetScalarCOMPLEX16(const GUID& tag, COMPLEX16* v) const;

 private:
  PQDIF_E_Scalar* TakeScalar(const char* noneText);
  PQDIF_E_Vector* TakeVector(const char* noneText);
  // The element is either kept or given back to the pool, so callers must not release it after
  // this call.
  void Attach(PQDIF_E_Element* element, bool replace);
  template <class T, class Setter>
  void SetScalar(const GUID& tag, const T& v, bool replace, Setter set, const char* noneText);
  template <class T, class Setter>
  bool SetVector(const GUID& tag, const T* v, INT4 n, bool replace, UINT4 type, Setter set, const char* noneText);
  const PQDIF_E_Scalar* FindScalar(const GUID& tag) const;
  const PQDIF_E_Vector* FindVector(const GUID& tag) const;
  void GiveBack(PQDIF_E_Element* element);

  // Slots below m_Count are packed without gaps, and those from m_Count upward are null.
  PQDIF_E_Element* m_Children[BUFFER_SIZE] = {};
  INT4 m_Count = 0;
};
