// The observation record: one named, time-stamped observation made of channel instances, each
// with its series instances. One per open file, reused for every observation.
#pragma once
#include <memory>
#include <string>

#include "Record.h"

struct PQDIFObservationInfo;
struct PQDIFChannelInstInfo;
struct PQDIFSeriesInstInfo;
struct PQDIFSeriesShareInfo;

class PQDIF_R_Observation : public PQDIF_R_General {
 public:
  bool SetDataSource(PQDIF_R_General* dataSource);
  bool SetTriggerMethod(const UINT4* method);
  bool SetInfo(const PQDIFObservationInfo* info);
  bool GetInfo(PQDIFObservationInfo* info);

  INT4 GetChannelCount();
  INT4 AddChannel(const PQDIFChannelInstInfo* info);
  bool GetChannelDefnIdx(INT4 channel, UINT4* index);
  bool GetChannelFrequencyAndGroup(INT4 channel, REAL8* frequency, INT2* groupId);
  INT4 GetSeriesCount(INT4 channel);

  INT4 AddSeriesInst(INT4 channel, const PQDIFSeriesInstInfo* info);
  INT4 AddSeriesVector(INT4 channel, PQDIF_E_Vector* vector);
  INT4 AddSeriesShared(INT4 channel, UINT4 shareChannel, UINT4 shareSeries);
  bool GetSeriesShare(INT4 channel, INT4 series, PQDIFSeriesShareInfo* info);

  // Read-back and helpers beyond what the control object uses.
  struct SeriesValues {
    INT4 reserved;
    REAL8* buffer;
    INT4 capacity;
    INT4 count;
  };
  struct SeriesScaling {
    INT4 reserved;
    REAL8 offset;
    REAL8 scale;
    INT4 count;
  };
  bool SetTriggerInfo(UINT4 method, INT4 count, const UINT4* indices, const TIMESTAMPPQDIF& triggered);
  bool GetNameAndTimes(TIMESTAMPPQDIF* start, TIMESTAMPPQDIF* created, std::string* name);
  bool GetTriggerInfo(UINT4* method, PQDIF_E_Vector** pvectTriggerChanIdx, TIMESTAMPPQDIF* triggered, GUID* category,
                      REAL8* duration);
  bool GetTriggerMethod(UINT4* method);
  INT4 AddSeriesArray(INT4 channel, INT4 count, const REAL8* values);
  INT4 AddSeriesScale(INT4 channel, REAL8 offset, REAL8 scale, INT4 count);
  bool IsSeriesShared(INT4 channel, INT4 series);
  bool GetSeriesValues(INT4 channel, INT4 series, SeriesValues* out);
  bool GetSeriesScaling(INT4 channel, INT4 series, SeriesScaling* out);
  INT4 GetSeriesValueCount(INT4 channel, INT4 series);
  bool GetSeriesBaseQuantity(INT4 channel, INT4 series, REAL8* value);
  bool GetSeriesScaleOffset(INT4 channel, INT4 series, REAL8* scale, REAL8* offset);
  PQDIF_E_Vector* GetSeriesValuesVector(INT4 channel, INT4 series);
  bool HasChannelDefnIdx(INT4 channel, INT4 unused1, INT4 unused2);
  static INT4 CountSeriesValues(UINT4 storageMethod, const PQDIF_E_Vector* values);
  // The values a series stands for, scaled when the method says so; none when there are none.
  static std::unique_ptr<REAL8[]> ExpandSeriesValues(INT4 handedOn, UINT4 storageMethod, INT4 unused, REAL8 scale,
                                                     REAL8 offset, const PQDIF_E_Vector* values, INT4* count);
  bool GetSampleTimes(TIMESTAMPPQDIF* out, const REAL8* offsets, INT4 n);

 private:
  PQDIF_E_Collection* GetChannelInstances();
  PQDIF_E_Collection* GetChannelInst(INT4 channel);
  PQDIF_E_Collection* GetSeriesInstances(PQDIF_E_Collection* channelInst);
  PQDIF_E_Collection* GetSeriesInst(INT4 channel, INT4 series);
  PQDIF_E_Element* Take(INT4 elementType);
  // A new, tagged series instance for a channel instance (not yet added), and its parent.
  PQDIF_E_Collection* NewSeriesInstance(INT4 channel, const char* noneText, PQDIF_E_Collection** instances);
  void GiveBack(PQDIF_E_Element* element);
  // Adds a REAL8 scalar to a series instance; a scalar the pool cannot give is skipped.
  bool AddReal8(PQDIF_E_Collection* coll, const GUID& tag, REAL8 value);
  bool AddUint4(PQDIF_E_Collection* coll, const GUID& tag, UINT4 value);
  // Values of a series instance by the series definition's storage method; false refuses it.
  bool AddStoredValues(PQDIF_E_Collection* seriesInst, INT4 channel, INT4 series, const PQDIFSeriesInstInfo* info);

  PQDIF_R_General* m_pDataSource = nullptr;
  UINT4 m_TriggerMethod = 5000000;
};

// A variant of the observation record whose channel queries are not implemented: each logs
// so and answers true, leaving its outputs untouched.
class PQDIF_R_Observation2 : public PQDIF_R_Observation {
 public:
  bool GetChannelInfo(INT4 channel, PQDIFChannelInstInfo* info);
  bool GetChannelInfo(INT4 channel, UINT4* defnIdx);
  bool GetChannelInfo(INT4 channel, REAL8* frequency, INT2* groupId);
};

// A time stamp moved by a number of seconds, carried into whole days.
TIMESTAMPPQDIF TsAddSeconds(const TIMESTAMPPQDIF& ts, REAL8 seconds);
