// Process-wide named locks keyed by GUID strings, for threads that share no object.
// A named lock is not re-entrant, and any thread may unlock it.
#pragma once
#include <map>
#include <memory>
#include <string>

#include "ce/sync.h"
#include "foundation/lock.h"

class CGuidLockMgr {
 public:
  static constexpr const char* kSoeFilesKey = "{BFA1E8DF-F9CA-429a-8397-EC29416CB399}";
  static constexpr const char* kSecondKey = "{F6A17369-7FBD-49ad-AB1A-55E4C44BEA11}";
  static constexpr const char* kThirdKey = "{A82D9EA5-B5DB-41f5-8428-F5053081CE80}";

  static CGuidLockMgr* GetInstance();

  CGuidLockMgr() = default;
  ~CGuidLockMgr();
  CGuidLockMgr(const CGuidLockMgr&) = delete;
  CGuidLockMgr& operator=(const CGuidLockMgr&) = delete;

  // Returns 1 once the caller holds the key (waits for ever while another holds it).
  int Lock(const std::string& key);
  // 1 when the key exists (one waiter, or the next Lock, passes); 0 for an unknown key.
  int Unlock(const std::string& key);
  void Remove(const std::string& key);
  void Clear();

  int LockSoeFiles() { return Lock(kSoeFilesKey); }
  int UnlockSoeFiles() { return Unlock(kSoeFilesKey); }
  int LockSecond() { return Lock(kSecondKey); }
  int UnlockSecond() { return Unlock(kSecondKey); }
  int LockThird() { return Lock(kThirdKey); }
  int UnlockThird() { return Unlock(kThirdKey); }

 private:
  // Shared so that a waiter keeps its event alive across a Remove or Clear.
  std::map<std::string, std::shared_ptr<ce::Event>> m_Keys;
  CLock m_Guard;
};
