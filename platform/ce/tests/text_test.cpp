#include "ce/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kChinese = "录波文件 PQ-1";  // UTF-8 source
const std::string kChineseGbk = "\xC2\xBC\xB2\xA8\xCE\xC4\xBC\xFE PQ-1";

TEST(Text, Utf16RoundTripIncludingSurrogatePairs) {
  const std::string s = "Hello Word! 电压 \xF0\x9F\x98\x80";
  std::u16string w;
  ASSERT_TRUE(ce::Utf8ToUtf16(s, &w));
  EXPECT_EQ(w.substr(0, 11), u"Hello Word!");
  EXPECT_EQ(w[12], u'\u7535');
  EXPECT_EQ(w[15], 0xD83D);
  EXPECT_EQ(w[16], 0xDE00);
  std::string back;
  ASSERT_TRUE(ce::Utf16ToUtf8(w, &back));
  EXPECT_EQ(back, s);
  EXPECT_EQ(ce::ToUtf8(ce::ToUtf16("")), "");
}

TEST(Text, CutToUtf16UnitsKeepsWholeCharacters) {
  EXPECT_EQ(ce::CutToUtf16Units(std::string(64, 'a'), 63), std::string(63, 'a'));
  EXPECT_EQ(ce::CutToUtf16Units("ab\xF0\x9F\x98\x80", 3), "ab");  // the pair needs two units
  EXPECT_EQ(ce::CutToUtf16Units("ab\xF0\x9F\x98\x80", 4), "ab\xF0\x9F\x98\x80");
  EXPECT_EQ(ce::CutToUtf16Units("电能质量", 3), "电能质");
  EXPECT_EQ(ce::CutToUtf16Units("short", 63), "short");
}

TEST(Text, GbkRoundTrip) {
  std::string gbk, back;
  ASSERT_TRUE(ce::Utf8ToGbk(kChinese, &gbk));
  EXPECT_EQ(gbk, kChineseGbk);
  ASSERT_TRUE(ce::GbkToUtf8(gbk, &back));
  EXPECT_EQ(back, kChinese);
  EXPECT_TRUE(ce::IsGbkLeadByte(static_cast<unsigned char>(gbk[0])));
  EXPECT_FALSE(ce::IsGbkLeadByte('P'));
  EXPECT_FALSE(ce::IsGbkLeadByte(0x80));
  EXPECT_FALSE(ce::IsGbkLeadByte(0xFF));
}

TEST(Text, InvalidInputFailsAndLeavesOutputUntouched) {
  std::string out = "untouched";
  std::u16string wout = u"untouched";
  EXPECT_FALSE(ce::Utf8ToUtf16("abc\xFF", &wout));
  EXPECT_FALSE(ce::Utf8ToUtf16("\xE7\x94", &wout));      // cut sequence
  EXPECT_FALSE(ce::Utf8ToUtf16("\xED\xA0\x80", &wout));  // encoded surrogate
  EXPECT_FALSE(ce::Utf8ToUtf16("\xC0\xAF", &wout));      // overlong '/'
  EXPECT_EQ(wout, u"untouched");
  EXPECT_FALSE(ce::Utf16ToUtf8(std::u16string(1, char16_t(0xD800)), &out));  // lone surrogate
  EXPECT_FALSE(ce::Utf8ToGbk("\xF0\x9F\x98\x80", &out));                     // no GBK form
  EXPECT_FALSE(ce::GbkToUtf8("\xC2", &out));                                 // cut double-byte character
  EXPECT_EQ(out, "untouched");
  EXPECT_EQ(ce::ToUtf16("\xFF"), u"");
}

TEST(Text, BoundedFormsFailRatherThanTruncate) {
  char16_t w[8];
  std::fill(std::begin(w), std::end(w), u'#');
  EXPECT_FALSE(ce::Utf8ToUtf16("12345678", w, 8));  // needs 9 with the NUL
  EXPECT_EQ(w[0], u'#');
  ASSERT_TRUE(ce::Utf8ToUtf16("1234567", w, 8));
  EXPECT_EQ(std::u16string(w), u"1234567");

  char g[9];
  std::fill(std::begin(g), std::end(g), '#');
  EXPECT_FALSE(ce::Utf8ToGbk("录波文件", g, 8));  // 8 bytes + NUL
  EXPECT_EQ(g[0], '#');
  ASSERT_TRUE(ce::Utf8ToGbk("录波文件", g, 9));
  EXPECT_EQ(std::string(g), kChineseGbk.substr(0, 8));
  EXPECT_FALSE(ce::Utf8ToGbk("x", nullptr, 10));
}

}  // namespace
