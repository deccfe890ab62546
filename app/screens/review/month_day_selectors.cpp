#include "screens/review/month_day_selectors.h"

#include <vector>

#include "recording/card_listing.h"
#include "recording/record_files.h"

namespace {

// Byte offset of code point `index` of a UTF-8 text, the text's size when it has fewer.
size_t CodePointOffset(const std::string& text, size_t index) {
  size_t offset = 0;
  for (; offset < text.size() && index > 0; --index) {
    ++offset;
    while (offset < text.size() && (static_cast<unsigned char>(text[offset]) & 0xC0) == 0x80) ++offset;
  }
  return offset;
}

// Code points [first, first + count) of a UTF-8 text, cut to what exists.
std::string Characters(const std::string& text, size_t first, size_t count) {
  const size_t begin = CodePointOffset(text, first);
  const size_t end = begin + CodePointOffset(text.substr(begin), count);
  return text.substr(begin, end - begin);
}

bool EndsWithNoCase(const std::string& name, const std::string& suffix) {
  return name.size() >= suffix.size() && AsciiLower(name.substr(name.size() - suffix.size())) == AsciiLower(suffix);
}

}  // namespace

void SkinDaySelector(CComboBoxExtend& box) {
  CComboSkin& skin = box.Skin();
  skin.SetHeadBitmap("res\\comboboxHead1.bmp");
  skin.SetBoxColors(gui::Rgb(37, 49, 58), gui::Rgb(37, 49, 58), gui::Rgb(20, 27, 32), gui::Rgb(255, 255, 255));
  skin.SetListFrameColors(gui::Rgb(37, 49, 58), gui::Rgb(70, 94, 113), gui::Rgb(255, 255, 255));
  skin.SetListColors(gui::Rgb(46, 60, 71), gui::Rgb(197, 204, 208), gui::Rgb(62, 83, 98), gui::Rgb(62, 83, 98),
                     gui::Rgb(62, 83, 98));
}

int FillMonthEntries(CComboBoxExtend& box, const std::string& folder, const std::string& extension) {
  box.ResetContent();
  std::vector<CardEntry> entries;
  if (!ListCardFolder(folder, "*", &entries) || entries.empty()) return -1;
  int added = 0;
  for (const CardEntry& e : entries) {
    if (e.isFolder || Utf16Length(e.name) != 12 || !EndsWithNoCase(e.name, extension)) continue;
    const std::string month = Characters(e.name, 0, 4) + "年" + Characters(e.name, 4, 2) + "月";
    if (box.GetCount() == 0 || box.FindString(-1, month) < 0) {
      box.AddString(month);
      ++added;
    }
  }
  return added;
}

int FillDayEntries(CComboBoxExtend& box, const std::string& folder, const std::string& monthKey,
                   const std::string& leading) {
  box.ResetContent();
  std::vector<CardEntry> entries;
  ListCardFolder(folder, monthKey + "*", &entries);
  if (entries.empty()) {
    box.AddString(kNoDayEntry);
    return 0;
  }
  if (!leading.empty()) box.AddString(leading);
  for (const CardEntry& e : entries)
    if (!e.isFolder) box.AddString(Characters(e.name, 6, 2) + "日");
  return static_cast<int>(entries.size());
}

std::string MonthKeyOf(const std::string& monthText) {
  return Characters(monthText, 0, 4) + Characters(monthText, 5, 2);
}

std::string DayNameOf(const std::string& monthText, const std::string& dayText) {
  return MonthKeyOf(monthText) + Characters(dayText, 0, 2);
}

std::string FindDayFile(const std::string& folder, const std::string& dayName, const std::string& extension) {
  return dayName.empty() ? std::string() : FindCardFile(folder, dayName + extension);
}
