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
  bool SetSeriesDefnGreekPrefix(INT4 channel, INT4 series, UINT4 value);
  bool SetSeriesDefnPreferredUnits(INT4 channel, INT4 series, UINT4 value);
  bool SetSeriesDefnDefaultDisplay(INT4 channel, INT4 series, UINT4 value);
  bool SetSeriesDefnSignificantDigits(INT4 channel, INT4 series, UINT4 value);
  bool SetSeriesDefnResolution(INT4 channel, INT4 series, REAL8 value);

  INT4 GetChannelDefnCount();
  INT4 GetSeriesDefnCount(INT4 channel);
  PQDIF_E_Collection* GetChannelDefns();
  PQDIF_E_Collection* GetChannelDefn(INT4 channel);
  PQDIF_E_Collection* GetSeriesDefns(PQDIF_E_Collection* channelDefn);
  PQDIF_E_Collection* GetSeriesDefnAt(PQDIF_E_Collection* channelDefn, INT4 series);
  PQDIF_E_Collection* GetSeriesDefn(INT4 channel, INT4 series);
  bool GetInfo(PQDIFDataSourceInfo* info);
  // Texts are 256-character fields; a missing element leaves its output as it is.
  bool GetInfoFields(GUID* type, GUID* vendor, GUID* equipment, char* serialNumber, char* version, char* name,
                     char* owner, char* location, char* timeZone);
  bool GetChannelDefnInfo(INT4 channel, char* name, UINT4* phase, GUID* quantityType, UINT4* quantityMeasured);
  bool GetPrimarySeriesIdx(INT4 channel, UINT4* index);
  bool GetSeriesDefnInfo(INT4 channel, INT4 series, UINT4* units, GUID* valueType, GUID* characteristic,
                         UINT4* storageMethod);
  bool GetSeriesDefnPrecision(INT4 channel, INT4 series, UINT4* digits, REAL8* resolution);
  bool GetSeriesDefn2(INT4 channel, INT4 series, PQDIFSeriesDefnInfo* info);
  bool GetSeriesDefnNominal(INT4 channel, INT4 series, REAL8* value);
  bool GetSeriesDefnStorageMethod(INT4 channel, INT4 series, UINT4* method);

 private:
  PQDIF_E_Collection* TakeCollection();
  bool SetSeriesDefnUINT4(INT4 channel, INT4 series, const GUID& tag, UINT4 value);
  PQDIF_R_General& m_Record;
};

// The child at an index of a collection when it is a collection with the given tag.
PQDIF_E_Collection* TaggedCollectionAt(PQDIF_E_Collection* parent, INT4 index, const GUID& tag);
