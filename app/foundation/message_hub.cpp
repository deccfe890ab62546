#include "foundation/message_hub.h"

#include <algorithm>

CMessageHub& CMessageHub::GetInstance() {
  static CMessageHub hub;
  return hub;
}

CMessageHub& GetMessageHub() { return CMessageHub::GetInstance(); }

int32_t CMessageHub::Register(int32_t id, CMessageListener* listener) {
  CAutoLock guard(&m_Lock);
  auto it = m_Map.find(id);
  if (it == m_Map.end()) {
    m_Map.emplace(id, std::make_shared<const ListenerList>(1, listener));
    return 1;
  }
  const ListenerList& old = *it->second;
  if (std::find(old.begin(), old.end(), listener) != old.end()) return 0;
  auto list = std::make_shared<ListenerList>(old);
  list->push_back(listener);
  it->second = std::move(list);
  return 1;
}

int32_t CMessageHub::Unregister(int32_t id, CMessageListener* listener) {
  CAutoLock guard(&m_Lock);
  auto it = m_Map.find(id);
  if (it == m_Map.end()) return 0;
  auto list = std::make_shared<ListenerList>(*it->second);
  auto pos = std::find(list->begin(), list->end(), listener);
  if (pos == list->end()) return 0;
  list->erase(pos);
  if (list->empty()) {
    m_Map.erase(it);
  } else {
    it->second = std::move(list);
  }
  return 1;
}

std::shared_ptr<const CMessageHub::ListenerList> CMessageHub::Listeners(int32_t id) const {
  CAutoLock guard(&m_Lock);
  auto it = m_Map.find(id);
  return it == m_Map.end() ? nullptr : it->second;
}

int32_t CMessageHub::Notify(int32_t id, int32_t param) {
  auto list = Listeners(id);
  if (!list) return 0;
  for (CMessageListener* l : *list) l->OnMessage(id, param);
  return 1;
}

int32_t CMessageHub::NotifyValue(int32_t id, float value) {
  auto list = Listeners(id);
  if (!list) return 0;
  for (CMessageListener* l : *list) l->OnValueChanged(id, value);
  return 1;
}

int32_t CMessageHub::NotifyKeyed(int32_t id, int32_t key) {
  auto list = Listeners(id);
  if (!list) return 0;
  for (CMessageListener* l : *list) {
    if (l->m_ListenerKey == key) l->OnMessage(id, 0);
  }
  return 1;
}
