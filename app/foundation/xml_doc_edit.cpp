// CXmlDoc beyond reading: node iteration, saved positions, editing in place and saving.
// Every edit replaces a stretch of the text and shifts the offsets of the index entries after
// it, so the index never has to be rebuilt.
#include <cerrno>
#include <cstdio>

#include "foundation/xml_doc.h"
#include "foundation/xml_doc_internal.h"
#include "foundation/xml_text.h"

using namespace xmlint;

namespace {

constexpr int kSavedBuckets = 7;

int Bucket(std::u16string_view name) {
  unsigned sum = 0;
  for (char16_t c : name) sum += c;
  return static_cast<int>(sum % kSavedBuckets);
}

std::u16string U16(std::string_view s) { return XmlUtf8ToUtf16(s); }

// The conversion ends at a NUL, so text holding one would not be what the index measures.
bool HasNul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// An element or attribute name: a name start character, then letters, digits, "_", ":", "-",
// "." or any character above 0x7F, in well-formed UTF-8 (the conversion would put a "?",
// which no name holds, for an ill-formed sequence).
bool IsName(std::string_view name) {
  auto start = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c > 0x7F;
  };
  if (name.empty() || !start(name[0])) return false;
  for (unsigned char c : name.substr(1)) {
    if (!start(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
  }
  return U16(name).find(u'?') == std::u16string::npos;
}

}  // namespace

CXmlDoc& CXmlDoc::operator=(const CXmlDoc& other) {
  if (this == &other) return *this;
  m_Doc = other.m_Doc;
  m_Result = other.m_Result;
  m_Parent = other.m_Parent;
  m_Current = other.m_Current;
  m_Child = other.m_Child;
  m_NextFree = other.m_NextFree;
  m_FreeList = other.m_FreeList;
  m_NodeType = other.m_NodeType;
  m_NodeOffset = other.m_NodeOffset;
  m_NodeLength = other.m_NodeLength;
  m_Flags = other.m_Flags;
  m_Segments = other.m_Segments;
  m_TableSize = other.m_TableSize;
  m_SavedPos.reset();
  if (other.m_SavedPos) {
    m_SavedPos = std::make_unique<std::vector<XmlSavedPos>[]>(kSavedBuckets);
    for (int b = 0; b < kSavedBuckets; ++b) m_SavedPos[b] = other.m_SavedPos[b];
  }
  return *this;
}

std::u16string CXmlDoc::NodeText(int32_t offset, int32_t length) const {
  if (offset < 0 || length < 0 || static_cast<size_t>(offset) > m_Doc.size()) return {};
  return m_Doc.substr(static_cast<size_t>(offset), static_cast<size_t>(length));
}

bool CXmlDoc::HoldsEntries(int32_t offset, int32_t length) const {
  for (int32_t i = 1; i < m_NextFree; ++i) {
    if (IsLive(i) && Entry(i).start >= offset && Entry(i).start < offset + length) return true;
  }
  return false;
}

bool CXmlDoc::IsOneNode(int32_t type, std::u16string_view node) const {
  Token token(&node, m_Flags, 0);
  NodeRecord rec;
  const int32_t scanned = token.ScanNode(&rec);
  const bool text = type == kXmlNodeText || type == kXmlNodeWhitespace;
  const bool same = text ? scanned == kXmlNodeText || scanned == kXmlNodeWhitespace : scanned == type;
  return same && rec.length == static_cast<int32_t>(node.size()) && token.ScanNode(&rec) == kXmlNodeEndOfDoc;
}

bool CXmlDoc::IsWellFormedFragment(std::string_view markup) const {
  CXmlDoc probe;
  probe.m_Flags = m_Flags;
  probe.SetDocText(markup);
  return !(probe.Entry(0).depthFlags & kXmlEntryIllFormed);
}

std::u16string CXmlDoc::ElementName(int32_t position) const {
  if (!IsLive(position)) return {};
  std::u16string_view text(m_Doc);
  Token token(&text, m_Flags, Entry(position).start + 1);
  token.ReadName();
  return std::u16string(token.Name());
}

std::string CXmlDoc::GetElementName(int32_t position) const { return XmlUtf16ToUtf8(ElementName(position)); }

bool CXmlDoc::EnterElement() {
  if (!m_Current) return false;
  SetPositions(m_Current, m_Child, 0);
  return true;
}

bool CXmlDoc::LeaveElement() {
  if (!m_Parent) return false;
  SetPositions(Entry(m_Parent).parent, m_Parent, m_Current);
  return true;
}

std::string CXmlDoc::GetAttributeName(int index) const {
  const int32_t start = AttributeStart(m_Current);
  if (start < 0) return {};
  std::u16string_view text(m_Doc);
  Token token(&text, m_Flags, start);
  int32_t begin = 0, end = -1;
  if (!token.FindAttribute({}, index, &begin, &end)) return {};
  return XmlUtf16ToUtf8(text.substr(token.attrNameStart, token.attrNameEnd - token.attrNameStart + 1));
}

std::string CXmlDoc::GetElementPath(int32_t position) const {
  std::string path;
  if (!IsLive(position)) return path;
  for (int32_t e = position; e; e = Entry(e).parent) {
    const std::u16string name = ElementName(e);
    int n = 1;
    int32_t first = Entry(Entry(e).parent).firstChild;
    for (int32_t s = first; s && s != e; s = Entry(s).next) n += ElementName(s) == name;
    std::string piece = "/" + XmlUtf16ToUtf8(name);
    if (n >= 2) piece += "[" + std::to_string(n) + "]";
    path.insert(0, piece);
  }
  return path;
}

int32_t CXmlDoc::ContentStart(int32_t position) const {
  return position ? Entry(position).start + Entry(position).startTagLen : 0;
}

int32_t CXmlDoc::ContentEnd(int32_t position) const {
  if (!position) return static_cast<int32_t>(m_Doc.size());
  const XmlPosEntry& e = Entry(position);
  return e.endTagLen ? e.start + e.length - e.endTagLen : e.start + e.startTagLen;
}

std::string CXmlDoc::GetElementContent(int32_t position) const {
  if (!IsLive(position) || !Entry(position).endTagLen) return {};
  int32_t from = ContentStart(position);
  return XmlUtf16ToUtf8(NodeText(from, ContentEnd(position) - from));
}

int32_t CXmlDoc::TrailingWhitespace(int32_t offset) const {
  int32_t n = 0;
  const int32_t size = static_cast<int32_t>(m_Doc.size());
  while (offset + n < size && IsSpace(m_Doc[offset + n])) ++n;
  return (offset + n == size || m_Doc[offset + n] == u'<') ? n : 0;
}

std::string CXmlDoc::GetElementMarkup(int32_t position) const {
  if (!IsLive(position)) return {};
  const XmlPosEntry& e = Entry(position);
  return XmlUtf16ToUtf8(NodeText(e.start, e.length + TrailingWhitespace(e.start + e.length)));
}

std::string CXmlDoc::GetData(int32_t position) const {
  if (position == m_Current && m_NodeType != kXmlNodeElement && m_NodeLength) {
    std::u16string node = NodeText(m_NodeOffset, m_NodeLength);
    auto inner = [&](size_t head, size_t tail) {
      return node.size() >= head + tail ? XmlUtf16ToUtf8(node.substr(head, node.size() - head - tail)) : std::string();
    };
    switch (m_NodeType) {
      case kXmlNodeComment: return inner(4, 3);
      case kXmlNodePi: return inner(2, 2);
      case kXmlNodeCdata: return inner(9, 3);
      case kXmlNodeLoneEndTag: return inner(2, 1);
      case kXmlNodeText:
      case kXmlNodeWhitespace: return UnescapeText(XmlUtf16ToUtf8(node));
      default: return XmlUtf16ToUtf8(node);
    }
  }
  if (!IsLive(position) || Entry(position).firstChild) return {};
  const int32_t from = ContentStart(position), to = ContentEnd(position);
  std::u16string_view content(m_Doc.data(), static_cast<size_t>(to));
  if (content.substr(from).find(u'<') == std::u16string_view::npos) {
    return UnescapeText(XmlUtf16ToUtf8(content.substr(from)));
  }
  std::string out;
  Token token(&content, m_Flags, from);
  NodeRecord rec;
  for (;;) {
    int32_t type = token.ScanNode(&rec);
    if (type == kXmlNodeEndOfDoc) break;
    if (type == kXmlNodeText || type == kXmlNodeWhitespace) {
      out += UnescapeText(XmlUtf16ToUtf8(content.substr(rec.start, rec.length)));
    } else if (type == kXmlNodeCdata && rec.length >= 12) {
      out += XmlUtf16ToUtf8(content.substr(rec.start + 9, rec.length - 12));
    }
  }
  return out;
}

int32_t CXmlDoc::FindNode(int32_t typeMask) {
  if (m_TableSize == 0) return 0;
  int32_t from;
  if (m_NodeType != kXmlNodeElement && m_NodeLength) {
    from = m_NodeOffset + m_NodeLength;
  } else if (m_Current) {
    from = Entry(m_Current).start + Entry(m_Current).length;
  } else {
    from = ContentStart(m_Parent);
  }
  const int32_t parentEndTag = m_Parent && Entry(m_Parent).endTagLen ? ContentEnd(m_Parent) : -1;
  std::u16string_view text(m_Doc);
  Token token(&text, m_Flags, from);
  NodeRecord rec;
  for (;;) {
    int32_t type = token.ScanNode(&rec);
    if (type == kXmlNodeEndOfDoc) return 0;
    if (type == kXmlNodeEndTag) {
      if (rec.start == parentEndTag) return 0;
      type = kXmlNodeLoneEndTag;
    } else if (type == kXmlNodeError) {
      type = kXmlNodeIllFormed;
    }
    if (type == kXmlNodeElement) {
      int32_t e = m_Current ? Entry(m_Current).next : Entry(m_Parent).firstChild;
      while (e && Entry(e).start != rec.start) e = Entry(e).next;
      if (!e) return 0;  // not part of this level's index
      if (typeMask && !(typeMask & kXmlNodeElement)) {
        SetPositions(m_Parent, e, 0);
        token.pos = Entry(e).start + Entry(e).length;
        continue;
      }
      SetPositions(m_Parent, e, 0);
      return kXmlNodeElement;
    }
    if (typeMask && !(typeMask & type)) continue;
    const int32_t current = m_Current;
    SetPositions(m_Parent, current, 0);
    m_NodeType = type;
    m_NodeOffset = rec.start;
    m_NodeLength = rec.length;
    return type;
  }
}

std::string CXmlDoc::GetNodeName() const {
  if (m_NodeType == kXmlNodeElement || !m_NodeLength) return GetElementName(m_Current);
  switch (m_NodeType) {
    case kXmlNodeText:
    case kXmlNodeWhitespace: return "#text";
    case kXmlNodeCdata: return "#cdata-section";
    case kXmlNodeComment: return "#comment";
    default: break;
  }
  std::u16string_view text(m_Doc.data(), static_cast<size_t>(m_NodeOffset + m_NodeLength));
  Token token(&text, m_Flags, m_NodeOffset + 2);
  token.ReadName();
  if (m_NodeType == kXmlNodeDoctype) token.ReadName();  // "<!DOCTYPE name"
  return XmlUtf16ToUtf8(token.Name());
}

bool CXmlDoc::RemoveNode() {
  if (m_NodeType == kXmlNodeElement) return RemoveElement();
  if (!m_NodeLength || HoldsEntries(m_NodeOffset, m_NodeLength)) return false;
  ReplaceText(m_NodeOffset, m_NodeLength, {});
  ShiftOffsets(m_NodeOffset, -m_NodeLength);
  SetPositions(m_Parent, m_Current, 0);
  return true;
}

bool CXmlDoc::SavePosition(std::string_view name) {
  if (name.empty()) return false;
  XmlSavedPos pos;
  pos.name = U16(name);
  if (m_Child) {
    pos.entry = m_Child, pos.flags = 2;
  } else if (m_Current) {
    pos.entry = m_Current, pos.flags = 1;
  } else {
    pos.entry = m_Parent, pos.flags = 0;
  }
  if (!m_SavedPos) m_SavedPos = std::make_unique<std::vector<XmlSavedPos>[]>(kSavedBuckets);
  std::vector<XmlSavedPos>& bucket = m_SavedPos[Bucket(pos.name)];
  for (XmlSavedPos& slot : bucket) {
    if (slot.name == pos.name) {
      slot = pos;
      return true;
    }
  }
  bucket.push_back(pos);
  return true;
}

bool CXmlDoc::RestorePosition(std::string_view name) {
  if (name.empty() || !m_SavedPos) return false;
  const std::u16string key = U16(name);
  for (const XmlSavedPos& slot : m_SavedPos[Bucket(key)]) {
    if (slot.name != key) continue;
    const int32_t e = slot.entry;
    if (slot.flags == 2) {
      int32_t parent = Entry(e).parent;
      SetPositions(parent ? Entry(parent).parent : 0, parent, e);
    } else if (slot.flags == 1) {
      SetPositions(Entry(e).parent, e, 0);
    } else {
      SetPositions(e, 0, 0);
    }
    return true;
  }
  return false;
}

void CXmlDoc::PruneSavedPositions() {
  if (!m_SavedPos) return;
  for (int b = 0; b < kSavedBuckets; ++b) {
    std::vector<XmlSavedPos>& bucket = m_SavedPos[b];
    std::erase_if(bucket,
                  [&](const XmlSavedPos& s) { return s.entry && (Entry(s.entry).depthFlags & kXmlEntryReleased); });
  }
}

void CXmlDoc::ReplaceText(int32_t offset, int32_t length, std::u16string_view text) {
  const size_t needed = m_Doc.size() - static_cast<size_t>(length) + text.size();
  if (m_Doc.capacity() < needed) m_Doc.reserve(needed + needed / 2 + 128);
  m_Doc.replace(static_cast<size_t>(offset), static_cast<size_t>(length), text);
}

void CXmlDoc::ShiftOffsets(int32_t at, int32_t delta) {
  for (int32_t i = 1; i < m_NextFree; ++i) {
    XmlPosEntry& e = Entry(i);
    if (e.depthFlags & kXmlEntryReleased) continue;
    if (e.start >= at) {
      e.start += delta;
    } else if (e.start + e.length > at) {
      e.length += delta;
    }
  }
  Entry(0).length = static_cast<int32_t>(m_Doc.size());
}

int32_t CXmlDoc::LastChild(int32_t parent) const {
  int32_t first = Entry(parent).firstChild;
  return first ? Entry(first).prev : 0;
}

void CXmlDoc::LinkEntry(int32_t parent, int32_t after, int32_t entry) {
  XmlPosEntry& e = Entry(entry);
  const uint32_t depth = parent ? (Entry(parent).depthFlags & kXmlDepthMask) + 1 : 0;
  e.depthFlags = (e.depthFlags & ~(kXmlDepthMask | kXmlEntryFirstChild)) | (depth & kXmlDepthMask);
  e.parent = parent;
  XmlPosEntry& p = Entry(parent);
  if (!after) {
    int32_t oldFirst = p.firstChild;
    e.next = oldFirst;
    if (oldFirst) {
      e.prev = Entry(oldFirst).prev;
      Entry(oldFirst).prev = entry;
      Entry(oldFirst).depthFlags &= ~kXmlEntryFirstChild;
    } else {
      e.prev = entry;
    }
    p.firstChild = entry;
    e.depthFlags |= kXmlEntryFirstChild;
    return;
  }
  XmlPosEntry& a = Entry(after);
  e.next = a.next;
  e.prev = after;
  if (a.next) {
    Entry(a.next).prev = entry;
  } else {
    Entry(p.firstChild).prev = entry;  // new last child
  }
  a.next = entry;
}

void CXmlDoc::FreeEntry(int32_t entry) {
  Entry(entry) = XmlPosEntry{};
  Entry(entry).depthFlags = kXmlEntryReleased;
  Entry(entry).next = m_FreeList;
  m_FreeList = entry;
}

void CXmlDoc::FreeSubtree(int32_t entry) {
  for (int32_t c = Entry(entry).firstChild; c;) {
    int32_t next = Entry(c).next;
    FreeSubtree(c);
    c = next;
  }
  FreeEntry(entry);
}

int32_t CXmlDoc::UnlinkEntry(int32_t entry) {
  XmlPosEntry& e = Entry(entry);
  XmlPosEntry& p = Entry(e.parent);
  const bool first = p.firstChild == entry;
  const int32_t prev = first ? 0 : e.prev;
  if (first) {
    p.firstChild = e.next;
    if (e.next) {
      Entry(e.next).prev = e.prev;  // keeps the last-child link
      Entry(e.next).depthFlags |= kXmlEntryFirstChild;
    }
  } else {
    Entry(prev).next = e.next;
    if (e.next) {
      Entry(e.next).prev = prev;
    } else {
      Entry(p.firstChild).prev = prev;
    }
  }
  FreeSubtree(entry);
  return prev;
}

int32_t CXmlDoc::RemoveElementAt(int32_t position) {
  const XmlPosEntry& e = Entry(position);
  const int32_t start = e.start;
  const int32_t length = e.length + TrailingWhitespace(e.start + e.length);
  ReplaceText(start, length, {});
  int32_t prev = UnlinkEntry(position);
  ShiftOffsets(start, -length);
  PruneSavedPositions();
  return prev;
}

bool CXmlDoc::RemoveElement() {
  if (!m_Current) return false;
  int32_t prev = RemoveElementAt(m_Current);
  SetPositions(m_Parent, prev, 0);
  return true;
}

bool CXmlDoc::RemoveChildElement() {
  if (!m_Child) return false;
  int32_t prev = RemoveElementAt(m_Child);
  SetPositions(m_Parent, m_Current, prev);
  return true;
}

std::string CXmlDoc::EscapeText(std::string_view text, int32_t flags) {
  std::string out;
  out.reserve(text.size() + text.size() / 10 + 7);
  auto isNameStart = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '#' || c == '_' || c == ':' || c > 0x7F;
  };
  auto isNameChar = [](unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
           c == '-' || c == '.' || c > 0x7F;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '\'': out += (flags & kXmlEscapeAttribute) ? "&apos;" : "'"; break;
      case '"': out += (flags & kXmlEscapeAttribute) ? "&quot;" : "\""; break;
      case '&': {
        size_t end = i + 1;
        bool reference = false;
        if ((flags & kXmlAddKeepRefs) && end < text.size() && isNameStart(text[end])) {
          ++end;
          while (end < text.size() && isNameChar(text[end])) ++end;
          reference = end < text.size() && text[end] == ';';
        }
        if (reference) {
          out.append(text.substr(i, end - i + 1));
          i = end;
        } else {
          out += "&amp;";
        }
        break;
      }
      default: out += c;
    }
  }
  return out;
}

std::string CXmlDoc::WrapCdata(std::string_view text) {
  std::string out = "<![CDATA[";
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 3) == "]]>") {
      out += "]]]]><![CDATA[>";
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out + "]]>";
}

std::string CXmlDoc::GetDeclaredEncoding(std::string_view text) {
  size_t lt = text.find('<');
  if (lt == std::string_view::npos || text.substr(lt + 1, 1) != "?") return {};
  size_t end = text.find("?>", lt);
  if (end == std::string_view::npos) return {};
  CXmlDoc decl(text.substr(lt, end + 2 - lt));
  if (decl.FindNode(kXmlNodePi) != kXmlNodePi) return {};
  return decl.GetAttribute(0, "encoding");
}

// Turns "<a/>" or "<a />" into "<a></a>" so that it can take content.
bool CXmlDoc::OpenElement(int32_t position) {
  XmlPosEntry& e = Entry(position);
  if (e.endTagLen || (e.depthFlags & kXmlEntryNotEnded)) return e.endTagLen != 0;
  std::u16string tag = NodeText(e.start, e.startTagLen);
  if (tag.size() < 3 || tag.compare(tag.size() - 2, 2, u"/>") != 0) return false;
  tag.resize(tag.size() - 2);
  while (!tag.empty() && IsSpace(tag.back())) tag.pop_back();
  const std::u16string name = ElementName(position);
  std::u16string text = tag + u"></" + name + u">";
  const int32_t oldLength = e.length;
  ReplaceText(e.start, oldLength, text);
  const int32_t delta = static_cast<int32_t>(text.size()) - oldLength;
  ShiftOffsets(e.start + 1, delta);
  XmlPosEntry& x = Entry(position);
  x.startTagLen = static_cast<int32_t>(tag.size()) + 1;
  x.endTagLen = static_cast<int32_t>(name.size()) + 3;
  x.length = static_cast<int32_t>(text.size());
  return true;
}

bool CXmlDoc::SetAttribute(int32_t position, std::string_view name, int value) {
  return SetAttribute(position, name, std::to_string(value));
}

bool CXmlDoc::SetAttribute(int32_t position, std::string_view name, std::string_view value) {
  if (!IsName(name) || HasNul(value)) return false;
  int32_t start;
  const bool element = IsLive(position) && m_NodeType == kXmlNodeElement;
  if (element) {
    start = Entry(position).start;
  } else if (position == m_Current && m_NodeType == kXmlNodePi && m_NodeLength) {
    start = m_NodeOffset;
  } else {
    return false;
  }
  const std::u16string quoted = u"\"" + U16(EscapeText(value, kXmlEscapeAttribute)) + u"\"";
  std::u16string_view text(m_Doc);
  Token token(&text, m_Flags, start + (element ? 1 : 2));
  int32_t begin = 0, end = -1;
  int32_t at, length;
  std::u16string insert;
  if (token.FindAttribute(U16(name), -1, &begin, &end)) {
    if (begin == token.attrNameStart) {  // written without a value
      at = token.attrNameEnd + 1, length = 0, insert = u"=" + quoted;
    } else {
      const char16_t before = begin > 0 ? m_Doc[begin - 1] : 0;
      const bool isQuoted = before == u'"' || before == u'\'';
      at = isQuoted ? begin - 1 : begin;
      length = end - begin + 1 + (isQuoted ? 2 : 0);
      insert = quoted;
    }
  } else {
    const int32_t tagEnd = start + (element ? Entry(position).startTagLen : m_NodeLength);
    at = tagEnd - 1;  // the ">"
    while (at > start && (m_Doc[at - 1] == u'/' || m_Doc[at - 1] == u'?')) --at;
    while (at > start && IsSpace(m_Doc[at - 1])) --at;
    length = 0;
    insert = u" " + U16(name) + u"=" + quoted;
  }
  ReplaceText(at, length, insert);
  const int32_t delta = static_cast<int32_t>(insert.size()) - length;
  ShiftOffsets(at, delta);
  if (element) {
    Entry(position).startTagLen += delta;
  } else {
    m_NodeLength += delta;
  }
  return true;
}

bool CXmlDoc::BuildNodeText(int32_t type, std::string_view text, std::string* out) {
  switch (type) {
    case kXmlNodePi: *out = "<?" + std::string(text) + "?>"; return true;
    case kXmlNodeElement: *out = "<" + std::string(text) + "/>"; return true;
    case kXmlNodeText:
    case kXmlNodeWhitespace: *out = EscapeText(text, 0); return true;
    case kXmlNodeCdata:
      if (text.find("]]>") != std::string_view::npos) return false;
      *out = "<![CDATA[" + std::string(text) + "]]>";
      return true;
    case kXmlNodeComment: *out = "<!--" + std::string(text) + "-->"; return true;
    case kXmlNodeDoctype: *out = std::string(text); return true;
    default: return false;
  }
}

bool CXmlDoc::SetData(int32_t position, int value, int32_t flags) {
  return SetData(position, std::to_string(value), flags);
}

bool CXmlDoc::SetData(int32_t position, std::string_view value, int32_t flags) {
  if (HasNul(value)) return false;
  if (position == m_Current && m_NodeType != kXmlNodeElement && m_NodeLength) {
    std::string node;
    if (!BuildNodeText(m_NodeType, value, &node)) return false;
    const std::u16string text = U16(node);
    if (!IsOneNode(m_NodeType, text) || HoldsEntries(m_NodeOffset, m_NodeLength)) return false;
    ReplaceText(m_NodeOffset, m_NodeLength, text);
    ShiftOffsets(m_NodeOffset, static_cast<int32_t>(text.size()) - m_NodeLength);
    m_NodeLength = static_cast<int32_t>(text.size());
    return true;
  }
  if (!IsLive(position) || Entry(position).firstChild || !OpenElement(position)) return false;
  const std::u16string content =
      U16((flags & kXmlAddCdata) ? WrapCdata(value) : EscapeText(value, flags & kXmlAddKeepRefs));
  const int32_t from = ContentStart(position);
  const int32_t oldLength = ContentEnd(position) - from;
  ReplaceText(from, oldLength, content);
  ShiftOffsets(from, static_cast<int32_t>(content.size()) - oldLength);
  Entry(position).depthFlags &= ~kXmlEntryError;
  return true;
}

// Parses [from, from + length) of the text as elements of a scratch entry, then links them
// under `parent` after `after`; false when the fragment was ill-formed.
bool CXmlDoc::IndexFragment(int32_t parent, int32_t after, int32_t from, int32_t length) {
  const int32_t scratch = NewEntry();
  Entry(scratch) = XmlPosEntry{};
  Entry(scratch).depthFlags = parent ? Entry(parent).depthFlags & kXmlDepthMask : 0;
  const std::string result = m_Result;
  ParseElements(scratch, from, from + length);
  const bool illFormed = (Entry(scratch).depthFlags & kXmlEntryIllFormed) != 0;
  const bool error = (Entry(scratch).depthFlags & kXmlEntryError) != 0;
  if (!illFormed) m_Result = result;
  for (int32_t c = Entry(scratch).firstChild; c;) {
    const int32_t next = Entry(c).next;
    LinkEntry(parent, after, c);
    after = c;
    c = next;
  }
  Entry(scratch).firstChild = 0;
  FreeEntry(scratch);
  if (error || illFormed) Entry(parent).depthFlags |= kXmlEntryError;
  return !illFormed;
}

bool CXmlDoc::SetElementContent(std::string_view markup) {
  if (!m_Current || HasNul(markup) || !IsWellFormedFragment(markup) || !OpenElement(m_Current)) return false;
  for (int32_t c = Entry(m_Current).firstChild; c;) {
    const int32_t next = Entry(c).next;
    FreeSubtree(c);
    c = next;
  }
  Entry(m_Current).firstChild = 0;
  PruneSavedPositions();
  const std::u16string text = U16(markup);
  const int32_t from = ContentStart(m_Current);
  const int32_t oldLength = ContentEnd(m_Current) - from;
  ReplaceText(from, oldLength, text);
  ShiftOffsets(from, static_cast<int32_t>(text.size()) - oldLength);
  bool ok = IndexFragment(m_Current, 0, from, static_cast<int32_t>(text.size()));
  SetPositions(m_Parent, m_Current, 0);
  return ok;
}

// The sibling after which a node inserted at (parent, after, flags) is linked; 0: first.
int32_t CXmlDoc::LinkPoint(int32_t parent, int32_t after, int32_t flags) const {
  if (!(flags & kXmlAddBefore)) return after ? after : LastChild(parent);
  return (after && Entry(parent).firstChild != after) ? Entry(after).prev : 0;
}

// Inserts `text` under `parent` after `after` (before it with kXmlAddBefore; at the end of
// the parent's content without a reference), with CR LF around it unless kXmlAddNoBreak.
// Returns the offset of the node text.
int32_t CXmlDoc::PrepareInsert(int32_t parent, int32_t after, std::u16string* text, int32_t flags) {
  const bool breaks = !(flags & kXmlAddNoBreak);
  int32_t at;
  int32_t lead = 0;
  const int32_t before = (flags & kXmlAddBefore) ? (after ? after : Entry(parent).firstChild) : 0;
  if (before) {
    at = Entry(before).start;
    if (breaks) text->append(u"\r\n");
  } else if (after) {
    at = Entry(after).start + Entry(after).length;
    if (breaks) text->insert(0, u"\r\n"), lead = 2;
  } else if (parent && !Entry(parent).firstChild) {
    OpenElement(parent);
    at = ContentEnd(parent);
    if (breaks) text->insert(0, u"\r\n"), text->append(u"\r\n"), lead = 2;
  } else {
    int32_t last = LastChild(parent);
    at = last ? Entry(last).start + Entry(last).length : ContentEnd(parent);
    if (breaks) text->insert(0, u"\r\n"), lead = 2;
  }
  ReplaceText(at, 0, *text);
  ShiftOffsets(at, static_cast<int32_t>(text->size()));
  return at + lead;
}

bool CXmlDoc::InsertElement(int32_t parent, int32_t after, std::string_view name, std::string_view value, bool hasValue,
                            int32_t flags, bool asChild) {
  if (!IsName(name) || HasNul(value) || (hasValue && (flags & kXmlAddStartOnly))) return false;
  if (parent && (Entry(parent).depthFlags & kXmlEntryNotEnded)) return false;
  std::string node;
  if (!hasValue) {
    node = "<" + std::string(name) + ((flags & kXmlAddStartOnly) ? ">" : (flags & kXmlAddSpaceClose) ? " />" : "/>");
  } else {
    node = "<" + std::string(name) + ">" +
           ((flags & kXmlAddCdata) ? WrapCdata(value) : EscapeText(value, flags & kXmlAddKeepRefs)) + "</" +
           std::string(name) + ">";
  }
  const int32_t linkAfter = LinkPoint(parent, after, flags);
  std::u16string text = U16(node);
  const int32_t nodeLength = static_cast<int32_t>(text.size());
  const int32_t at = PrepareInsert(parent, after, &text, flags);
  const int32_t e = NewEntry();
  XmlPosEntry& x = Entry(e);
  x = XmlPosEntry{};
  x.start = at;
  x.length = nodeLength;
  const auto nameLength = static_cast<int32_t>(U16(name).size());  // in the index's units
  x.startTagLen = hasValue ? nameLength + 2 : nodeLength;
  x.endTagLen = hasValue ? nameLength + 3 : 0;
  if (flags & kXmlAddStartOnly) x.depthFlags = kXmlEntryNotEnded;
  LinkEntry(parent, linkAfter, e);
  if (asChild) {
    SetPositions(m_Parent, m_Current, e);
  } else {
    SetPositions(parent, e, 0);
  }
  return true;
}

bool CXmlDoc::AddElement(std::string_view name, std::string_view value, int32_t flags) {
  return InsertElement(m_Parent, m_Current, name, value, !value.empty(), flags, false);
}

bool CXmlDoc::AddElement(std::string_view name, int value, int32_t flags) {
  return InsertElement(m_Parent, m_Current, name, std::to_string(value), true, flags, false);
}

bool CXmlDoc::AddChildElement(std::string_view name, std::string_view value, int32_t flags) {
  if (!m_Current) return false;
  return InsertElement(m_Current, m_Child, name, value, !value.empty(), flags, true);
}

bool CXmlDoc::AddNode(int32_t type, std::string_view text, int32_t flags) {
  if (type == kXmlNodeElement) return AddElement(text, {}, flags);
  std::string node;
  if (HasNul(text) || !BuildNodeText(type, text, &node)) return false;
  std::u16string wide = U16(node);
  if (!IsOneNode(type, wide)) return false;
  const int32_t length = static_cast<int32_t>(wide.size());
  int32_t at;
  if (m_NodeType != kXmlNodeElement && m_NodeLength && !(flags & kXmlAddBefore)) {
    at = m_NodeOffset + m_NodeLength;  // after the current non-element node
    if (!(flags & kXmlAddNoBreak)) wide.insert(0, u"\r\n");
    ReplaceText(at, 0, wide);
    ShiftOffsets(at, static_cast<int32_t>(wide.size()));
    at += static_cast<int32_t>(wide.size()) - length;
  } else {
    at = PrepareInsert(m_Parent, m_Current, &wide, flags);
  }
  const int32_t current = m_Current;
  SetPositions(m_Parent, current, 0);
  m_NodeType = type;
  m_NodeOffset = at;
  m_NodeLength = length;
  return true;
}

bool CXmlDoc::InsertFragment(int32_t parent, int32_t after, std::string_view markup, int32_t flags) {
  if (parent && (Entry(parent).depthFlags & kXmlEntryNotEnded)) return false;
  if (HasNul(markup) || !IsWellFormedFragment(markup)) return false;
  std::u16string text = U16(markup);
  const int32_t length = static_cast<int32_t>(text.size());
  const int32_t linkAfter = LinkPoint(parent, after, flags);
  const int32_t at = PrepareInsert(parent, after, &text, flags);
  return IndexFragment(parent, linkAfter, at, length);
}

bool CXmlDoc::AddSubDocument(std::string_view markup, int32_t flags) {
  if (!InsertFragment(m_Parent, m_Current, markup, flags)) return false;
  SetPositions(m_Parent, m_Current, 0);
  return true;
}

bool CXmlDoc::AddChildSubDocument(std::string_view markup, int32_t flags) {
  if (!m_Current || !InsertFragment(m_Current, m_Child, markup, flags)) return false;
  SetPositions(m_Parent, m_Current, m_Child);
  return true;
}

bool CXmlDoc::SaveFile(const std::string& path) { return WriteTextFile(path, m_Doc, &m_Result); }

bool CXmlDoc::WriteTextFile(const std::string& path, std::u16string_view text, std::string* result) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    if (result) *result = SystemErrorText(errno);
    return false;
  }
  const std::string bytes = XmlUtf16ToUtf8(text);
  const size_t written = std::fwrite(bytes.data(), 1, bytes.size(), f);
  bool ok = written == bytes.size();
  int err = errno;
  if (std::fflush(f) != 0) ok = false, err = errno;
  if (std::fclose(f) != 0) ok = false, err = errno;
  if (result) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "%d wide chars to %s%d bytes", static_cast<int>(text.size()), "",
                  static_cast<int>(bytes.size()));
    *result = ok ? msg : SystemErrorText(err);
  }
  return ok;
}
