// Window messages, their parameters and the notification records controls send to their parent.
// Message numbers keep the values the screens are written against (WM_APP + 1 is 0x8001, key
// codes are virtual-key codes), so that numbers quoted by the screens mean the same here.
#pragma once
#include <cstdint>

#include "gui/geometry.h"

namespace gui {

using WindowHandle = uint32_t;  // 0 is no window; handles are never reused within a process
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

struct Msg {
  WindowHandle hwnd = 0;
  uint32_t message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Messages.
constexpr uint32_t WM_CREATE = 0x0001;
constexpr uint32_t WM_DESTROY = 0x0002;
constexpr uint32_t WM_SIZE = 0x0005;       // lParam: width | height << 16
constexpr uint32_t WM_ACTIVATE = 0x0006;   // wParam: 1 active, 0 inactive
constexpr uint32_t WM_SETFOCUS = 0x0007;   // wParam: window that lost the focus
constexpr uint32_t WM_KILLFOCUS = 0x0008;  // wParam: window that gets the focus
constexpr uint32_t WM_ENABLE = 0x000A;
constexpr uint32_t WM_SETTEXT = 0x000C;  // lParam: const char* (UTF-8)
constexpr uint32_t WM_PAINT = 0x000F;
constexpr uint32_t WM_CLOSE = 0x0010;
constexpr uint32_t WM_ERASEBKGND = 0x0014;  // wParam: CDC*
constexpr uint32_t WM_SHOWWINDOW = 0x0018;  // wParam: 1 shown, 0 hidden
constexpr uint32_t WM_CANCELMODE = 0x001F;
constexpr uint32_t WM_DRAWITEM = 0x002B;     // wParam: control id, lParam: DrawItemInfo*
constexpr uint32_t WM_MEASUREITEM = 0x002C;  // wParam: control id, lParam: MeasureItemInfo*
constexpr uint32_t WM_SETFONT = 0x0030;      // wParam: const CFont*
constexpr uint32_t WM_WINDOWPOSCHANGED = 0x0047;
constexpr uint32_t WM_NOTIFY = 0x004E;      // wParam: control id, lParam: NotifyHeader*
constexpr uint32_t WM_GETDLGCODE = 0x0087;  // result: DLGC_* bits
constexpr uint32_t WM_KEYDOWN = 0x0100;     // wParam: key code, lParam: repeat count | flags
constexpr uint32_t WM_KEYUP = 0x0101;
constexpr uint32_t WM_CHAR = 0x0102;  // wParam: Unicode code point
constexpr uint32_t WM_INITDIALOG = 0x0110;
constexpr uint32_t WM_COMMAND = 0x0111;  // wParam: id | code << 16, lParam: control handle
constexpr uint32_t WM_TIMER = 0x0113;    // wParam: timer id
constexpr uint32_t WM_HSCROLL = 0x0114;  // wParam: SB_* code | position << 16
constexpr uint32_t WM_VSCROLL = 0x0115;
constexpr uint32_t WM_CTLCOLOR = 0x0019;   // wParam: CDC*, lParam: control handle; result: const CBrush*
constexpr uint32_t WM_MOUSEMOVE = 0x0200;  // lParam: x | y << 16 (client coordinates)
constexpr uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr uint32_t WM_LBUTTONUP = 0x0202;
constexpr uint32_t WM_LBUTTONDBLCLK = 0x0203;
constexpr uint32_t WM_MOUSELEAVE = 0x02A3;
constexpr uint32_t WM_USER = 0x0400;
constexpr uint32_t WM_APP = 0x8000;
// Offset added to a notification the parent hands back to the control that sent it.
constexpr uint32_t WM_REFLECT_BASE = 0xBC00;

// Key codes of the front panel and the editing keys of the controls.
constexpr uint32_t VK_BACK = 8;
constexpr uint32_t VK_TAB = 9;
constexpr uint32_t VK_RETURN = 13;
constexpr uint32_t VK_ESCAPE = 27;
constexpr uint32_t VK_PRIOR = 33;
constexpr uint32_t VK_NEXT = 34;
constexpr uint32_t VK_END = 35;
constexpr uint32_t VK_HOME = 36;
constexpr uint32_t VK_LEFT = 37;
constexpr uint32_t VK_UP = 38;
constexpr uint32_t VK_RIGHT = 39;
constexpr uint32_t VK_DOWN = 40;
constexpr uint32_t VK_DELETE = 46;
constexpr uint32_t VK_F4 = 115;

// WM_GETDLGCODE results: what a control wants the dialog to leave to it.
constexpr LRESULT DLGC_WANTARROWS = 0x0001;
constexpr LRESULT DLGC_WANTALLKEYS = 0x0004;
constexpr LRESULT DLGC_WANTCHARS = 0x0080;

// Dialog results and standard button ids.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;

// WM_COMMAND notification codes.
constexpr uint16_t BN_CLICKED = 0;
constexpr uint16_t STN_CLICKED = 0;
constexpr uint16_t LBN_SELCHANGE = 1;
constexpr uint16_t LBN_DBLCLK = 2;
constexpr uint16_t EN_CHANGE = 0x0300;
constexpr uint16_t EN_MAXTEXT = 0x0501;

// Scroll codes of WM_HSCROLL / WM_VSCROLL.
constexpr uint16_t SB_LINEUP = 0;
constexpr uint16_t SB_LINEDOWN = 1;
constexpr uint16_t SB_PAGEUP = 2;
constexpr uint16_t SB_PAGEDOWN = 3;
constexpr uint16_t SB_THUMBPOSITION = 4;
constexpr uint16_t SB_THUMBTRACK = 5;
constexpr uint16_t SB_TOP = 6;
constexpr uint16_t SB_BOTTOM = 7;

// WM_NOTIFY codes.
constexpr int NM_CLICK = -2;
constexpr int NM_DBLCLK = -3;
constexpr int NM_CUSTOMDRAW = -12;
constexpr int LVN_ITEMCHANGED = -101;
constexpr int LVN_GETDISPINFO = -150;
constexpr int HDN_ITEMCLICK = -302;
constexpr int HDN_BEGINTRACK = -306;

// What kind of control asks its parent for colours (WM_CTLCOLOR); see CWnd::GetCtlColorKind.
enum class CtlColorKind { Dialog, Static, Button, Edit, ListBox };

struct NotifyHeader {
  WindowHandle hwndFrom = 0;
  int idFrom = 0;
  int code = 0;
};

class CDC;

// WM_DRAWITEM record for owner-drawn buttons, list boxes and list views.
constexpr uint32_t ODA_DRAWENTIRE = 1;
constexpr uint32_t ODA_SELECT = 2;
constexpr uint32_t ODA_FOCUS = 4;
constexpr uint32_t ODS_SELECTED = 1;
constexpr uint32_t ODS_DISABLED = 4;
constexpr uint32_t ODS_FOCUS = 0x10;
enum class OwnerDrawKind { Button, ListBox, ListView };
struct DrawItemInfo {
  OwnerDrawKind kind = OwnerDrawKind::Button;
  int ctlId = 0;
  int itemId = -1;  // list item, -1 for buttons
  uint32_t itemAction = ODA_DRAWENTIRE;
  uint32_t itemState = 0;  // ODS_* bits
  WindowHandle hwndItem = 0;
  CDC* dc = nullptr;
  Rect rcItem;
  uintptr_t itemData = 0;
};
struct MeasureItemInfo {
  OwnerDrawKind kind = OwnerDrawKind::ListBox;
  int ctlId = 0;
  int itemId = -1;
  int itemHeight = 0;  // in: the default, out: the owner's choice
};

// List-view change record (LVN_ITEMCHANGED).
constexpr uint32_t LVIS_SELECTED = 2;
constexpr uint32_t LVIS_FOCUSED = 1;
constexpr uint32_t LVIS_DROPHILITED = 8;
struct ListViewChange {
  NotifyHeader hdr;
  int item = -1;
  uint32_t newState = 0;
  uint32_t oldState = 0;
};
// Asks the owner of a list view for the text of an item it keeps itself (LVN_GETDISPINFO).
struct ListViewDispInfo {
  NotifyHeader hdr;
  int item = 0;
  int subItem = 0;
  const char* text = nullptr;  // out: UTF-8 text owned by the owner, valid until the next call
};
// List-view custom draw (NM_CUSTOMDRAW): sent once per row before it is drawn (stage
// CDDS_ITEMPREPAINT); the owner may change the colours. The answer is a CDRF_* value.
constexpr uint32_t CDDS_PREPAINT = 0x00001;
constexpr uint32_t CDDS_ITEM = 0x10000;
constexpr uint32_t CDDS_SUBITEM = 0x20000;
constexpr uint32_t CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr LRESULT CDRF_DODEFAULT = 0x00;
constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x20;
struct ListViewCustomDraw {
  NotifyHeader hdr;
  uint32_t drawStage = CDDS_ITEMPREPAINT;
  int item = 0;
  int subItem = 0;
  CDC* dc = nullptr;
  Rect rcItem;
  Color textColor;
  Color backColor;
};
struct HeaderNotify {
  NotifyHeader hdr;
  int item = 0;
};

inline LPARAM MakeLParam(int lo, int hi) { return LPARAM(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16)); }
inline int LowWord(uintptr_t v) { return int(int16_t(v & 0xFFFF)); }
inline int HighWord(uintptr_t v) { return int(int16_t((v >> 16) & 0xFFFF)); }
inline WPARAM MakeWParam(int lo, int hi) { return WPARAM(uint32_t(uint16_t(lo)) | (uint32_t(uint16_t(hi)) << 16)); }

}  // namespace gui
