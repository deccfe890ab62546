// Per-file pool of every element and record: made at Open, handed out and taken back while
// records are built and written, destroyed at Close. Also holds the record-body buffer.
#pragma once
#include <memory>
#include <vector>

#include "Elements.h"
#include "Record.h"
#include "RecordObservation.h"

// Free list of objects of one type; taken at the head, returned at the tail.
template <class T>
class ObjectPool {
 public:
  // The array is borrowed and must outlive the list.
  ObjectPool(INT4 n, T* array, PQDIF_Control* owner) { AddElements(n, array, owner); }

  // Can be called again to enlarge a list that is in use.
  void AddElements(INT4 n, T* array, PQDIF_Control* owner);
  T* Take();
  void Put(T* object);
  INT4 GetCount() const { return m_Count; }

 private:
  // Head and tail are either both null or both set.
  PQDIFRecord* m_pHead = nullptr;
  PQDIFRecord* m_pTail = nullptr;
  // Counts the free objects, not those handed out.
  INT4 m_Count = 0;
};

// Record kinds of GetRecordObject.
enum : INT4 { kRecordBlank = 0, kRecordContainer = 1, kRecordDataSource = 2, kRecordMonitorSettings = 3 };

// Owns both the objects and the lists over them. What it hands out must go back to the same pool
// and must not be used after the pool is destroyed.
class PQDObjectPool {
 public:
  static constexpr INT4 kValueBufferBytes = 5200000;
  // Only reported to callers; this class allocates no buffer of this size.
  static constexpr INT4 kBlockBufferBytes = 4800000;

  // The pointer must not be null; it becomes the owner of the pooled objects.
  explicit PQDObjectPool(PQDIF_Control* valPtr);
  ~PQDObjectPool();
  PQDObjectPool(const PQDObjectPool&) = delete;
  PQDObjectPool& operator=(const PQDObjectPool&) = delete;

  // Null means an unsupported type; running out of memory stops the process instead.
  PQDIF_E_Element* GetElementObject(INT4 elementType);
  // Null is not accepted here, unlike in ReleaseRecordObject.
  void ReleaseElementObject(PQDIF_E_Element* element);
  // Neither counts the element nor runs Init on it; GetElementObject does both.
  PQDIF_E_Element* AddElementToPools(INT4 elementType);

  // Callers must check for null, since the records can run out.
  PQDIF_R_General* GetRecordObject(INT4 kind);
  void ReleaseRecordObject(PQDIF_R_General* record);
  PQDIF_R_Observation* GetObservationObject();
  void ReleaseAllElements();

  // The pool keeps ownership of the buffer.
  uint8_t* GetValueBuffer() { return m_pValueBuffer.get(); }
  bool GetStreamBufferSizes(INT4* blockCapacity, INT4* outputCapacity) const;

  INT4 GetCollectionHighWater() const { return m_MarkCollection; }
  INT4 GetVectorHighWater() const { return m_MarkVector; }
  INT4 GetBigVectorHighWater() const { return m_MarkBigVector; }
  INT4 GetScalarHighWater() const { return m_MarkScalar; }

  // Process-wide statistics, reset by every pool constructor.
  static INT4 GetInUse(INT4 elementType);
  static INT4 GetMaxVectorBytes();
  static void SetMaxVectorBytes(INT4 bytes);  // raises only
  static INT4 GetMaxBufferBytes();
  static void SetMaxBufferBytes(INT4 bytes);  // raises only

 private:
  template <class T>
  T* NewArray(INT4 n);
  template <class T>
  void GiveBack(PQDIF_E_Element* element, INT4& inUse, ObjectPool<T>& list);
  template <class T>
  PQDIF_E_Element* Grow(INT4 n, std::vector<std::unique_ptr<T[]>>& arrays, ObjectPool<T>& list, const char* message);

  INT4 m_MarkCollection = 0;
  INT4 m_MarkVector = 0;
  INT4 m_MarkBigVector = 0;
  INT4 m_MarkScalar = 0;
  std::unique_ptr<PQDIF_R_Observation> m_pObservation;
  std::unique_ptr<ObjectPool<PQDIF_E_Collection>> m_PCollection;
  std::unique_ptr<ObjectPool<PQDIF_E_Scalar>> m_PScalar;
  std::unique_ptr<ObjectPool<PQDIF_E_Vector>> m_PVector;
  // Null until the first big vector is requested.
  std::unique_ptr<ObjectPool<PQDIF_E_Vector>> m_PBigVector;
  std::unique_ptr<ObjectPool<PQDIF_R_General>> m_PRecord;
  // Holds the objects that m_PRecord links; one array is enough because records do not grow.
  std::unique_ptr<PQDIF_R_General[]> m_Records;
  std::unique_ptr<uint8_t[]> m_pValueBuffer;
  bool m_BigVectorsMade = false;
  PQDIF_Control* m_pOwner;
  // One entry for each allocation. Entries are not removed, so an enlarged pool keeps its size
  // until it is destroyed.
  std::vector<std::unique_ptr<PQDIF_E_Collection[]>> m_CollectionArrays;
  std::vector<std::unique_ptr<PQDIF_E_Vector[]>> m_VectorArrays;
  std::vector<std::unique_ptr<PQDIF_E_Vector[]>> m_BigVectorArrays;
  std::vector<std::unique_ptr<PQDIF_E_Scalar[]>> m_ScalarArrays;
};
