// Lays screenshots out on one contact sheet, half size, three to a row, each named below:
// contact_sheet <sheet.png> <shot.png>...
#include <cstdio>
#include <string>
#include <vector>

#include "gui/dc.h"

using namespace gui;

namespace {

constexpr int kColumns = 3, kTileW = 320, kTileH = 240, kLabelH = 24, kGap = 8;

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
    CDC src(shot);
    dc.StretchBlt(x, y, kTileW, kTileH, src, 0, 0, shot.GetSize().cx, shot.GetSize().cy);
    Rect label{x, y + kTileH, x + kTileW, y + kTileH + kLabelH};
    dc.DrawText(BaseName(shots[i]), &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  if (!sheet.SavePng(argv[1])) {
    std::fprintf(stderr, "contact_sheet: cannot write %s\n", argv[1]);
    return 1;
  }
  return failures == 0 ? 0 : 1;
}
