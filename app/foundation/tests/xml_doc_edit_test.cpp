#include <functional>
#include <iterator>
#include <random>
#include <string_view>
#include <gtest/gtest.h>

#include "config_test_util.h"
#include "foundation/xml_doc.h"
#include "xml_structure.h"

namespace {

using kxtest::XmlStructure;

// The index kept up by the edits equals the index of a fresh parse of the edited text.
void ExpectIndexMatchesText(const CXmlDoc& doc) {
  EXPECT_EQ(XmlStructure(doc), XmlStructure(CXmlDoc(doc.GetDocText())));
}

TEST(XmlDocEditTest, SaveAndLoadGiveBackTheText) {
  TempFolder dir;
  CXmlDoc doc("<a x=\"中\">\r\n  <b/>text &amp; more</a>\r\n");
  ASSERT_TRUE(doc.SaveFile(dir / "a.xml"));
  EXPECT_EQ(doc.GetResult(), "38 wide chars to 40 bytes");
  CXmlDoc loaded;
  ASSERT_TRUE(loaded.LoadFile(dir / "a.xml"));
  EXPECT_EQ(loaded.GetDocText(), doc.GetDocText());
  // An encoded surrogate is ill-formed: the document holds, and saves, "?" for each byte.
  CXmlDoc tail("<a/>\xED\xA0\x80");
  ASSERT_TRUE(tail.SaveFile(dir / "t.xml"));
  EXPECT_EQ(kxtest::ReadBytes(dir / "t.xml"), "<a/>???");
  EXPECT_FALSE(doc.SaveFile(dir / "missing/x.xml"));
  EXPECT_EQ(doc.GetResult(), "No such file or directory");
}

TEST(XmlDocEditTest, AddingAChildOpensAnEmptyElement) {
  CXmlDoc doc("<r><a/></r>");
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.FindChildElement("a"));
  ASSERT_TRUE(doc.EnterElement());  // r is parent, a current
  ASSERT_TRUE(doc.AddChildElement("b", "", kXmlAddNoBreak));
  EXPECT_EQ(doc.GetDocText(), "<r><a><b/></a></r>");
  ASSERT_TRUE(doc.AddChildElement("c", "1<2", kXmlAddNoBreak));
  EXPECT_EQ(doc.GetDocText(), "<r><a><b/><c>1&lt;2</c></a></r>");
  EXPECT_EQ(doc.GetData(doc.GetChildPos()), "1<2");
  ExpectIndexMatchesText(doc);
  ASSERT_TRUE(doc.AddElement("d", 7));
  EXPECT_EQ(doc.GetDocText(), "<r><a><b/><c>1&lt;2</c></a>\r\n<d>7</d></r>");
  ExpectIndexMatchesText(doc);
  EXPECT_FALSE(doc.AddElement("e", "v", kXmlAddStartOnly));
}

TEST(XmlDocEditTest, SetDataOnlyOnElementsWithoutChildren) {
  CXmlDoc doc("<r><a><b/></a><c/></r>");
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.FindChildElement("a"));
  const std::string before = doc.GetDocText();
  EXPECT_FALSE(doc.SetData(doc.GetChildPos(), "x"));
  EXPECT_EQ(doc.GetDocText(), before);
  ASSERT_TRUE(doc.FindChildElement("c"));
  ASSERT_TRUE(doc.SetData(doc.GetChildPos(), "a]]>b", kXmlAddCdata));
  EXPECT_EQ(doc.GetDocText(), "<r><a><b/></a><c><![CDATA[a]]]]><![CDATA[>b]]></c></r>");
  EXPECT_EQ(doc.GetData(doc.GetChildPos()), "a]]>b");
  ExpectIndexMatchesText(doc);
}

TEST(XmlDocEditTest, RemovedElementsDropTheirSavedPositions) {
  CXmlDoc doc("<r>\r\n  <a/>\r\n  <b><c/></b>\r\n  <d/>\r\n</r>");
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.FindChildElement("b"));
  ASSERT_TRUE(doc.SavePosition("b"));
  ASSERT_TRUE(doc.FindChildElement("d"));
  ASSERT_TRUE(doc.SavePosition("d"));
  ASSERT_TRUE(doc.RestorePosition("b"));
  EXPECT_EQ(doc.GetElementName(doc.GetChildPos()), "b");
  ASSERT_TRUE(doc.RemoveChildElement());
  EXPECT_EQ(doc.GetElementName(doc.GetChildPos()), "a");
  EXPECT_EQ(doc.GetDocText(), "<r>\r\n  <a/>\r\n  <d/>\r\n</r>");
  EXPECT_FALSE(doc.RestorePosition("b"));
  ASSERT_TRUE(doc.RestorePosition("d"));
  EXPECT_EQ(doc.GetElementName(doc.GetChildPos()), "d");
  EXPECT_FALSE(doc.SavePosition(""));
  ExpectIndexMatchesText(doc);
}

TEST(XmlDocEditTest, AttributesAreReplacedOrAppended) {
  CXmlDoc doc("<r><a x=\"1\" flag /></r>");
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.EnterElement());
  ASSERT_TRUE(doc.FindElement("a"));
  ASSERT_TRUE(doc.SetAttribute(doc.GetCurrentPos(), "x", "2&\""));
  ASSERT_TRUE(doc.SetAttribute(doc.GetCurrentPos(), "y", 3));
  ASSERT_TRUE(doc.SetAttribute(doc.GetCurrentPos(), "flag", "on"));
  EXPECT_EQ(doc.GetDocText(), "<r><a x=\"2&amp;&quot;\" flag=\"on\" y=\"3\" /></r>");
  EXPECT_EQ(doc.GetCurrentAttribute("x"), "2&\"");
  EXPECT_EQ(doc.GetAttributeName(2), "y");
  EXPECT_EQ(doc.GetAttributeName(3), "");
  ExpectIndexMatchesText(doc);
}

TEST(XmlDocEditTest, NodeIteration) {
  CXmlDoc doc("<r><!--c--><a/>text<?pi x=\"1\"?></b><c></c></r>");
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.EnterElement());
  const struct {
    int type;
    const char* name;
    const char* data;
  } expected[] = {
      {kXmlNodeComment, "#comment", "c"}, {kXmlNodeElement, "a", ""},     {kXmlNodeText, "#text", "text"},
      {kXmlNodePi, "pi", "pi x=\"1\""},   {kXmlNodeLoneEndTag, "b", "b"}, {kXmlNodeElement, "c", ""},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(doc.FindNode(), e.type);
    EXPECT_EQ(doc.GetNodeName(), e.name);
    EXPECT_EQ(doc.GetData(doc.GetCurrentPos()), e.data);
    if (e.type == kXmlNodePi) {
      EXPECT_EQ(doc.GetCurrentAttribute("x"), "1");
    }
  }
  EXPECT_EQ(doc.FindNode(), 0);  // the parent's end tag ends the level
  doc.ResetPositions();
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.EnterElement());
  EXPECT_EQ(doc.FindNode(kXmlNodeText), kXmlNodeText);
  ASSERT_TRUE(doc.RemoveNode());
  EXPECT_EQ(doc.GetDocText(), "<r><!--c--><a/><?pi x=\"1\"?></b><c></c></r>");
  EXPECT_EQ(doc.GetElementName(doc.GetCurrentPos()), "a");
}

TEST(XmlDocEditTest, ContentAndFragments) {
  CXmlDoc doc("<r><a>old<x/></a></r>");
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.EnterElement());
  ASSERT_TRUE(doc.FindElement("a"));
  ASSERT_TRUE(doc.SetElementContent("<p/><q>1</q>"));
  EXPECT_EQ(doc.GetDocText(), "<r><a><p/><q>1</q></a></r>");
  EXPECT_EQ(doc.GetElementContent(doc.GetCurrentPos()), "<p/><q>1</q>");
  ExpectIndexMatchesText(doc);
  EXPECT_FALSE(doc.SetElementContent("<open>"));
  EXPECT_EQ(doc.GetDocText(), "<r><a><p/><q>1</q></a></r>");
  ASSERT_TRUE(doc.SetElementContent(""));
  ASSERT_TRUE(doc.AddSubDocument("<s/><t><u/></t>", kXmlAddNoBreak));
  EXPECT_EQ(doc.GetDocText(), "<r><a></a><s/><t><u/></t></r>");
  ExpectIndexMatchesText(doc);
  EXPECT_EQ(XmlStructure(doc).find("2 /r/t/u <u/>") != std::string::npos, true);
  ASSERT_TRUE(doc.FindElement("t"));
  ASSERT_TRUE(doc.FindChildElement("u"));
  EXPECT_FALSE(doc.AddChildSubDocument("<v><w></v>", kXmlAddNoBreak));  // ill-formed fragment
  EXPECT_EQ(doc.GetDocText(), "<r><a></a><s/><t><u/></t></r>");
  ExpectIndexMatchesText(doc);
}

// Each edit on <r> with <a> as its child either succeeds with an index equal to a fresh parse
// of the edited text or fails with text and index as they were.
TEST(XmlDocEditTest, EditsKeepTheIndexOrChangeNothing) {
  using namespace std::string_view_literals;
  const struct {
    const char* name;
    std::function<bool(CXmlDoc&)> edit;
    bool succeeds;
  } cases[] = {
      {"Chinese element with a value", [](CXmlDoc& d) { return d.AddChildElement("电压", "220"); }, true},
      {"Chinese empty element", [](CXmlDoc& d) { return d.AddChildElement("名称"); }, true},
      {"Chinese sibling, then its child",
       [](CXmlDoc& d) { return d.EnterElement() && d.AddElement("相", "A") && d.AddChildElement("子", "1"); }, true},
      {"Chinese attribute", [](CXmlDoc& d) { return d.SetAttribute(d.GetChildPos(), "值", "中文"); }, true},
      {"Chinese data", [](CXmlDoc& d) { return d.SetData(d.GetChildPos(), "数据"); }, true},
      {"Chinese content", [](CXmlDoc& d) { return d.EnterElement() && d.SetElementContent("<子>一</子>"); }, true},
      {"Chinese fragment", [](CXmlDoc& d) { return d.AddChildSubDocument("<甲/><乙>二</乙>"); }, true},
      {"NUL in a name", [](CXmlDoc& d) { return d.AddChildElement("a\0b"sv); }, false},
      {"NUL in a value", [](CXmlDoc& d) { return d.AddChildElement("v", "1\0002"sv); }, false},
      {"NUL in an attribute", [](CXmlDoc& d) { return d.SetAttribute(d.GetChildPos(), "x", "1\0"sv); }, false},
      {"NUL in data", [](CXmlDoc& d) { return d.SetData(d.GetChildPos(), "\0x"sv); }, false},
      {"NUL in content", [](CXmlDoc& d) { return d.EnterElement() && d.SetElementContent("<p>\0</p>"sv); }, false},
      {"NUL in a fragment", [](CXmlDoc& d) { return d.AddChildSubDocument("<p/>\0<q/>"sv); }, false},
      {"NUL in a comment", [](CXmlDoc& d) { return d.AddNode(kXmlNodeComment, "c\0d"sv); }, false},
      // Ill-formed UTF-8 in a text is kept whole, each maximal bad part as "?".
      {"lead-less bytes in a value",
       [](CXmlDoc& d) { return d.AddChildElement("v", "1\x80\x80z") && d.GetData(d.GetChildPos()) == "1??z"; }, true},
      {"two-byte NUL in an attribute",
       [](CXmlDoc& d) {
         return d.SetAttribute(d.GetChildPos(), "x", "\xC0\x80z") && d.GetChildAttribute("x") == "??z";
       },
       true},
      {"three-byte NUL in data",
       [](CXmlDoc& d) { return d.SetData(d.GetChildPos(), "\xE0\x80\x80x") && d.GetData(d.GetChildPos()) == "???x"; },
       true},
      {"surrogate in content",
       [](CXmlDoc& d) {
         return d.EnterElement() && d.SetElementContent("<p>\xED\xA0\x80z</p>") &&
                d.GetElementContent(d.GetCurrentPos()) == "<p>???z</p>";
       },
       true},
      {"above U+10FFFF in a fragment",
       [](CXmlDoc& d) {
         return d.AddChildSubDocument("<p>\xF4\x90\x80\x80</p>") && d.FindChildElement("p") &&
                d.GetData(d.GetChildPos()) == "????";
       },
       true},
      {"two-byte NUL in a comment",
       [](CXmlDoc& d) { return d.AddNode(kXmlNodeComment, "c\xC0\x80") && d.GetData(d.GetCurrentPos()) == "c??"; },
       true},
      {"cut sequence at the end of CDATA",
       [](CXmlDoc& d) {
         return d.AddChildElement("v", "1\xE4\xB8", kXmlAddCdata) && d.GetData(d.GetChildPos()) == "1?";
       },
       true},
      {"two-byte NUL in a name", [](CXmlDoc& d) { return d.AddChildElement("a\xC0\x80"); }, false},
      {"surrogate in an attribute name",
       [](CXmlDoc& d) { return d.SetAttribute(d.GetChildPos(), "x\xED\xA0\x80", "1"); }, false},
      {"name with a space", [](CXmlDoc& d) { return d.AddChildElement("a b"); }, false},
      {"name with markup", [](CXmlDoc& d) { return d.AddChildElement("a><b"); }, false},
      {"attribute name with =", [](CXmlDoc& d) { return d.SetAttribute(d.GetChildPos(), "x=\"2\" y", "1"); }, false},
      {"comment holding -->", [](CXmlDoc& d) { return d.AddNode(kXmlNodeComment, "a-->b"); }, false},
      {"instruction holding ?>", [](CXmlDoc& d) { return d.AddNode(kXmlNodePi, "pi ?><x/"); }, false},
      {"declaration that is an element", [](CXmlDoc& d) { return d.AddNode(kXmlNodeDoctype, "<x>"); }, false},
      {"ill-formed content", [](CXmlDoc& d) { return d.EnterElement() && d.SetElementContent("<v><w></v>"); }, false},
      {"ill-formed fragment", [](CXmlDoc& d) { return d.AddChildSubDocument("<v><w></v>"); }, false},
      {"ill-formed fragment, then each text node removed",
       [](CXmlDoc& d) {
         d.AddChildSubDocument("<v><w></v>text");
         d.ResetPositions();
         d.FindElement("r");
         d.EnterElement();
         bool removed = false;
         while (int type = d.FindNode()) {
           if (type == kXmlNodeText || type == kXmlNodeWhitespace) removed = d.RemoveNode() || removed;
         }
         return removed;
       },
       true},
  };
  const std::string original = "<r>\r\n<a x=\"1\">text</a>\r\n<b/>\r\n</r>";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CXmlDoc doc(original);
    ASSERT_TRUE(doc.FindElement("r"));
    ASSERT_TRUE(doc.FindChildElement("a"));
    const std::string before = XmlStructure(doc);
    EXPECT_EQ(c.edit(doc), c.succeeds);
    if (c.succeeds) {
      EXPECT_NE(doc.GetDocText(), original);
      ExpectIndexMatchesText(doc);
    } else {
      EXPECT_EQ(doc.GetDocText(), original);
      EXPECT_EQ(XmlStructure(doc), before);
    }
  }
}

// A long seeded run of edits and moves with awkward texts: after each, the index equals a fresh
// parse of the text, or the edit failed and the text is as it was.
TEST(XmlDocEditTest, SeededEditRunKeepsTheIndex) {
  using namespace std::string_view_literals;
  const std::string_view texts[] = {
      "a",  "电压",  "x y",      "a\0b"sv, "<p/>",         "<v><w></v>", "]]>", "-->",
      "?>", "&amp;", "<!--c-->", "",       "<q>1</q>text", "名称",       "<a",  "1\xC0\x80\xED\xA0\x80z"};
  std::mt19937 random(20261217);
  auto text = [&] { return texts[random() % std::size(texts)]; };
  CXmlDoc doc("<r>\r\n<a x=\"1\">text</a>\r\n<!--c--><b/>\r\n<c><d/>t</c>\r\n</r>");
  for (int step = 0; step < 600; ++step) {
    SCOPED_TRACE(step);
    const std::string before = doc.GetDocText();
    bool edited = false;
    switch (random() % 14) {
      case 0: doc.FindElement(); break;
      case 1: doc.FindChildElement(); break;
      case 2: doc.EnterElement(); break;
      case 3: doc.LeaveElement(); break;
      case 4: doc.FindNode(); break;
      case 5: edited = doc.AddElement(text(), text(), static_cast<int32_t>(random() % 32)); break;
      case 6: edited = doc.AddChildElement(text(), text(), static_cast<int32_t>(random() % 4)); break;
      case 7: edited = doc.AddNode(1 << (random() % 7), text(), static_cast<int32_t>(random() % 4)); break;
      case 8: edited = doc.AddSubDocument(text(), static_cast<int32_t>(random() % 4)); break;
      case 9: edited = doc.SetAttribute(doc.GetCurrentPos(), text(), text()); break;
      case 10: edited = doc.SetData(doc.GetCurrentPos(), text(), static_cast<int32_t>(random() % 2)); break;
      case 11: edited = doc.SetElementContent(text()); break;
      case 12: edited = doc.RemoveNode(); break;
      default: doc.ResetPositions(); break;
    }
    if (!edited) {
      ASSERT_EQ(doc.GetDocText(), before);
    } else {
      ExpectIndexMatchesText(doc);
      if (testing::Test::HasFailure()) return;
    }
  }
}

TEST(XmlDocEditTest, PositionsFromOutsideTheDocumentFindNothing) {
  CXmlDoc doc("<r><a x=\"1\"/><b/></r>");
  for (int32_t position : {-1, 4, 5, 1000, 65536, 1 << 30}) {
    SCOPED_TRACE(position);
    EXPECT_EQ(doc.FindElementAt(position, 0, ""), 0);
    EXPECT_EQ(doc.FindElementAt(position, 0, "a"), 0);
    EXPECT_EQ(doc.FindElementAt(0, position, ""), 0);
    EXPECT_EQ(doc.GetAttribute(position, "x"), "");
    EXPECT_EQ(doc.GetElementPath(position), "");
    EXPECT_FALSE(doc.SetAttribute(position, "x", "2"));
    EXPECT_FALSE(doc.SetData(position, "2"));
  }
  EXPECT_EQ(doc.FindElementAt(1, 0, "a"), 2);
  EXPECT_EQ(doc.FindElementAt(1, 2, ""), 3);
  EXPECT_EQ(doc.FindElementAt(0, 2, ""), 0);  // a is not a child of the document
  EXPECT_EQ(doc.GetDocText(), "<r><a x=\"1\"/><b/></r>");
}

TEST(XmlDocEditTest, PathsAndTextHelpers) {
  CXmlDoc doc("<r><a/><b/><a><c/></a></r>");
  ASSERT_TRUE(doc.FindElement("r"));
  ASSERT_TRUE(doc.FindChildElement("a"));
  ASSERT_TRUE(doc.FindChildElement("a"));
  ASSERT_TRUE(doc.EnterElement());
  ASSERT_TRUE(doc.FindChildElement("c"));
  EXPECT_EQ(doc.GetElementPath(doc.GetChildPos()), "/r/a[2]/c");
  EXPECT_EQ(doc.GetElementPath(doc.GetCurrentPos()), "/r/a[2]");
  EXPECT_EQ(CXmlDoc::GetDeclaredEncoding("<?xml version=\"1.0\" encoding=\"GBK\"?><a/>"), "GBK");
  EXPECT_EQ(CXmlDoc::GetDeclaredEncoding("<a/>"), "");
  EXPECT_EQ(CXmlDoc::EscapeText("a&amp;b & <c> \"'", kXmlAddKeepRefs), "a&amp;b &amp; &lt;c&gt; \"'");
  EXPECT_EQ(CXmlDoc::EscapeText("\"'&", kXmlEscapeAttribute), "&quot;&apos;&amp;");
}

}  // namespace
