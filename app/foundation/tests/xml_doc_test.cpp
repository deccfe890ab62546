#include "foundation/xml_doc.h"

#include <gtest/gtest.h>

#include "config_test_util.h"

using kxtest::FixturePath;

namespace {

struct ParseCase {
  const char* name;
  const char* text;
  bool wellFormed;
  const char* result;
};

TEST(XmlDocTest, ParseResults) {
  const ParseCase cases[] = {
      {"empty text", "", false, "Empty document"},
      {"two top-level elements", "<a/><b/>", false, "Root element has sibling"},
      {"end tag skips an open element", "<a><b></a>", false,
       "End tag 'a' at offset 7 does not match start tag 'b' at offset 3"},
      {"document ends in a start tag", "<a>", false, "Element 'a' at offset 0 not ended"},
      {"stray end tag", "<a></b></a>", false, "No start tag for end tag 'b' at offset 3"},
      {"comment never closed", "<a><!-- x", false, "Comment at offset 3 unterminated"},
      {"start tag never closed", "<a><b x='1'", false, "Element tag at offset 3 unterminated"},
      {"bad tag name", "<a>< b/></a>", false, "Incorrect tag name character at offset 3"},
      {"bad markup", "<a><!x></a>", false, "Incorrect ! tag at offset 3"},
      {"text only", "just text", false, "No root element"},
      {"quoted > inside a start tag", "<a x=\"1>2\"/>", true, ""},
      {"unquoted value takes the slash", "<a x=1/>", false, "Element 'a' at offset 0 not ended"},
      {"doctype with internal subset", "<!DOCTYPE a [<!ENTITY e \"x>\">]><a>&e;</a>", true, ""},
      {"processing instruction and comment", "<?xml version=\"1.0\"?><!-- c --><a/>", true, ""},
      {"cdata with markup", "<a><![CDATA[<b></a>]]></a>", true, ""},
      {"greater-than in text", "<a>1 > 0</a>", true, ""},
  };
  for (const ParseCase& c : cases) {
    SCOPED_TRACE(c.name);
    CXmlDoc doc;
    EXPECT_EQ(doc.SetDocText(c.text), c.wellFormed);
    EXPECT_EQ(doc.IsWellFormed(), c.wellFormed);
    EXPECT_EQ(doc.GetResult(), c.result);
  }
}

TEST(XmlDocTest, UnendedElementIsIndexedAsItsStartTag) {
  CXmlDoc doc;
  doc.SetDocText("<a><b><c/></a>");
  ASSERT_TRUE(doc.FindElement("a"));
  ASSERT_TRUE(doc.FindChildElement("b"));
  EXPECT_EQ(doc.GetElementMarkup(doc.GetChildPos()), "<b>");
  // b's child c is re-linked as b's next sibling.
  ASSERT_TRUE(doc.FindChildElement("c"));
  EXPECT_EQ(doc.GetElementMarkup(doc.GetCurrentPos()), "<a><b><c/></a>");
}

TEST(XmlDocTest, ElementSearchMatchesWholeNames) {
  const char* docs[] = {"<SCL/>", "<SCL a=\"1\"></SCL>", "<SCL\n/>"};
  for (const char* text : docs) {
    SCOPED_TRACE(text);
    CXmlDoc doc(text);
    EXPECT_TRUE(doc.FindElement("SCL"));
  }
  CXmlDoc doc("<SCLX/>");
  EXPECT_FALSE(doc.FindElement("SCL"));
  CXmlDoc lower("<scl/>");
  EXPECT_FALSE(lower.FindElement("SCL"));
  lower.SetFlags(kXmlFlagIgnoreCase);
  EXPECT_TRUE(lower.FindElement("SCL"));
}

struct AttrCase {
  const char* text;
  const char* name;
  const char* value;
};

TEST(XmlDocTest, AttributeValues) {
  const AttrCase cases[] = {
      {"<IED name=\"A&amp;B\"/>", "name", "A&B"},
      {"<IED other=\"x\"/>", "name", ""},
      {"<IED name=\"\"/>", "name", ""},
      {"<IED name='single'/>", "name", "single"},
      {"<IED  name =  \"spaced\" />", "name", "spaced"},
      {"<IED nameX=\"1\" name=\"2\"/>", "name", "2"},
      {"<IED flag name=\"2\"/>", "flag", "flag"},
      {"<IED v=\"&#0;|&#;|&#x41;|&#66;|&foo;|&lt;&gt;&apos;&quot;\"/>", "v", "&#0;|&#;|A|B|&foo;|<>'\""},
      {"<IED v=\"&#x4E2D;\"/>", "v", "中"},
      {"<IED v=1/>", "v", "1/"},
      {"<电压 相位=\"A\"/>", "相位", "A"},
  };
  for (const AttrCase& c : cases) {
    SCOPED_TRACE(c.text);
    CXmlDoc doc(c.text);
    ASSERT_TRUE(doc.FindElement());
    EXPECT_EQ(doc.GetCurrentAttribute(c.name), c.value);
  }
}

TEST(XmlDocTest, ChildAttributeAsTheStoreReadsIt) {
  CXmlDoc doc("<SCL><Header/><IED name=\"KX420\"><X/></IED></SCL>");
  EXPECT_EQ(doc.GetChildAttribute("name"), "");  // no child position yet
  ASSERT_TRUE(doc.FindElement("SCL"));
  EXPECT_FALSE(doc.FindChildElement("Nope"));
  EXPECT_EQ(doc.GetChildPos(), 0);  // unchanged on failure
  ASSERT_TRUE(doc.FindChildElement("IED"));
  EXPECT_EQ(doc.GetChildAttribute("name"), "KX420");
  EXPECT_EQ(doc.GetAttribute(99999, "name"), "");  // positions from outside are checked
  EXPECT_EQ(doc.GetAttribute(-3, "name"), "");
  EXPECT_EQ(doc.GetElementName(99999), "");
}

// Every cut of a real document parses and navigates without harm.
TEST(XmlDocTest, CutDocumentsStayHarmless) {
  const std::string good = kxtest::ReadBytes(FixturePath("accepted.xml"));
  auto exercise = [](const std::string& text) {
    CXmlDoc doc(text);
    std::string seen;
    while (doc.FindElement()) {
      seen += doc.GetElementName(doc.GetCurrentPos()) + doc.GetCurrentAttribute("name");
      if (doc.FindChildElement()) seen += doc.GetChildAttribute("inst");
      if (!doc.EnterElement()) break;
    }
    return seen.size() + doc.GetResult().size();
  };
  for (size_t cut = 0; cut <= good.size(); ++cut) exercise(good.substr(0, cut));
}

TEST(XmlDocTest, LoadFileResults) {
  TempFolder dir;
  CXmlDoc doc;
  EXPECT_FALSE(doc.LoadFile(dir / "missing.xml"));
  EXPECT_EQ(doc.GetResult(), "No such file or directory");

  kxtest::WriteBytes(dir / "empty.xml", "");
  EXPECT_FALSE(doc.LoadFile(dir / "empty.xml"));
  EXPECT_EQ(doc.GetResult(), "0 bytes to 0 wide chars, Empty document");

  kxtest::WriteBytes(dir / "bom.xml", "\xEF\xBB\xBF<a x=\"1\"/>");
  EXPECT_TRUE(doc.LoadFile(dir / "bom.xml"));
  EXPECT_EQ(doc.GetResult(), "13 bytes to 11 wide chars");
  ASSERT_TRUE(doc.FindElement("a"));

  // An incomplete sequence at the end becomes "?"; so does a stray continuation byte.
  kxtest::WriteBytes(dir / "cut.xml", "<a>\x80</a>\xE4\xB8");
  EXPECT_TRUE(doc.LoadFile(dir / "cut.xml"));
  EXPECT_EQ(doc.GetDocText(), "<a>?</a>?");
  EXPECT_EQ(doc.GetResult(), "10 bytes to 9 wide chars");
}

TEST(XmlDocTest, ManyElementsSpanSegments) {
  std::string text = "<r>";
  for (int i = 0; i < 70000; ++i) text += "<e/>";
  text += "<last id=\"x\"/></r>";
  CXmlDoc doc;
  ASSERT_TRUE(doc.SetDocText(text));
  EXPECT_EQ(doc.GetSegmentCount(), 2u);
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.FindChildElement("last"));
  EXPECT_EQ(doc.GetChildPos(), 70002);
  EXPECT_EQ(doc.GetChildAttribute("id"), "x");
}

// Walks every element as the lines of accepted.expect: depth, name, attributes.
void Walk(CXmlDoc& doc, int depth, std::string* out) {
  while (doc.FindElement()) {
    std::string line = std::to_string(depth) + " " + doc.GetElementName(doc.GetCurrentPos());
    for (int i = 0;; ++i) {
      std::string name = doc.GetAttributeName(i);
      if (name.empty()) break;
      line += " " + name + "=" + doc.GetCurrentAttribute(name);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    *out += line + "\n";
    ASSERT_TRUE(doc.EnterElement());
    Walk(doc, depth + 1, out);
    ASSERT_TRUE(doc.LeaveElement());
  }
}

TEST(XmlDocTest, DocumentAcceptedByPythonParsesAlike) {
  CXmlDoc doc;
  ASSERT_TRUE(doc.LoadFile(FixturePath("accepted.xml"))) << doc.GetResult();
  std::string walked;
  Walk(doc, 0, &walked);
  EXPECT_EQ(walked, kxtest::ReadBytes(FixturePath("accepted.expect")));
}

TEST(XmlDocTest, ShippedDeviceIcdNamesTheIed) {
  CXmlDoc doc;
  ASSERT_TRUE(doc.LoadFile(std::string(KX_CONFIG_DIR) + "/device.icd")) << doc.GetResult();
  ASSERT_TRUE(doc.FindElement("SCL"));
  ASSERT_TRUE(doc.FindChildElement("IED"));
  EXPECT_EQ(doc.GetChildAttribute("name"), "KX420");
}

}  // namespace
