// Data-source record operations over the pool's general record tagged tagRecDataSource: the
// instrument's identity and its channel and series definitions.
#pragma once
#include "Record.h"

struct PQDIFDataSourceInfo;
struct PQDIFChannelDefnInfo;
struct PQDIFSeriesDefnInfo;

class PQDIF_R_DataSource {
 public:
  explicit PQDIF_R_DataSource(PQDIF_R_General& record) : m_Record(record) {}

  bool SetInfo(const PQDIFDataSourceInfo* info);
  INT4 AddChannelDefn(const PQDIFChannelDefnInfo* info);
  INT4 AddSeriesDefn2(INT4 channel, const PQDIFSeriesDefnInfo* info);
  bool SetSeriesDefnNominal(INT4 channel, INT4 series, REAL8 value);

  INT4 GetChannelDefnCount();
  INT4 GetSeriesDefnCount(INT4 channel);
  PQDIF_E_Collection* GetChannelDefns();
  PQDIF_E_Collection* GetChannelDefn(INT4 channel);
  PQDIF_E_Collection* GetSeriesDefns(PQDIF_E_Collection* channelDefn);
  PQDIF_E_Collection* GetSeriesDefnAt(PQDIF_E_Collection* channelDefn, INT4 series);
  PQDIF_E_Collection* GetSeriesDefn(INT4 channel, INT4 series);
  bool GetSeriesDefn2(INT4 channel, INT4 series, PQDIFSeriesDefnInfo* info);
  bool GetSeriesDefnNominal(INT4 channel, INT4 series, REAL8* value);
  bool GetSeriesDefnStorageMethod(INT4 channel, INT4 series, UINT4* method);

 private:
  PQDIF_E_Collection* TakeCollection();
  PQDIF_R_General& m_Record;
};

// The child at an index of a collection when it is a collection with the given tag.
PQDIF_E_Collection* TaggedCollectionAt(PQDIF_E_Collection* parent, INT4 index, const GUID& tag);
