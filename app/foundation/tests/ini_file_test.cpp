#include "foundation/ini_file.h"

#include <gtest/gtest.h>

#include "config_test_util.h"

using kxtest::FixturePath;
using kxtest::ReadBytes;
using kxtest::TempDir;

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
      {"Keys", "PT", 1, "5"},          {"Keys", "PTX", 1, "6"},
      {"Keys", "Lead", 0, "def"},      {"Keys", " Lead", 1, "1"},
      {"Keys", "A", 1, " 3 "},         {"Keys", "K", 1, "a=b"},
      {"Keys", "Empty", 1, ""},        {"Keys", "名称", 1, "电压"},
      {"Keys", "Only", 0, "def"},      {"Dsp", "Only", 1, "1"},
      {"dsp", "Only", 0, "def"},       {"Keys", "Second", 0, "def"},  // only the first [Keys]
      {"Last", "Tail", 1, "9"},        {"Missing", "PT", 0, "def"},
      {"Keys", "pt", 0, "def"},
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

TEST(IniFileTest, HeaderOnLastLineHasNoKeys) {
  CIniFile ini;
  ASSERT_EQ(ini.Load(FixturePath("header_last.ini"), 0), 1);
  std::string v;
  EXPECT_EQ(ini.GetString("A", "X", &v, ""), 1);
  EXPECT_EQ(ini.GetString("B", "X", &v, ""), 0);
}

TEST(IniFileTest, LfOnlyLineEndsHideEveryKey) {
  CIniFile ini;
  ASSERT_EQ(ini.Load(FixturePath("lf_only.ini"), 0), 1);
  std::string v;
  EXPECT_EQ(ini.GetString("S", "First", &v, ""), 0);
  EXPECT_EQ(ini.GetString("S", "Second", &v, ""), 0);
}

TEST(IniFileTest, ZeroCharacterEndsTheText) {
  CIniFile ini;
  ASSERT_EQ(ini.Load(FixturePath("zero.ini"), 0), 1);
  std::string v;
  EXPECT_EQ(ini.GetString("S", "K", &v, ""), 1);
  EXPECT_EQ(ini.GetString("S", "J", &v, ""), 0);
}

TEST(IniFileTest, MissingFileFailsUnlessCreated) {
  TempDir dir;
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
  TempDir dir;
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
      {"new key in the last section", [](CIniFile& i) { return i.SetLong("C", "N", 7); },
       "expect_new_key_last.ini"},
      {"new section", [](CIniFile& i) { return i.SetString("D", "N", "7"); },
       "expect_new_section.ini"},
      {"SetDouble 1.234", [](CIniFile& i) { return i.SetDouble("A", "X", 1.234); },
       "expect_double.ini"},
      {"SetLong -5", [](CIniFile& i) { return i.SetLong("B", "Y", -5); }, "expect_long.ini"},
      {"Chinese section", [](CIniFile& i) { return i.SetString("站点", "名称", "变电站"); },
       "expect_chinese.ini"},
      {"same value rewrites the same bytes",
       [](CIniFile& i) { return i.SetString("C", "Z", "3"); }, "write_base.ini"},
      {"PT beside PTX, last line without CR LF",
       [](CIniFile& i) { return i.SetDouble("S", "PT", 7.5); }, "expect_pt.ini", "write_ptx.ini"},
      {"PTX beside PT", [](CIniFile& i) { return i.SetLong("S", "PTX", 8); }, "expect_ptx.ini",
       "write_ptx.ini"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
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

TEST(IniFileTest, LineBreaksCannotAddLines) {
  TempDir dir;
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
  TempDir dir;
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
  EXPECT_EQ(ini.SetString("A", "X", "2"), 1);     // later writes work again
  EXPECT_EQ(kxtest::ReadIniText(dir / "w.ini"), "[A]\r\nX=2\r\n[B]\r\nY=2\r\n[C]\r\nZ=3");
}

TEST(IniFileTest, InvalidUtf16IsRefused) {
  TempDir dir;
  kxtest::WriteBytes(dir / "bad.ini", std::string("\xFF\xFE[\0S\0]\0\x00\xD8", 10));
  CIniFile ini;
  EXPECT_EQ(ini.Load(dir / "bad.ini", 0), 0);
}

}  // namespace
