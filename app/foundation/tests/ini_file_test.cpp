#include "foundation/ini_file.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "config_test_util.h"

using kxtest::FixturePath;
using kxtest::ReadBytes;

namespace {

struct LookupCase {
  const char* section;
  const char* key;
  int found;
  const char* value;
};

TEST(IniFileTest, LookupEdgeCases) {
  CIniFile ini;
  ASSERT_EQ(ini.Load(FixturePath("lookup.ini"), 0), 1);
  const LookupCase cases[] = {
      {"Keys", "PT", 1, "5"},    {"Keys", "PTX", 1, "6"},     {"Keys", "Lead", 0, "def"},
      {"Keys", " Lead", 1, "1"}, {"Keys", "A", 1, " 3 "},     {"Keys", "K", 1, "a=b"},
      {"Keys", "Empty", 1, ""},  {"Keys", "名称", 1, "电压"}, {"Keys", "Only", 0, "def"},
      {"Dsp", "Only", 1, "1"},   {"dsp", "Only", 0, "def"},   {"Keys", "Second", 0, "def"},  // only the first [Keys]
      {"Last", "Tail", 1, "9"},  {"Missing", "PT", 0, "def"}, {"Keys", "pt", 0, "def"},
  };
  for (const LookupCase& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    std::string value;
    EXPECT_EQ(ini.GetString(c.section, c.key, &value, "def"), c.found);
    EXPECT_EQ(value, c.value);
  }
}

TEST(IniFileTest, NumbersParseOrHandOutTheDefault) {
  CIniFile ini;
  ASSERT_EQ(ini.Load(FixturePath("lookup.ini"), 0), 1);
  long l = 0;
  EXPECT_EQ(ini.GetLong("Keys", "A", &l, 99), 1);
  EXPECT_EQ(l, 3);
  EXPECT_EQ(ini.GetLong("Keys", "Neg", &l, 99), 1);
  EXPECT_EQ(l, -7);
  EXPECT_EQ(ini.GetLong("Keys", "Empty", &l, 99), 1);  // found, not a number
  EXPECT_EQ(l, 99);
  EXPECT_EQ(ini.GetLong("Keys", "Bad", &l, 98), 1);
  EXPECT_EQ(l, 98);
  EXPECT_EQ(ini.GetLong("Keys", "Nope", &l, 97), 0);
  EXPECT_EQ(l, 97);
  double d = 0;
  EXPECT_EQ(ini.GetDouble("Keys", "Real", &d, 0), 1);
  EXPECT_DOUBLE_EQ(d, 2.5);
  EXPECT_EQ(ini.GetDouble("Keys", "Empty", &d, -1.5), 1);
  EXPECT_DOUBLE_EQ(d, -1.5);
}

struct FoundCase {
  const char* section;
  const char* key;
  int found;
};

// How a file's lines are laid out decides which keys can be found.
struct LayoutCase {
  const char* name;
  const char* file;
  FoundCase lookups[2];
};

TEST(IniFileTest, LineLayoutDecidesWhatIsFound) {
  const LayoutCase cases[] = {
      {"header on the last line has no keys", "header_last.ini", {{"A", "X", 1}, {"B", "X", 0}}},
      {"LF-only line ends hide every key", "lf_only.ini", {{"S", "First", 0}, {"S", "Second", 0}}},
      {"a zero character ends the text", "zero.ini", {{"S", "K", 1}, {"S", "J", 0}}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.name);
    CIniFile ini;
    ASSERT_EQ(ini.Load(FixturePath(c.file), 0), 1);
    for (const FoundCase& l : c.lookups) {
      std::string v;
      EXPECT_EQ(ini.GetString(l.section, l.key, &v, ""), l.found) << l.section << "/" << l.key;
    }
  }
}

TEST(IniFileTest, MissingFileFailsUnlessCreated) {
  TempFolder dir;
  CIniFile ini;
  EXPECT_EQ(ini.Load(dir / "none.ini", 0), 0);
  EXPECT_EQ(ini.SetString("S", "K", "1"), 0);  // no path: nothing written
  EXPECT_FALSE(std::filesystem::exists(dir / "none.ini"));
  EXPECT_EQ(ini.Load(dir / "new.ini", 1), 1);
  EXPECT_EQ(ReadBytes(dir / "new.ini"), "");
  EXPECT_EQ(ini.SetString("S", "K", "1"), 1);
  EXPECT_EQ(kxtest::ReadIniText(dir / "new.ini"), "[S]\r\nK=1\r\n");
}

TEST(IniFileTest, AnsiFileIsReadAsGbkAndWrittenAsUtf16) {
  TempFolder dir;
  std::filesystem::copy_file(FixturePath("ansi.ini"), dir / "a.ini");
  CIniFile ini;
  ASSERT_EQ(ini.Load(dir / "a.ini", 0), 1);
  std::string v;
  EXPECT_EQ(ini.GetString("站点", "名称", &v, ""), 1);
  EXPECT_EQ(v, "变电站");
  ASSERT_EQ(ini.SetLong("站点", "K", 1), 1);
  EXPECT_EQ(ReadBytes(dir / "a.ini"), ReadBytes(FixturePath("expect_ansi_write.ini")));
}

// Each case starts from write_base.ini and must give the expected file byte for byte.
struct WriteCase {
  const char* name;
  int (*write)(CIniFile&);
  const char* expected;
  const char* base = "write_base.ini";
};

TEST(IniFileTest, WritesAreByteExact) {
  const WriteCase cases[] = {
      {"new key in a middle section", [](CIniFile& i) { return i.SetString("B", "N", "7"); },
       "expect_new_key_middle.ini"},
      {"new key in the last section", [](CIniFile& i) { return i.SetLong("C", "N", 7); }, "expect_new_key_last.ini"},
      {"new section", [](CIniFile& i) { return i.SetString("D", "N", "7"); }, "expect_new_section.ini"},
      {"SetDouble 1.234", [](CIniFile& i) { return i.SetDouble("A", "X", 1.234); }, "expect_double.ini"},
      {"SetLong -5", [](CIniFile& i) { return i.SetLong("B", "Y", -5); }, "expect_long.ini"},
      {"Chinese section", [](CIniFile& i) { return i.SetString("站点", "名称", "变电站"); }, "expect_chinese.ini"},
      {"same value rewrites the same bytes", [](CIniFile& i) { return i.SetString("C", "Z", "3"); }, "write_base.ini"},
      {"PT beside PTX, last line without CR LF", [](CIniFile& i) { return i.SetDouble("S", "PT", 7.5); },
       "expect_pt.ini", "write_ptx.ini"},
      {"PTX beside PT", [](CIniFile& i) { return i.SetLong("S", "PTX", 8); }, "expect_ptx.ini", "write_ptx.ini"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder dir;
    std::filesystem::copy_file(FixturePath(c.base), dir / "w.ini");
    CIniFile ini;
    ASSERT_EQ(ini.Load(dir / "w.ini", 0), 1);
    EXPECT_EQ(c.write(ini), 1);
    EXPECT_EQ(ReadBytes(dir / "w.ini"), ReadBytes(FixturePath(c.expected)));
    CIniFile reread;
    ASSERT_EQ(reread.Load(dir / "w.ini", 0), 1);
    EXPECT_EQ(reread.GetText(), ini.GetText());
  }
}

// Any file of one character, ANSI or UTF-16: the new section starts on a line of its own and
// the character stays.
TEST(IniFileTest, ValueSetIntoAOneCharacterFileReadsBack) {
  std::vector<std::pair<std::string, std::string>> files;  // bytes, text
  for (int c = 1; c < 0x80; ++c)
    files.push_back({std::string(1, static_cast<char>(c)), std::string(1, static_cast<char>(c))});
  files.push_back({"\xFF\xFE\x2D\x4E", "中"});
  files.push_back({"\xFF\xFE\x0A\x00", "\n"});
  for (const auto& [bytes, text] : files) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(bytes.back())));
    TempFolder dir;
    kxtest::WriteBytes(dir / "one.ini", bytes);
    CIniFile ini;
    ASSERT_EQ(ini.Load(dir / "one.ini", 0), 1);
    ASSERT_EQ(ini.SetString("S", "K", "v"), 1);
    CIniFile reread;
    ASSERT_EQ(reread.Load(dir / "one.ini", 0), 1);
    std::string value;
    EXPECT_EQ(reread.GetString("S", "K", &value, ""), 1);
    EXPECT_EQ(value, "v");
    EXPECT_EQ(reread.GetText(), text + "\r\n[S]\r\nK=v\r\n");
  }
}

// A hand-edited header line with spaces or a comment after "]" is still the section's header.
TEST(IniFileTest, HeaderWithTrailingTextKeepsItsFirstKey) {
  for (const char* header : {"[S] ", "[S]  ", "[S]\t", "[S] ;comment", "[S];c", "[S]x", "[S] \r"}) {
    SCOPED_TRACE(header);
    const std::string before = std::string("[A]\r\nK=0\r\n") + header + "\r\nK=1\r\nL=2\r\n[B]\r\nK=3\r\n";
    TempFolder dir;
    kxtest::WriteIniText(dir / "h.ini", before);
    CIniFile ini;
    ASSERT_EQ(ini.Load(dir / "h.ini", 0), 1);
    std::string value;
    EXPECT_EQ(ini.GetString("S", "K", &value, ""), 1);
    EXPECT_EQ(value, "1");
    EXPECT_EQ(ini.GetString("S", "L", &value, ""), 1);
    EXPECT_EQ(value, "2");
    ASSERT_EQ(ini.SetString("S", "K", "5"), 1);
    std::string after = before;
    after.replace(after.find("K=1"), 3, "K=5");
    EXPECT_EQ(kxtest::ReadIniText(dir / "h.ini"), after);
  }
}

TEST(IniFileTest, LineBreaksCannotAddLines) {
  TempFolder dir;
  std::filesystem::copy_file(FixturePath("write_base.ini"), dir / "w.ini");
  CIniFile ini;
  ASSERT_EQ(ini.Load(dir / "w.ini", 0), 1);
  EXPECT_EQ(ini.SetString("A", "X", "1\r\n[Evil]\r\nK=1"), 0);
  EXPECT_EQ(ini.SetString("A\n", "X", "1"), 0);
  EXPECT_EQ(ini.SetString("A", "X\r", "1"), 0);
  EXPECT_EQ(ReadBytes(dir / "w.ini"), ReadBytes(FixturePath("write_base.ini")));
}

bool FailingWriter(const std::string&, const void*, size_t) { return false; }

TEST(IniFileTest, FailedWriteKeepsTextPathAndFile) {
  TempFolder dir;
  std::filesystem::copy_file(FixturePath("write_base.ini"), dir / "w.ini");
  CIniFile ini;
  ASSERT_EQ(ini.Load(dir / "w.ini", 0), 1);
  CIniFile::FileWriter old = CIniFile::SetFileWriter(&FailingWriter);
  int result = ini.SetString("A", "X", "2");
  CIniFile::SetFileWriter(old);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(ReadBytes(dir / "w.ini"), ReadBytes(FixturePath("write_base.ini")));
  std::string v;
  EXPECT_EQ(ini.GetString("A", "X", &v, ""), 1);  // still readable, old value
  EXPECT_EQ(v, "1");
  EXPECT_EQ(ini.SetString("A", "X", "2"), 1);  // later writes work again
  EXPECT_EQ(kxtest::ReadIniText(dir / "w.ini"), "[A]\r\nX=2\r\n[B]\r\nY=2\r\n[C]\r\nZ=3");
}

TEST(IniFileTest, InvalidUtf16IsRefused) {
  TempFolder dir;
  kxtest::WriteBytes(dir / "bad.ini", std::string("\xFF\xFE[\0S\0]\0\x00\xD8", 10));
  CIniFile ini;
  EXPECT_EQ(ini.Load(dir / "bad.ini", 0), 0);
}

}  // namespace
