/*
 * Turns XML elements into comparable text and sends a document through its saved form, so that
 * tests can check what survives writing and reading.
 */
#include "ModelFixture.h"

#include <QDomNamedNodeMap>
#include <algorithm>

QString CanonicalXml(const TXmlNode& ANode) {
  if (ANode.IsNull()) return QStringLiteral("<null/>");
  const QDomElement& e = ANode.Element();
  QStringList attributes;
  const QDomNamedNodeMap map = e.attributes();
  for (int i = 0; i < map.count(); ++i) {
    const QDomAttr a = map.item(i).toAttr();
    attributes << a.name() + QStringLiteral("=\"") + a.value() + QLatin1Char('"');
  }
  std::sort(attributes.begin(), attributes.end());
  QString text = QLatin1Char('<') + e.tagName();
  for (const QString& a : attributes) text += QLatin1Char(' ') + a;
  text += QLatin1Char('>');
  // Children keep their document order, since a different order is a real difference. Nodes that
  // are neither elements nor text, such as comments, leave no trace in the result.
  for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
    if (n.isElement())
      text += CanonicalXml(TXmlNode(n.toElement(), ANode.Context()));
    else if (n.isText())
      text += n.nodeValue();
  }
  return text + QStringLiteral("</") + e.tagName() + QLatin1Char('>');
}

TXmlNode Reparse(TXmlDocument& ADocument, const TXmlDocument& ASource) {
  QString error;
  EXPECT_TRUE(ADocument.LoadFromXML(ASource.SaveToXML(), &error)) << error.toStdString();
  return ADocument.DocumentElement();
}
