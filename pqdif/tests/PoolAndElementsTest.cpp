#include <vector>

#include "OpenPool.h"

namespace {

using Pool = OpenPool;

TEST_F(Pool, HighWaterMarksAndGrowth) {
  for (int i = 0; i < 3; ++i) Collection();
  EXPECT_EQ(m_Pool->GetCollectionHighWater(), 2);
  m_Pool->ReleaseElementObject(Collection());
  EXPECT_EQ(m_Pool->GetCollectionHighWater(), 3);
  for (int i = 3; i < 5400; ++i) ASSERT_NE(Collection(), nullptr);
  EXPECT_EQ(m_Log.find("Successed Add"), std::string::npos);
  ASSERT_NE(Collection(), nullptr);  // the 5401st
  EXPECT_NE(m_Log.find("[AddElementToPools] Successed Add 20 Collection Elements!\r\n"), std::string::npos);

  for (int i = 0; i < 12; ++i) ASSERT_NE(Vector(kElementBigVector), nullptr);
  EXPECT_EQ(m_Log.find("Big Vector Elements"), std::string::npos);
  PQDIF_E_Vector* big = Vector(kElementBigVector);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(big->GetCapacity(), 163840);
  EXPECT_EQ(big->GetElementType(), kElementBigVector);
  EXPECT_NE(m_Log.find("Successed Add 2 Big Vector Elements!"), std::string::npos);
}

TEST_F(Pool, UnsupportedTypeAndReleasedTrees) {
  const INT4 before = PQDObjectPool::GetInUse(kElementCollection);
  EXPECT_EQ(m_Pool->GetElementObject(4), nullptr);
  EXPECT_NE(m_Log.find("Not Support ElementType!"), std::string::npos);
  EXPECT_EQ(PQDObjectPool::GetInUse(kElementCollection), before);

  PQDIF_E_Collection* parent = Collection();
  PQDIF_E_Collection* child = Collection();
  child->SetTag(tagChannelInstances);
  child->SetScalarUINT4(tagPhaseID, 1, false);
  child->SetScalarUINT4(tagPhaseID, 2, false);
  parent->Add(child);
  const INT4 scalars = PQDObjectPool::GetInUse(kElementScalar);
  m_Pool->ReleaseElementObject(parent);
  EXPECT_EQ(PQDObjectPool::GetInUse(kElementCollection), before);
  EXPECT_EQ(PQDObjectPool::GetInUse(kElementScalar), scalars - 2);
}

TEST(FreeList, ReturnedObjectsComeBackAfterTheNeverUsedOnes) {
  PQDIF_E_Scalar objects[4];
  PQDIF_Control* owner = nullptr;
  ObjectPool<PQDIF_E_Scalar> list(4, objects, owner);
  PQDIF_E_Scalar* taken[3];
  for (auto& t : taken) t = list.Take();
  list.Put(taken[0]);
  EXPECT_EQ(list.Take(), &objects[0]);  // the last never used
  EXPECT_EQ(list.Take(), taken[0]);
  EXPECT_EQ(list.Take(), nullptr);
}

TEST_F(Pool, RecordsAreFiveAndTheObservationIsOne) {
  EXPECT_EQ(m_Pool->GetRecordObject(4), nullptr);
  std::vector<PQDIF_R_General*> records;
  for (int i = 0; i < 5; ++i) records.push_back(m_Pool->GetRecordObject(kRecordDataSource));
  for (auto* r : records) ASSERT_NE(r, nullptr);
  EXPECT_EQ(m_Pool->GetRecordObject(kRecordBlank), nullptr);
  m_Pool->ReleaseRecordObject(records[0]);
  PQDIF_R_General* again = m_Pool->GetRecordObject(kRecordContainer);
  ASSERT_NE(again, nullptr);
  GUID tag{};
  again->GetTag(&tag);
  EXPECT_TRUE(IsGuidEqual(tag, tagContainer));
  for (auto* r : records) m_Pool->ReleaseRecordObject(r == records[0] ? again : r);

  PQDIF_R_Observation* first = m_Pool->GetObservationObject();
  first->SetMainCollection(Collection());
  PQDIF_R_Observation* second = m_Pool->GetObservationObject();
  EXPECT_EQ(first, second);
  EXPECT_EQ(second->GetMainCollection(), nullptr);
  second->GetTag(&tag);
  EXPECT_TRUE(IsGuidEqual(tag, tagRecObservation));
}

using Elements = OpenPool;

TEST_F(Elements, CollectionHoldsEightHundredAndReplacesInPlace) {
  PQDIF_E_Collection* c = Collection();
  for (int i = 0; i < 800; ++i) c->SetScalarUINT4(tagPhaseID, static_cast<UINT4>(i), false);
  EXPECT_EQ(c->GetCount(), 800);
  const INT4 inUse = PQDObjectPool::GetInUse(kElementScalar);
  c->SetScalarUINT4(tagPhaseID, 9999, false);
  EXPECT_EQ(c->GetCount(), 800);
  EXPECT_NE(m_Log.find("PQDIF_E_Collection::Add() CollNumInBuffer >= BUFFER_SIZE !\r\n"), std::string::npos);
  EXPECT_EQ(PQDObjectPool::GetInUse(kElementScalar), inUse);  // the refused scalar went back
  UINT4 v = 0;
  EXPECT_TRUE(c->GetScalarUINT4(tagPhaseID, &v));
  EXPECT_EQ(v, 799u);  // the last match wins

  PQDIF_E_Collection* d = Collection();
  d->SetScalarUINT4(tagTimesSaved, 1, true);
  d->SetScalarUINT4(tagCreation, 2, true);
  d->SetScalarUINT4(tagTimesSaved, 3, true);
  EXPECT_EQ(d->GetCount(), 2);
  EXPECT_TRUE(IsGuidEqual(d->GetAt(0)->GetTag(), tagTimesSaved));
  EXPECT_TRUE(d->GetScalarUINT4(tagTimesSaved, &v));
  EXPECT_EQ(v, 3u);
  REAL8 r = 7.0;
  EXPECT_FALSE(d->GetScalarREAL8(tagTimesSaved, &r));
  EXPECT_EQ(r, 7.0);

  PQDIF_E_Vector* big = Vector(kElementBigVector);
  big->SetTag(tagSeriesValues);
  d->Add(big);
  EXPECT_EQ(d->Find(tagSeriesValues, kElementVector), nullptr);
  EXPECT_EQ(d->Find(tagSeriesValues, -1), big);
}

TEST_F(Elements, VectorCapacityAndText) {
  PQDIF_E_Vector* v = Vector();
  std::vector<REAL8> values(251, 1.5);
  EXPECT_TRUE(v->SetValuesREAL8(values.data(), 250));
  EXPECT_EQ(v->GetCount(), 250);
  EXPECT_FALSE(v->SetValuesREAL8(values.data(), 251));
  EXPECT_NE(m_Log.find("SetCount Failed! BUFFER_SIZE Not Enough!"), std::string::npos);

  PQDIF_E_Vector* w = Vector();
  const UINT4 ten[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_TRUE(w->SetValuesUINT4(ten, 10));
  w->SetPhysicalType(ID_PHYS_TYPE_REAL8);
  EXPECT_EQ(w->GetCount(), 5);
  REAL8 small[2];
  EXPECT_EQ(w->GetValuesREAL8(small, 2), -1);
  w->SetValuesUINT4(ten, 10);
  w->SetPhysicalType(ID_PHYS_TYPE_INTEGER4);
  INT4 three[3];
  EXPECT_EQ(w->GetValuesINT4(three, 3), 3);
  EXPECT_EQ(three[2], 3);

  PQDIF_E_Vector* t = Vector();
  t->SetPhysicalType(ID_PHYS_TYPE_CHAR1);
  EXPECT_TRUE(t->SetValues(""));
  EXPECT_EQ(t->GetCount(), 1);
  EXPECT_TRUE(t->SetValues(std::string(1999, 'x')));
  EXPECT_EQ(t->GetCount(), 2000);
  EXPECT_FALSE(t->SetValues(std::string(2000, 'x')));
  EXPECT_NE(m_Log.find("Input Paramater Is Invalid!"), std::string::npos);

  PQDIF_E_Collection* c = Collection();
  EXPECT_FALSE(c->SetVectorString(tagLanguage, std::string(), true));
  EXPECT_NE(m_Log.find("SetVectorString() Failed! text.empty() !\r\n"), std::string::npos);
  EXPECT_EQ(c->GetCount(), 0);
}

TEST_F(Elements, ValuesConvertFromAndToReal8) {
  const struct {
    UINT4 type;
    REAL8 in;
    REAL8 out;
  } cases[] = {
      {ID_PHYS_TYPE_INTEGER2, 2.9, 2.0},
      {ID_PHYS_TYPE_INTEGER2, -2.9, -2.0},
      {ID_PHYS_TYPE_INTEGER1, 200.0, -56.0},
      {ID_PHYS_TYPE_UNS_INTEGER2, 70000.0, 4464.0},
      {ID_PHYS_TYPE_REAL4, 0.1, static_cast<double>(0.1f)},
      {ID_PHYS_TYPE_TIMESTAMPPQDIF, 45000.5, 45000.5},
      {ID_PHYS_TYPE_COMPLEX16, 3.0, 0.0},
      {ID_PHYS_TYPE_GUID, 3.0, 0.0},
  };
  for (const auto& c : cases) {
    PQDIF_E_Vector* v = Vector();
    v->SetPhysicalType(c.type);
    EXPECT_TRUE(v->SetValueAsREAL8(0, c.in)) << c.type;
    REAL8 x = -1.0;
    EXPECT_TRUE(v->GetValueAsREAL8(0, &x)) << c.type;
    EXPECT_DOUBLE_EQ(x, c.out) << c.type;
  }
  PQDIF_E_Vector* ts = Vector();
  ts->SetPhysicalType(ID_PHYS_TYPE_TIMESTAMPPQDIF);
  ts->SetValueAsREAL8(0, 45000.5);
  TIMESTAMPPQDIF stamp{};
  ASSERT_TRUE(ts->GetValueTimeStamp(0, &stamp));
  EXPECT_EQ(stamp.day, 45000u);
  EXPECT_DOUBLE_EQ(stamp.sec, 43200.0);
  PQDIF_E_Vector* none = Vector();
  REAL8 x = 0.0;
  EXPECT_FALSE(none->SetValueAsREAL8(0, 1.0));
  EXPECT_FALSE(none->GetValueAsREAL8(0, &x));
}

}  // namespace
