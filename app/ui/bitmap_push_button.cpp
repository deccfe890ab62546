#include "ui/bitmap_push_button.h"

#include "foundation/conversions.h"
#include "ui/skin_button.h"
#include "ui/ui_resources.h"

using namespace gui;

namespace {
constexpr Color kTransparentKey = Rgb(255, 0, 255);
std::string ResDir() { return GetProgramDirectory() + "res/"; }
}  // namespace

CBitmapPushButton::CBitmapPushButton() {
  m_Font = CreateUIFont(UI_FONT_MEDIUM, kUiFaceName, 400);
  LoadBitmaps(271, 269, 270, 281);
}

CBitmapPushButton::~CBitmapPushButton() { DeleteUIFont(m_Font); }

void CBitmapPushButton::DeletePictures() {
  for (CBitmap& p : m_Pictures) DeleteGdiObject(p);
}

bool CBitmapPushButton::LoadBitmaps(int id0, int id1, int id2, int id3) {
  DeletePictures();
  m_Pictures[0] = LoadResourceBitmap(ResDir(), id0);
  if (m_Pictures[0].IsNull()) return false;
  const int ids[3] = {id1, id2, id3};
  for (int i = 0; i < 3; ++i) {
    if (ids[i] == 0) continue;
    m_Pictures[i + 1] = LoadResourceBitmap(ResDir(), ids[i]);
    if (m_Pictures[i + 1].IsNull()) return false;
  }
  return true;
}

bool CBitmapPushButton::LoadBitmapsByName(const std::string& n0, const std::string& n1, const std::string& n2,
                                          const std::string& n3) {
  DeletePictures();
  m_Pictures[0] = LoadDIBitmap(ResDir() + n0);
  if (m_Pictures[0].IsNull()) return false;
  const std::string* names[3] = {&n1, &n2, &n3};
  for (int i = 0; i < 3; ++i) {
    if (names[i]->empty()) continue;
    m_Pictures[i + 1] = LoadDIBitmap(ResDir() + *names[i]);
    if (m_Pictures[i + 1].IsNull()) return false;
  }
  return true;
}

void CBitmapPushButton::SetCheck(int value) {
  m_Look = value == 1 ? PUSH_LOOK_CHECKED : PUSH_LOOK_NORMAL;
  CButton::SetCheck(value);
  Invalidate(false);
}

bool CBitmapPushButton::SetState(int look) {
  bool previous = GetCheck();
  m_Look = look;
  switch (look) {
    case PUSH_LOOK_CHECKED:
    case PUSH_LOOK_PRESSED: EnableWindow(true); break;
    case PUSH_LOOK_DISABLED: EnableWindow(false); break;
    default:
      EnableWindow(true);
      m_Look = PUSH_LOOK_NORMAL;
      break;
  }
  Invalidate(false);
  return previous;
}

void CBitmapPushButton::ShowPressed() {
  m_Hover = 1;
  m_Look = PUSH_LOOK_PRESSED;
  SetCapture();
  Invalidate(false);
}

void CBitmapPushButton::ClearPressed() {
  m_Look = PUSH_LOOK_NORMAL;
  m_Hover = 0;
  Invalidate(false);
  if (GetCapture() == this) ReleaseCapture();
}

int CBitmapPushButton::OnCreate() {
  ModifyStyle(BS_TYPEMASK, BS_OWNERDRAW);
  return CButton::OnCreate();
}

LRESULT CBitmapPushButton::WindowProc(uint32_t msg, WPARAM w, LPARAM l) {
  if (msg == WM_DESTROY) DeletePictures();
  return CButton::WindowProc(msg, w, l);
}

void CBitmapPushButton::OnLButtonUp(Point p) {
  SetState(PUSH_LOOK_CHECKED);
  CButton::OnLButtonUp(p);
}

bool CBitmapPushButton::DrawItem(DrawItemInfo& info) {
  CDC& dc = *info.dc;
  BkMode oldMode = dc.SetBkMode(BkMode::Transparent);
  CFont oldFont = m_Font ? dc.SelectFont(*m_Font) : dc.GetFont();
  const CBitmap& picture = m_Pictures[m_Look >= 0 && m_Look <= 3 ? m_Look : 0];
  if (!picture.IsNull()) {
    CDC mem;
    CBitmap old = mem.SelectBitmap(picture);
    dc.TransparentBlt(2, 3, 14, 14, mem, 0, 0, 14, 14, kTransparentKey);
    mem.SelectBitmap(old);
    Rect caption = info.rcItem;
    caption.left += 18;
    if (m_Look == PUSH_LOOK_DISABLED) {
      Color oldColor = dc.SetTextColor(kSysButtonHighlight);
      Rect shadow = caption.Offset(1, 1);
      dc.DrawText(GetWindowText(), &shadow, DT_VCENTER);
      dc.SetTextColor(kSysButtonShadow);
      dc.DrawText(GetWindowText(), &caption, DT_VCENTER);
      dc.SetTextColor(oldColor);
    } else {
      dc.DrawText(GetWindowText(), &caption, DT_VCENTER);
    }
  }
  dc.SelectFont(oldFont);
  dc.SetBkMode(oldMode);
  return true;
}
