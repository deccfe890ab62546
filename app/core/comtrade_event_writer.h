// COMTRADE event sets: every finished voltage or current event is queued and written by a
// thread of its own as a CFG/DAT pair under "export/COMTRADE/" on the storage card, with an
// "[ComtradeEvent]" information file (GBK) under "COMTRADE_INFO/". At most 200 events are kept.
#pragma once
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "ce/sync.h"
#include "ce/thread.h"
#include "core/comtrade_event_record.h"
#include "foundation/lock.h"

class CDataEventSink;
class CStorageDevice;
class IComtrade;

// Section "Comtrade" of TKPQCfg.ini.
struct ComtradeSettings {
  std::string stationName;
  std::string recDevId;
  int32_t revYear = 0;
  int32_t analogChannelsNum = 0;
  float lineFrequency = 0;  // "IF"
  int32_t nRates = 0;
  int32_t sampleRates = 0;
  std::string dataFileType;
  float timeMultiplier = 0;  // "timemult"
  std::string volChannelUnit;
  std::string curChannelUnit;
  std::string iedName;
  std::string ldName;
};

// 1 when the file was read (keys missing take their defaults), else 0 with `out` unchanged.
int LoadComtradeSettings(const std::string& iniPath, ComtradeSettings* out);
// The information text of one event (GBK bytes, CR LF lines).
std::string FormatComtradeInfo(int phase, int kind, int pre, int post, int mwl);
// Creates "export/" and its COMTRADE, Statistics, WaveRecord and SOE folders on the storage
// card where missing; 0 when one cannot be made.
int EnsureExportFolders();

class CComtradeEventWriter {
 public:
  static constexpr int kChannels = 6;

  explicit CComtradeEventWriter(CStorageDevice* storage);
  ~CComtradeEventWriter();
  CComtradeEventWriter(const CComtradeEventWriter&) = delete;
  CComtradeEventWriter& operator=(const CComtradeEventWriter&) = delete;

  // 0 when the COMTRADE object cannot be made.
  int Init(const ComtradeSettings& settings);
  // Sample scale of the channels: count x voltLsb x PtRatio (curLsb x CtRatio), where the LSBs
  // are 20 x PT / 65536 and 20 x CT / 65536.
  void SetScale(float voltLsb, float ptRatio, float curLsb, float ctRatio);
  void SetEventSink(CDataEventSink* sink) { m_Sink = sink; }
  // Called after each event set was written (the main window reloads its event list).
  void SetWrittenHook(std::function<void()> hook) { m_WrittenHook = std::move(hook); }
  // The begin-report time that names the next voltage event's files.
  void SetLatestBeginTime(const SYSTEMTIME& time);

  // Any thread; with memory low the record is discarded (and logged).
  void Put(ComtradeEventRecord&& record);
  int Start();
  // Ends the writer once every queued record is written.
  void Stop();

  // Writes one event set; 1 when the COMTRADE files were saved.
  int Write(const ComtradeEventRecord& record);
  // The base name of the files of a record (advances the stored begin time by -1 ms first for
  // voltage events).
  std::string NextFileName(const ComtradeEventRecord& record);

 private:
  void WriterProc();
  int Pop(ComtradeEventRecord* record);
  void ApplySettings();

  CStorageDevice* m_Storage;
  std::unique_ptr<IComtrade, void (*)(IComtrade*)> m_Comtrade;
  ComtradeSettings m_Settings;
  CLock m_ParamLock;  // the scale and the begin time
  float m_VoltageScale = 0;
  float m_CurrentScale = 0;
  SYSTEMTIME m_LatestBeginTime{};
  std::atomic<CDataEventSink*> m_Sink{nullptr};
  std::function<void()> m_WrittenHook;

  CLock m_QueueLock;
  std::deque<ComtradeEventRecord> m_Incoming;
  std::deque<ComtradeEventRecord> m_Working;  // writer thread only
  ce::Event m_Event{false, false};
  std::atomic<int> m_Running{0};
  ce::Thread m_Thread;
};
