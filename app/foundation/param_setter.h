// CParamSetter: where a changed parameter set becomes effective. The settings screens hand it
// their pages or records, the protocol side the records in which one remote parameter was
// replaced. For each field it compares the new value with the stored one (floats within
// 0.0009), stores the record in the configuration store, posts the field's hub message,
// resends the DSP parameter packet when the measurement-point record changed and asks the
// protocol side to refresh. Stored floating values carry single precision.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/network_adapter.h"
#include "foundation/param_apply_ports.h"
#include "foundation/param_records.h"
#include "foundation/settings_controls.h"

class CParamMgr;
class CMessageHub;

// What one CParamSetter works on; null members mean the process-wide objects.
struct ParamSetterContext {
  CParamMgr* store = nullptr;
  CMessageHub* hub = nullptr;
  const ParamApplyPorts* ports = nullptr;
};

class CParamSetter {
 public:
  static constexpr float kTolerance = 0.0009f;
  static constexpr float kRemoteAppliedValue = 9.0f;

  CParamSetter() = default;
  explicit CParamSetter(const ParamSetterContext& context) : m_Context(context) {}
  static CParamSetter& GetInstance();

  // Remote entry points (protocol thread).
  int32_t RemoteSetParam(const SYSPARAM& p);
  int32_t RemoteSetParam(const FIXPARAM& p);
  int32_t RemoteSetParam(const ALARM_PARAM& p);
  int32_t RemoteSetHarmCurLimit(const HARMLIMIT& limits);
  int32_t RemoteSetHarmVoltLimit(const HARMLIMIT& limits);
  int32_t SetWiringCode(int32_t code);
  int32_t SetMonitorName(std::string_view name);
  // adapter 1 or 2; field 0 IP address, 1 subnet mask, 2 gateway.
  int32_t SetNetworkParam(int32_t adapter, int32_t field, std::string_view text);
  int32_t NotifyAlarmReload();

  // Record appliers.
  int32_t SetSysParam(const SYSPARAM& p, int32_t remote);
  int32_t MergeSysParam(SYSPARAM* out, int32_t* changed, const SYSPARAM& in, int32_t remote);
  void SendDspParam(int32_t changed, const SYSPARAM& p);
  int32_t SetFixParam(const FIXPARAM& p);
  int32_t SetFrequencyLimits(const FIXPARAM& p);
  int32_t SetTransientTimes(const SYSPARAM& p);
  int32_t SetAlarmParam(const ALARM_PARAM& p);
  int32_t SetHarmCurLimit(const HARMLIMIT& limits);
  // Orders 2 to 25 from the control; orders 26 to 50 keep their stored values.
  int32_t SetHarmCurLimitFromCtrl(const IHarmCurCtrl& ctrl);
  int32_t SetTouchWaveParam(const TOUCHWAVEPARAM& p);
  int32_t SetRelayWaveParam(const RELAYWAVEPARAM& p);
  int32_t SetRelayItem(const RELAYITEM& item, int32_t relay);

  // Page appliers (UI thread); a combo that is not given is not read.
  int32_t SetSysParamFromPage(const ISettingsPage& page, const IComboBoxExtend* volClass,
                              const IComboBoxExtend* zeroComponent);
  int32_t ReadSysParamPage(SYSPARAM* out, int32_t* changed, const ISettingsPage& page, const IComboBoxExtend* volClass,
                           const IComboBoxExtend* zeroComponent);
  // 1 when something changed and every store succeeded; 0 when nothing changed or a store failed.
  int32_t SetTransientPageParam(const ISettingsPage& page);
  // 1 unless a store failed (nothing changed is success).
  int32_t SetLimitPageParam(const ISettingsPage& page);
  int32_t SetFrequencyPage(const ISettingsPage& page);
  int32_t SetLimitPage(const ISettingsPage& page);

  // Device information.
  int32_t PublishDeviceInfo(int32_t kind);
  int32_t GetAdapterNames(std::string* lan1, std::string* lan2);
  int32_t GetAdapterSettings(ADAPTERIPINFO* lan1, ADAPTERIPINFO* lan2);
  int32_t SetServerIp(std::string_view address);

  // Settings password.
  int32_t CreatePasswordKey();
  int32_t CheckPassword(std::string_view password);
  int32_t ChangePassword(std::string_view oldPassword, std::string_view newPassword);

  // Helpers.
  static int32_t IsNearlyEqual(float a, float b, float eps);
  static int32_t IsEqual(int32_t a, int32_t b) { return a == b ? 1 : 0; }
  static int32_t VolClassCheck(int32_t volClass);   // the class, -1 when not in the table
  static int32_t VolClassToVolt(int32_t volClass);  // volts, -1 when not in the table
  static int32_t VoltToVolClass(int32_t volts);     // the class, -1 when not in the table
  static int32_t IsValidIp(std::string_view text);

 private:
  CParamMgr* Store() const;
  CMessageHub& Hub() const;
  ParamApplyPorts Ports() const;
  void PostValue(int32_t id, double value);
  void PostInt(int32_t id, int32_t value);
  void NotifyProtocol();
  // Takes a float field over when it differs by the tolerance or more, posting `msgId` (-1:
  // no post); 1 when taken.
  int32_t TakeFloat(double* field, float value, int32_t msgId);
  int32_t TakeInt(int32_t* field, int32_t value, int32_t msgId);
  // Compares and takes over the alarm fields; the store result (1 when nothing changed).
  int32_t ApplyAlarmFields(const ALARM_PARAM& p, int32_t* changed);
  // The stored VolClass for a remote record's VolClass (a class index or its volts).
  static int32_t RemoteVolClass(int32_t incoming, int32_t stored);

  ParamSetterContext m_Context;
  int32_t m_Changed = 0;
};

int32_t IsStrEmpty(std::string_view text);
// Reboot request: logged, then the process ends with the reboot status.
[[noreturn]] void RebootDevice();
