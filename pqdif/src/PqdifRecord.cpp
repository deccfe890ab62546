/*
 * Finds the children of a collection by tag and kind, and adds a pooled element where a wanted
 * scalar or vector is absent. Both find-or-create methods use one template, which takes the
 * element from the pool of the owner, sets its tag and type and then adds it to the collection. A
 * null collection gives null or false throughout, so lookups can be nested without checks between
 * them.
 */
#include "PqdifRecord.h"

#include <cstring>

#include "Control.h"
#include "Elements.h"
#include "Log.h"
#include "ObjectPool.h"

// The cast relies on the kind passed to Find, so the two must be changed together.
PQDIF_E_Collection* PQDIFRecord::FindCollectionInCollection(PQDIF_E_Collection* coll, const GUID& tag) const {
  return coll ? static_cast<PQDIF_E_Collection*>(coll->Find(tag, kElementCollection)) : nullptr;
}

PQDIF_E_Scalar* PQDIFRecord::FindScalarInCollection(PQDIF_E_Collection* coll, const GUID& tag) const {
  return coll ? static_cast<PQDIF_E_Scalar*>(coll->Find(tag, kElementScalar)) : nullptr;
}

// Asks for kElementVector, not kElementBigVector.
PQDIF_E_Vector* PQDIFRecord::FindVectorInCollection(PQDIF_E_Collection* coll, const GUID& tag) const {
  return coll ? static_cast<PQDIF_E_Vector*>(coll->Find(tag, kElementVector)) : nullptr;
}

bool PQDIFRecord::GetScalarValueInCollection(PQDIF_E_Collection* coll, const GUID& tag, UINT4 physicalType,
                                             uint8_t value[16]) const {
  PQDIF_E_Scalar* scalar = FindScalarInCollection(coll, tag);
  UINT4 type = 0;
  // GetValue receives the buffer before the type is compared, so use the value only when the
  // result is true.
  return scalar && scalar->GetValue(&type, value) && type == physicalType;
}

namespace {

// The child of that tag and kind, or a new one from the pool added to the collection.
template <class T>
T* FindOrCreate(PQDIFRecord& self, PQDIF_E_Collection* coll, const GUID& tag, UINT4 physicalType, INT4 kind,
                const char* noneText) {
  if (!coll) return nullptr;
  // An existing child is returned as it is, without comparing its physical type with the requested
  // one.
  if (auto* found = static_cast<T*>(coll->Find(tag, kind))) return found;
  // Needs an owner to be set, as the pool does for its objects.
  PQDObjectPool* pool = self.GetOwner()->GetObjectPool();
  auto* element = static_cast<T*>(pool->GetElementObject(kind));
  if (!element) {
    PqdifLog("%s", noneText);
    return nullptr;
  }
  element->SetTag(tag);
  element->SetPhysicalType(physicalType);
  if (!coll->Add(element)) {
    // Otherwise the element would stay counted as in use and never return to its list.
    pool->ReleaseElementObject(element);
    return nullptr;
  }
  return element;
}

}  // namespace

PQDIF_E_Scalar* PQDIFRecord::FindOrCreateScalarInCollection(PQDIF_E_Collection* coll, const GUID& tag,
                                                            UINT4 physicalType) {
  return FindOrCreate<PQDIF_E_Scalar>(*this, coll, tag, physicalType, kElementScalar,
                                      "[PQDIFRecord::FindOrCreateScalarInCollection] No Enough Scalar!\r\n");
}

PQDIF_E_Vector* PQDIFRecord::FindOrCreateVectorInCollection(PQDIF_E_Collection* coll, const GUID& tag,
                                                            UINT4 physicalType) {
  return FindOrCreate<PQDIF_E_Vector>(*this, coll, tag, physicalType, kElementVector,
                                      "[PQDIFRecord::FindOrCreateVectorInCollection] No Enough Vector!\r\n");
}
