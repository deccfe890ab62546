// disconfig.ini into the ordered pairs of the reply.
#include "discovery_config.h"

#include "discovery_fixture.h"

namespace {

class DiscoveryConfigTest : public DiscoveryFixture {
 protected:
  std::string Joined() {
    DiscoveryConfig config;
    EXPECT_EQ(LoadDiscoveryConfig(&config), 1);
    return ce::ToUtf8(JoinConfigPairs(config));
  }
};

TEST_F(DiscoveryConfigTest, ItemsAreSortedByKeyAndIncompleteOnesSkipped) {
  WriteDisconfig({{"Name", "PQ-1"}, {"Empty", ""}, {"Model", "KX420"}, {"", "no key"}});
  EXPECT_EQ(Joined(), "Model=KX420;Name=PQ-1");
}

TEST_F(DiscoveryConfigTest, LaterItemOfTheSameKeyWins) {
  WriteDisconfig({{"Name", "first"}, {"Model", "KX420"}, {"Name", "second"}});
  EXPECT_EQ(Joined(), "Model=KX420;Name=second");
}

TEST_F(DiscoveryConfigTest, KeysOrderByUtf16CodeUnits) {
  // U+1F600 is stored as surrogates D83D DE00, below U+FF21 in UTF-16 (above it in UTF-8).
  WriteUtf16("disconfig.ini",
             "[Config Item0]\r\ncfgCount=3\r\n"
             "[Config Item1]\r\ncfgType=\xEF\xBC\xA1\r\ncfgValue=b\r\n"
             "[Config Item2]\r\ncfgType=\xF0\x9F\x98\x80\r\ncfgValue=a\r\n"
             "[Config Item3]\r\ncfgType=Z\r\ncfgValue=c\r\n");
  EXPECT_EQ(Joined(), "Z=c;\xF0\x9F\x98\x80=a;\xEF\xBC\xA1=b");
}

TEST_F(DiscoveryConfigTest, ItemCountForms) {
  struct CountCase {
    const char* count;
    const char* joined;
  };
  const CountCase kCounts[] = {
      {"2", "A=1;B=2"}, {"1", "A=1"}, {"2items", "A=1;B=2"}, {"\"2\"", "A=1;B=2"},          {"abc", ""}, {"", ""},
      {"0", ""},        {"-2", ""},   {"+1", "A=1"},         {"99999999999999", "A=1;B=2"},
  };
  for (const CountCase& c : kCounts) {
    SCOPED_TRACE(c.count);
    m_Debug.clear();
    WriteGbk("disconfig.ini", std::string("[Config Item0]\ncfgCount=") + c.count +
                                  "\n[Config Item1]\ncfgType=A\ncfgValue=1\n"
                                  "[Config Item2]\ncfgType=B\ncfgValue=2\n");
    EXPECT_EQ(Joined(), c.joined);
  }
  // The oversized count is said and cut to the limit.
  EXPECT_NE(m_Debug.find("cfgCount 2147483647"), std::string::npos) << m_Debug;
}

TEST_F(DiscoveryConfigTest, MissingFileGivesNoPairsAndIsReported) {
  EXPECT_EQ(Joined(), "");
  EXPECT_NE(m_Debug.find("CreateFile failed on INI file: " + m_Dir + "disconfig.ini"), std::string::npos) << m_Debug;
}

TEST_F(DiscoveryConfigTest, FileIsReadAnewEachTime) {
  WriteDisconfig({{"Name", "one"}});
  EXPECT_EQ(Joined(), "Name=one");
  WriteDisconfig({{"Name", "two"}});
  EXPECT_EQ(Joined(), "Name=two");
}

}  // namespace
