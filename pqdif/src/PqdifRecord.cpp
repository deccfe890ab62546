#include "PqdifRecord.h"

#include <cstring>

#include "Control.h"
#include "Elements.h"
#include "Log.h"
#include "ObjectPool.h"

PQDIF_E_Collection* PQDIFRecord::FindCollectionInCollection(PQDIF_E_Collection* coll,
                                                            const GUID& tag) const {
  return coll ? static_cast<PQDIF_E_Collection*>(coll->Find(tag, kElementCollection)) : nullptr;
}

PQDIF_E_Scalar* PQDIFRecord::FindScalarInCollection(PQDIF_E_Collection* coll, const GUID& tag) const {
  return coll ? static_cast<PQDIF_E_Scalar*>(coll->Find(tag, kElementScalar)) : nullptr;
}

PQDIF_E_Vector* PQDIFRecord::FindVectorInCollection(PQDIF_E_Collection* coll, const GUID& tag) const {
  return coll ? static_cast<PQDIF_E_Vector*>(coll->Find(tag, kElementVector)) : nullptr;
}

bool PQDIFRecord::GetScalarValueInCollection(PQDIF_E_Collection* coll, const GUID& tag,
                                             UINT4 physicalType, uint8_t value[16]) const {
  PQDIF_E_Scalar* scalar = FindScalarInCollection(coll, tag);
  UINT4 type = 0;
  return scalar && scalar->GetValue(&type, value) && type == physicalType;
}

PQDIF_E_Scalar* PQDIFRecord::FindOrCreateScalarInCollection(PQDIF_E_Collection* coll, const GUID& tag,
                                                            UINT4 physicalType) {
  if (!coll) return nullptr;
  if (PQDIF_E_Scalar* found = FindScalarInCollection(coll, tag)) return found;
  PQDObjectPool* pool = GetOwner()->GetObjectPool();
  auto* scalar = static_cast<PQDIF_E_Scalar*>(pool->GetElementObject(kElementScalar));
  if (!scalar) {
    PqdifLog("[PQDIFRecord::FindOrCreateScalarInCollection] No Enough Scalar!\r\n");
    return nullptr;
  }
  scalar->SetTag(tag);
  scalar->SetPhysicalType(physicalType);
  if (!coll->Add(scalar)) {
    pool->ReleaseElementObject(scalar);
    return nullptr;
  }
  return scalar;
}

PQDIF_E_Vector* PQDIFRecord::FindOrCreateVectorInCollection(PQDIF_E_Collection* coll, const GUID& tag,
                                                            UINT4 physicalType) {
  if (!coll) return nullptr;
  if (PQDIF_E_Vector* found = FindVectorInCollection(coll, tag)) return found;
  PQDObjectPool* pool = GetOwner()->GetObjectPool();
  auto* vector = static_cast<PQDIF_E_Vector*>(pool->GetElementObject(kElementVector));
  if (!vector) {
    PqdifLog("[PQDIFRecord::FindOrCreateVectorInCollection] No Enough Vector!\r\n");
    return nullptr;
  }
  vector->SetTag(tag);
  vector->SetPhysicalType(physicalType);
  if (!coll->Add(vector)) {
    pool->ReleaseElementObject(vector);
    return nullptr;
  }
  return vector;
}
