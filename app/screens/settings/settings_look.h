// The look the settings pages share: the page background (a gradient band over a plain fill
// with four separating lines), labels, the row of tab items and the focus frame.
#pragma once
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/bitmap_item.h"
#include "gui/dc.h"

// Colours every settings page uses.
inline constexpr gui::Color kSettingsFill = gui::Rgb(49, 57, 66);
inline constexpr gui::Color kSettingsLabelColor = gui::Rgb(200, 200, 200);
inline constexpr gui::Color kSettingsSeparator = gui::Rgb(77, 92, 104);
inline constexpr gui::Color kFocusFrameColor = gui::Rgb(0, 80, 255);
inline constexpr int kSettingsFontHeight = 20;

// One page's background: the band [0, bandEnd) runs vertically from bandTop to bandBottom, the
// fill covers [fillStart, height), then the one-pixel lines run from x 0 to lineEnd (excluded).
struct SettingsBackdrop {
  struct Line {
    int y;
    gui::Color color;
  };
  int bandEnd;
  gui::Color bandTop;
  gui::Color bandBottom;
  int fillStart;
  gui::Color fill;
  int lineEnd;
  std::array<Line, 4> lines;
};

void DrawSettingsBackdrop(gui::CDC& dc, const SettingsBackdrop& backdrop, const gui::Size& size);

// A text of the page background: height 20, RGB(200, 200, 200), transparent, one line,
// vertically centred (at the top of the rectangle when `top`); `format` is DT_LEFT, DT_CENTER or
// DT_RIGHT.
struct SettingsLabel {
  std::string_view text;
  gui::Rect rect;
  uint32_t format;
  bool top = false;
};
// Draws the labels with a font of `weight` made for the drawing and deleted after it.
void DrawSettingsLabels(gui::CDC& dc, const std::vector<SettingsLabel>& labels, int weight = 400);
// A one-pixel line from `from` to `to` (the end point left out).
void DrawSettingsLine(gui::CDC& dc, gui::Point from, gui::Point to, gui::Color color);

// The frame around the focused item: `rect` grown by 1 pixel, pen width 2 in RGB(0, 80, 255),
// no fill.
void DrawFocusFrame(gui::CDC& dc, const gui::Rect& rect);

// A memory image of the client area (one per tab or sub-page): drawn once, copied whole.
class CPageImage {
 public:
  // False when the bitmap cannot be made.
  bool Create(const gui::Size& size);
  void Release();
  bool IsNull() const { return m_Bitmap.IsNull(); }
  gui::CDC& DC() { return *m_DC; }
  const gui::CBitmap& Bitmap() const { return m_Bitmap; }
  // Copies the whole image to (0, 0) of `dc`.
  void CopyTo(gui::CDC& dc) const;

 private:
  gui::CBitmap m_Bitmap;
  std::unique_ptr<gui::CDC> m_DC;
};

// The tab row: one CBitmapItem per tab on the page's skin res/pushbutton.bmp, loaded once;
// the open tab has the selected look (state 4), the others state 1.
class CSettingsTabs {
 public:
  static constexpr int kNormal = 1;
  static constexpr int kSelected = BITMAP_ITEM_SELECTED;

  explicit CSettingsTabs(int count);
  // Loads res/pushbutton.bmp of the program directory; false when it cannot be loaded (the tabs
  // then show only their captions).
  bool LoadSkin();
  void ReleaseSkin();
  // Gives every tab the skin, its rectangle and its caption.
  void Setup(const std::vector<gui::Rect>& rects, const std::vector<std::string>& captions);
  // Tab `open` gets the selected look, the others the normal one.
  void Select(int open);
  int Count() const { return int(m_Items.size()); }
  gui::Rect GetRect(int tab) const;
  int GetState(int tab) const { return m_Items[tab]->GetState(); }
  // Draws every tab with `font` selected.
  void Draw(gui::CDC& dc, const gui::CFont& font);
  // The tab whose rectangle holds `p`; -1 when none does.
  int HitTest(gui::Point p) const;

 private:
  std::vector<std::unique_ptr<CBitmapItem>> m_Items;
  gui::CBitmap m_Skin;
};
