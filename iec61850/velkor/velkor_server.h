// The IEC 61850 server of the plug-in: the stack in server mode with the model file, the
// objects bound to image positions, the publishing of each change code into those objects, and
// the station's controls and setting-group requests turned into image and remote requests.
// Every member runs in the plug-in's worker thread (the station's requests arrive there too).
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "TQ61850.h"
#include "block_copies.h"
#include "comm/fluctuation_record.h"
#include "model_bindings.h"
#include "comm/protocol_plugin.h"

class CVelkorServer : public CTq61850Server {
 public:
  struct Object {
    std::string ld, ref;
    int addrIndex = -1;
    int size = 0;
    Binding binding;
    std::vector<byte> last;  // the bytes last written
  };

  CVelkorServer() = default;
  ~CVelkorServer() override;

  // Creates the stack from the model file and binds its objects. 1, or 0 with the reason in
  // the debug output (the stack is then closed again).
  int Open(const std::string& modelPath, const std::string& iedName);
  void Close();
  bool IsOpen() const { return m_Open; }

  // The image and the request callback the objects and requests use; null detaches.
  void SetImage(ICommunicationData* image, RemoteRequestCallback callback);

  // Identity texts, the state table, the recording state and the constants.
  void PublishAll();
  // One change code of the image (0, 1, 9, 11, 16; others are ignored); codes 0 and 1 publish
  // the newest copies of their blocks.
  void Publish(int32_t code, CBlockCopies& copies);
  void PublishFluctuation(const FluctuationRecord& record);
  // Sends the reports queued by the notifications.
  void SendReports() { m_Stack.Loop(); }

  // The bound object ld/ref, or null.
  const Object* Find(const std::string& ld, const std::string& ref) const;

  // Objects fed from the image are the device's: a station cannot overwrite them.
  int OnWrite(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId) override;
  int OnYkOper(char* ld, char* ref, byte* ctlVal, SYKOPER* oper, NADDCAUSE* cause) override;
  int OnSgInit(char* ld, byte* numOfSg, byte* actSg) override;
  int OnSgSetActNo(char* ld, byte sg) override;
  int OnSgSetEditNo(char* ld, byte sg) override;
  int OnSgCnfEdit(char* ld, byte sg) override;
  int OnSgGetData(char* ld, char* ref, byte sg, byte* buf, int len) override;
  int OnSgSetData(char* ld, char* ref, byte sg, byte* buf, int len) override;
  void OnProcAddr(char* ld, char* ref, char* addr) override;

 private:
  int Bind(Object& object, const std::string& addr);
  // Writes the object's bytes; a notification queues a report when `trigger` is not 0.
  void Write(Object& object, const void* data, int len, byte trigger);
  void WriteFloat(Object& object, float value, byte trigger) { Write(object, &value, 4, trigger); }
  void WriteBool(Object& object, bool value, byte trigger);
  void WriteTime(Object& object, const SYSTEMTIME& utc, byte trigger);
  // Blocks `first` on, one per copy.
  void PublishBlocks(int32_t first, std::span<const BlockCopy> blocks);
  void PublishEvents();
  void PublishReports();
  void PublishRecordState();
  // The indications of a state entry; its time only when `utc` is given.
  void PublishState(int32_t entry, const SYSTEMTIME* utc, byte trigger);
  int32_t Request(int32_t type, int32_t command);
  Object* FindControl(const char* ld, const char* ref);
  // The setting key of ld/ref as UTF-16, empty when the object is no setting.
  std::u16string SettingKey(const char* ld, const char* ref) const;

  CTq61850 m_Stack;
  bool m_Open = false;
  std::vector<Object> m_Objects;
  struct Listed {
    std::string ld, ref, addr;
  };
  std::vector<Listed> m_Listed;  // collected while the stack lists its addressed objects
  ICommunicationData* m_Image = nullptr;
  RemoteRequestCallback m_Callback = nullptr;
};
