/*
 * Checks the XML layer from single values up to whole documents. The value tests pass strings to
 * the converters and expect either the exact value or an EConvertError. The document tests build a
 * tree through TXmlNode or parse one from text, and mostly save it and load it into a second
 * TXmlDocument to see what survives. The decimal separator links the two levels: the converters
 * take it as an argument, while a document reads it from its root element and applies it to its
 * nodes. The last test covers input that must be refused, within a limit of computing time.
 */
#include "ModelFixture.h"

namespace {

// One row of the table below. Separator is the decimal mark given to the converter, and Value is
// not looked at when Valid is false.
struct TBoolCase {
  const char* Text;
  char Separator;
  bool Valid;
  bool Value;
};

TEST(XmlValues, BooleansInAnyCaseAndNumbersZeroIsFalse) {
  // A number is true unless it is zero, so "0,5" with a comma as separator is true. With a point
  // as separator the same text is no number and throws. Blanks around a word are ignored, but an
  // empty text is an error and not false.
  const TBoolCase cases[] = {
      {"true", '.', true, true},   {"FALSE", '.', true, false}, {"tRuE", '.', true, true},
      {" false ", '.', true, false}, {"1", '.', true, true},    {"0", '.', true, false},
      {"-3", '.', true, true},     {"0.0", '.', true, false},   {"0,5", ',', true, true},
      {"0,0", ',', true, false},   {"yes", '.', false, false},  {"", '.', false, false},
      {"1x", '.', false, false},   {"0,5", '.', false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    if (c.Valid)
      EXPECT_EQ(XmlStrToBool(QString::fromUtf8(c.Text), QLatin1Char(c.Separator)), c.Value);
    else
      EXPECT_THROW(XmlStrToBool(QString::fromUtf8(c.Text), QLatin1Char(c.Separator)), EConvertError);
  }
  EXPECT_EQ(XmlBoolToStr(true), QStringLiteral("true"));
  EXPECT_EQ(XmlBoolToStr(false), QStringLiteral("false"));
}

TEST(XmlValues, IntegersInDecimalWithinRange) {
  EXPECT_EQ(XmlStrToInt(QStringLiteral(" 42 ")), 42);
  EXPECT_EQ(XmlStrToInt(QStringLiteral("-7")), -7);
  EXPECT_EQ(XmlStrToInt(QStringLiteral("+3")), 3);
  EXPECT_EQ(XmlStrToInt(QStringLiteral("-2147483648")), INT32_MIN);
  // 2147483648 is one more than the largest int32_t and must be refused, not wrapped to a negative
  // number. "0x10" fails because only decimal digits count.
  for (const char* bad : {"4.5", "abc", "", "2147483648", "1 2", "++1", "0x10"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(XmlStrToInt(QString::fromUtf8(bad)), EConvertError);
  }
  // Colours: unsigned, and a negative number taken as its bits.
  EXPECT_EQ(XmlStrToUInt(QStringLiteral("4294967295")), 0xFFFFFFFFu);
  // The bits of -1 as a 32-bit number are all ones, which is 4294967295 unsigned. One more than
  // that, 4294967296, no longer fits and throws.
  EXPECT_EQ(XmlStrToUInt(QStringLiteral("-1")), 0xFFFFFFFFu);
  EXPECT_THROW(XmlStrToUInt(QStringLiteral("4294967296")), EConvertError);
}

TEST(XmlValues, FractionsUseTheDocumentsSeparatorAndReadBackExactly) {
  EXPECT_EQ(XmlStrToSingle(QStringLiteral("1.5")), 1.5f);
  EXPECT_EQ(XmlStrToSingle(QStringLiteral("1,5"), QLatin1Char(',')), 1.5f);
  EXPECT_EQ(XmlStrToSingle(QStringLiteral("-2.5E-1")), -0.25f);
  EXPECT_EQ(XmlFloatToStr(1.5f, QLatin1Char(',')), QStringLiteral("1,5"));
  EXPECT_EQ(XmlFloatToStr(2.0f), QStringLiteral("2"));
  // The comparison is exact, so the writer must give enough digits to find the same float again,
  // even for 1/3, which has no finite decimal form, and for 3.4e38, close to the largest float.
  for (const float v : {0.1f, 1.0f / 3.0f, 123456.78f, -1e-7f, 3.4e38f}) {
    SCOPED_TRACE(v);
    EXPECT_EQ(XmlStrToSingle(XmlFloatToStr(v, QLatin1Char(',')), QLatin1Char(',')), v);
  }
  // "1e999" is well formed but too large for a float, and "1,5" fails because the separator
  // defaults to a point.
  for (const char* bad : {"nan", "inf", "1e999", "1.2.3", "", "1,5", "abc"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(XmlStrToSingle(QString::fromUtf8(bad)), EConvertError);
  }
}

TEST(XmlDocument, ElementsAttributesAndTextRoundTripThroughIndentedText) {
  TXmlDocument doc;
  TXmlNode root = doc.CreateRoot(QStringLiteral("Project"));
  root.SetAttribute(QStringLiteral("Name"), QStringLiteral("a \"quoted\" <name> & more\r\nline two\ttab"));
  root.SetAttribute(QStringLiteral("Count"), int32_t(-12));
  root.SetAttribute(QStringLiteral("On"), true);
  TXmlNode first = root.AddChild(QStringLiteral("Item"));
  first.SetAttribute(QStringLiteral("Index"), int32_t(1));
  root.AddChild(QStringLiteral("Other")).SetText(QStringLiteral("text"));
  // The second Item comes after Other, so that the checks below can tell lookup by name, which
  // gives Index 1, from the element list, where this one is third.
  root.AddChild(QStringLiteral("Item")).SetAttribute(QStringLiteral("Index"), int32_t(2));

  const QByteArray saved = doc.SaveToXML();
  EXPECT_TRUE(saved.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  EXPECT_TRUE(saved.contains("\n  <Item")) << saved.constData();

  TXmlDocument back;
  ASSERT_TRUE(back.LoadFromXML(saved));
  const TXmlNode r = back.DocumentElement();
  EXPECT_EQ(r.NodeName(), QStringLiteral("Project"));
  EXPECT_EQ(r.Attribute(QStringLiteral("Name")), QStringLiteral("a \"quoted\" <name> & more\r\nline two\ttab"));
  int32_t count = 0;
  bool on = false;
  EXPECT_TRUE(r.ReadAttribute(QStringLiteral("Count"), count));
  EXPECT_TRUE(r.ReadAttribute(QStringLiteral("On"), on));
  EXPECT_EQ(count, -12);
  EXPECT_TRUE(on);
  // Absent attributes are reported and leave the value alone.
  int32_t untouched = 77;
  EXPECT_FALSE(r.HasAttribute(QStringLiteral("Missing")));
  EXPECT_FALSE(r.ReadAttribute(QStringLiteral("Missing"), untouched));
  EXPECT_EQ(untouched, 77);
  // Lookup by name finds the first child of that name; the element list keeps document order.
  EXPECT_EQ(r.ChildNode(QStringLiteral("Item")).Attribute(QStringLiteral("Index")), QStringLiteral("1"));
  EXPECT_TRUE(r.ChildNode(QStringLiteral("Nothing")).IsNull());
  EXPECT_EQ(r.ChildNode(QStringLiteral("Other")).Text(), QStringLiteral("text"));
  ASSERT_EQ(r.ChildElements().size(), 3);
  EXPECT_EQ(r.ChildElements()[2].Attribute(QStringLiteral("Index")), QStringLiteral("2"));
}

TEST(XmlDocument, TextsWithCharactersXmlCannotHoldStillGiveAReadableDocument) {
  TXmlDocument doc;
  TXmlNode root = doc.CreateRoot(QStringLiteral("Object"));
  // The nul is appended as a QChar because a C string would end at it. Characters that XML 1.0
  // forbids are dropped on the way, with nothing put in their place, and the text around them
  // closes up.
  root.SetAttribute(QStringLiteral("Name"), QString::fromUtf8("bell\x07 and nul") + QChar(0) + QStringLiteral("end"));
  root.AddChild(QStringLiteral("T")).SetText(QString::fromUtf8("esc\x1b"));
  TXmlDocument back;
  QString error;
  ASSERT_TRUE(back.LoadFromXML(doc.SaveToXML(), &error)) << error.toStdString();
  EXPECT_EQ(back.DocumentElement().Attribute(QStringLiteral("Name")), QStringLiteral("bell and nulend"));
  EXPECT_EQ(back.DocumentElement().ChildNode(QStringLiteral("T")).Text(), QStringLiteral("esc"));
}

TEST(XmlDocument, TheDecimalAttributeSetsTheSeparatorOfTheWholeDocument) {
  TXmlDocument doc;
  ASSERT_TRUE(doc.LoadFromXML("<Project Decimal=\",\"><Object MediaSpeed=\"1,25\"/></Project>"));
  EXPECT_EQ(doc.DecimalSeparator(), QLatin1Char(','));
  float speed = 0;
  // The separator stands on the root, yet it governs a number read from a child: "1,25" gives
  // 1.25.
  EXPECT_TRUE(doc.DocumentElement().ChildNode(QStringLiteral("Object")).ReadAttribute(QStringLiteral("MediaSpeed"), speed));
  EXPECT_EQ(speed, 1.25f);
  // New values follow the document's separator.
  TXmlNode child = doc.DocumentElement().AddChild(QStringLiteral("X"));
  child.SetAttribute(QStringLiteral("V"), 0.5f);
  EXPECT_EQ(child.Attribute(QStringLiteral("V")), QStringLiteral("0,5"));

  // A separator that could be part of a number is not taken.
  TXmlDocument odd;
  // A digit as separator does not make the load fail; the document just keeps the point.
  ASSERT_TRUE(odd.LoadFromXML("<Project Decimal=\"5\"/>"));
  EXPECT_EQ(odd.DecimalSeparator(), QLatin1Char('.'));
  EXPECT_FALSE(odd.SetDecimalSeparator(QLatin1Char('-')));
}

TEST(XmlDocument, BadAndHostileInputIsRefusedQuicklyWithAMessage) {
  // Three large or tricky inputs: 100000 nested elements, one element with 100000 attributes, and
  // an entity whose replacement text opens four elements without closing them.
  QByteArray deep;
  for (int i = 0; i < 100000; ++i) deep += "<a>";
  for (int i = 0; i < 100000; ++i) deep += "</a>";
  QByteArray wide = "<r";
  for (int i = 0; i < 100000; ++i) wide += " a" + QByteArray::number(i) + "=\"1\"";
  wide += "/>";
  const QByteArray entities =
      "<!DOCTYPE r [<!ENTITY a \"<b><b><b><b>\">]><r>&a;&a;</r>";
  const QByteArray cases[] = {deep, wide, entities, "", "<open>", "<a></b>", "not xml", "<a x=\"1\" x=\"2\"/>"};
  for (const QByteArray& data : cases) {
    SCOPED_TRACE(data.left(40).constData());
    // The time this thread computes, which a busy machine does not stretch.
    const double started = ThreadCpuSeconds();
    TXmlDocument doc;
    QString error;
    EXPECT_FALSE(doc.LoadFromXML(data, &error));
    EXPECT_FALSE(error.isEmpty());
    // A failed load leaves no partial tree behind: the document has no root element, and the
    // message is filled in.
    EXPECT_TRUE(doc.DocumentElement().IsNull());
    EXPECT_LT(ThreadCpuSeconds() - started, 2.0);
  }
  // Nesting as deep as the program's documents and comments full of markup are fine.
  TXmlDocument ok;
  // Markup inside a comment, a CDATA section, a processing instruction or a quoted value is not
  // structure, so it must not count as nesting or upset the check of the real elements.
  EXPECT_TRUE(ok.LoadFromXML("<!-- <a><a><a> x=1 --><r><![CDATA[<<<>>>]]><?pi a=b?><a><b c=\"'>'\"/></a></r>"));
}

}  // namespace
