// The month and day selectors of the SOE event list and the statistics review: one skin, and
// entries made from the names of a folder's daily files "YYYYMMDD.<ext>" in the card's name order.
// A month entry reads "2024年04月", a day entry "16日"; texts are UTF-8 and character positions
// count code points, pieces reaching past a text's end are cut to what exists.
#pragma once
#include <string>

#include "ui/combo_box_extend.h"

// The entry put in the day selector when the chosen month lists no file.
inline constexpr const char* kNoDayEntry = "--------";

// Gives the box the selectors' head bitmap and colours.
void SkinDaySelector(CComboBoxExtend& box);

// Empties `box` and adds "%s年%s月" (name characters 0-3 and 4-5) once for every year and month
// among the files of `folder` whose names are 12 characters long and end with `extension`
// (".soe", compared without regard to case). Folders are skipped. The number of entries added,
// or -1 when the folder lists nothing at all (missing, unreadable or empty).
int FillMonthEntries(CComboBoxExtend& box, const std::string& folder, const std::string& extension);

// Empties `box`, then for the entries of `folder` whose names begin with `monthKey` (letters
// compared without regard to case): when there is none, adds kNoDayEntry and returns 0; else adds
// `leading` first (when not empty) and "%s日" of name characters 6-7 for every entry that is not
// a folder, whatever its extension. Returns the number of names that matched.
int FillDayEntries(CComboBoxExtend& box, const std::string& folder, const std::string& monthKey,
                   const std::string& leading = {});

// Six digits of a month entry: its characters 0-3 and 5-6 ("2024年04月" -> "202404").
std::string MonthKeyOf(const std::string& monthText);
// Eight digits of a day: the month key followed by the day entry's characters 0-1.
std::string DayNameOf(const std::string& monthText, const std::string& dayText);

// The name under which `folder` holds the file `dayName` + `extension` as the card finds it
// (letters compared without regard to case; the first such file in name order), or "" when there
// is no such file.
std::string FindDayFile(const std::string& folder, const std::string& dayName, const std::string& extension);
