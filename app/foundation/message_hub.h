// The in-process notification hub: listeners register for message ids; a post calls every
// listener of its id at once, in the posting thread, in registration order.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "foundation/lock.h"

enum : int32_t {
  MSGID_PT = 0,
  MSGID_CT = 1,
  MSGID_PTRATIO = 2,
  MSGID_CTRATIO = 3,
  MSGID_PSTLMT = 4,
  MSGID_PLTLMT = 5,
  MSGID_SWLSTRVAL = 6,
  MSGID_DIPSTRVAL = 7,
  MSGID_INTRSTRVAL = 8,
  MSGID_HZDEVUPLMT = 9,
  MSGID_HZDEVLOLMT = 10,
  MSGID_ELEOVER = 11,
  MSGID_VDEVUPLMT = 12,
  MSGID_VDEVLOLMT = 13,
  MSGID_OVERCUR = 14,
  MSGID_STANDVOL = 15,
  MSGID_NOMCUR = 16,
  MSGID_LONGINTR = 17,
  MSGID_THDVLMT = 18,
  MSGID_CURTHDLMT = 19,
  MSGID_IMBNGVLMT = 20,
  MSGID_CURIMBLMT = 21,
  MSGID_VOLODDHARM = 22,
  MSGID_VOLEVENHARM = 23,
  MSGID_PSTTMMS = 24,
  MSGID_PRETMMS = 25,
  MSGID_ST = 26,
  MSGID_STORET = 27,
  MSGID_DSPVALUE = 28,
  MSGID_RELOAD_SETTINGS = 32,
  MSGID_PARAM_APPLIED = 33,
  MSGID_NETCFG_CHANGED = 34,
  MSGID_WAVEREC_STATE = 35,
  MSGID_SERVERIP_CHANGED = 36,
  MSGID_WIRECODE_CHANGED = 37,
  MSGID_WIRING_CHANGED = 38,
  MSGID_DSPSTATUS = 40,
  MSGID_NETLINK = 41,
  MSGID_MODBUSCFG_SAVED = 42,
  MSGID_HARMCURLMT = 43,
  MSGID_HARMVOLTLMT = 44,
  MSGID_ALARM_RELOAD = 45,
  MSGID_SETTINGS_SAVED = 46,
  MSGID_PT_N = 47,
  MSGID_CT_N = 48,
};

// Embedded as a base by every listener; overrides one or both operations.
class CMessageListener {
 public:
  virtual ~CMessageListener() = default;
  virtual void OnValueChanged(int32_t id, float value) {}
  virtual void OnMessage(int32_t id, int32_t param) {}

  // Compared only by CMessageHub::NotifyKeyed; 0 after construction.
  int32_t m_ListenerKey = 0;
};

class CMessageHub {
 public:
  static CMessageHub& GetInstance();

  // 1 when added; 0 when the listener is already registered for the id.
  int32_t Register(int32_t id, CMessageListener* listener);
  // 1 when removed; 0 when the id or the listener is not found.
  int32_t Unregister(int32_t id, CMessageListener* listener);
  // 0 when nobody is registered for the id, else calls every listener and returns 1.
  int32_t Notify(int32_t id, int32_t param);
  int32_t NotifyValue(int32_t id, float value);
  // OnMessage(id, 0) on the listeners whose key equals `key`; 1 when the id has listeners.
  int32_t NotifyKeyed(int32_t id, int32_t key);

 private:
  using ListenerList = std::vector<CMessageListener*>;
  // The listeners of an id at the time of a post; registration replaces the list, so posts
  // in other threads walk a list that never changes under them.
  std::shared_ptr<const ListenerList> Listeners(int32_t id) const;

  mutable CLock m_Lock;
  std::map<int32_t, std::shared_ptr<const ListenerList>> m_Map;
};

CMessageHub& GetMessageHub();
