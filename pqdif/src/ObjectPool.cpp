/*
 * Hands out preallocated elements and records and takes them back through linked free lists. The
 * constructor makes the first arrays, threads their objects onto the lists and clears the
 * process-wide counters. A request for an element counts it, takes one from the list of its kind,
 * adds another array if that list is empty, and runs Init; a release runs Reset and appends the
 * object to the same list. Big vectors get their first array at the first request. Records come
 * from one small array that does not grow, and a single observation object is reused.
 */
#include "ObjectPool.h"

#include <new>

#include "Log.h"

namespace {

// Sizes of the first arrays, in objects. For records the number is also the limit, since none are
// added later.
constexpr INT4 kFirstCollections = 5400;
constexpr INT4 kFirstVectors = 2000;
constexpr INT4 kFirstBigVectors = 12;
constexpr INT4 kFirstScalars = 3000;
constexpr INT4 kRecords = 5;
// Sizes passed to Init. Both kinds of vector are PQDIF_E_Vector objects and differ in this size
// and in their type code.
constexpr INT4 kVectorBytes = 2000;
constexpr INT4 kBigVectorBytes = 163840;

// Shared by all pools in the process: elements handed out and not yet returned, by kind, and then
// the largest sizes reported through the setters.
INT4 g_InUseCollection = 0;
INT4 g_InUseScalar = 0;
INT4 g_InUseVector = 0;
INT4 g_InUseBigVector = 0;
INT4 g_MaxVectorBytes = 0;
INT4 g_MaxBufferBytes = 0;

}  // namespace

// Pushes the objects on the head one by one, so the last array entry is taken first: three objects
// on an empty list are taken in the order 2, 1, 0, and entry 0 is the tail. The list only links
// the objects; the array stays with the caller.
template <class T>
void ObjectPool<T>::AddElements(INT4 n, T* array, PQDIF_Control* owner) {
  PQDIFRecord* elemTmp = array;
  // NewArray returns null when memory runs out, so this stops the process before any object is
  // touched.
  PQDIF_ASSERT(elemTmp);
  m_Count += n;
  for (INT4 i = 0; i < n; ++i) {
    T* object = &array[i];
    object->SetOwner(owner);
    object->SetNext(m_pHead);
    if (!m_pTail) m_pTail = object;
    m_pHead = object;
  }
}

// Unlinks the head, or returns null when the list is empty. The object keeps its old link until
// Put clears it.
template <class T>
T* ObjectPool<T>::Take() {
  if (!m_pHead) return nullptr;
  PQDIFRecord* object = m_pHead;
  m_pHead = object->GetNext();
  // Without this, the next Put would append to an object already handed out and leave the head
  // null.
  if (!m_pHead) m_pTail = nullptr;
  --m_Count;
  return static_cast<T*>(object);
}

// Appends at the tail, so a returned object is reused after those already waiting. It must not be
// in the list already: putting the tail back a second time would link it to itself.
template <class T>
void ObjectPool<T>::Put(T* object) {
  object->SetNext(nullptr);
  if (m_pTail) m_pTail->SetNext(object);
  else m_pHead = object;
  m_pTail = object;
  ++m_Count;
}

// The template bodies are in this file, so a new pooled type needs its own line here before other
// files can use its list.
template class ObjectPool<PQDIF_E_Collection>;
template class ObjectPool<PQDIF_E_Scalar>;
template class ObjectPool<PQDIF_E_Vector>;
template class ObjectPool<PQDIF_R_General>;

template <class T>
T* PQDObjectPool::NewArray(INT4 n) {
  // Gives null instead of throwing; the assertions on the result handle the failure.
  return new (std::nothrow) T[static_cast<size_t>(n)];
}

PQDObjectPool::PQDObjectPool(PQDIF_Control* valPtr) : m_pOwner(valPtr) {
  PQDIF_ASSERT(valPtr != 0);
  // The arrays are made before the lists, which hold raw pointers into them.
  m_CollectionArrays.emplace_back(NewArray<PQDIF_E_Collection>(kFirstCollections));
  m_VectorArrays.emplace_back(NewArray<PQDIF_E_Vector>(kFirstVectors));
  m_ScalarArrays.emplace_back(NewArray<PQDIF_E_Scalar>(kFirstScalars));
  m_Records.reset(NewArray<PQDIF_R_General>(kRecords));
  m_PCollection =
      std::make_unique<ObjectPool<PQDIF_E_Collection>>(kFirstCollections, m_CollectionArrays.back().get(), valPtr);
  m_PVector = std::make_unique<ObjectPool<PQDIF_E_Vector>>(kFirstVectors, m_VectorArrays.back().get(), valPtr);
  m_PScalar = std::make_unique<ObjectPool<PQDIF_E_Scalar>>(kFirstScalars, m_ScalarArrays.back().get(), valPtr);
  m_PRecord = std::make_unique<ObjectPool<PQDIF_R_General>>(kRecords, m_Records.get(), valPtr);
  m_pObservation = std::make_unique<PQDIF_R_Observation>();
  m_pObservation->SetOwner(valPtr);
  m_pValueBuffer.reset(new (std::nothrow) uint8_t[kValueBufferBytes]);
  PQDIF_ASSERT(m_pValueBuffer != 0);
  g_InUseCollection = g_InUseScalar = g_InUseVector = g_InUseBigVector = 0;
  g_MaxVectorBytes = g_MaxBufferBytes = 0;
}

PQDObjectPool::~PQDObjectPool() = default;

// An unsupported type returns null with nothing counted. For the others the count rises before the
// element is obtained, which stays correct because a failed allocation ends the process.
PQDIF_E_Element* PQDObjectPool::GetElementObject(INT4 elementType) {
  INT4* inUse = nullptr;
  INT4* mark = nullptr;
  switch (elementType) {
    case kElementCollection:
      inUse = &g_InUseCollection;
      mark = &m_MarkCollection;
      break;
    case kElementScalar:
      inUse = &g_InUseScalar;
      mark = &m_MarkScalar;
      break;
    case kElementVector:
      inUse = &g_InUseVector;
      mark = &m_MarkVector;
      break;
    case kElementBigVector:
      inUse = &g_InUseBigVector;
      mark = &m_MarkBigVector;
      break;
    default: PqdifLog("[PQDObjectPool::GetElementObject] Not Support ElementType!\r\n"); return nullptr;
  }
  if (++*inUse > *mark) *mark = *inUse - 1;

  // Must come before the code below, since both Take and AddElementToPools dereference
  // m_PBigVector.
  if (elementType == kElementBigVector && !m_BigVectorsMade) {
    m_BigVectorArrays.emplace_back(NewArray<PQDIF_E_Vector>(kFirstBigVectors));
    PQDIF_E_Vector* m_BigerVector = m_BigVectorArrays.back().get();
    PQDIF_ASSERT(m_BigerVector != 0);
    m_PBigVector = std::make_unique<ObjectPool<PQDIF_E_Vector>>(kFirstBigVectors, m_BigerVector, m_pOwner);
    PQDIF_ASSERT(m_PBigVector != 0);
    m_BigVectorsMade = true;
  }

  PQDIF_E_Element* element = nullptr;
  switch (elementType) {
    case kElementCollection: element = m_PCollection->Take(); break;
    case kElementScalar: element = m_PScalar->Take(); break;
    case kElementVector: element = m_PVector->Take(); break;
    // Only kElementBigVector gets here, because the first switch returned for unsupported codes.
    default: element = m_PBigVector->Take(); break;
  }
  if (!element) element = AddElementToPools(elementType);
  PQDIF_ASSERT(element != 0);

  // Init runs on each hand-out, for new and reused objects alike. Vectors are also given their
  // type code, because both kinds share one class and the release has to tell them apart.
  switch (elementType) {
    case kElementCollection: static_cast<PQDIF_E_Collection*>(element)->Init(); break;
    case kElementScalar: static_cast<PQDIF_E_Scalar*>(element)->Init(); break;
    case kElementVector: static_cast<PQDIF_E_Vector*>(element)->Init(kVectorBytes, kElementVector); break;
    default: static_cast<PQDIF_E_Vector*>(element)->Init(kBigVectorBytes, kElementBigVector); break;
  }
  return element;
}

// Adds an array of n objects to the list and takes one of them. The vector of arrays may
// reallocate, but that moves only the pointers, so elements already in use stay where they are.
// The message needs exactly one %d, for n.
template <class T>
PQDIF_E_Element* PQDObjectPool::Grow(INT4 n, std::vector<std::unique_ptr<T[]>>& arrays, ObjectPool<T>& list,
                                     const char* message) {
  arrays.emplace_back(NewArray<T>(n));
  list.AddElements(n, arrays.back().get(), m_pOwner);
  PQDIF_E_Element* newelement = list.Take();
  PQDIF_ASSERT(newelement != 0);
  PqdifLog(message, n);
  return newelement;
}

// Meant for an empty list. With all 2000 first vectors in use, the next request adds 20, takes one
// and leaves 19 free. For big vectors, m_PBigVector must already exist, which GetElementObject
// ensures.
PQDIF_E_Element* PQDObjectPool::AddElementToPools(INT4 elementType) {
  switch (elementType) {
    case kElementCollection:
      return Grow(20, m_CollectionArrays, *m_PCollection,
                  "[AddElementToPools] Successed Add %d Collection Elements!\r\n");
    case kElementScalar:
      return Grow(100, m_ScalarArrays, *m_PScalar, "[AddElementToPools] Successed Add %d Scalar Elements!\r\n");
    case kElementVector:
      return Grow(20, m_VectorArrays, *m_PVector, "[AddElementToPools] Successed Add %d Vector Elements!\r\n");
    case kElementBigVector:
      return Grow(2, m_BigVectorArrays, *m_PBigVector, "[AddElementToPools] Successed Add %d Big Vector Elements!\r\n");
    default: return nullptr;
  }
}

// The cast is unchecked, so T must be the real class of the element and the list must be the one
// for its kind.
template <class T>
void PQDObjectPool::GiveBack(PQDIF_E_Element* element, INT4& inUse, ObjectPool<T>& list) {
  auto* object = static_cast<T*>(element);
  --inUse;
  object->Reset();
  list.Put(object);
}

void PQDObjectPool::ReleaseElementObject(PQDIF_E_Element* element) {
  PQDIF_ASSERT(element != 0);
  // The type is read before GiveBack resets the element.
  switch (element->GetElementType()) {
    case kElementCollection: GiveBack(element, g_InUseCollection, *m_PCollection); break;
    case kElementScalar: GiveBack(element, g_InUseScalar, *m_PScalar); break;
    case kElementVector: GiveBack(element, g_InUseVector, *m_PVector); break;
    case kElementBigVector: GiveBack(element, g_InUseBigVector, *m_PBigVector); break;
    default: PqdifLog("PQDObjectPool::ReleaseElementObject() Error Element !!!\r\n"); break;
  }
}

// The kind is an index into kTags, so the tags must keep the order of the kRecord constants.
// Returns null for a kind outside 0 to 3, or when all five records are in use.
PQDIF_R_General* PQDObjectPool::GetRecordObject(INT4 kind) {
  static const GUID* const kTags[] = {&tagBlank, &tagContainer, &tagRecDataSource, &tagRecMonitorSettings};
  if (kind < 0 || kind > kRecordMonitorSettings) return nullptr;
  PQDIF_R_General* record = m_PRecord->Take();
  if (!record) return nullptr;
  record->InitHeader();
  record->SetTag(*kTags[kind]);
  return record;
}

void PQDObjectPool::ReleaseRecordObject(PQDIF_R_General* record) {
  if (!record) return;
  record->Reset();
  m_PRecord->Put(record);
}

// Returns the same object on each call with its header initialised again, so the caller must have
// finished with the previous observation.
PQDIF_R_Observation* PQDObjectPool::GetObservationObject() {
  m_pObservation->InitHeader();
  m_pObservation->SetOwner(m_pOwner);
  m_pObservation->SetTag(tagRecObservation);
  return m_pObservation.get();
}

// Resets just the observation; elements and other records go back through their own release
// methods.
void PQDObjectPool::ReleaseAllElements() { m_pObservation->Reset(); }

// The output capacity is the size of the buffer from GetValueBuffer, 400000 bytes more than the
// block capacity.
bool PQDObjectPool::GetStreamBufferSizes(INT4* blockCapacity, INT4* outputCapacity) const {
  *blockCapacity = kBlockBufferBytes;
  *outputCapacity = kValueBufferBytes;
  return true;
}

INT4 PQDObjectPool::GetInUse(INT4 elementType) {
  switch (elementType) {
    case kElementCollection: return g_InUseCollection;
    case kElementScalar: return g_InUseScalar;
    case kElementVector: return g_InUseVector;
    case kElementBigVector: return g_InUseBigVector;
    default: return 0;
  }
}
INT4 PQDObjectPool::GetMaxVectorBytes() { return g_MaxVectorBytes; }
void PQDObjectPool::SetMaxVectorBytes(INT4 bytes) {
  if (bytes > g_MaxVectorBytes) g_MaxVectorBytes = bytes;
}
INT4 PQDObjectPool::GetMaxBufferBytes() { return g_MaxBufferBytes; }
void PQDObjectPool::SetMaxBufferBytes(INT4 bytes) {
  if (bytes > g_MaxBufferBytes) g_MaxBufferBytes = bytes;
}
