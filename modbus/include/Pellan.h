// Pellan: Modbus RTU slave plug-in. A host loads Pellan.so with dlopen, creates the protocol
// object with CreateProtocol(kMbProtocolType), gives it an IMbDataSource (Attach) and the line
// parameters (SetConfig), and starts and stops the server.
#pragma once
#include <cstdint>

// Protocol type of this plug-in in both exports.
constexpr int kMbProtocolType = 3;

// Size of the SOE record buffer that IMbDataSource::GetSoeRecord fills.
constexpr int kMbSoeRecordSize = 20;

// The plug-in's classes live in their own namespace, so that a host which has its own
// IProtocolPlugin never holds two different classes of that name.
namespace pellan {

// The host's data, read at every request. Only GetSoeCount, GetSoeRecord, GetBit and GetValue are
// called; the reserved slots keep the host's slot order.
class IMbDataSource {
 public:
  virtual int Reserved0() { return 0; }
  virtual int Reserved1() { return 0; }
  virtual int Reserved2() { return 0; }
  virtual int Reserved3() { return 0; }
  // Number of SOE records; negative when none can be given.
  virtual int GetSoeCount() = 0;
  // Fills `record` (kMbSoeRecordSize bytes); non-zero on success.
  virtual int GetSoeRecord(int index, unsigned char* record) = 0;
  // Coil state into `bit`: 1 set, 0 clear.
  virtual int GetBit(int address, unsigned char* bit) = 0;
  virtual int Reserved7() { return 0; }
  // 32-bit value `index`, written in the host's byte order.
  virtual int GetValue(int index, uint32_t* value) = 0;

 protected:
  ~IMbDataSource() = default;
};

// Line parameters for SetConfig; a baud rate of 0 keeps the current one.
struct MbSlaveConfig {
  int32_t slaveId;
  int32_t port;  // "COM<port>:", a tty as serial.ini of the device folder maps it
  int32_t baudRate;
};

// The protocol plug-in interface as this plug-in offers it. Results are 1 for success, 0 for
// failure.
class IProtocolPlugin {
 public:
  virtual ~IProtocolPlugin() = default;
  // Sets the data source for every object of the plug-in; the request callback is not used.
  virtual int Attach(IMbDataSource* source, void* requestCallback) = 0;
  virtual int Detach() = 0;
  virtual int Placeholder() = 0;
  virtual int StartServer() = 0;
  virtual int StopServer() = 0;
  virtual int SetConfig(const MbSlaveConfig* config) = 0;
  // The plug-in reads the data source at every request: nothing to do.
  virtual int NotifyDataChanged(int change) { return 1; }
};

// Function types for dlsym.
using CreateProtocolFn = IProtocolPlugin* (*)(int type);
using FreeProtocolFn = int (*)(IProtocolPlugin* object, int type);

}  // namespace pellan

#define PELLAN_EXPORT extern "C" __attribute__((visibility("default")))
// A new stopped server for `type` kMbProtocolType, else null.
PELLAN_EXPORT pellan::IProtocolPlugin* CreateProtocol(int type);
// Deletes `object` (stop it first); 0 for an unknown type, the object then left alone.
PELLAN_EXPORT int FreeProtocol(pellan::IProtocolPlugin* object, int type);
