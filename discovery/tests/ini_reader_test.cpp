// The INI reader against hand-written files: line ends, section headers, key prefixes, quotes,
// encodings and failures.
#include "ini_reader.h"

#include "ce/paths.h"
#include "discovery_fixture.h"
#include "temp_device_dir.h"

namespace {

struct LookupCase {
  const char* what;
  const char* text;  // file content (UTF-8 here, written as GBK)
  const char* section;
  const char* key;
  const char* value;  // nullptr: not found
};

const LookupCase kLookups[] = {
    {"CR LF lines", "[S]\r\nk=v\r\n", "S", "k", "v"},
    {"LF lines", "[S]\nk=v\n", "S", "k", "v"},
    {"CR lines", "[S]\rk=v\r", "S", "k", "v"},
    {"last line without end", "[S]\nk=v", "S", "k", "v"},
    {"section ignores letter case", "[config item0]\ncfgCount=2\n", "Config Item0", "cfgCount", "2"},
    {"closing bracket not checked", "[S}\nk=v\n", "S", "k", "v"},
    {"header with trailing space is no header", "[S] \nk=v\n", "S", "k", nullptr},
    {"header with leading space is no header", " [S]\nk=v\n", "S", "k", nullptr},
    {"key ignores letter case", "[S]\nCFGTYPE=v\n", "S", "cfgType", "v"},
    {"key is a prefix of the line", "[S]\ncfgTypeXYZ = v\n", "S", "cfgType", "v"},
    {"key with leading space does not match", "[S]\n k=v\n", "S", "k", nullptr},
    {"spaces and quotes around value", "[S]\nk =  \t\"a b\"  \n", "S", "k", "a b"},
    {"leading quote alone removed", "[S]\nk=\"ab\n", "S", "k", "ab"},
    {"trailing quote alone kept", "[S]\nk=ab\"\n", "S", "k", "ab\""},
    {"only one pair of quotes removed", "[S]\nk=\"\"ab\"\"\n", "S", "k", "\"ab\""},
    {"value keeps later equals signs", "[S]\nk=a=b\n", "S", "k", "a=b"},
    {"comment line skipped", "[S]\n;k=x\nk=y\n", "S", "k", "y"},
    {"line without equals skipped", "[S]\nkey only\nk=y\n", "S", "k", "y"},
    {"first entry wins", "[S]\nk=1\nk=2\n", "S", "k", "1"},
    {"first header wins", "[S]\nj=1\n[S]\nk=2\n", "S", "k", nullptr},
    {"search stops at next section", "[S]\n[T]\nk=v\n", "S", "k", nullptr},
    {"other section skipped", "[T]\nk=x\n[S]\nk=y\n", "S", "k", "y"},
    {"missing section", "[T]\nk=x\n", "S", "k", nullptr},
    {"Chinese value", "[S]\nk=测试设备\n", "S", "k", "测试设备"},
    {"empty value reads as not found", "[S]\nk=\n", "S", "k", nullptr},
};

class IniReaderTest : public DiscoveryFixture {};

TEST_F(IniReaderTest, LookupsInGbkAndUtf16Files) {
  for (const LookupCase& c : kLookups) {
    SCOPED_TRACE(c.what);
    for (bool utf16 : {false, true}) {
      if (utf16) WriteUtf16("t.ini", c.text);
      else WriteGbk("t.ini", c.text);
      RDWRiniCE ini;
      std::u16string out = u"untouched";
      size_t n = ini.GetString(ce::ToUtf16(c.section), ce::ToUtf16(c.key), &out, 1024, m_Dir + "t.ini");
      if (c.value == nullptr) {
        EXPECT_EQ(n, 0u) << "utf16 " << utf16;
      } else {
        EXPECT_EQ(ce::ToUtf8(out), c.value) << "utf16 " << utf16;
        EXPECT_EQ(n, out.size());
      }
    }
  }
}

TEST_F(IniReaderTest, ValueIsCutToTheBufferSize) {
  WriteGbk("t.ini", "[S]\nk=abcdef\n");
  RDWRiniCE ini;
  std::u16string out;
  EXPECT_EQ(ini.GetString(u"S", u"k", &out, 4, m_Dir + "t.ini"), 3u);
  EXPECT_EQ(out, u"abc");
}

TEST_F(IniReaderTest, DefaultWhenNotFoundAndNothingForMissingArguments) {
  WriteGbk("t.ini", "[S]\nk=\nj=v\n");
  const std::string file = m_Dir + "t.ini";
  RDWRiniCE ini;
  std::u16string out;
  EXPECT_EQ(ini.GetIniString(u"S", u"k", u"dflt", &out, 1024, file), 4u);
  EXPECT_EQ(out, u"dflt");
  EXPECT_EQ(ini.GetIniString(u"S", u"x", nullptr, &out, 1024, file), 0u);
  EXPECT_EQ(out, u"");
  EXPECT_EQ(ini.GetIniString(u"S", u"j", u"dflt", &out, 1024, file), 1u);
  EXPECT_EQ(out, u"v");

  out = u"untouched";
  EXPECT_EQ(ini.GetIniString(u"", u"j", u"d", &out, 1024, file), 0u);
  EXPECT_EQ(ini.GetIniString(u"S", u"", u"d", &out, 1024, file), 0u);
  EXPECT_EQ(ini.GetIniString(u"S", u"j", u"d", &out, 0, file), 0u);
  EXPECT_EQ(ini.GetIniString(u"S", u"j", u"d", &out, 1024, ""), 0u);
  EXPECT_EQ(ini.GetIniString(u"S", u"j", u"d", nullptr, 1024, file), 0u);
  EXPECT_EQ(out, u"untouched");
}

TEST_F(IniReaderTest, UnreadableFilesAreReported) {
  struct Bad {
    const char* what;
    const char* bytes;  // nullptr: no file
    const char* error;
  };
  const Bad kBad[] = {
      {"missing", nullptr, "ReadIniFile, CreateFile failed on INI file: "},
      {"not GBK", "[S]\nk=\xFF\xFF\n", "ReadIniFile, INI file is not valid GBK text: "},
      {"empty", "", "GetString, Could not ReadIniFile INI file: "},
  };
  for (const Bad& b : kBad) {
    SCOPED_TRACE(b.what);
    std::error_code ec;
    std::filesystem::remove(m_Dir + "t.ini", ec);
    if (b.bytes) WriteBytes("t.ini", b.bytes);
    m_Debug.clear();
    RDWRiniCE ini;
    std::u16string out;
    EXPECT_EQ(ini.GetIniString(u"S", u"k", u"", &out, 1024, m_Dir + "t.ini"), 0u);
    EXPECT_NE(m_Debug.find(std::string("ERROR: ini_reader.cpp line ")), std::string::npos) << m_Debug;
    EXPECT_NE(m_Debug.find(std::string(b.error) + m_Dir + "t.ini"), std::string::npos) << m_Debug;
    EXPECT_NE(m_Debug.find("GetString, Could not ReadIniFile INI file: " + m_Dir + "t.ini"), std::string::npos)
        << m_Debug;
  }
}

TEST_F(IniReaderTest, BareNameIsLookedUpInTheDeviceWindowsFolder) {
  TempDeviceDir device;
  std::filesystem::create_directories(ce::DeviceDir() + "windows");
  std::ofstream(ce::DeviceDir() + "windows/dev.ini") << "[S]\nk=v\n";
  RDWRiniCE ini;
  std::u16string out;
  EXPECT_EQ(ini.GetString(u"S", u"k", &out, 1024, "dev.ini"), 1u);
  EXPECT_EQ(out, u"v");
  EXPECT_EQ(ini.GetString(u"S", u"k", &out, 1024, "\\windows\\dev.ini"), 1u);
}

}  // namespace
