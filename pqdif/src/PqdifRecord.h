// Base of every object the object pool hands out (elements and records): its free-list link,
// its owning control object, and the find-or-create helpers the record classes fill with.
#pragma once
#include "pqdif_types.h"

class PQDIF_Control;
class PQDIF_E_Collection;
class PQDIF_E_Scalar;
class PQDIF_E_Vector;

class PQDIFRecord {
 public:
  virtual ~PQDIFRecord() = default;

  PQDIFRecord* GetNext() const { return m_pNext; }
  void SetNext(PQDIFRecord* next) { m_pNext = next; }
  PQDIF_Control* GetOwner() const { return m_pOwner; }
  void SetOwner(PQDIF_Control* owner) { m_pOwner = owner; }

  PQDIF_E_Collection* FindCollectionInCollection(PQDIF_E_Collection* coll, const GUID& tag) const;
  PQDIF_E_Scalar* FindScalarInCollection(PQDIF_E_Collection* coll, const GUID& tag) const;
  PQDIF_E_Vector* FindVectorInCollection(PQDIF_E_Collection* coll, const GUID& tag) const;
  // True when the scalar exists, holds a value and has the given physical type.
  bool GetScalarValueInCollection(PQDIF_E_Collection* coll, const GUID& tag, UINT4 physicalType,
                                  uint8_t value[16]) const;
  PQDIF_E_Scalar* FindOrCreateScalarInCollection(PQDIF_E_Collection* coll, const GUID& tag, UINT4 physicalType);
  PQDIF_E_Vector* FindOrCreateVectorInCollection(PQDIF_E_Collection* coll, const GUID& tag, UINT4 physicalType);

 private:
  PQDIFRecord* m_pNext = nullptr;
  PQDIF_Control* m_pOwner = nullptr;
};
