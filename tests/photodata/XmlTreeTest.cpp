/*
 * Checks the XML tree that sidecar files are read into, changed in and written from. Each test
 * parses a short text, looks at or changes its nodes, and mostly compares the whole written text,
 * so an unwanted change elsewhere in the tree shows up too. Nodes belong to the root that the
 * parser returns, so the root must outlive the raw pointers taken from it.
 */
#include "photodata/XmlTree.h"

#include <gtest/gtest.h>

#include "tests/support/QtPrint.h"

namespace {

// Gives null when the text is no usable tree, so callers check the root before they follow it.
std::unique_ptr<TXmlNode> Parse(const char* text) {
  return ParseXml(QString::fromUtf8(text));
}

// The index counts child elements only; the text and blanks between them do not shift it.
TXmlNode* Child(const TXmlNode& parent, int index) {
  return parent.ChildElements().at(index);
}

}  // namespace

TEST(XmlTreeTest, UnchangedTreeIsWrittenAsItWasRead) {
  // The carriage returns must stay character references: a raw one would be read as a line feed
  // the next time. Both spellings, &#13; and &#xD;, come out as &#13;.
  const char* text =
      "<a:r b=\"1\" xmlns:a=\"urn:a\" xml:lang=\"en\">\n"
      "  <e/><f></f><g  x=\"&lt;&amp;&quot;\"\n   y=\"2\">t &lt;&amp;&gt; \xC3\xA9</g>\n"
      "  <!-- note --><?pi data?><![CDATA[<raw>]]>\n"
      "  <h>1&#13;\n2&#xD;</h>\n"
      "</a:r>";
  const auto root = Parse(text);
  ASSERT_TRUE(root);
  // Only the blanks inside tags are layout that is not kept.
  EXPECT_EQ(XmlText(*root),
            QString::fromUtf8(
                "<a:r b=\"1\" xmlns:a=\"urn:a\" xml:lang=\"en\">\n"
                "  <e/><f></f><g x=\"&lt;&amp;&quot;\" y=\"2\">t &lt;&amp;&gt; \xC3\xA9</g>\n"
                "  <!-- note --><?pi data?><![CDATA[<raw>]]>\n"
                "  <h>1&#13;\n2&#13;</h>\n"
                "</a:r>"));
}

TEST(XmlTreeTest, UnusableTextsGiveNoTree) {
  const char* texts[] = {
      "",
      "<a>",
      "<a></b>",
      "<a/><b/>",
      "<p:a/>",
      "<a p:x=\"1\"/>",
      "<xmlns:a/>",
      "<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;</a>",
      "<a>&undefined;</a>",
      "<a>&#1;</a>",
      "text",
  };
  for (const char* text : texts)
    EXPECT_FALSE(Parse(text)) << text;

  QString deep;
  for (int i = 0; i <= MaxXmlDepth; ++i)
    deep += QStringLiteral("<a>");
  EXPECT_FALSE(ParseXml(deep));
  // Processing instructions around the root are allowed, as an XMP packet has its xpacket lines
  // there.
  EXPECT_TRUE(Parse("<?xml version=\"1.0\"?><?xpacket begin=\"\"?><a/><?xpacket end=\"w\"?>"));
}

TEST(XmlTreeTest, NamespacesFollowTheDeclarationsInScope) {
  const auto root = Parse(
      "<r xmlns=\"urn:default\" xmlns:p=\"urn:one\" xmlns:q=\"urn:one\">"
      "<p:c xmlns:p=\"urn:two\" q:x=\"1\" y=\"2\"><d xmlns=\"\"/></p:c></r>");
  ASSERT_TRUE(root);
  TXmlNode* c = Child(*root, 0);
  TXmlNode* d = Child(*c, 0);
  EXPECT_EQ(root->NamespaceUri(), "urn:default");
  EXPECT_EQ(c->NamespaceUri(), "urn:two");
  EXPECT_EQ(c->LocalName(), "c");
  EXPECT_EQ(d->NamespaceUri(), "");
  // Declarations count as attributes: xmlns:p has index 0, q:x index 1 and y index 2. The plain y
  // is in no namespace, since a default namespace does not reach attributes.
  EXPECT_EQ(c->Attributes()[1].Namespace, "urn:one");
  EXPECT_EQ(c->Attributes()[2].Namespace, "");
  EXPECT_EQ(c->NamespaceOfPrefix("xml"), "http://www.w3.org/XML/1998/namespace");
  // An undeclared prefix gives a null string, which differs from the empty one that stands for no
  // namespace.
  EXPECT_TRUE(c->NamespaceOfPrefix("z").isNull());
  // p means urn:two inside c, so only q stands for urn:one there.
  EXPECT_EQ(root->PrefixOf("urn:one"), "p");
  EXPECT_EQ(c->PrefixOf("urn:one"), "q");
  EXPECT_EQ(c->PrefixOf("urn:default"), "");

  // A preferred prefix that means something else is not rebound.
  EXPECT_EQ(c->EnsurePrefix("urn:three", "p"), "p1");
  // The second call finds the p1 that the first one declared and adds no other.
  EXPECT_EQ(c->EnsurePrefix("urn:three", "p"), "p1");
  EXPECT_EQ(c->EnsurePrefix("urn:two", "x"), "p");
  EXPECT_EQ(c->NamespaceOfPrefix("p1"), "urn:three");
  // Rebinding p would have moved c itself, which is written p:c, into urn:three.
  EXPECT_EQ(c->NamespaceUri(), "urn:two");

  // New elements take a prefix in scope, the default namespace, or declare a free prefix.
  EXPECT_EQ(c->AddElement("urn:three", "z", "n")->Name(), "p1:n");
  EXPECT_EQ(root->AddElement("urn:default", "z", "n")->Name(), "n");
  TXmlNode* added = d->AddElement("urn:one", "p", "n");
  EXPECT_EQ(added->Name(), "q:n");  // p means urn:two here
  EXPECT_EQ(added->NamespaceUri(), "urn:one");
}

TEST(XmlTreeTest, TextOfSimpleElementsOnly) {
  const auto root = Parse("<r><a/><b> 3 </b><c><![CDATA[x]]></c><d><e/></d><f>1<!--c-->2</f></r>");
  ASSERT_TRUE(root);
  EXPECT_EQ(Child(*root, 0)->Text(), "");
  EXPECT_EQ(Child(*root, 1)->Text(), " 3 ");
  EXPECT_EQ(Child(*root, 2)->Text(), "x");
  // An element child, or a comment that splits the text as in f, makes the element no simple text.
  // Reading and setting both refuse it then, so nothing inside is lost.
  EXPECT_THROW(Child(*root, 3)->Text(), EXmlError);
  EXPECT_THROW(Child(*root, 4)->Text(), EXmlError);
  EXPECT_THROW(Child(*root, 3)->SetText("y"), EXmlError);
  Child(*root, 0)->SetText("a<b");
  Child(*root, 1)->SetText("");
  EXPECT_EQ(XmlText(*root),
            "<r><a>a&lt;b</a><b></b><c><![CDATA[x]]></c><d><e/></d><f>1<!--c-->2</f></r>");
}

TEST(XmlTreeTest, AddedElementsAreIndentedLikeTheirSiblings) {
  const auto root = Parse("<r>\n  <s>\n    <a/>\n  </s>\n  <t/>\n</r>");
  ASSERT_TRUE(root);
  Child(*root, 0)->AddElement("", "", "b");
  TXmlNode* u = Child(*root, 1)->AddElement("", "", "u");
  u->AddElement("", "", "v");
  EXPECT_EQ(XmlText(*root),
            "<r>\n  <s>\n    <a/>\n    <b/>\n  </s>\n  <t>\n    <u>\n      <v/>\n    </u>\n  </t>\n"
            "</r>");
  // The line break and indent of a removed element go with it, and t, once emptied, is written as
  // a single tag again.
  Child(*root, 0)->RemoveChild(Child(*Child(*root, 0), 0));
  Child(*root, 1)->RemoveChildren();
  EXPECT_EQ(XmlText(*root), "<r>\n  <s>\n    <b/>\n  </s>\n  <t/>\n</r>");

  // A tree without line breaks stays without them.
  const auto flat = Parse("<r><s/></r>");
  flat->AddElement("", "", "t");
  EXPECT_EQ(XmlText(*flat), "<r><s/><t/></r>");
}

TEST(XmlTreeTest, CharactersXmlCannotHoldAreLeftOut) {
  const auto root = Parse("<r/>");
  root->SetAttribute("a", QStringLiteral("x\x01y"));
  // Half of a surrogate pair and 0xFFFF are dropped, but the complete pair of the emoji must
  // survive.
  root->SetText(QStringLiteral("s\x02t") + QChar(0xD800) + QChar(0xFFFF) + "\xF0\x9F\x98\x80");
  const QString text = XmlText(*root);
  EXPECT_EQ(text, QString::fromUtf8("<r a=\"xy\">st\xF0\x9F\x98\x80</r>"));
  EXPECT_TRUE(ParseXml(text));
}
