// Draws every picture file of the program's res folder, in one look: dark blue-grey surfaces,
// light text, blue accents. Run by the build: make_pictures <output res folder>.
#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "contrast.h"
#include "gui/bmp.h"
#include "gui/dc.h"

using namespace gui;

namespace {

// The palette.
constexpr Color kBackground = Rgb(52, 53, 69);
constexpr Color kSettingsPage = Rgb(49, 57, 66);  // below the settings pages' top gradient
constexpr Color kSurface = Rgb(39, 40, 56);
constexpr Color kAccent = Rgb(0, 80, 255);
constexpr Color kText = Rgb(230, 232, 240);
constexpr Color kMuted = Rgb(130, 140, 176);
constexpr Color kMagenta = Rgb(255, 0, 255);
constexpr Color kPhaseColors[4] = {Rgb(230, 190, 40), Rgb(60, 200, 90), Rgb(255, 120, 110), Rgb(120, 160, 255)};

std::string g_Out;
std::string g_Drawing;  // the picture being drawn
int g_Failures = 0;

CFont Font(int height, int weight = 400) {
  CFont f;
  if (!f.Create(height, weight, kUiFaceName)) {
    std::fprintf(stderr, "make_pictures: no font for height %d\n", height);
    ++g_Failures;
  }
  return f;
}

bool MakeDir(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || errno == EEXIST; }

// Draws a w x h picture and writes it to <out>/<name>.
void Picture(const std::string& name, int w, int h, const std::function<void(CDC&)>& draw) {
  CBitmap bmp;
  if (!bmp.Create(w, h)) {
    ++g_Failures;
    return;
  }
  CDC dc(bmp);
  g_Drawing = name;
  draw(dc);
  std::string path = g_Out + "/" + name;
  size_t slash = path.rfind('/');
  if (!MakeDir(path.substr(0, slash)) || !SaveBmp(bmp, path)) {
    std::fprintf(stderr, "make_pictures: cannot write %s\n", path.c_str());
    ++g_Failures;
  }
}

// A sign drawn as text (icons): centred in r.
void Glyph(CDC& dc, const Rect& r, const std::string& text, const CFont& font, Color color) {
  dc.SelectFont(font);
  dc.SetBkMode(BkMode::Transparent);
  dc.SetTextColor(color);
  Rect t = r;
  dc.DrawText(text, &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// A caption centred in r; refused (the run fails) when it does not fit on the picture or what lies
// under it is too close to its colour.
void Caption(CDC& dc, const Rect& r, const std::string& text, const CFont& font, Color color) {
  dc.SelectFont(font);
  Size extent = dc.GetTextExtent(text);
  int left = r.left + (r.Width() - extent.cx) / 2, top = r.top + (r.Height() - extent.cy) / 2;
  Rect box{left, top, left + extent.cx, top + extent.cy};
  Size picture = dc.GetBitmap().GetSize();
  double contrast = look::LowestContrast(dc.GetBitmap(), box, color);
  if (box.Intersect({0, 0, picture.cx, picture.cy}) != box) {
    std::fprintf(stderr, "make_pictures: %s: \"%s\" runs off the picture\n", g_Drawing.c_str(), text.c_str());
    ++g_Failures;
  } else if (contrast < look::kMinContrast) {
    std::fprintf(stderr, "make_pictures: %s: \"%s\" has a contrast of %.2f to what lies under it\n", g_Drawing.c_str(),
                 text.c_str(), contrast);
    ++g_Failures;
  }
  Glyph(dc, r, text, font, color);
}

void Arrow(CDC& dc, Point tip, int dx, int dy, int size, Color c) {
  // A filled triangle pointing in (dx, dy) (one of the four axis directions).
  int px = -dy, py = dx;
  dc.SelectPen(CPen::Null());
  dc.SelectBrush(CBrush::Solid(c));
  dc.Polygon({tip,
              {tip.x - dx * size + px * size, tip.y - dy * size + py * size},
              {tip.x - dx * size - px * size, tip.y - dy * size - py * size}});
}

// ---- navigation tree ------------------------------------------------------------------------

struct NaviItem {
  const char* base;
  const char* caption;
  bool topLevel;
};

const NaviItem kNaviItems[] = {
    {"item1", "实时监测", true},
    {"item1subitem1", "全部波形", false},
    {"item1subitem2", "电压波形", false},
    {"item1subitem3", "电流波形", false},
    {"item2", "基本测量", true},
    {"item3", "谐波分析", true},
    {"item3subitem1", "电压谐波", false},
    {"item3subitem1subitem1", "频谱图", false},
    {"item3subitem1subitem2", "数据表", false},
    {"item3subitem2", "电流谐波", false},
    {"item3subitem3", "含有率", false},
    {"item3subitem4", "电压电流", false},
    {"item3subitem5", "谐波功率", false},
    {"item4", "波动闪变", true},
    {"item4subitem1", "电压波动", false},
    {"item4subitem2", "闪变", false},
    {"item5", "功率电能", true},
    {"item6", "不平衡", true},
    {"biaoge", "表格", false},
    {"qushi", "趋势", false},
    {"item9", "事件记录", true},
    {"item9subitem2subitem1", "事件列表", false},
    {"item9subitem2subitem2", "暂态告警", false},
    {"item10", "系统设置", true},
    {"item10subitem1", "文件管理", false},
    {"item10subitem2", "参数设置", false},
    {"item10subitem2subitem1", "系统参数", false},
    {"item10subitem2subitem2", "测量参数", false},
    {"TouchRecordWaveSet", "录波设置", false},
    {"RelaySetting", "继电器", false},
    {"item10subitem3", "接线方式", false},
};

void NaviPictures() {
  constexpr int kWidth = 114;
  Picture("naviItems/bkgnd.bmp", kWidth, 447, [](CDC& dc) {
    dc.GradientFill({0, 0, kWidth, 447}, kSurface, Rgb(24, 25, 36), true);
  });
  CFont top = Font(18, 700), child = Font(16, 400);
  // -n normal, -s selected (chosen page), -b cursor (key focus).
  struct State {
    const char* suffix;
    Color from, to, text;
    bool frame;
  };
  const State states[] = {{"-n", Rgb(62, 66, 86), Rgb(44, 46, 62), kText, false},
                          {"-s", Rgb(40, 110, 255), Rgb(0, 60, 200), Rgb(255, 255, 255), false},
                          {"-b", Rgb(62, 66, 86), Rgb(44, 46, 62), Rgb(255, 255, 255), true}};
  for (const NaviItem& item : kNaviItems)
    for (const State& s : states) {
      int h = item.topLevel ? 32 : 26;
      Picture(std::string("naviItems/") + item.base + s.suffix + ".bmp", kWidth, h, [&](CDC& dc) {
        Rect r{0, 0, kWidth, h};
        dc.GradientFill(r, s.from, s.to, true);
        dc.FillSolidRect({0, h - 1, kWidth, h}, Rgb(24, 25, 36));
        if (!item.topLevel) dc.FillSolidRect({8, h / 2 - 2, 12, h / 2 + 2}, s.text);
        if (s.frame) {
          dc.SelectPen(CPen::Solid(kAccent, 2));
          dc.SelectBrush(CBrush::Hollow());
          dc.Rectangle(r);
        }
        Rect text = item.topLevel ? r : Rect{14, 0, kWidth, h};
        Caption(dc, text, item.caption, item.topLevel ? top : child, s.text);
      });
    }
}

// ---- shell pictures -------------------------------------------------------------------------

void ShellPictures() {
  Picture("screenSplash.bmp", 640, 480, [](CDC& dc) {
    dc.GradientFill({0, 0, 640, 480}, Rgb(20, 40, 90), Rgb(8, 10, 24), true);
    dc.FillSolidRect({0, 300, 640, 302}, kAccent);
    // The splash writes its progress texts in black from 80 pixels above the bottom: a light band
    // lies under them.
    dc.FillSolidRect({0, 390, 640, 392}, kAccent);
    dc.GradientFill({0, 392, 640, 428}, Rgb(236, 240, 248), Rgb(206, 214, 230), true);
    dc.FillSolidRect({0, 428, 640, 430}, kAccent);
    Caption(dc, {0, 150, 640, 230}, "KX420", Font(64, 700), Rgb(255, 255, 255));
    Caption(dc, {0, 230, 640, 280}, "电能质量监测装置", Font(28), kText);
    // A sine wave under the title.
    dc.SelectPen(CPen::Solid(kPhaseColors[0], 2));
    dc.MoveTo(120, 340);
    for (int x = 120; x <= 520; ++x) dc.LineTo(x, 340 + int(std::lround(20 * std::sin((x - 120) * 2 * M_PI / 100))));
  });
  // Network state icons: 24 x 24, black is transparent.
  auto network = [](const char* name, bool a, bool b) {
    Picture(std::string("networkConnect/") + name, 24, 24, [&](CDC& dc) {
      auto port = [&](int x, bool up) {
        dc.SelectPen(CPen::Solid(Rgb(200, 200, 200)));
        dc.SelectBrush(CBrush::Solid(up ? Rgb(40, 200, 80) : Rgb(90, 90, 100)));
        dc.Rectangle({x, 6, x + 10, 18});
        dc.FillSolidRect({x + 3, 18, x + 7, 22}, Rgb(200, 200, 200));
      };
      port(1, a);
      port(13, b);
      if (!a && !b) {
        dc.SelectPen(CPen::Solid(Rgb(230, 50, 50), 2));
        dc.MoveTo(3, 3);
        dc.LineTo(21, 21);
        dc.MoveTo(21, 3);
        dc.LineTo(3, 21);
      }
    });
  };
  network("connBoth.bmp", true, true);
  network("connA.bmp", true, false);
  network("connB.bmp", false, true);
  network("disconnect.bmp", false, false);
}

// ---- toolkit skins --------------------------------------------------------------------------

void ToolkitPictures() {
  auto head = [](const char* name, Color from, Color to) {
    Picture(name, 26, 26, [=](CDC& dc) {
      dc.GradientFill({0, 0, 26, 26}, from, to, true);
      dc.FillSolidRect({0, 0, 1, 26}, Rgb(20, 20, 30));
      Arrow(dc, {13, 17}, 0, 1, 5, kText);
    });
  };
  head("comboboxHead.bmp", Rgb(90, 100, 125), Rgb(50, 56, 75));
  head("comboboxHead1.bmp", Rgb(40, 110, 255), Rgb(0, 60, 200));

  auto arrowButton = [](const std::string& name, int w, int h, int dx, int dy) {
    Picture(name, w, h, [=](CDC& dc) {
      dc.GradientFill({0, 0, w, h}, Rgb(80, 86, 108), Rgb(56, 60, 80), dy == 0);
      dc.FrameRect({0, 0, w, h}, CBrush::Solid(Rgb(24, 25, 36)));
      Arrow(dc, {w / 2 + dx * 3, h / 2 + dy * 3}, dx, dy, 4, kText);
    });
  };
  arrowButton("listctrl/HorizontalScrollBarLeftArrow.bmp", 18, 18, -1, 0);
  arrowButton("listctrl/HorizontalScrollBarRightArrow.bmp", 18, 18, 1, 0);
  arrowButton("listctrl/VerticleScrollBarUpArrow.bmp", 18, 18, 0, -1);
  arrowButton("listctrl/VerticleScrollBarDownArrow.bmp", 18, 18, 0, 1);
  auto track = [](const std::string& name, int w, int h) {
    Picture(name, w, h, [=](CDC& dc) { dc.FillSolidRect({0, 0, w, h}, Rgb(30, 31, 44)); });
  };
  track("listctrl/HorizontalScrollBarSpan.bmp", 18, 12);
  track("listctrl/VerticleScrollBarSpan.bmp", 18, 18);
  track("listctrl/VerticleScrollbarBottom.bmp", 18, 18);
  auto thumb = [](const std::string& name, int w, int h) {
    Picture(name, w, h, [=](CDC& dc) {
      dc.FillSolidRect({0, 0, w, h}, Rgb(30, 31, 44));
      dc.SelectPen(CPen::Solid(Rgb(24, 25, 36)));
      dc.SelectBrush(CBrush::Solid(Rgb(110, 120, 150)));
      dc.RoundRect({1, 1, w - 1, h - 1}, 6, 6);
    });
  };
  thumb("HorizontalScrollBarThumb.bmp", 18, 18);
  thumb("listctrl/VerticleScrollBarThumb.bmp", 16, 18);

  // Title strip behind list headers and button rows: light, since headers and buttons write on it
  // in black.
  Picture("bgtitle.bmp", 525, 32, [](CDC& dc) {
    dc.GradientFill({0, 0, 525, 32}, Rgb(226, 230, 238), Rgb(184, 191, 206), true);
    dc.FillSolidRect({0, 31, 525, 32}, Rgb(150, 157, 174));
  });
  // Tab skin: x 0-49 the selected look (38 rows used), x 50-99 the normal look (40 rows). The open
  // tab writes in light blue: a dark face under a blue edge; the others write in near-white.
  Picture("pushbutton.bmp", 100, 40, [](CDC& dc) {
    dc.GradientFill({0, 0, 50, 38}, Rgb(34, 42, 54), Rgb(22, 27, 36), true);
    dc.FillSolidRect({0, 0, 50, 3}, kAccent);
    dc.FillSolidRect({0, 38, 50, 40}, kBackground);
    dc.GradientFill({50, 0, 100, 40}, Rgb(90, 96, 120), Rgb(56, 60, 80), true);
    for (int x : {0, 50}) {
      dc.FillSolidRect({x, 0, x + 1, 38}, Rgb(20, 20, 30));
      dc.FillSolidRect({x + 49, 0, x + 50, 38}, Rgb(20, 20, 30));
    }
  });
  // File manager: the parent-folder picture (40 x 25) and the capacity bar pieces (2 rows of 3
  // cells: row 0 "used", row 1 "free").
  auto back = [](const char* name, Color bg) {
    Picture(std::string("filemanager/") + name, 40, 25, [=](CDC& dc) {
      dc.FillSolidRect({0, 0, 40, 25}, bg);
      dc.SelectPen(CPen::Solid(kText, 2));
      dc.MoveTo(28, 6);
      dc.LineTo(28, 14);
      dc.LineTo(14, 14);
      Arrow(dc, {9, 14}, -1, 0, 5, kText);
    });
  };
  back("filereback.bmp", kSurface);
  back("filereback2.bmp", Rgb(0, 0, 200));
  Picture("filemanager/filemanager.bmp", 60, 32, [](CDC& dc) {
    const Color used[2] = {Rgb(230, 120, 40), Rgb(170, 80, 20)}, free[2] = {Rgb(60, 200, 90), Rgb(30, 140, 60)};
    for (int row = 0; row < 2; ++row) {
      const Color* c = row == 0 ? used : free;
      dc.GradientFill({0, row * 16, 60, row * 16 + 16}, c[0], c[1], true);
      dc.FillSolidRect({0, row * 16, 1, row * 16 + 16}, Rgb(20, 20, 30));
      dc.FillSolidRect({59, row * 16, 60, row * 16 + 16}, Rgb(20, 20, 30));
    }
  });
  // Rotation signs of the phasor diagram, copied whole onto its background colour.
  auto rotation = [](const char* name, bool clockwise) {
    Picture(std::string("phasor/") + name, 24, 24, [=](CDC& dc) {
      dc.FillSolidRect({0, 0, 24, 24}, Rgb(12, 14, 16));
      dc.SelectPen(CPen::Solid(kText));
      std::vector<Point> arc;
      for (int a = 30; a <= 300; a += 10) {
        double rad = a * M_PI / 180;
        arc.push_back({12 + int(std::lround(8 * std::cos(rad))), 12 - int(std::lround(8 * std::sin(rad)))});
      }
      if (clockwise)
        for (Point& p : arc) p.x = 24 - p.x;
      dc.Polyline(arc);
      Point end = arc.back();
      Arrow(dc, {end.x + (clockwise ? -3 : 3), end.y}, clockwise ? -1 : 1, 0, 3, kText);
    });
  };
  rotation("colockwise.bmp", true);
  rotation("uncolockwise.bmp", false);
}

// ---- wiring diagrams ------------------------------------------------------------------------

struct Wiring {
  const char* file;
  int phases;  // 1..3 live conductors
  bool neutral;
  bool delta;  // voltages measured line to line
};

const Wiring kWirings[] = {
    {"16-18-28", 1, true, false},  {"16-18-38", 2, false, true}, {"16-19-02", 2, true, false},
    {"16-18-40", 3, false, false}, {"16-18-44", 3, false, true}, {"16-18-53", 3, false, true},
    {"16-18-42", 3, true, true},   {"16-18-47", 3, true, false},
};

// Conductors as horizontal lines, the instrument as a box below with a voltage tap per
// conductor and a current transformer on each live conductor.
void DrawWiring(CDC& dc, const Wiring& w, int width, int height, bool large) {
  dc.FillSolidRect({0, 0, width, height}, kSettingsPage);
  int lines = w.phases + (w.neutral ? 1 : 0);
  int left = large ? width / 10 : 20, right = width - width / 10;  // room for the labels on the left
  int top = height / 8, gap = height / (large ? 10 : 8);
  CFont label = Font(large ? 18 : 12);
  const char* names[4] = {"L1", "L2", "L3", "N"};
  std::vector<int> ys;
  for (int i = 0; i < lines; ++i) {
    bool isN = w.neutral && i == lines - 1;
    int y = top + i * gap;
    ys.push_back(y);
    Color c = isN ? kPhaseColors[3] : kPhaseColors[i];
    dc.SelectPen(CPen::Solid(c, 2));
    dc.MoveTo(left, y);
    dc.LineTo(right, y);
    int labelLeft = left - (large ? 28 : 19);
    Caption(dc, {labelLeft, y - label.Height() / 2, labelLeft + (large ? 24 : 16), y + label.Height() / 2},
            isN ? names[3] : names[i], label, c);
    if (!isN) {  // current transformer
      int cx = left + (right - left) / 4;
      dc.SelectPen(CPen::Solid(kText));
      dc.SelectBrush(CBrush::Hollow());
      int r = large ? 9 : 5;
      dc.Ellipse({cx - r, y - r, cx + r + 1, y + r + 1});
    }
  }
  int boxTop = top + lines * gap + gap / 2;
  Rect box{left + (right - left) / 2 - (right - left) / 4, boxTop, left + (right - left) / 2 + (right - left) / 4,
           std::min(height - 8, boxTop + (large ? 120 : 50))};
  dc.SelectPen(CPen::Solid(kMuted));
  dc.SelectBrush(CBrush::Solid(kSurface));
  dc.RoundRect(box, 10, 10);
  Caption(dc, {box.left, box.bottom - (large ? 30 : 16), box.right, box.bottom}, "KX420", Font(large ? 18 : 11, 700),
          kText);
  // Voltage taps: from each conductor down to the box; delta wirings join the taps in pairs.
  for (int i = 0; i < lines; ++i) {
    int x = box.left + (i + 1) * box.Width() / (lines + 1);
    bool isN = w.neutral && i == lines - 1;
    dc.SelectPen(w.delta && !isN ? CPen::Dashed(isN ? kPhaseColors[3] : kPhaseColors[i])
                                 : CPen::Solid(isN ? kPhaseColors[3] : kPhaseColors[i]));
    dc.MoveTo(x, ys[size_t(i)]);
    dc.LineTo(x, box.top);
    dc.SelectPen(CPen::Null());
    dc.SelectBrush(CBrush::Solid(kText));
    dc.Ellipse({x - 3, ys[size_t(i)] - 3, x + 4, ys[size_t(i)] + 4});
  }
}

void WiringPictures() {
  // The diagram dialog shows these at (21, 116) above its separator line at y 425 and names the
  // wiring in its own text line.
  for (const Wiring& w : kWirings) {
    Picture(std::string("wireConnect/") + w.file + ".bmp", 500, 300,
            [&](CDC& dc) { DrawWiring(dc, w, 500, 300, true); });
  }
  // The two-state pictures of the wiring page: _1 normal, _2 chosen (framed). Shown at y 121 in
  // controls 200 high, they end above the page's captions at y 280.
  for (const char* file : {"16-18-40", "16-18-53", "16-18-47"}) {
    const Wiring* w = nullptr;
    for (const Wiring& x : kWirings)
      if (std::string(x.file) == file) w = &x;
    for (int state : {1, 2})
      Picture(std::string("wireConnect/") + file + "_" + std::to_string(state) + ".bmp", 100, 150, [&](CDC& dc) {
        DrawWiring(dc, *w, 100, 150, false);
        if (state == 2) {
          dc.SelectPen(CPen::Solid(kAccent, 2));
          dc.SelectBrush(CBrush::Hollow());
          dc.Rectangle({0, 0, 100, 150});
        }
      });
  }
}

// ---- built-in pictures by resource id -------------------------------------------------------

void BuiltinPictures() {
  // Radio-style button looks, 14 x 14, magenta transparent: 271 empty circle, 269 circle with a
  // blue dot, 270 grey square, 281 grey disabled circle.
  auto radio = [](int id, const std::function<void(CDC&)>& draw) {
    Picture("builtin/bitmap" + std::to_string(id) + ".bmp", 14, 14, [&](CDC& dc) {
      dc.FillSolidRect({0, 0, 14, 14}, kMagenta);
      draw(dc);
    });
  };
  auto circle = [](CDC& dc, Color fill, Color ring) {
    dc.SelectPen(CPen::Solid(ring));
    dc.SelectBrush(CBrush::Solid(fill));
    dc.Ellipse({0, 0, 14, 14});
  };
  radio(271, [&](CDC& dc) { circle(dc, Rgb(220, 220, 220), Rgb(0, 0, 0)); });
  radio(269, [&](CDC& dc) {
    circle(dc, Rgb(220, 220, 220), Rgb(0, 0, 0));
    dc.SelectPen(CPen::Null());
    dc.SelectBrush(CBrush::Solid(kAccent));
    dc.Ellipse({4, 4, 10, 10});
  });
  radio(270, [](CDC& dc) {
    dc.SelectPen(CPen::Solid(Rgb(90, 90, 90)));
    dc.SelectBrush(CBrush::Solid(Rgb(170, 170, 170)));
    dc.Rectangle({1, 1, 13, 13});
  });
  radio(281, [&](CDC& dc) { circle(dc, Rgb(160, 160, 160), Rgb(120, 120, 120)); });
  // Message-box icons, 32 x 32, copied whole onto the box's message band: 268 error, 269 question,
  // 270 warning, 282 confirmation.
  auto icon = [](int id, const std::function<void(CDC&)>& draw) {
    Picture("builtin/icon" + std::to_string(id) + ".bmp", 32, 32, [&](CDC& dc) {
      dc.FillSolidRect({0, 0, 32, 32}, Rgb(67, 73, 78));
      draw(dc);
    });
  };
  CFont sign = Font(22, 700);
  auto disc = [&](CDC& dc, Color c) {
    dc.SelectPen(CPen::Null());
    dc.SelectBrush(CBrush::Solid(c));
    dc.Ellipse({1, 1, 31, 31});
  };
  icon(268, [&](CDC& dc) {
    disc(dc, Rgb(220, 40, 40));
    dc.SelectPen(CPen::Solid(Rgb(255, 255, 255), 2));
    dc.MoveTo(10, 10);
    dc.LineTo(22, 22);
    dc.MoveTo(22, 10);
    dc.LineTo(10, 22);
  });
  icon(269, [&](CDC& dc) {
    disc(dc, Rgb(40, 100, 230));
    Glyph(dc, {0, 0, 32, 32}, "?", sign, Rgb(255, 255, 255));
  });
  icon(270, [&](CDC& dc) {
    dc.SelectPen(CPen::Null());
    dc.SelectBrush(CBrush::Solid(Rgb(240, 200, 30)));
    dc.Polygon({{16, 2}, {30, 29}, {2, 29}});
    Glyph(dc, {0, 8, 32, 30}, "!", sign, Rgb(0, 0, 0));
  });
  icon(282, [&](CDC& dc) {
    disc(dc, Rgb(40, 170, 70));
    dc.SelectPen(CPen::Solid(Rgb(255, 255, 255), 2));
    dc.MoveTo(9, 16);
    dc.LineTo(14, 21);
    dc.LineTo(23, 11);
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_pictures <res folder>\n");
    return 2;
  }
  g_Out = argv[1];
  if (!MakeDir(g_Out)) {
    std::fprintf(stderr, "make_pictures: cannot create %s\n", g_Out.c_str());
    return 1;
  }
  NaviPictures();
  ShellPictures();
  ToolkitPictures();
  WiringPictures();
  BuiltinPictures();
  return g_Failures == 0 ? 0 : 1;
}
