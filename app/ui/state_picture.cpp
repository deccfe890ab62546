#include "ui/state_picture.h"

#include "ui/ui_resources.h"

bool CStatePictureCtrl::LoadBitmaps(const std::string& normal, const std::string& active,
                                    const std::string& alternate) {
  m_State = kNormal;
  m_Normal = LoadDIBitmap(normal);
  ShowStateBitmap(kNormal);
  m_Active = LoadDIBitmap(active);
  bool ok = !m_Normal.IsNull() && !m_Active.IsNull();
  if (!alternate.empty()) {
    m_Alternate = LoadDIBitmap(alternate);
    ok = ok && !m_Alternate.IsNull();
  }
  return ok;
}

void CStatePictureCtrl::SetState(int state) {
  if (m_State == state) return;
  m_State = state;
  ShowStateBitmap(state);
}

void CStatePictureCtrl::ShowStateBitmap(int state) {
  switch (state) {
    case kNormal: SetBitmap(m_Normal); break;
    case kActive: SetBitmap(m_Active); break;
    case kAlternate: SetBitmap(m_Alternate); break;
    default: break;
  }
}

bool CStatePictureCtrl::ReplaceBitmap(gui::CBitmap& slot, const std::string& path) {
  gui::CBitmap loaded = LoadDIBitmap(path);
  if (loaded.IsNull()) return false;
  slot = loaded;
  return true;
}
