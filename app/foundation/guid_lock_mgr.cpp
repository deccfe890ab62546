#include "foundation/guid_lock_mgr.h"

CGuidLockMgr* CGuidLockMgr::GetInstance() {
  static CGuidLockMgr instance;
  return &instance;
}

CGuidLockMgr::~CGuidLockMgr() { Clear(); }

int CGuidLockMgr::Lock(const std::string& key) {
  std::shared_ptr<ce::Event> event;
  {
    CAutoLock guard(&m_Guard);
    auto it = m_Keys.find(key);
    if (it == m_Keys.end()) {
      m_Keys.emplace(key, std::make_shared<ce::Event>(false, false));
      return 1;
    }
    event = it->second;
  }
  event->Wait(ce::kInfinite);
  return 1;
}

int CGuidLockMgr::Unlock(const std::string& key) {
  CAutoLock guard(&m_Guard);
  auto it = m_Keys.find(key);
  if (it == m_Keys.end()) return 0;
  it->second->Set();
  return 1;
}

void CGuidLockMgr::Remove(const std::string& key) {
  CAutoLock guard(&m_Guard);
  m_Keys.erase(key);
}

void CGuidLockMgr::Clear() {
  CAutoLock guard(&m_Guard);
  m_Keys.clear();
}
