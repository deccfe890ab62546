/*
 * Stores typed values in a tree of tagged elements, as raw bytes plus a physical type that decides
 * how they are read back. A typed setter on a collection takes a scalar or vector from the object
 * pool, gives it a tag, a type and a value, then hands it to the collection; an element that
 * cannot be added goes back to the pool. Typed getters look up the tag and yield a value when the
 * stored type matches; numeric conversion is left to the AsREAL8 pair. The pool is reached through
 * the owning control, so a collection needs an owner before it can create or release children.
 */
#include "Elements.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Control.h"
#include "Log.h"
#include "ObjectPool.h"

namespace {

// Truncates toward zero and saturates at the limits of the target (NaN gives 0).
template <class T>
T TruncateTo(double x) {
  // NaN would fail both comparisons below and reach the cast, which is undefined for it.
  if (std::isnan(x)) return 0;
  const double t = std::trunc(x);
  // The limits are compared in double before the cast, because casting an out-of-range double is
  // undefined. For uint32_t, -3.7 becomes -3 and then 0; for int32_t, 3e9 becomes 2147483647.
  if (t <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  if (t >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  return static_cast<T>(t);
}

// Finds the pool through the record's owning control. On null, TakeScalar and TakeVector report
// that no element is available, while GiveBack asserts.
PQDObjectPool* PoolOf(const PQDIFRecord* object) {
  PQDIF_Control* owner = object->GetOwner();
  return owner ? owner->GetObjectPool() : nullptr;
}

}  // namespace

// ---- scalar ----

void PQDIF_E_Scalar::Init() {
  ClearTagAndType();
  std::memset(m_Value, 0, sizeof m_Value);
}

// Stores raw bytes under a type given by the caller, who must supply as many bytes as that type
// occupies, up to 16.
bool PQDIF_E_Scalar::SetValue(UINT4 type, const uint8_t* bytes) {
  PQDIF_E_Element::SetPhysicalType(type);
  // The cap keeps the copy inside m_Value. For an 8-byte type only the first 8 bytes change and
  // the rest keep their earlier contents.
  const INT4 n = std::min<INT4>(GetNumBytesByType(static_cast<INT4>(type)), 16);
  std::memcpy(m_Value, bytes, static_cast<size_t>(n));
  return true;
}

// Type 0 is the state Init leaves, so it counts as no value and both outputs stay untouched.
// Otherwise all 16 bytes are copied whatever the width of the type, so the caller needs the full
// room.
bool PQDIF_E_Scalar::GetValue(UINT4* type, uint8_t bytes[16]) const {
  if (GetPhysicalType() == 0) return false;
  *type = GetPhysicalType();
  std::memcpy(bytes, m_Value, sizeof m_Value);
  return true;
}

// Reads the raw value and folds any nonzero number to 1, so a stored -1 comes out as 1. On a type
// mismatch *v is left alone.
bool PQDIF_E_Scalar::GetValueBOOL4(INT4* v) const {
  INT4 raw = 0;
  if (!GetTyped(ID_PHYS_TYPE_BOOLEAN4, &raw)) return false;
  *v = raw != 0 ? 1 : 0;
  return true;
}

// ---- vector ----

PQDIF_E_Vector::~PQDIF_E_Vector() {
  // The flag is set only where Init allocates, so a vector that was never initialised deletes
  // nothing.
  if (m_OwnsBuffer) delete[] m_pBuffer;
}

// On a repeated call the count, capacity and kind are set again, but the first buffer stays with
// its old bytes. A later capacity must therefore not exceed the size first allocated.
void PQDIF_E_Vector::Init(INT4 capacity, INT4 kind) {
  ClearTagAndType();
  m_Used = 0;
  m_Capacity = capacity;
  m_Kind = kind;
  if (!m_pBuffer) {
    m_pBuffer = new uint8_t[static_cast<size_t>(capacity)]();
    m_OwnsBuffer = true;
  }
}

// Changes how the bytes in use are counted, without converting them. The count is rounded down to
// whole elements: 10 used bytes become 2 elements of a 4-byte type, and m_Used drops to 8.
void PQDIF_E_Vector::SetPhysicalType(UINT4 type) {
  // The base version is named explicitly, since an unqualified call would come back to this
  // override and recurse.
  PQDIF_E_Element::SetPhysicalType(type);
  SetCount(m_Used / GetSize());
}

// Sets how many elements are in use without touching the buffer, so elements gained this way hold
// whatever bytes were there. A refused count leaves m_Used as it was. The physical type must be
// set first, because it fixes the element size.
bool PQDIF_E_Vector::SetCount(INT4 n) {
  // The product is formed in 64 bits: 300,000,000 elements of 8 bytes make 2,400,000,000, which
  // does not fit an INT4 and could otherwise slip past the capacity test.
  const int64_t bytes = static_cast<int64_t>(n) * GetSize();
  if (n < 0 || bytes > m_Capacity) {
    PqdifLog("PQDIF_E_Vector::SetCount Failed! BUFFER_SIZE Not Enough! \r\n");
    return false;
  }
  m_Used = static_cast<INT4>(bytes);
  return true;
}

bool PQDIF_E_Vector::GetCount(INT4* n) const {
  *n = GetCount();
  return true;
}

INT4 PQDIF_E_Vector::GetCount() const { return m_Used / GetSize(); }

// Stores the text plus a terminating zero; the type must already be CHAR1. The terminator is part
// of the count, so "abc" gives a count of 4.
bool PQDIF_E_Vector::SetValues(const std::string& text) {
  const auto length = static_cast<int64_t>(text.size());
  // Equality is refused too, since the terminator needs one more byte: a 16-byte buffer takes at
  // most 15 characters.
  if (length >= m_Capacity) {
    PqdifLog("PQDIF_E_Vector::SetValues --> Input Paramater Is Invalid!\r\n");
    return false;
  }
  if (GetPhysicalType() != ID_PHYS_TYPE_CHAR1) return false;
  if (!SetCount(static_cast<INT4>(length + 1))) {
    PqdifLog("PQDIF_E_Vector::SetValues ---> SetCount Failed! \r\n");
    return false;
  }
  std::memcpy(m_pBuffer, text.data(), text.size());
  m_pBuffer[text.size()] = 0;
  return true;
}

// Reads up to the first zero byte, or all used bytes when there is none, so text stored without a
// terminator also works. An embedded zero ends the result early.
bool PQDIF_E_Vector::GetValues(std::string* text) const {
  if (GetPhysicalType() != ID_PHYS_TYPE_CHAR1) return false;
  const auto* begin = reinterpret_cast<const char*>(m_pBuffer);
  // The search stops at m_Used because bytes beyond it may be left from earlier contents.
  const auto* end = static_cast<const char*>(std::memchr(begin, 0, static_cast<size_t>(m_Used)));
  text->assign(begin, end ? end : begin + m_Used);
  return true;
}

// Shared path of the typed SetValuesXX methods: set the type, set the count, then copy n elements
// in one block. The type comes first because SetCount and the byte total both depend on its
// element size. The caller's array must hold n elements of that size.
bool PQDIF_E_Vector::SetBulk(UINT4 type, const void* values, INT4 n, const char* message) {
  SetPhysicalType(type);
  // A count that does not fit returns here for every type but UNS_INTEGER4, after SetCount has
  // logged it. UNS_INTEGER4 goes on to the next check, which refuses the same count and also logs
  // the byte total and the caller's message.
  if (!SetCount(n) && type != ID_PHYS_TYPE_UNS_INTEGER4) return false;
  const int64_t bytes = static_cast<int64_t>(n) * GetSize();
  if (values == nullptr || n < 0 || bytes > m_Capacity) {
    PqdifLog("AllSize : %lld\r\n", static_cast<long long>(bytes));
    PqdifLog("%s", message);
    return false;
  }
  std::memcpy(m_pBuffer, values, static_cast<size_t>(bytes));
  return true;
}

bool PQDIF_E_Vector::SetValuesINT1(const INT1* v, INT4 n) {
  return SetBulk(ID_PHYS_TYPE_INTEGER1, v, n,
                 "PQDIF_E_Vector::SetValuesXX() --> NULL Pointer Or Beyond BUFFER_SIZE!\r\n");
}
bool PQDIF_E_Vector::SetValuesINT2(const INT2* v, INT4 n) {
  return SetBulk(ID_PHYS_TYPE_INTEGER2, v, n,
                 "PQDIF_E_Vector::SetValuesXX() --> NULL Pointer Or Beyond BUFFER_SIZE!\r\n");
}
bool PQDIF_E_Vector::SetValuesINT4(const INT4* v, INT4 n) {
  return SetBulk(ID_PHYS_TYPE_INTEGER4, v, n,
                 "PQDIF_E_Vector::SetValuesXX() --> NULL Pointer Or Beyond BUFFER_SIZE!\r\n");
}
bool PQDIF_E_Vector::SetValuesREAL4(const REAL4* v, INT4 n) {
  return SetBulk(ID_PHYS_TYPE_REAL4, v, n, "PQDIF_E_Vector::SetValuesXX() --> NULL Pointer Or Beyond BUFFER_SIZE!\r\n");
}
bool PQDIF_E_Vector::SetValuesTimeStamp(const TIMESTAMPPQDIF* v, INT4 n) {
  return SetBulk(ID_PHYS_TYPE_TIMESTAMPPQDIF, v, n,
                 "PQDIF_E_Vector::SetValuesXX() --> NULL Pointer Or Beyond BUFFER_SIZE!\r\n");
}
bool PQDIF_E_Vector::SetValuesUINT4(const UINT4* v, INT4 n) {
  if (!SetBulk(ID_PHYS_TYPE_UNS_INTEGER4, v, n,
               "PQDIF_E_Vector::SetValuesUINT4() --> NULL Pointer Or Beyond BUFFER_SIZE!\r\n"))
    return false;
  // m_Used now equals the bytes just copied. Of the bulk setters, only this one and SetValuesREAL8
  // pass that size to the pool class, and only after success.
  PQDObjectPool::SetMaxVectorBytes(m_Used);
  return true;
}
bool PQDIF_E_Vector::SetValuesREAL8(const REAL8* v, INT4 n) {
  if (!SetBulk(ID_PHYS_TYPE_REAL8, v, n,
               "PQDIF_E_Vector::SetValuesREAL8() --> NULL Pointer Or Beyond BUFFER_SIZE!\r\n"))
    return false;
  PQDObjectPool::SetMaxVectorBytes(m_Used);
  return true;
}

// Copies at most max elements and returns how many were copied; with 5 stored and a max of 2 the
// result is 2. A type mismatch, a max of 0 or less and an empty vector all give 0.
INT4 PQDIF_E_Vector::GetBulk(UINT4 type, void* values, INT4 max) const {
  if (GetPhysicalType() != type || max <= 0) return 0;
  const INT4 n = std::min(max, GetCount());
  std::memcpy(values, m_pBuffer, static_cast<size_t>(n) * static_cast<size_t>(GetSize()));
  return n;
}

// Unlike GetBulk this is all or nothing: room for fewer elements than are stored copies nothing
// and gives -1, as does a wrong type. An empty vector gives 0 when max is 0 or more.
INT4 PQDIF_E_Vector::GetValuesREAL8(REAL8* v, INT4 max) const {
  if (GetPhysicalType() != ID_PHYS_TYPE_REAL8) return -1;
  const INT4 n = GetCount();
  if (max < n) {
    PqdifLog("GetValuesREAL8() :外部缓冲区大小uLength太小或者未设置!\r\n");
    return -1;
  }
  std::memcpy(v, m_pBuffer, static_cast<size_t>(n) * sizeof(REAL8));
  return n;
}

// Tests against the capacity, not the current count, so a write may land beyond the last used
// element and extend the vector. With 16 bytes and a 4-byte type, indexes 0 to 3 pass. The 64-bit
// sum keeps a large index from wrapping.
bool PQDIF_E_Vector::Exists(INT4 index) const {
  return index >= 0 && (static_cast<int64_t>(index) + 1) * GetSize() <= m_Capacity;
}

// Does no range check of its own; SetAt and SetValue call Exists first.
void PQDIF_E_Vector::StoreAt(INT4 index, const void* bytes) {
  const INT4 size = GetSize();
  std::memcpy(m_pBuffer + static_cast<size_t>(index) * size, bytes, static_cast<size_t>(size));
  // The used size grows to cover the element and does not shrink. Writing index 5 of an empty
  // 4-byte vector gives 24 used bytes and a count of 6, while elements 0 to 4 keep the bytes
  // already in the buffer.
  m_Used = std::max(m_Used, (index + 1) * size);
}

// Returns the element size on success and 0 when the index does not fit. The type is switched
// before the index check, because the check needs the new element size, and it stays switched if
// the index is refused.
INT4 PQDIF_E_Vector::SetAt(UINT4 type, INT4 index, const void* value) {
  SetPhysicalType(type);
  if (!Exists(index)) return 0;
  StoreAt(index, value);
  return GetSize();
}

// Needs an exact type match; the index is held against the capacity, as in Exists, and not against
// the count.
bool PQDIF_E_Vector::GetAt(UINT4 type, INT4 index, void* value) const {
  if (GetPhysicalType() != type || !Exists(index)) return false;
  std::memcpy(value, m_pBuffer + static_cast<size_t>(index) * GetSize(), static_cast<size_t>(GetSize()));
  return true;
}

bool PQDIF_E_Vector::SetValue(INT4 index, const uint8_t* bytes) {
  if (!Exists(index)) return false;
  StoreAt(index, bytes);
  return true;
}

bool PQDIF_E_Vector::GetValue(INT4 index, uint8_t* bytes) const {
  if (!Exists(index)) return false;
  std::memcpy(bytes, m_pBuffer + static_cast<size_t>(index) * GetSize(), static_cast<size_t>(GetSize()));
  return true;
}

// Converts x to the vector's current type in a zeroed 16-byte scratch value, then lets SetValue
// copy just the element's own size.
bool PQDIF_E_Vector::SetValueAsREAL8(INT4 index, REAL8 x) {
  uint8_t v[16] = {};
  switch (GetPhysicalType()) {
    case ID_PHYS_TYPE_BOOLEAN1:
    case ID_PHYS_TYPE_CHAR1:
    case ID_PHYS_TYPE_INTEGER1:
    case ID_PHYS_TYPE_BOOLEAN2:
    case ID_PHYS_TYPE_CHAR2:
    case ID_PHYS_TYPE_INTEGER2:
    case ID_PHYS_TYPE_BOOLEAN4:
    case ID_PHYS_TYPE_INTEGER4: {
      // Saturation happens at the 32-bit limits, and narrower types then keep only the low bytes,
      // so 300 written to a one-byte element reads back as 44.
      const int32_t i = TruncateTo<int32_t>(x);
      std::memcpy(v, &i, sizeof i);  // little-endian: the low bytes come first
      break;
    }
    case ID_PHYS_TYPE_UNS_INTEGER1:
    case ID_PHYS_TYPE_UNS_INTEGER2:
    case ID_PHYS_TYPE_UNS_INTEGER4: {
      // Negative input becomes 0, the lower limit of uint32_t.
      const uint32_t u = TruncateTo<uint32_t>(x);
      std::memcpy(v, &u, sizeof u);
      break;
    }
    case ID_PHYS_TYPE_REAL4: {
      const float f = static_cast<float>(x);
      std::memcpy(v, &f, sizeof f);
      break;
    }
    case ID_PHYS_TYPE_REAL8: std::memcpy(v, &x, sizeof x); break;
    case ID_PHYS_TYPE_COMPLEX8: {
      const COMPLEX8 c{static_cast<float>(x), 0.0f};
      std::memcpy(v, &c, sizeof c);
      break;
    }
    case ID_PHYS_TYPE_COMPLEX16: {
      const COMPLEX16 c{x, 0.0};
      std::memcpy(v, &c, sizeof c);
      break;
    }
    case ID_PHYS_TYPE_TIMESTAMPPQDIF: {
      TIMESTAMPPQDIF ts;
      ts.day = TruncateTo<uint32_t>(x);
      // x is a day count whose fraction is the time of day: 1.5 gives day 1 and 0.5 * 86400 =
      // 43200 seconds.
      ts.sec = (x - ts.day) * 86400.0;
      std::memcpy(v, &ts, sizeof ts);
      break;
    }
    // No number is stored for a GUID, yet the call counts as successful and the element keeps its
    // bytes.
    case ID_PHYS_TYPE_GUID: return true;
    default: return false;
  }
  return SetValue(index, v);
}

// Widens one element to a double. *x is cleared first, so it holds 0 whenever the result is false.
bool PQDIF_E_Vector::GetValueAsREAL8(INT4 index, REAL8* x) const {
  *x = 0.0;
  uint8_t v[16] = {};
  const UINT4 type = GetPhysicalType();
  // These types report 0.0 with success, before the index is looked at.
  if (type == ID_PHYS_TYPE_COMPLEX8 || type == ID_PHYS_TYPE_COMPLEX16 || type == ID_PHYS_TYPE_GUID) return true;
  if (!GetValue(index, v)) return false;
  switch (type) {
    case ID_PHYS_TYPE_BOOLEAN1:
    case ID_PHYS_TYPE_CHAR1:
    // The signed cast matters: the byte 0xFF reads as -1 here but as 255 under UNS_INTEGER1.
    case ID_PHYS_TYPE_INTEGER1: *x = static_cast<int8_t>(v[0]); return true;
    case ID_PHYS_TYPE_BOOLEAN2:
    case ID_PHYS_TYPE_CHAR2:
    case ID_PHYS_TYPE_INTEGER2: {
      int16_t i;
      // Copying the bytes avoids reading the array through a pointer of another type, which could
      // break alignment and aliasing rules.
      std::memcpy(&i, v, sizeof i);
      *x = i;
      return true;
    }
    case ID_PHYS_TYPE_BOOLEAN4:
    case ID_PHYS_TYPE_INTEGER4: {
      int32_t i;
      std::memcpy(&i, v, sizeof i);
      *x = i;
      return true;
    }
    case ID_PHYS_TYPE_UNS_INTEGER1: *x = v[0]; return true;
    case ID_PHYS_TYPE_UNS_INTEGER2: {
      uint16_t u;
      std::memcpy(&u, v, sizeof u);
      *x = u;
      return true;
    }
    case ID_PHYS_TYPE_UNS_INTEGER4: {
      uint32_t u;
      std::memcpy(&u, v, sizeof u);
      *x = u;
      return true;
    }
    case ID_PHYS_TYPE_REAL4: {
      float f;
      std::memcpy(&f, v, sizeof f);
      *x = f;
      return true;
    }
    case ID_PHYS_TYPE_REAL8: std::memcpy(x, v, sizeof *x); return true;
    // Seconds become a fraction of a day, so day 2 with 21600 seconds gives 2.25.
    case ID_PHYS_TYPE_TIMESTAMPPQDIF: {
      TIMESTAMPPQDIF ts;
      std::memcpy(&ts, v, sizeof ts);
      *x = ts.day + ts.sec / 86400.0;
      return true;
    }
    default: return false;
  }
}

// ---- collection ----

void PQDIF_E_Collection::Init() {
  ClearTagAndType();
  // The pointers are dropped without being released, so children must already be back in the pool;
  // Reset sees to that first.
  std::fill(std::begin(m_Children), std::end(m_Children), nullptr);
  m_Count = 0;
}

void PQDIF_E_Collection::Reset() {
  for (INT4 i = 0; i < m_Count; ++i) GiveBack(m_Children[i]);
  Init();
}

// Returns an element to the pool of this collection's owner, so an owner with a pool is required
// here.
void PQDIF_E_Collection::GiveBack(PQDIF_E_Element* element) {
  PQDObjectPool* pool = PoolOf(this);
  PQDIF_ASSERT(pool != 0);
  pool->ReleaseElementObject(element);
}

PQDIF_E_Element* PQDIF_E_Collection::GetAt(INT4 index) const {
  return index >= 0 && index < m_Count ? m_Children[index] : nullptr;
}

// Runs through all children without stopping at a match, so among duplicate tags the last one
// wins. An elementType of -1 accepts every kind.
PQDIF_E_Element* PQDIF_E_Collection::Find(const GUID& tag, INT4 elementType) const {
  PQDIF_E_Element* found = nullptr;
  for (INT4 i = 0; i < m_Count; ++i) {
    PQDIF_E_Element* child = m_Children[i];
    if (IsGuidEqual(child->GetTag(), tag) && (elementType == -1 || child->GetElementType() == elementType))
      found = child;
  }
  return found;
}

// On success the collection takes over the element and later gives it back to the pool itself; on
// false the caller still holds it and has to release it. Tags are not compared, so duplicates are
// possible.
bool PQDIF_E_Collection::Add(PQDIF_E_Element* element) {
  if (m_Count >= BUFFER_SIZE) {
    PqdifLog("PQDIF_E_Collection::Add() CollNumInBuffer >= BUFFER_SIZE !\r\n");
    return false;
  }
  m_Children[m_Count++] = element;
  return true;
}

// Puts the element in the place of the first child with the same tag, which keeps the order of the
// others. Without a match it appends, and only then can it fail for lack of room. The element's
// tag must be set before the call.
bool PQDIF_E_Collection::AddOrReplace(PQDIF_E_Element* element) {
  for (INT4 i = 0; i < m_Count; ++i) {
    if (IsGuidEqual(m_Children[i]->GetTag(), element->GetTag())) {
      // The old child is released before its slot is overwritten, since the slot holds the pointer
      // needed to release it.
      GiveBack(m_Children[i]);
      m_Children[i] = element;
      return true;
    }
  }
  return Add(element);
}

void PQDIF_E_Collection::RemoveAt(INT4 index) {
  PQDIF_ASSERT(index >= 0 && index < GetCount());
  GiveBack(m_Children[index]);
  // Closes the gap so that children stay contiguous: removing index 1 of A, B, C leaves A, C and a
  // null in slot 2. The overlap is allowed because the target starts before the source.
  std::copy(m_Children + index + 1, m_Children + m_Count, m_Children + index);
  m_Children[--m_Count] = nullptr;
}

// Without an owner, a pool or a scalar it logs noneText and returns null. The cast relies on the
// pool handing out the kind that was requested.
PQDIF_E_Scalar* PQDIF_E_Collection::TakeScalar(const char* noneText) {
  PQDObjectPool* pool = PoolOf(this);
  auto* scalar = pool ? static_cast<PQDIF_E_Scalar*>(pool->GetElementObject(kElementScalar)) : nullptr;
  if (!scalar) PqdifLog("%s", noneText);
  return scalar;
}

PQDIF_E_Vector* PQDIF_E_Collection::TakeVector(const char* noneText) {
  PQDObjectPool* pool = PoolOf(this);
  auto* vector = pool ? static_cast<PQDIF_E_Vector*>(pool->GetElementObject(kElementVector)) : nullptr;
  if (!vector) PqdifLog("%s", noneText);
  return vector;
}

// Adds a new child; one that cannot be added goes back to the pool at once.
void PQDIF_E_Collection::Attach(PQDIF_E_Element* element, bool replace) {
  if (!(replace ? AddOrReplace(element) : Add(element))) GiveBack(element);
}

// Common body of the SetScalarXX methods. The set argument is the scalar's typed setter, which
// records type and bytes together. The tag has to be in place before Attach, since replacement
// matches on it. If no scalar is available, the collection stays as it was.
template <class T, class Setter>
void PQDIF_E_Collection::SetScalar(const GUID& tag, const T& v, bool replace, Setter set, const char* noneText) {
  PQDIF_E_Scalar* scalar = TakeScalar(noneText);
  if (!scalar) return;
  scalar->SetTag(tag);
  (scalar->*set)(v);
  Attach(scalar, replace);
}

// Common body of the numeric and timestamp SetVectorXX methods, apart from UINT4. T, type and set
// must agree, as the values are copied as raw bytes.
template <class T, class Setter>
bool PQDIF_E_Collection::SetVector(const GUID& tag, const T* v, INT4 n, bool replace, UINT4 type, Setter set,
                                   const char* noneText) {
  // Tested before a vector is taken, so a null array leaves both pool and collection unchanged.
  if (v == nullptr) return false;
  PQDIF_E_Vector* vector = TakeVector(noneText);
  if (!vector) return false;
  vector->SetTag(tag);
  vector->SetPhysicalType(type);
  (vector->*set)(v, n);
  Attach(vector, replace);
  return true;
}

// Empty text is refused before a vector is taken. After that each failing path gives the vector
// back, so on return it is either attached or released.
bool PQDIF_E_Collection::SetVectorString(const GUID& tag, const std::string& text, bool replace) {
  if (text.empty()) {
    PqdifLog("SetVectorString() Failed! text.empty() !\r\n");
    return false;
  }
  PQDIF_E_Vector* vector = TakeVector("[PQDIF_E_Collection::SetVectorString] No Enough Vector!\r\n");
  if (!vector) return false;
  vector->SetTag(tag);
  // SetValues refuses any type but CHAR1, so the type must be set before it.
  vector->SetPhysicalType(ID_PHYS_TYPE_CHAR1);
  if (!vector->SetValues(text)) {
    PqdifLog("PQDIF_E_Collection::SetVectorString ---> SetValues Failed! \r\n");
    GiveBack(vector);
    return false;
  }
  if (!replace) {
    if (!Add(vector)) {
      PqdifLog("SetVectorString() Failed! Add(vector) !\r\n");
      GiveBack(vector);
      return false;
    }
    return true;
  }
  if (!AddOrReplace(vector)) {
    GiveBack(vector);
    return false;
  }
  return true;
}

// Requires a non-null, zero-terminated text. Empty text is not turned away as in the std::string
// overload; SetValues treats it as a single zero byte.
void PQDIF_E_Collection::SetVectorString(const GUID& tag, const char* text, bool replace) {
  PQDIF_ASSERT(0 != text);
  PQDIF_E_Vector* vector = TakeVector("[PQDIF_E_Collection::SetVectorString] No Enough Vector!\r\n");
  if (!vector) return;
  vector->SetTag(tag);
  vector->SetPhysicalType(ID_PHYS_TYPE_CHAR1);
  vector->SetValues(text);
  Attach(vector, replace);
}

void PQDIF_E_Collection::SetVectorINT1(const GUID& tag, const INT1* v, INT4 n, bool replace) {
  SetVector(tag, v, n, replace, ID_PHYS_TYPE_INTEGER1, &PQDIF_E_Vector::SetValuesINT1,
            "[PQDIF_E_Collection::SetVectorINT1] No Enough Vector!\r\n");
}
void PQDIF_E_Collection::SetVectorINT2(const GUID& tag, const INT2* v, INT4 n, bool replace) {
  SetVector(tag, v, n, replace, ID_PHYS_TYPE_INTEGER2, &PQDIF_E_Vector::SetValuesINT2,
            "[PQDIF_E_Collection::SetVectorINT2] No Enough Vector!\r\n");
}
void PQDIF_E_Collection::SetVectorINT4(const GUID& tag, const INT4* v, INT4 n, bool replace) {
  SetVector(tag, v, n, replace, ID_PHYS_TYPE_INTEGER4, &PQDIF_E_Vector::SetValuesINT4,
            "[PQDIF_E_Collection::SetVectorINT4] No Enough Vector!\r\n");
}
void PQDIF_E_Collection::SetVectorREAL4(const GUID& tag, const REAL4* v, INT4 n, bool replace) {
  SetVector(tag, v, n, replace, ID_PHYS_TYPE_REAL4, &PQDIF_E_Vector::SetValuesREAL4,
            "[PQDIF_E_Collection::SetVectorREAL4] No Enough Vector!\r\n");
}
void PQDIF_E_Collection::SetVectorREAL8(const GUID& tag, const REAL8* v, INT4 n, bool replace) {
  SetVector(tag, v, n, replace, ID_PHYS_TYPE_REAL8, &PQDIF_E_Vector::SetValuesREAL8,
            "[PQDIF_E_Collection::SetVectorREAL8] No Enough Vector!\r\n");
}
void PQDIF_E_Collection::SetVectorTimeStamp(const GUID& tag, const TIMESTAMPPQDIF* v, INT4 n, bool replace) {
  SetVector(tag, v, n, replace, ID_PHYS_TYPE_TIMESTAMPPQDIF, &PQDIF_E_Vector::SetValuesTimeStamp,
            "[PQDIF_E_Collection::SetVectorTimeStamp] No Enough Vector!\r\n");
}

// True means the values were stored and the vector is attached. On false, a vector that was taken
// has been given back.
bool PQDIF_E_Collection::SetVectorUINT4(const GUID& tag, const UINT4* v, INT4 n, bool replace) {
  if (v == nullptr) return false;
  PQDIF_E_Vector* vector = TakeVector("[PQDIF_E_Collection::SetVectorUINT4] No Enough Vector!\r\n");
  if (!vector) return false;
  vector->SetTag(tag);
  vector->SetPhysicalType(ID_PHYS_TYPE_UNS_INTEGER4);
  if (!vector->SetValuesUINT4(v, n)) {
    PqdifLog("PQDIF_E_Collection::SetVectorUINT4() --> SetValuesUINT4 Return Failed!\r\n");
    GiveBack(vector);
    return false;
  }
  // An existing child with this tag is released only now, after the new values were stored, so a
  // refused count leaves the old one in place.
  if (!(replace ? AddOrReplace(vector) : Add(vector))) {
    GiveBack(vector);
    return false;
  }
  return true;
}

void PQDIF_E_Collection::SetScalarGUID(const GUID& tag, const GUID& v, bool replace) {
  SetScalar(tag, v, replace, &PQDIF_E_Scalar::SetValueGUID,
            "[PQDIF_E_Collection::SetScalarGUID] No Enough Scalar!\r\n");
}
void PQDIF_E_Collection::SetScalarTimeStamp(const GUID& tag, const TIMESTAMPPQDIF& v, bool replace) {
  SetScalar(tag, v, replace, &PQDIF_E_Scalar::SetValueTimeStamp,
            "[PQDIF_E_Collection::SetScalarTimeStamp] No Enough Scalar!\r\n");
}
void PQDIF_E_Collection::SetScalarUINT2(const GUID& tag, UINT2 v, bool replace) {
  SetScalar(tag, v, replace, &PQDIF_E_Scalar::SetValueUINT2,
            "PQDIF_E_Collection::SetScalarUINT2() No Enough Scalar!\r\n");
}
void PQDIF_E_Collection::SetScalarINT2(const GUID& tag, INT2 v, bool replace) {
  SetScalar(tag, v, replace, &PQDIF_E_Scalar::SetValueINT2,
            "[PQDIF_E_Collection::SetScalarINT2] No Enough Scalar!\r\n");
}
void PQDIF_E_Collection::SetScalarUINT4(const GUID& tag, UINT4 v, bool replace) {
  SetScalar(tag, v, replace, &PQDIF_E_Scalar::SetValueUINT4,
            "[PQDIF_E_Collection::SetScalarUINT4] No Enough Scalar!\r\n");
}
void PQDIF_E_Collection::SetScalarINT4(const GUID& tag, INT4 v, bool replace) {
  SetScalar(tag, v, replace, &PQDIF_E_Scalar::SetValueINT4,
            "[PQDIF_E_Collection::SetScalarINT4] No Enough Scalar!\r\n");
}
// The flag is stored as a 4-byte 0 or 1, and GetScalarBOOL4 reads it back into an INT4 rather than
// a bool.
void PQDIF_E_Collection::SetScalarBOOL4(const GUID& tag, bool v, bool replace) {
  SetScalar(tag, v, replace, &PQDIF_E_Scalar::SetValueBOOL4,
            "[PQDIF_E_Collection::SetScalarBOOL4] No Enough Scalar!\r\n");
}
void PQDIF_E_Collection::SetScalarREAL4(const GUID& tag, REAL4 v, bool replace) {
  SetScalar(tag, v, replace, &PQDIF_E_Scalar::SetValueREAL4,
            "[PQDIF_E_Collection::SetScalarREAL4] No Enough Scalar!\r\n");
}
void PQDIF_E_Collection::SetScalarREAL8(const GUID& tag, REAL8 v, bool replace) {
  SetScalar(tag, v, replace, &PQDIF_E_Scalar::SetValueREAL8,
            "[PQDIF_E_Collection::SetScalarREAL8] No Enough Scalar!\r\n");
}
void PQDIF_E_Collection::SetScalarCOMPLEX8(const GUID& tag, COMPLEX8 v, bool replace) {
  SetScalar(tag, v, replace, &PQDIF_E_Scalar::SetValueCOMPLEX8,
            "[PQDIF_E_Collection::SetScalarCOMPLEX8] No Enough Scalar!\r\n");
}
void PQDIF_E_Collection::SetScalarCOMPLEX16(const GUID& tag, COMPLEX16 v, bool replace) {
  SetScalar(tag, v, replace, &PQDIF_E_Scalar::SetValueCOMPLEX16,
            "[PQDIF_E_Collection::SetScalarCOMPLEX16] No Enough Scalar!\r\n");
}

// The lookup accepts any kind and the kind is tested afterwards, so a later vector with the same
// tag hides an earlier scalar and the result is null.
const PQDIF_E_Scalar* PQDIF_E_Collection::FindScalar(const GUID& tag) const {
  PQDIF_E_Element* e = Find(tag, -1);
  return e && e->GetElementType() == kElementScalar ? static_cast<const PQDIF_E_Scalar*>(e) : nullptr;
}

// Only kElementVector passes; a child that reports kElementBigVector gives null, and the getters
// built on this then act as if the tag were absent.
const PQDIF_E_Vector* PQDIF_E_Collection::FindVector(const GUID& tag) const {
  PQDIF_E_Element* e = Find(tag, -1);
  return e && e->GetElementType() == kElementVector ? static_cast<const PQDIF_E_Vector*>(e) : nullptr;
}

// Text that does not fit is cut and the call still returns true: "voltage" with a size of 5 gives
// "volt" and a zero.
bool PQDIF_E_Collection::GetVectorString(const GUID& tag, char* buffer, INT4 size) const {
  const PQDIF_E_Vector* v = FindVector(tag);
  std::string text;
  if (!v || size < 1 || !v->GetValues(&text)) return false;
  // One byte is held back for the terminator; size is at least 1 here, so the subtraction cannot
  // go below 0.
  const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return true;
}

// Defines one GetVectorXX that forwards to the vector's GetValuesXX. A missing tag gives -1 and a
// wrong type gives 0, except for REAL8, where a wrong type gives -1 as well.
#define PQDIF_VECTOR_GETTER(Name, T)                                                \
  INT4 PQDIF_E_Collection::GetVector##Name(const GUID& tag, T* v, INT4 max) const { \
    const PQDIF_E_Vector* vector = FindVector(tag);                                 \
    return vector ? vector->GetValues##Name(v, max) : -1;                           \
  }
PQDIF_VECTOR_GETTER(INT1, INT1)
PQDIF_VECTOR_GETTER(INT2, INT2)
PQDIF_VECTOR_GETTER(INT4, INT4)
PQDIF_VECTOR_GETTER(UINT4, UINT4)
PQDIF_VECTOR_GETTER(REAL4, REAL4)
PQDIF_VECTOR_GETTER(REAL8, REAL8)
PQDIF_VECTOR_GETTER(TimeStamp, TIMESTAMPPQDIF)
#undef PQDIF_VECTOR_GETTER

#define PQDIF_SCALAR_GETTER(Name, T)                                      \
  bool PQDIF_E_Collection::GetScalar##Name(const GUID& tag, T* v) const { \
    const PQDIF_E_Scalar* scalar = FindScalar(tag);                       \
    return scalar && scalar->GetValue##Name(v);                           \
  }
PQDIF_SCALAR_GETTER(GUID, GUID)
PQDIF_SCALAR_GETTER(TimeStamp, TIMESTAMPPQDIF)
PQDIF_SCALAR_GETTER(UINT2, UINT2)
PQDIF_SCALAR_GETTER(INT2, INT2)
PQDIF_SCALAR_GETTER(UINT4, UINT4)
PQDIF_SCALAR_GETTER(INT4, INT4)
PQDIF_SCALAR_GETTER(BOOL4, INT4)
PQDIF_SCALAR_GETTER(REAL4, REAL4)
PQDIF_SCALAR_GETTER(REAL8, REAL8)
PQDIF_SCALAR_GETTER(COMPLEX8, COMPLEX8)
PQDIF_SCALAR_GETTER(COMPLEX16, COMPLEX16)
#undef PQDIF_SCALAR_GETTER
