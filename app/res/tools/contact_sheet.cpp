// Lays screenshots out on one contact sheet, at 320 x 240, three to a row, each named below:
// contact_sheet <sheet.png> <shot.png>...
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "gui/dc.h"

using namespace gui;

namespace {

constexpr int kColumns = 3, kTileW = 320, kTileH = 240, kLabelH = 24, kGap = 8;

// Shrinks `shot` into the w x h tile at (x, y) of `sheet`, each tile pixel the mean of the shot's
// pixels it covers, so that small text stays readable.
void Shrink(const CBitmap& shot, CBitmap& sheet, int x, int y, int w, int h) {
  Size s = shot.GetSize();
  for (int ty = 0; ty < h; ++ty)
    for (int tx = 0; tx < w; ++tx) {
      int x0 = tx * s.cx / w, x1 = std::max(x0 + 1, (tx + 1) * s.cx / w);
      int y0 = ty * s.cy / h, y1 = std::max(y0 + 1, (ty + 1) * s.cy / h);
      int sum[3] = {0, 0, 0}, n = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx, ++n) {
          Color c = shot.GetPixel(sx, sy);
          sum[0] += c.r, sum[1] += c.g, sum[2] += c.b;
        }
      sheet.SetPixel(x + tx, y + ty, Rgb(sum[0] / n, sum[1] / n, sum[2] / n));
    }
}

std::string BaseName(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  return name.substr(0, name.rfind('.'));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: contact_sheet <sheet.png> <shot.png>...\n");
    return 2;
  }
  std::vector<std::string> shots(argv + 2, argv + argc);
  int rows = (int(shots.size()) + kColumns - 1) / kColumns;
  CBitmap sheet;
  if (!sheet.Create(kGap + kColumns * (kTileW + kGap), kGap + rows * (kTileH + kLabelH + kGap))) {
    std::fprintf(stderr, "contact_sheet: no memory for %d rows\n", rows);
    return 1;
  }
  CDC dc(sheet);
  dc.FillSolidRect({0, 0, sheet.GetSize().cx, sheet.GetSize().cy}, Rgb(32, 32, 36));
  CFont font;
  if (!font.Create(16, 400, kUiFaceName)) {
    std::fprintf(stderr, "contact_sheet: no font\n");
    return 1;
  }
  dc.SelectFont(font);
  dc.SetBkMode(BkMode::Transparent);
  dc.SetTextColor(Rgb(230, 230, 230));
  int failures = 0;
  for (size_t i = 0; i < shots.size(); ++i) {
    int x = kGap + int(i % kColumns) * (kTileW + kGap), y = kGap + int(i / kColumns) * (kTileH + kLabelH + kGap);
    CBitmap shot = CBitmap::LoadPng(shots[i]);
    if (shot.IsNull()) {
      std::fprintf(stderr, "contact_sheet: cannot read %s\n", shots[i].c_str());
      ++failures;
      continue;
    }
    Shrink(shot, sheet, x, y, kTileW, kTileH);
    Rect label{x, y + kTileH, x + kTileW, y + kTileH + kLabelH};
    dc.DrawText(BaseName(shots[i]), &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  if (!sheet.SavePng(argv[1])) {
    std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
