#include "foundation/xml_doc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwctype>

#include "foundation/xml_doc_internal.h"
#include "foundation/xml_text.h"

namespace xmlint {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

char16_t Fold(char16_t c, bool ignoreCase) { return ignoreCase ? static_cast<char16_t>(std::towlower(c)) : c; }

std::string Format(const char* fmt, std::u16string_view a, int x) {
  std::string s = XmlUtf16ToUtf8(a);
  std::vector<char> buf(s.size() + std::strlen(fmt) + 32);
  std::snprintf(buf.data(), buf.size(), fmt, s.c_str(), x);
  return buf.data();
}

std::string SystemErrorText(int err) {
  std::string text = std::strerror(err);
  size_t cut = text.find_first_of("\r\n");
  if (cut != std::string::npos) text.resize(cut);
  if (text.size() > 100) text.resize(100);
  return text;
}

bool Token::MatchName(std::u16string_view name) const {
  int32_t n = nameEnd - nameStart + 1;
  if (n < 0 || static_cast<size_t>(n) > name.size()) return false;
  bool fold = (flags & kXmlFlagIgnoreCase) != 0;
  for (int32_t k = 0; k < n; ++k) {
    if (Fold(At(nameStart + k), fold) != Fold(name[k], fold)) return false;
  }
  if (static_cast<size_t>(n) == name.size()) return true;
  char16_t c = name[n];
  return c == u' ' || c == u'=' || c == u'/' || c == u'[' || c == u']';
}

bool Token::ReadName() {
  while (pos < Size() && IsSpace(At(pos))) ++pos;
  if (pos >= Size()) {
    nameStart = pos;
    nameEnd = pos - 1;
    return false;
  }
  nameStart = pos;
  static constexpr std::u16string_view kStops = u" \t\n\r<>=\\/?!";
  while (pos < Size() && kStops.find(At(pos)) == std::u16string_view::npos) ++pos;
  if (pos == nameStart) ++pos;
  nameEnd = pos - 1;
  return true;
}

int32_t Token::ScanNode(NodeRecord* rec) {
  enum Phase { kStart, kAfterLt, kAfterBang, kAfterDash, kAfterBracket, kSpace, kInDecl };
  const int32_t start = pos;
  rec->start = start;
  rec->flags = 0;
  rec->name.clear();
  if (At(pos) == 0) {
    rec->length = 0;
    rec->type = kXmlNodeEndTag;
    return kXmlNodeEndOfDoc;
  }
  Phase phase = kStart;
  bool decl = false;
  std::u16string_view marker;
  int32_t type = kXmlNodeError;
  int32_t nameFrom = 0;  // 0 = no name being read
  char16_t prev1 = 0, prev2 = 0;
  bool afterEq = false;
  char16_t quote = 0;  // open quote of a start tag or declaration
  int32_t last = start;
  const char* errorKind = nullptr;
  // A markup error: the node runs to the next '>' and is reported as "Incorrect <kind>".
  auto incorrect = [&](const char* kind) {
    marker = u">";
    type = kXmlNodeError;
    errorKind = kind;
  };

  for (int32_t i = start;; ++i) {
    char16_t c = At(i);
    if (c == 0) {
      last = i - 1;
      if (type != kXmlNodeWhitespace && type != kXmlNodeText) {
        const char* kind = "tag";
        if (decl || type == kXmlNodeDoctype) {
          kind = "Doctype";
        } else if (type == kXmlNodeElement) {
          kind = "Element tag";
        } else if (type == kXmlNodeEndTag) {
          kind = "Element end tag";
        } else if (type == kXmlNodeCdata) {
          kind = "CDATA Section";
        } else if (type == kXmlNodePi) {
          kind = "Processing instruction";
        } else if (type == kXmlNodeComment) {
          kind = "Comment";
        }
        type = kXmlNodeError;
        rec->message = Format("%s at offset %d unterminated", XmlUtf8ToUtf16(kind), start);
        errorKind = nullptr;
      }
      break;
    }
    if (nameFrom) {
      if (IsSpace(c) || c == u'/' || c == u'>') {
        if (type == kXmlNodeEndTag) {
          nameStart = nameFrom;
          nameEnd = i - 1;
        } else {
          rec->name.assign(*text, nameFrom, i - nameFrom);
        }
        nameFrom = 0;
        prev1 = prev2 = 0;
      } else {
        continue;
      }
    }
    if (marker.empty()) {
      switch (phase) {
        case kStart:
          if (c == u'<') {
            phase = kAfterLt;
          } else if (IsSpace(c)) {
            type = kXmlNodeWhitespace;
            phase = kSpace;
          } else {
            type = kXmlNodeText;
            marker = u"<";
          }
          continue;
        case kSpace:
          if (c == u'<') {
            last = i - 1;
            goto finish;
          }
          if (!IsSpace(c)) {
            type = kXmlNodeText;
            marker = u"<";
          }
          continue;
        case kAfterLt:
          if ((c >= u'A' && c <= u'Z') || c == u'_' || c == u':' || c >= u'a') {
            type = kXmlNodeElement;
            marker = u">";
            nameFrom = i;
          } else if (c == u'/') {
            type = kXmlNodeEndTag;
            marker = u">";
            nameFrom = i + 1;
          } else if (c == u'!') {
            phase = kAfterBang;
          } else if (c == u'?') {
            type = kXmlNodePi;
            marker = u"?>";
            nameFrom = i + 1;
          } else {
            incorrect("tag name character");
          }
          continue;
        case kAfterBang:
          if (c == u'-') {
            phase = kAfterDash;
          } else if (c == u'[' && !decl) {
            phase = kAfterBracket;
          } else if (c == u'D' && !decl) {
            decl = true;
            phase = kInDecl;
          } else if (c == u'E' || c == u'A' || c == u'N') {
            type = kXmlNodeDoctype;
            marker = u">";
          } else {
            incorrect("! tag");
          }
          continue;
        case kAfterDash:
          if (c == u'-') {
            type = kXmlNodeComment;
            marker = u"-->";
          } else {
            incorrect("comment tag");
          }
          continue;
        case kAfterBracket:
          if (c == u'C') {
            type = kXmlNodeCdata;
            marker = u"]]>";
          } else {
            incorrect("tag");
          }
          continue;
        case kInDecl:
          if (c == u'<') {
            phase = kAfterLt;
          } else if (c == u'>') {
            type = kXmlNodeDoctype;
            last = i;
            goto finish;
          }
          continue;
      }
    }
    // An end marker is expected.
    if (c == u'>' && !quote) {
      bool met = false;
      if (marker.size() == 1) {
        met = true;
        if (type == kXmlNodeElement && prev1 == u'/' &&
            (prev2 == 0 || IsSpace(prev2) || prev2 == u'"' || prev2 == u'\'')) {
          rec->flags |= kXmlRecordEmpty;
        }
      } else {
        int32_t n = static_cast<int32_t>(marker.size()) - 1;
        met = i - n >= 0 && text->compare(i - n, n, marker.substr(0, n)) == 0;
      }
      if (met) {
        if (!decl) {
          last = i;
          goto finish;
        }
        marker = {};
        phase = kInDecl;
        continue;
      }
    } else if (c == u'<' && (type == kXmlNodeText || type == kXmlNodeError)) {
      last = i - 1;
      goto finish;
    }
    if (type == kXmlNodeElement || type == kXmlNodeError) {
      if (quote) {
        if (c == quote) quote = 0;
      } else if ((c == u'"' || c == u'\'') && afterEq) {
        quote = c;
        afterEq = false;
      } else if (c == u'=') {
        if (prev1 != u'=') afterEq = true;
      } else if (!IsSpace(c)) {
        afterEq = false;
      }
      prev2 = prev1;
      prev1 = c;
    } else if (type == kXmlNodeDoctype && (c == u'"' || c == u'\'')) {
      if (!quote) {
        quote = c;
      } else if (quote == c) {
        quote = 0;
      }
    }
  }
finish:
  if (errorKind && type == kXmlNodeError) {
    rec->message = Format("Incorrect %s at offset %d", XmlUtf8ToUtf16(errorKind), start);
  }
  pos = last + 1;
  rec->length = pos - start;
  rec->type = type;
  return type;
}

}  // namespace xmlint

using namespace xmlint;

CXmlDoc::CXmlDoc() {
  SetDocText({});
  m_Flags = 0;
}

CXmlDoc::CXmlDoc(std::string_view text) {
  SetDocText(text);
  m_Flags = 0;
}

CXmlDoc::~CXmlDoc() = default;

std::string CXmlDoc::GetDocText() const { return XmlUtf16ToUtf8(m_Doc); }

bool CXmlDoc::SetDocText(std::string_view utf8) {
  m_Doc = XmlUtf8ToUtf16(utf8);
  m_Result.clear();
  return Parse();
}

bool CXmlDoc::LoadFile(const std::string& path) {
  if (!ReadTextFile(path, &m_Doc, &m_Result)) return false;
  return Parse();
}

bool CXmlDoc::ReadTextFile(const std::string& path, std::u16string* text, std::string* result) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    if (result) *result = SystemErrorText(errno);
    return false;
  }
  text->clear();
  std::string bytes;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    if (size > 0) {
      bytes.resize(static_cast<size_t>(size));
      bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    }
  }
  *text = XmlUtf8ToUtf16(bytes);
  if (result) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "%s%d bytes to %d wide chars", "", static_cast<int>(bytes.size()),
                  static_cast<int>(text->size()));
    *result = msg;
  }
  std::fclose(f);
  return true;
}

bool CXmlDoc::IsWellFormed() const {
  if (m_TableSize == 0) return false;
  const XmlPosEntry& doc = Entry(0);
  if (doc.depthFlags & kXmlEntryIllFormed) return false;
  return doc.firstChild != 0 && Entry(doc.firstChild).next == 0;
}

void CXmlDoc::SetPositions(int32_t parent, int32_t current, int32_t child) {
  m_Parent = parent;
  m_Current = current;
  m_Child = child;
  m_NodeType = current ? kXmlNodeElement : 0;
  m_NodeOffset = 0;
  m_NodeLength = 0;
}

void CXmlDoc::GrowPositionTable(int32_t size) {
  int32_t target = size ? size : m_NextFree + m_NextFree / 2;
  if (m_TableSize >= target) return;
  int32_t oldLast = m_TableSize ? (m_TableSize - 1) >> 16 : 0;
  int32_t newLast = (target - 1) >> 16;
  if (newLast > oldLast + 1) {
    newLast = oldLast + 1;
    target = (oldLast + 2) * 65536;
  }
  if (m_Segments.size() <= static_cast<size_t>(newLast)) m_Segments.resize(newLast + 1);
  if (newLast > oldLast) m_Segments[oldLast].resize(65536);
  m_Segments[newLast].resize(static_cast<size_t>(target - newLast * 65536));
  m_TableSize = target;
}

int32_t CXmlDoc::NewEntry() {
  if (m_NextFree == m_TableSize) GrowPositionTable(0);
  return m_NextFree++;
}

bool CXmlDoc::Parse() {
  const std::string before = m_Result;
  ResetPositions();
  m_SavedPos.reset();
  m_NextFree = 1;
  GrowPositionTable(static_cast<int32_t>(m_Doc.size() / 64) + 8);
  m_FreeList = 0;
  Entry(0) = XmlPosEntry{};
  if (m_Doc.empty()) {
    m_Result = "Empty document";
  } else {
    int32_t first = ParseElements(0, 0, static_cast<int32_t>(m_Doc.size()));
    Entry(0).length = static_cast<int32_t>(m_Doc.size());
    if (first >= 1) {
      Entry(0).firstChild = first;
      if (Entry(first).next) m_Result = "Root element has sibling";
    } else {
      m_Result = "No root element";
    }
  }
  ResetPositions();
  if (!before.empty()) m_Result = m_Result.empty() ? before : before + ", " + m_Result;
  return IsWellFormed();
}

int32_t CXmlDoc::ParseElements(int32_t parent, int32_t textStart, int32_t textEnd) {
  std::u16string_view text(m_Doc.data(), static_cast<size_t>(textEnd));
  Token token(&text, m_Flags, textStart);
  std::vector<NodeRecord> stack;  // open elements
  std::vector<int32_t> openEntries;
  // Children of the document have depth 0, children of an element its depth + 1.
  const uint32_t baseDepth = parent ? (Entry(parent).depthFlags & kXmlDepthMask) + 1 : 0;
  int32_t first = 0;
  int32_t current = parent;
  int32_t openParent = parent;
  bool illFormedMarked = false;
  m_Result.clear();

  auto markIllFormed = [&]() {
    Entry(parent).depthFlags |= kXmlEntryIllFormed;
    illFormedMarked = true;
  };
  // Closes the innermost open element as never ended; its children become its siblings.
  auto closeNotEnded = [&](const char* why, const Token* endTag) {
    int32_t e = openEntries.back();
    const NodeRecord& rec = stack.back();
    if (!illFormedMarked) markIllFormed();
    XmlPosEntry& x = Entry(e);
    int32_t child = x.firstChild;
    x.endTagLen = 0;
    x.depthFlags |= kXmlEntryNotEnded;
    x.firstChild = 0;
    x.length = x.startTagLen;
    if (x.depthFlags & kXmlEntryError) {
      x.depthFlags &= ~kXmlEntryError;
      Entry(x.parent).depthFlags |= kXmlEntryError;
    }
    if (child) {
      int32_t up = x.parent;
      XmlPosEntry& pf = Entry(Entry(up).firstChild);
      int32_t lastChild = Entry(child).prev;
      Entry(child).depthFlags &= ~kXmlEntryFirstChild;
      Entry(child).prev = e;
      Entry(e).next = child;
      for (int32_t c = child; c; c = Entry(c).next) Entry(c).parent = up;
      pf.prev = lastChild;
    }
    if (m_Result.empty()) {
      if (endTag) {
        std::u16string endName(text.substr(endTag->nameStart, endTag->nameEnd - endTag->nameStart + 1));
        std::string a = XmlUtf16ToUtf8(endName), b = XmlUtf16ToUtf8(rec.name);
        std::vector<char> buf(a.size() + b.size() + 96);
        std::snprintf(buf.data(), buf.size(), "End tag '%s' at offset %d does not match start tag '%s' at offset %d",
                      a.c_str(), endTag->nameStart - 1, b.c_str(), rec.start);
        m_Result = buf.data();
      } else {
        m_Result = Format(why, rec.name, rec.start);
      }
    }
    stack.pop_back();
    openEntries.pop_back();
    current = Entry(e).parent;
  };

  NodeRecord rec;
  for (;;) {
    int32_t type = token.ScanNode(&rec);
    if (type == kXmlNodeElement) {
      int32_t e = NewEntry();
      if (!first) first = e;
      XmlPosEntry& x = Entry(e);
      x = XmlPosEntry{};
      x.parent = openParent;
      XmlPosEntry& p = Entry(openParent);
      if (!p.firstChild) {
        p.firstChild = e;
        x.prev = e;
        x.depthFlags = kXmlEntryFirstChild;
      } else {
        XmlPosEntry& firstChild = Entry(p.firstChild);
        Entry(firstChild.prev).next = e;
        x.prev = firstChild.prev;
        firstChild.prev = e;
      }
      x.depthFlags |= (baseDepth + static_cast<uint32_t>(stack.size())) & kXmlDepthMask;
      x.start = rec.start;
      x.startTagLen = rec.length;
      if (rec.flags & kXmlRecordEmpty) {
        x.length = rec.length;
        current = openParent;
      } else {
        stack.push_back(rec);
        openEntries.push_back(e);
        openParent = current = e;
      }
    } else if (type == kXmlNodeEndTag) {
      int32_t match = -1;
      for (int32_t k = static_cast<int32_t>(stack.size()); k >= 1; --k) {
        if (token.MatchName(stack[k - 1].name)) {
          match = k - 1;
          break;
        }
      }
      if (match < 0) {
        markIllFormed();
        Entry(current).depthFlags |= kXmlEntryError;
        if (m_Result.empty()) {
          std::u16string name(text.substr(token.nameStart, token.nameEnd - token.nameStart + 1));
          m_Result = Format("No start tag for end tag '%s' at offset %d", name, rec.start);
        }
      } else {
        while (static_cast<int32_t>(stack.size()) > match + 1) {
          closeNotEnded(nullptr, &token);
        }
        int32_t e = openEntries.back();
        XmlPosEntry& x = Entry(e);
        x.length = (rec.start - x.start) + rec.length;
        x.endTagLen = rec.length;
        stack.pop_back();
        openEntries.pop_back();
        openParent = current = x.parent;
      }
    } else if (type == kXmlNodeError) {
      markIllFormed();
      Entry(current).depthFlags |= kXmlEntryError;
      if (m_Result.empty()) m_Result = rec.message;
    } else if (type == kXmlNodeEndOfDoc) {
      while (!stack.empty()) closeNotEnded("Element '%s' at offset %d not ended", nullptr);
      return first;
    }
  }
}

int32_t CXmlDoc::FindElementAt(int32_t parent, int32_t after, std::string_view name) const {
  if (m_TableSize == 0 || (parent && !IsLive(parent))) return 0;
  if (after && (!IsLive(after) || Entry(after).parent != parent)) return 0;
  int32_t candidate = after ? Entry(after).next : Entry(parent).firstChild;
  if (name.empty()) return candidate;
  const std::u16string wanted = XmlUtf8ToUtf16(name);
  std::u16string_view text(m_Doc);
  for (; candidate; candidate = Entry(candidate).next) {
    Token token(&text, m_Flags, Entry(candidate).start + 1);
    token.ReadName();
    if (token.MatchName(wanted)) return candidate;
  }
  return 0;
}

bool CXmlDoc::FindElement(std::string_view name) {
  if (m_TableSize == 0) return false;
  int32_t found = FindElementAt(m_Parent, m_Current, name);
  if (!found) return false;
  SetPositions(Entry(found).parent, found, 0);
  return true;
}

bool CXmlDoc::FindChildElement(std::string_view name) {
  if (m_TableSize == 0) return false;
  if (!m_Current && !FindElement({})) return false;
  int32_t found = FindElementAt(m_Current, m_Child, name);
  if (!found) return false;
  SetPositions(Entry(m_Current).parent, m_Current, found);
  return true;
}

int32_t CXmlDoc::AttributeStart(int32_t position) const {
  if (IsLive(position) && m_NodeType == kXmlNodeElement) return Entry(position).start + 1;
  if (position == m_Current && m_NodeLength != 0 && m_NodeType == kXmlNodePi) {
    return m_NodeOffset + 2;
  }
  return -1;
}

std::string CXmlDoc::GetAttribute(int32_t position, std::string_view name) const {
  const int32_t start = AttributeStart(position);
  if (start < 0) return {};
  std::u16string_view text(m_Doc);
  Token token(&text, m_Flags, start);
  int32_t begin = 0, end = -1;
  if (!token.FindAttribute(XmlUtf8ToUtf16(name), -1, &begin, &end)) return {};
  return UnescapeText(XmlUtf16ToUtf8(text.substr(begin, end - begin + 1)));
}

bool Token::FindAttribute(std::u16string_view wanted, int index, int32_t* begin, int32_t* end) {
  int count = -1;
  bool found = false;
  bool expectValue = false;
  int32_t foundStart = 0, foundEnd = -1;
  static constexpr std::u16string_view kNameStops = u"= \t\n\r>/?";
  for (;;) {
    int32_t before = pos;
    while (pos < Size() && IsSpace(At(pos))) ++pos;
    if (pos >= Size()) break;
    bool quoted = false;
    char16_t c = At(pos);
    if (c == u'"' || c == u'\'') {
      quoted = true;
      nameStart = pos + 1;
      int32_t q = pos + 1;
      while (q < Size() && At(q) != c) ++q;
      nameEnd = q - 1;
      pos = q < Size() ? q + 1 : q;
    } else {
      nameStart = pos;
      if (!expectValue) {
        while (pos < Size() && kNameStops.find(At(pos)) == std::u16string_view::npos) ++pos;
      } else {
        while (pos < Size() && !IsSpace(At(pos)) && At(pos) != u'>') ++pos;
      }
      if (pos == nameStart) ++pos;
      nameEnd = pos - 1;
    }
    if (quoted || expectValue) {
      expectValue = false;
      if (found) {
        attrNameStart = foundStart;
        attrNameEnd = foundEnd;
        *begin = nameStart;
        *end = nameEnd;
        return true;
      }
      continue;
    }
    char16_t t = At(nameStart);
    if (nameEnd == nameStart && t == u'=') {
      expectValue = true;
      continue;
    }
    if (nameEnd == nameStart && (t == u'>' || t == u'/' || t == u'?')) {
      pos = before;
      break;
    }
    if (found) break;
    if (count >= 0 && ((index < 0 && MatchName(wanted)) || count == index)) {
      found = true;
      foundStart = nameStart;
      foundEnd = nameEnd;
    }
    ++count;
  }
  if (!found) return false;
  attrNameStart = foundStart;
  attrNameEnd = foundEnd;
  nameStart = foundStart;
  nameEnd = foundEnd;
  *begin = foundStart;
  *end = foundEnd;
  return true;
}

std::string CXmlDoc::UnescapeText(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  static const struct {
    std::string_view name;
    char c;
  } kNames[] = {{"lt;", '<'}, {"amp;", '&'}, {"gt;", '>'}, {"apos;", '\''}, {"quot;", '"'}};
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '&') {
      out.push_back(in[i]);
      continue;
    }
    std::string_view rest = in.substr(i + 1);
    if (!rest.empty() && rest[0] == '#') {
      size_t semi = std::string_view::npos;
      for (size_t k = 1; k < rest.size() && k <= 7 && rest[k] != '\0'; ++k) {
        if (rest[k] == ';') {
          semi = k;
          break;
        }
      }
      if (semi != std::string_view::npos) {
        bool hex = semi > 1 && rest[1] == 'x';
        std::string digits(rest.substr(hex ? 2 : 1, semi - (hex ? 2 : 1)));
        unsigned long value = std::strtoul(digits.c_str(), nullptr, hex ? 16 : 10);
        if (value != 0) {
          out += XmlUtf16ToUtf8(std::u16string(1, static_cast<char16_t>(value & 0xFFFF)));
          i += 1 + semi;
          continue;
        }
      }
    } else {
      bool matched = false;
      for (const auto& n : kNames) {
        if (rest.substr(0, n.name.size()) == n.name) {
          out.push_back(n.c);
          i += n.name.size();
          matched = true;
          break;
        }
      }
      if (matched) continue;
    }
    out.push_back('&');
  }
  return out;
}
