#include "foundation/xml_text.h"

#include <random>
#include <string>
#include <string_view>
#include <gtest/gtest.h>

#include "ce/text.h"

namespace {

using namespace std::string_view_literals;

// Expected texts as Python's bytes.decode("utf-8", "replace") gives them, with U+FFFD as "?".
TEST(XmlTextTest, IllFormedSequencesBecomeQuestionMarks) {
  const struct {
    const char* name;
    std::string_view utf8;
    std::u16string_view utf16;
  } cases[] = {
      {"continuation bytes without a lead", "1\x80\x80z", u"1??z"},
      {"two-byte form of U+0000", "1\xC0\x80z", u"1??z"},
      {"three-byte form of U+0000", "\xE0\x80\x80", u"???"},
      {"four-byte form of U+0000", "\xF0\x80\x80\x80", u"????"},
      {"overlong U+007F", "\xC1\xBF", u"??"},
      {"overlong U+07FF", "\xE0\x9F\xBF", u"???"},
      {"overlong U+FFFF", "\xF0\x8F\xBF\xBF", u"????"},
      {"high surrogate", "a\xED\xA0\x80z", u"a???z"},
      {"low surrogate", "\xED\xBF\xBF", u"???"},
      {"U+110000", "\xF4\x90\x80\x80", u"????"},
      {"lead above F4", "\xF5\x80\x80\x80", u"????"},
      {"five-byte form", "\xF8\x88\x80\x80\x80", u"?????"},
      {"FE and FF", "\xFE\xFF", u"??"},
      {"cut two of three", "\xE4\xB8x", u"?x"},
      {"cut three of four at the end", "\xF0\x9F\x98", u"?"},
      {"cut sequence before a whole one", "\xE4\xE4\xB8\xAD", u"?中"},
      {"first and last of each length", "\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF", u"\u0080\u07FF\u0800\uFFFF"},
      {"around the surrogates", "\xED\x9F\xBF\xEE\x80\x80", u"\uD7FF\uE000"},
      {"first and last above U+FFFF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\U00010000\U0010FFFF"},
      {"a NUL byte ends the text", "a\0b"sv, u"a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(XmlUtf8ToUtf16(c.utf8), c.utf16);
  }
}

// Against the platform's strict conversion (iconv): a text decodes without "?" exactly when
// iconv takes it, and then to the same units.
TEST(XmlTextTest, AgreesWithTheStrictConversion) {
  const std::string_view pieces[] = {"a",    "中",   "\xF0\x9F\x98\x80",
                                     "\x80", "\xBF", "\xC0",
                                     "\xC2", "\xE0", "\xE4",
                                     "\xED", "\xA0", "\x9F",
                                     "\x8F", "\x90", "\xF0",
                                     "\xF4", "\xF5", "\xFF",
                                     "\xDF", "\xEF"};
  std::mt19937 random(20250114);
  for (int run = 0; run < 20000; ++run) {
    std::string utf8;
    for (int n = static_cast<int>(random() % 6); n >= 0; --n) utf8 += pieces[random() % std::size(pieces)];
    SCOPED_TRACE(testing::PrintToString(utf8));
    const std::u16string decoded = XmlUtf8ToUtf16(utf8);
    std::u16string strict;
    const bool wellFormed = ce::Utf8ToUtf16(utf8, &strict);
    ASSERT_EQ(wellFormed, decoded.find(u'?') == std::u16string::npos);
    if (wellFormed) {
      ASSERT_EQ(decoded, strict);
    }
  }
}

TEST(XmlTextTest, EncodesSurrogatePairsAndALoneUnitAtTheEnd) {
  EXPECT_EQ(XmlUtf16ToUtf8(u"a\U0001F600中"), "a\xF0\x9F\x98\x80中");
  EXPECT_EQ(XmlUtf16ToUtf8(u"a\xD800"), "a?");
}

}  // namespace
