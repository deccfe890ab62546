// CXmlDoc: an XML document held as one UTF-16 text with a position index: one entry per
// element recording where its tags lie in the text and how it links to its parent and
// siblings. The parser is tolerant: an ill-formed document is indexed as far as possible, the
// first problem is described in the result text, and IsWellFormed tells whether it can be
// trusted. Navigation moves three entry indices (parent, current, child) over the index.
// Names, values and result texts cross the interface as UTF-8.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One element of the position index.
struct XmlPosEntry {
  int32_t start;        // offset of the element's "<"
  int32_t length;       // through the end tag's ">" (start tag only when empty or not ended)
  int32_t startTagLen;  // "<" through ">" of the start tag
  int32_t endTagLen;    // 0 for an empty element or one never ended
  uint32_t depthFlags;  // bits 0-15 depth, the rest kXmlEntry... flags
  int32_t parent;       // 0 = the document
  int32_t firstChild;   // 0 = none
  int32_t next;         // next sibling, 0 = none
  int32_t prev;         // previous sibling; for a first child: the parent's last child
};

inline constexpr uint32_t kXmlDepthMask = 0xFFFF;
inline constexpr uint32_t kXmlEntryReleased = 0x20000;
inline constexpr uint32_t kXmlEntryFirstChild = 0x80000;
inline constexpr uint32_t kXmlEntryNotEnded = 0x100000;
inline constexpr uint32_t kXmlEntryError = 0x200000;
inline constexpr uint32_t kXmlEntryIllFormed = 0x800000;

// Node types of the scanner and of node iteration.
enum XmlNodeType : int32_t {
  kXmlNodeEndOfDoc = -2,
  kXmlNodeError = -1,
  kXmlNodeEndTag = 0,
  kXmlNodeElement = 1,
  kXmlNodeText = 2,
  kXmlNodeWhitespace = 4,
  kXmlNodeCdata = 8,
  kXmlNodePi = 16,
  kXmlNodeComment = 32,
  kXmlNodeDoctype = 64,
  kXmlNodeLoneEndTag = 128,
  kXmlNodeIllFormed = 0x8000,
};

// Flags of the adding operations.
enum : int32_t {
  kXmlAddCdata = 1,
  kXmlAddNoBreak = 2,
  kXmlAddSpaceClose = 4,
  kXmlAddKeepRefs = 8,
  kXmlAddStartOnly = 16,
  kXmlEscapeAttribute = 0x100,
  kXmlAddReplace = 0x1000,
  kXmlAddBefore = 0x2000,
};

inline constexpr int32_t kXmlFlagIgnoreCase = 8;

// A named position (SavePosition): which of the three positions it was taken from.
struct XmlSavedPos {
  std::u16string name;
  int32_t entry = 0;
  int32_t flags = 0;  // 1 current element, 2 child element, neither: parent
};

class CXmlDoc {
 public:
  CXmlDoc();
  explicit CXmlDoc(std::string_view text);
  ~CXmlDoc();
  CXmlDoc(const CXmlDoc&) = delete;
  CXmlDoc& operator=(const CXmlDoc& other);

  // Replaces the document text and parses it; returns the well-formed flag.
  bool SetDocText(std::string_view utf8);
  // Reads a UTF-8 file (any byte-order mark stays as U+FEFF) and parses it; false when the
  // file cannot be read or is not well-formed.
  bool LoadFile(const std::string& path);
  // Writes the document as UTF-8; the result text tells the outcome.
  bool SaveFile(const std::string& path);
  static bool ReadTextFile(const std::string& path, std::u16string* text, std::string* result);
  static bool WriteTextFile(const std::string& path, std::u16string_view text, std::string* result);

  bool IsWellFormed() const;
  const std::string& GetResult() const { return m_Result; }
  std::string GetDocText() const;
  void SetFlags(int32_t flags) { m_Flags = flags; }
  int32_t GetFlags() const { return m_Flags; }

  // Element navigation.
  bool FindElement(std::string_view name = {});
  bool FindChildElement(std::string_view name = {});
  bool EnterElement();
  bool LeaveElement();
  void ResetPositions() {
    SetPositions(0, 0, 0);
    m_NodeType = 0;
  }
  int32_t GetParentPos() const { return m_Parent; }
  int32_t GetCurrentPos() const { return m_Current; }
  int32_t GetChildPos() const { return m_Child; }
  int32_t FindElementAt(int32_t parent, int32_t after, std::string_view name) const;

  std::string GetAttribute(int32_t position, std::string_view name) const;
  std::string GetCurrentAttribute(std::string_view name) const { return GetAttribute(m_Current, name); }
  std::string GetChildAttribute(std::string_view name) const { return GetAttribute(m_Child, name); }
  std::string GetAttributeName(int index) const;

  // Node iteration over all node kinds at the current level.
  int32_t FindNode(int32_t typeMask = 0);
  int32_t GetNodeType() const { return m_NodeType; }
  std::string GetNodeName() const;
  bool RemoveNode();

  // Saved positions.
  bool SavePosition(std::string_view name);
  bool RestorePosition(std::string_view name);

  // Reading.
  std::string GetElementName(int32_t position) const;
  std::string GetElementPath(int32_t position) const;
  std::string GetData(int32_t position) const;
  std::string GetElementContent(int32_t position) const;
  std::string GetElementMarkup(int32_t position) const;

  // Editing.
  bool SetAttribute(int32_t position, std::string_view name, std::string_view value);
  bool SetAttribute(int32_t position, std::string_view name, int value);
  bool SetData(int32_t position, std::string_view value, int32_t flags = 0);
  bool SetData(int32_t position, int value, int32_t flags = 0);
  bool SetElementContent(std::string_view markup);
  bool AddElement(std::string_view name, std::string_view value = {}, int32_t flags = 0);
  bool AddElement(std::string_view name, int value, int32_t flags = 0);
  bool AddChildElement(std::string_view name, std::string_view value = {}, int32_t flags = 0);
  bool AddNode(int32_t type, std::string_view text, int32_t flags = 0);
  // Parses the markup as a fragment and inserts its elements after the current element (or
  // the child element); false, with nothing changed, when the fragment is ill-formed.
  // Every editing operation that returns false leaves the document as it was; names must be
  // XML names and no text may hold a NUL character.
  bool AddSubDocument(std::string_view markup, int32_t flags = 0);
  bool AddChildSubDocument(std::string_view markup, int32_t flags = 0);
  bool RemoveElement();
  bool RemoveChildElement();

  // Text helpers.
  static std::string EscapeText(std::string_view text, int32_t flags);
  static std::string UnescapeText(std::string_view text);
  static std::string WrapCdata(std::string_view text);
  static std::string GetDeclaredEncoding(std::string_view text);

  // Number of position-table segments allocated (65,536 entries each).
  size_t GetSegmentCount() const { return m_Segments.size(); }

 private:
  // An element entry in use (positions handed in by callers are checked with it).
  bool IsLive(int32_t i) const { return i > 0 && i < m_NextFree && !(Entry(i).depthFlags & kXmlEntryReleased); }
  XmlPosEntry& Entry(int32_t i) { return m_Segments[i >> 16][i & 0xFFFF]; }
  const XmlPosEntry& Entry(int32_t i) const { return m_Segments[i >> 16][i & 0xFFFF]; }
  void GrowPositionTable(int32_t size);
  int32_t NewEntry();
  void SetPositions(int32_t parent, int32_t current, int32_t child);
  bool Parse();
  int32_t ParseElements(int32_t parent, int32_t textStart, int32_t textEnd);
  std::u16string ElementName(int32_t position) const;
  std::u16string NodeText(int32_t offset, int32_t length) const;
  // True when an element of the index starts inside the stretch of text.
  bool HoldsEntries(int32_t offset, int32_t length) const;
  // True when `node` scans as exactly one node of `type` (text and whitespace alike).
  bool IsOneNode(int32_t type, std::u16string_view node) const;
  // True when the markup parses as element content without a problem.
  bool IsWellFormedFragment(std::string_view markup) const;
  // Where the attributes of the element at `position`, or of the current processing
  // instruction, begin; -1 when it has none.
  int32_t AttributeStart(int32_t position) const;

  // Editing primitives.
  static bool BuildNodeText(int32_t type, std::string_view text, std::string* out);
  bool OpenElement(int32_t position);
  int32_t LinkPoint(int32_t parent, int32_t after, int32_t flags) const;
  int32_t PrepareInsert(int32_t parent, int32_t after, std::u16string* text, int32_t flags);
  bool InsertElement(int32_t parent, int32_t after, std::string_view name, std::string_view value, bool hasValue,
                     int32_t flags, bool asChild);
  bool IndexFragment(int32_t parent, int32_t after, int32_t from, int32_t length);
  bool InsertFragment(int32_t parent, int32_t after, std::string_view markup, int32_t flags);
  void ReplaceText(int32_t offset, int32_t length, std::u16string_view text);
  void ShiftOffsets(int32_t at, int32_t delta);
  void LinkEntry(int32_t parent, int32_t after, int32_t entry);
  int32_t UnlinkEntry(int32_t entry);
  void FreeEntry(int32_t entry);
  void FreeSubtree(int32_t entry);
  int32_t RemoveElementAt(int32_t position);
  void PruneSavedPositions();
  int32_t TrailingWhitespace(int32_t offset) const;
  int32_t ContentStart(int32_t position) const;
  int32_t ContentEnd(int32_t position) const;
  int32_t LastChild(int32_t parent) const;

  std::u16string m_Doc;
  std::string m_Result;
  int32_t m_Parent = 0;
  int32_t m_Current = 0;
  int32_t m_Child = 0;
  int32_t m_NextFree = 1;
  int32_t m_FreeList = 0;
  int32_t m_NodeType = 0;
  int32_t m_NodeOffset = 0;
  int32_t m_NodeLength = 0;
  int32_t m_Flags = 0;
  std::unique_ptr<std::vector<XmlSavedPos>[]> m_SavedPos;  // 7 buckets, or null
  std::vector<std::vector<XmlPosEntry>> m_Segments;
  int32_t m_TableSize = 0;
};
