// Text for generated pages: JSON strings that a script element cannot be broken out of, and the
// URLs a page may link to.

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "foundation/UKHtmlText.h"

TEST(HtmlTextTest, JsonStringsAreAsciiAndReadBackAsTheText) {
  const QString texts[] = {
      QString(),
      QStringLiteral("plain"),
      QStringLiteral("\"quoted\" back\\slash"),
      QStringLiteral("</script><script>alert(1)</script><!--"),
      QStringLiteral("line\nfeed\r\ttab\x01\x1f\x7f"),
      QStringLiteral("ünïcødé \u2028\u2029 😀"),
  };
  for (const QString& text : texts) {
    SCOPED_TRACE(text.toStdString());
    const QString json = JsonScriptString(text);
    for (const QChar c : json) EXPECT_TRUE(c.unicode() >= 0x20 && c.unicode() < 0x7F);
    EXPECT_FALSE(json.contains(QLatin1Char('<')));
    EXPECT_FALSE(json.contains(QLatin1Char('>')));
    // What a script reads is the text itself.
    const QJsonDocument doc = QJsonDocument::fromJson(("[" + json + "]").toUtf8());
    ASSERT_TRUE(doc.isArray());
    EXPECT_EQ(doc.array().at(0).toString(), text);
  }
  EXPECT_EQ(JsonScriptString(QStringLiteral("a\"b\\c</d")), QStringLiteral(R"("a\"b\\c\u003c/d")"));
}

TEST(HtmlTextTest, OnlyHttpHttpsAndMailtoAreLinks) {
  for (const char* url : {"http://a", "https://a/b?c", "HTTPS://A", "mailto:x@y.z", "  https://a  "})
    EXPECT_TRUE(IsPageURL(QString::fromLatin1(url))) << url;
  for (const char* url :
       {"javascript:alert(1)", " javascript:x", "java\tscript:x", "vbscript:x", "file:///etc", "data:text/html,x",
        "//host/path", "relative/path", ":x", "", "http//missing-colon", "\x01http://a"})
    EXPECT_FALSE(IsPageURL(QString::fromLatin1(url))) << url;
}
