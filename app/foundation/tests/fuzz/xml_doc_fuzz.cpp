// An XML file of any bytes: decoded, parsed and walked element by element. A well-formed one
// is then edited: each line after a "--" line is one edit, its first byte picks the call, its
// second the flags, the rest is the text (a name and a value split at the first tab). Every
// edit either leaves an index equal to a fresh parse of the edited text or changes nothing.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "../xml_structure.h"
#include "fuzz_input.h"
#include "foundation/xml_doc.h"

namespace {

constexpr int kMaxEdits = 64;  // each edit re-parses the whole text

// The flag byte: bits 0-4 as they are, bits 5-7 the escape, replace and before flags.
int32_t Flags(uint8_t b) {
  return (b & 0x1F) | ((b & 0x20) ? kXmlEscapeAttribute : 0) | ((b & 0x40) ? kXmlAddReplace : 0) |
         ((b & 0x80) ? kXmlAddBefore : 0);
}

bool Edit(CXmlDoc& doc, std::string_view line) {
  const auto op = static_cast<uint8_t>(line[0]);
  const uint8_t flagByte = line.size() > 1 ? static_cast<uint8_t>(line[1]) : 0;
  const int32_t flags = Flags(flagByte);
  const std::string_view text = line.size() > 2 ? line.substr(2) : std::string_view();
  const size_t tab = text.find('\t');
  const std::string_view name = text.substr(0, tab);
  const std::string_view value = tab == std::string_view::npos ? std::string_view() : text.substr(tab + 1);
  switch (op % 18) {
    case 0: doc.FindElement(name); return false;
    case 1: doc.FindChildElement(name); return false;
    case 2: doc.EnterElement(); return false;
    case 3: doc.LeaveElement(); return false;
    case 4: doc.FindNode(flagByte); return false;
    case 5: doc.ResetPositions(); return false;
    case 6: return doc.AddElement(name, value, flags);
    case 7: return doc.AddChildElement(name, value, flags);
    case 8: return doc.AddNode(1 << (op / 18 % 7), text, flags);
    case 9: return doc.AddSubDocument(text, flags);
    case 10: return doc.AddChildSubDocument(text, flags);
    case 11: return doc.SetAttribute(doc.GetCurrentPos(), name, value);
    case 12: return doc.SetAttribute(doc.GetChildPos(), name, value);
    case 13: return doc.SetData(doc.GetCurrentPos(), text, flags);
    case 14: return doc.SetData(doc.GetChildPos(), text, flags);
    case 15: return doc.SetElementContent(text);
    case 16: return doc.RemoveNode();
    default: return (op & 0x80) ? doc.RemoveChildElement() : doc.RemoveElement();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto [file, edits] = kxfuzz::SplitInput(data, size);
  CXmlDoc doc;
  if (!doc.LoadFile(kxfuzz::WriteFile("in.xml", file))) return 0;
  std::string seen;
  while (doc.FindElement()) {
    seen += doc.GetElementName(doc.GetCurrentPos()) + doc.GetCurrentAttribute("name");
    if (doc.FindChildElement()) seen += doc.GetChildAttribute("inst");
    if (!doc.EnterElement()) break;
  }
  doc.ResetPositions();
  size_t from = 0;
  for (int n = 0; n < kMaxEdits && from < edits.size(); ++n) {
    const size_t end = std::min(edits.find('\n', from), edits.size());
    const std::string_view line = edits.substr(from, end - from);
    from = end + 1;
    if (line.empty()) continue;
    const std::string before = doc.GetDocText();
    if (Edit(doc, line)) {
      if (kxtest::XmlStructure(doc) != kxtest::XmlStructure(CXmlDoc(doc.GetDocText()))) abort();
    } else if (doc.GetDocText() != before) {
      abort();
    }
  }
  return 0;
}
