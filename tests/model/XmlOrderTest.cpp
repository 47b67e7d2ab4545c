// Saved documents are the same bytes every time: attributes keep the order they were set in (or
// read in), whatever order the DOM keeps them in.

#include <gtest/gtest.h>

#include "platform/Xml.h"

namespace {

// Builds one fixed document from scratch on each call and returns its saved bytes, so that results
// can be compared with each other as well as with the expected text.
QByteArray Build() {
  TXmlDocument doc;
  TXmlNode root = doc.CreateRoot(QStringLiteral("Project"));
  root.SetAttribute(QStringLiteral("Version"), QStringLiteral("1_0.1"));
  root.SetAttribute(QStringLiteral("OS"), QStringLiteral("10_0_0_1920_96_1"));
  root.SetAttribute(QStringLiteral("Decimal"), QStringLiteral("."));
  TXmlNode e = root.AddChild(QStringLiteral("Export"));
  // The names are in neither alphabetical nor reverse order, so sorted output would show. Each
  // value is the code of the name's first letter: Format and FileName both give 70, Alpha gives
  // 65.
  for (const char* name : {"Format", "FileName", "Zeta", "Alpha", "Html", "SelStart", "SelEnd", "Beta"})
    e.SetAttribute(QString::fromLatin1(name), int32_t(name[0]));
  // Setting an attribute again keeps its place.
  e.SetAttribute(QStringLiteral("Zeta"), int32_t(-1));
  TXmlNode t = root.AddChild(QStringLiteral("Text"));
  t.SetAttribute(QStringLiteral("b"), QStringLiteral("x<y>&\"z\"\r\n\t"));
  t.SetAttribute(QStringLiteral("a"), 0.5f);
  // The text ends in CR LF. The CR has to be written as a reference, because an XML parser turns a
  // literal CR LF into a lone LF; the LF can stay as it is.
  t.AddChild(QStringLiteral("RotationX")).SetText(QStringLiteral("1 < 2 & 3 > 2\r\n"));
  root.AddChild(QStringLiteral("Objects"));
  return doc.SaveToXML();
}

}  // namespace

TEST(XmlAttributeOrder, ADocumentIsWrittenInTheOrderItWasBuiltTheSameEveryTime) {
  // Zeta holds -1 from its second setting but still stands third. In the attribute b the CR, LF
  // and tab are all references, since a parser would turn the literal characters into spaces.
  const QByteArray expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Project Version=\"1_0.1\" OS=\"10_0_0_1920_96_1\" Decimal=\".\">\n"
      "  <Export Format=\"70\" FileName=\"70\" Zeta=\"-1\" Alpha=\"65\" Html=\"72\" SelStart=\"83\" SelEnd=\"83\" "
      "Beta=\"66\"/>\n"
      "  <Text b=\"x&lt;y&gt;&amp;&quot;z&quot;&#xd;&#xa;&#x9;\" a=\"0.5\">\n"
      "    <RotationX>1 &lt; 2 &amp; 3 &gt; 2&#xd;\n</RotationX>\n"
      "  </Text>\n"
      "  <Objects/>\n"
      "</Project>\n";
  const QByteArray first = Build();
  EXPECT_EQ(first, expected) << first.constData();
  for (int i = 0; i < 20; ++i) ASSERT_EQ(Build(), first);

  // What was written reads back as it was.
  TXmlDocument back;
  ASSERT_TRUE(back.LoadFromXML(first));
  const TXmlNode text = back.DocumentElement().ChildNode(QStringLiteral("Text"));
  EXPECT_EQ(text.Attribute(QStringLiteral("b")), QStringLiteral("x<y>&\"z\"\r\n\t"));
  EXPECT_EQ(text.ChildNode(QStringLiteral("RotationX")).Text(), QStringLiteral("1 < 2 & 3 > 2\r\n"));
}

TEST(XmlAttributeOrder, AParsedDocumentIsWrittenBackInTheOrderOfItsText) {
  // There is no XML declaration here and none may be added on saving. The comment must survive,
  // and the mixed content of T must not be broken up by indentation.
  const QByteArray text =
      "<Project Decimal=\",\" Version=\"7\">\n"
      "  <!--a note-->\n"
      "  <Object Type=\"1\" Name=\"P\" Id=\"3\" Marker=\"false\">\n"
      "    <Transformations>\n"
      "      <Transformation Time=\"0\" Ease=\"0\" Duration=\"500\"/>\n"
      "    </Transformations>\n"
      "  </Object>\n"
      "  <T>mixed <b z=\"1\" a=\"2\">bold</b> text</T>\n"
      "</Project>\n";
  TXmlDocument doc;
  ASSERT_TRUE(doc.LoadFromXML(text));
  EXPECT_EQ(doc.SaveToXML(), text);

  // New attributes of a parsed element follow the ones it was read with.
  TXmlNode object = doc.DocumentElement().ChildNode(QStringLiteral("Object"));
  object.SetAttribute(QStringLiteral("Added"), true);
  // Id already exists, so it takes the new value in its third place, while Added goes to the end.
  object.SetAttribute(QStringLiteral("Id"), int32_t(4));
  EXPECT_TRUE(doc.SaveToXML().contains("<Object Type=\"1\" Name=\"P\" Id=\"4\" Marker=\"false\" Added=\"true\">"));
}

// Fifty elements are given z and y, then removed, and fifty new ones are given a and b. An order
// remembered for a removed element must not carry over to a new one.
TEST(XmlAttributeOrder, ElementsMadeAfterTextReplacedChildrenStartAfresh) {
  TXmlDocument doc;
  TXmlNode root = doc.CreateRoot(QStringLiteral("R"));
  for (int i = 0; i < 50; ++i) {
    TXmlNode c = root.AddChild(QStringLiteral("C"));
    c.SetAttribute(QStringLiteral("z"), i);
    c.SetAttribute(QStringLiteral("y"), i);
  }
  // Setting text drops the child elements; the empty text after it clears the word again before
  // new children are added.
  root.SetText(QStringLiteral("gone"));
  root.SetText(QString());
  for (int i = 0; i < 50; ++i) {
    TXmlNode c = root.AddChild(QStringLiteral("C"));
    c.SetAttribute(QStringLiteral("a"), i);
    c.SetAttribute(QStringLiteral("b"), i);
  }
  const QByteArray saved = doc.SaveToXML();
  EXPECT_FALSE(saved.contains("z=")) << saved.constData();
  // Looking at the last element, with index 49, shows that the order holds to the end of the
  // second run.
  EXPECT_TRUE(saved.contains("<C a=\"49\" b=\"49\"/>")) << saved.constData();
}
