// Scanner of the XML document: node records and the token cursor over the document text.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace xmlint {

inline constexpr int32_t kXmlRecordEmpty = 0x10000;  // start tag closed by "/>"

struct NodeRecord {
  int32_t type = 0;
  int32_t start = 0;
  int32_t length = 0;
  int32_t flags = 0;
  std::u16string name;  // element name of a start tag, target of a processing instruction
  std::string message;  // problem of an ill-formed node
};

// A cursor over the document text; characters past the end read as 0.
struct Token {
  Token(const std::u16string_view* t, int32_t f, int32_t p) : text(t), flags(f), pos(p) {}

  int32_t Size() const { return static_cast<int32_t>(text->size()); }
  char16_t At(int32_t i) const { return i >= 0 && i < Size() ? (*text)[i] : 0; }
  std::u16string_view Name() const {
    return nameEnd < nameStart ? std::u16string_view() : text->substr(nameStart, nameEnd - nameStart + 1);
  }

  // Scans one node from `pos` into the record and returns its type.
  int32_t ScanNode(NodeRecord* rec);
  // Skips whitespace and reads a name; false at the end of the text.
  bool ReadName();
  // The token's name against the start of `name`, which must end there or at " =/[]".
  bool MatchName(std::u16string_view name) const;
  // Finds the attribute named `wanted` (or, with index >= 0, the index-th attribute) of the
  // tag at `pos` and sets begin/end (inclusive) on its value; an attribute without a value
  // reads as its own name. False when there is none.
  bool FindAttribute(std::u16string_view wanted, int index, int32_t* begin, int32_t* end);

  const std::u16string_view* text;
  int32_t flags;
  int32_t pos;
  int32_t nameStart = 0;
  int32_t nameEnd = -1;
  int32_t attrNameStart = 0;  // name of the attribute FindAttribute found
  int32_t attrNameEnd = -1;
};

bool IsSpace(char16_t c);
std::string Format(const char* fmt, std::u16string_view a, int x);
std::string SystemErrorText(int err);

}  // namespace xmlint
