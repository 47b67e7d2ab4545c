/*
 * Reads XML bytes into a Qt DOM tree and writes the tree back with attributes in the order they
 * were read or first set, which the DOM does not keep. A load scans the raw bytes for depth,
 * attribute counts and document types, parses them, then reads the text again to record the order.
 * Document, nodes and writer share one TXmlContext with that order, the decimal separator and the
 * streamed children, keyed by the address of an element's private node. Number conversions are
 * strict and throw EConvertError. A tree can also be built token by token from a stream reader.
 */
#include "platform/Xml.h"

#include <QDomNamedNodeMap>
#include <QDomProcessingInstruction>
#include <QDomText>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// As it never returns, XmlStrToBool can end in a call to it without a value of its own.
[[noreturn]] void ThrowConvert(const QString& AText, const char* AKind) {
  throw EConvertError(QStringLiteral("'%1' is not a valid %2 value").arg(AText, QLatin1String(AKind)).toStdString());
}

// Characters that XML 1.0 cannot carry: written as they are they would make the whole file
// unreadable, so they are left out of what is written.
bool IsXmlChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

// Works on whole code points, so a surrogate pair is judged as one character: U+1F600 passes
// although each of its halves lies in the excluded range D800 to DFFF. Text with nothing to remove
// comes back without being rebuilt.
QString XmlSafe(const QString& AText) {
  bool clean = true;
  for (const char32_t c : AText.toUcs4())
    if (!IsXmlChar(c)) {
      clean = false;
      break;
    }
  if (clean) return AText;
  QString out;
  for (const char32_t c : AText.toUcs4())
    if (IsXmlChar(c)) out += QString::fromUcs4(&c, 1);
  return out;
}

}  // namespace

// One pass over the bytes without recursion. The functions that walk the tree later call
// themselves once per level, so the depth limit also bounds their use of the stack. Whether start
// and end tags match is left to the parser.
bool CheckXmlShape(const QByteArray& AData, QString* AError, bool AAllowDocType) {
  const char* d = AData.constData();
  const qsizetype n = AData.size();
  auto fail = [&](const QString& AText) {
    if (AError) *AError = AText;
    return false;
  };
  auto startsAt = [&](qsizetype i, const char* s) {
    const qsizetype len = qsizetype(strlen(s));
    return i + len <= n && memcmp(d + i, s, size_t(len)) == 0;
  };
  // Without an end mark the result is n, which ends the scan and leaves the unclosed construct to
  // the parser.
  auto skipPast = [&](qsizetype i, const char* s) {
    const qsizetype j = AData.indexOf(s, i);
    return j < 0 ? n : j + qsizetype(strlen(s));
  };
  int depth = 0;
  qsizetype i = 0;
  while (i < n) {
    if (d[i] != '<') {
      ++i;
      continue;
    }
    if (startsAt(i, "<!--")) {
      // The search starts behind the whole opening mark, so that the dashes of "<!-->" are not
      // taken for the end of the comment as well.
      i = skipPast(i + 4, "-->");
    } else if (startsAt(i, "<![CDATA[")) {
      i = skipPast(i + 9, "]]>");
    } else if (startsAt(i, "<?")) {
      i = skipPast(i + 2, "?>");
    } else if (AAllowDocType && startsAt(i, "<!DOCTYPE")) {
      // Its internal subset, if any, ends at "]>"; the reader caps what its entities expand to.
      const qsizetype close = AData.indexOf('>', i);
      const qsizetype subset = AData.indexOf('[', i);
      // In <!DOCTYPE a [<!ENTITY b "c">]> the '[' stands before the first '>', so the skip goes to
      // "]>". In <!DOCTYPE a><b>[</b> it stands after it and belongs to the content, so the skip
      // ends at the first '>'.
      i = subset >= 0 && (close < 0 || subset < close) ? skipPast(subset, "]>") : skipPast(i, ">");
    } else if (startsAt(i, "<!")) {
      // Entity declarations could rebuild any nesting behind the checks above; the program's
      // documents never have a document type.
      return fail(QStringLiteral("Document type declarations are not accepted"));
    } else if (startsAt(i, "</")) {
      --depth;
      i = skipPast(i + 2, ">");
    } else {
      int attributes = 0;
      ++i;
      while (i < n && d[i] != '>') {
        // A quoted value is jumped over whole, because a '>' or '=' inside it neither ends the tag
        // nor starts an attribute: a="x>y=z" counts as one.
        if (d[i] == '"' || d[i] == '\'') {
          const qsizetype j = AData.indexOf(d[i], i + 1);
          i = j < 0 ? n : j + 1;
          continue;
        }
        if (d[i] == '=') ++attributes;
        ++i;
      }
      const bool selfClosing = i < n && i > 0 && d[i - 1] == '/';
      if (attributes > TXmlDocument::MaxAttributes)
        return fail(QStringLiteral("An element has more than %1 attributes").arg(TXmlDocument::MaxAttributes));
      // A self-closing element is not counted, as no end tag would take the count back. A depth of
      // exactly MaxDepth is still accepted.
      if (!selfClosing && ++depth > TXmlDocument::MaxDepth)
        return fail(QStringLiteral("Elements are nested more than %1 deep").arg(TXmlDocument::MaxDepth));
      ++i;
    }
  }
  return true;
}

namespace {

// QDomNode handles share one private node; its address is the element's identity.
struct TDomNodeAccess : QDomNode {
  // impl is protected in QDomNode; a member pointer named through the derived type can read it
  // from a plain node. The address identifies the element only as long as its node exists.
  static const void* Identity(const QDomNode& ANode) { return ANode.*(&TDomNodeAccess::impl); }
};

// Covers everything below ANode but not ANode itself: SetText keeps its element and that element's
// order, while WriteStreamed removes the child's own entry separately.
void ForgetAttributeOrder(TXmlContext& AContext, const QDomNode& ANode) {
  for (QDomElement e = ANode.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
    AContext.AttributeOrder.remove(TDomNodeAccess::Identity(e));
    ForgetAttributeOrder(AContext, e);
  }
}

// Parent first, then the children from left to right, which is the order of the start tags in the
// text. RecordAttributeOrder pairs elements and tags by index and depends on it.
void CollectElements(const QDomElement& AElement, std::vector<QDomElement>& AList) {
  AList.push_back(AElement);
  for (QDomElement e = AElement.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) CollectElements(e, AList);
}

// The DOM parser forgets the order of attributes; a second pass over the text records it for
// every element, matched to the tree in document order.
void RecordAttributeOrder(const QByteArray& AData, const QDomDocument& ADocument, TXmlContext& AContext) {
  std::vector<QDomElement> elements;
  CollectElements(ADocument.documentElement(), elements);
  QXmlStreamReader reader(AData);
  // Prefixed names and xmlns attributes then stay plain names, as in the tree, which LoadFromXML
  // also parses without namespaces; otherwise the names compared below could differ.
  reader.setNamespaceProcessing(false);
  size_t index = 0;
  while (!reader.atEnd()) {
    if (reader.readNext() != QXmlStreamReader::StartElement) continue;
    // When text and tree disagree the pass just stops. Elements matched so far keep their order,
    // and the later ones are written with their attributes sorted by name.
    if (index >= elements.size() || elements[index].tagName() != reader.qualifiedName()) return;
    QStringList names;
    for (const QXmlStreamAttribute& a : reader.attributes()) names << a.qualifiedName().toString();
    if (!names.isEmpty()) AContext.AttributeOrder.insert(TDomNodeAccess::Identity(elements[index]), names);
    ++index;
  }
}

// ---- writing ----

QString EncodeAttribute(const QString& AText) {
  QString out;
  out.reserve(AText.size());
  for (const QChar c : AText) {
    switch (c.unicode()) {
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '&': out += QLatin1String("&amp;"); break;
      case '"': out += QLatin1String("&quot;"); break;
      // Line breaks and tabs would be normalised to blanks by a reader.
      case '\r': out += QLatin1String("&#xd;"); break;
      case '\n': out += QLatin1String("&#xa;"); break;
      case '\t': out += QLatin1String("&#x9;"); break;
      default: out += c;
    }
  }
  return out;
}

// Quotes, tabs and line feeds may stand in element text as they are, unlike in an attribute. A
// bare carriage return would be read back as a line feed, so it is written as a reference.
QString EncodeText(const QString& AText) {
  QString out;
  out.reserve(AText.size());
  for (const QChar c : AText) {
    switch (c.unicode()) {
      case '<': out += QLatin1String("&lt;"); break;
      case '>': out += QLatin1String("&gt;"); break;
      case '&': out += QLatin1String("&amp;"); break;
      case '\r': out += QLatin1String("&#xd;"); break;
      default: out += c;
    }
  }
  return out;
}

// The names in the order recorded for the element, then any others by name.
QStringList OrderedAttributes(const QDomElement& AElement, const TXmlContext& AContext) {
  const QDomNamedNodeMap map = AElement.attributes();
  QStringList names;
  if (map.isEmpty()) return names;
  // The record is only a hint: a name that the element no longer has is passed over, and a
  // repeated one is taken once.
  for (const QString& name : AContext.AttributeOrder.value(TDomNodeAccess::Identity(AElement)))
    if (AElement.hasAttribute(name) && !names.contains(name)) names << name;
  if (names.size() == map.count()) return names;
  QStringList rest;
  for (int i = 0; i < map.count(); ++i) {
    const QString name = map.item(i).nodeName();
    if (!names.contains(name)) rest << name;
  }
  // The attribute map has no dependable order, so sorting keeps the output the same from save to
  // save. With b, a recorded and a, b, c, d present the result is b, a, c, d.
  std::sort(rest.begin(), rest.end());
  return names + rest;
}

// The layout of an indented DOM save: each element on a line of its own, except where text
// stands beside it.
void WriteNode(QString& AOut, const QDomNode& ANode, int ADepth, const std::shared_ptr<TXmlContext>& AContext);

// The streamed children of AElement: each made as the element's last child and written as if it
// had always been there (its predecessor still beside it), then removed with its attribute order
// once the next is written.
void WriteStreamed(QString& AOut, QDomElement AElement, int ADepth, const std::shared_ptr<TXmlContext>& AContext) {
  const auto it = AContext->Streamed.constFind(TDomNodeAccess::Identity(AElement));
  if (it == AContext->Streamed.cend()) return;
  // Copied out of the map because Make receives a node with the same context and may register
  // streamed children on it, which changes the map under the iterator.
  const TXmlContext::TStreamed streamed = it.value();
  auto drop = [&](QDomElement AChild) {
    if (AChild.isNull()) return;
    AContext->AttributeOrder.remove(TDomNodeAccess::Identity(AChild));
    ForgetAttributeOrder(*AContext, AChild);
    AElement.removeChild(AChild);
  };
  QDomElement previous;
  for (size_t i = 0; i < streamed.Count; ++i) {
    QDomElement child = AElement.ownerDocument().createElement(streamed.Name);
    // The child must be in the tree before it is written, since WriteNode looks at its siblings to
    // choose the indentation and line breaks.
    AElement.appendChild(child);
    streamed.Make(i, TXmlNode(child, AContext));
    WriteNode(AOut, child, ADepth + 1, AContext);
    // The child before the current one goes, not the current one, so at most two streamed children
    // are in the tree at a time, however large Count is.
    drop(previous);
    previous = child;
  }
  drop(previous);
}

void WriteNode(QString& AOut, const QDomNode& ANode, int ADepth, const std::shared_ptr<TXmlContext>& AContext) {
  const QString indent(ADepth * 2, QLatin1Char(' '));
  // A blank or line break written beside text would become part of that text on the next read. So
  // neither is added there: in <a>x<b/></a> the b stays directly behind the x.
  const bool afterText = ANode.previousSibling().isText();
  const bool beforeText = ANode.nextSibling().isText();
  if (ANode.isElement()) {
    const QDomElement e = ANode.toElement();
    if (!afterText) AOut += indent;
    AOut += QLatin1Char('<') + e.tagName();
    for (const QString& name : OrderedAttributes(e, *AContext))
      AOut += QLatin1Char(' ') + name + QStringLiteral("=\"") + EncodeAttribute(e.attribute(name)) + QLatin1Char('"');
    const auto streamed = AContext->Streamed.constFind(TDomNodeAccess::Identity(e));
    // Streamed children are not in the tree yet, so an element that has no others would look empty
    // and be closed with "/>" without this test.
    const bool hasStreamed = streamed != AContext->Streamed.cend() && streamed->Count > 0;
    if (e.hasChildNodes() || hasStreamed) {
      AOut += QLatin1Char('>');
      if (!e.hasChildNodes() || !e.firstChild().isText()) AOut += QLatin1Char('\n');
      for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) WriteNode(AOut, n, ADepth + 1, AContext);
      // These follow the children already in the tree, whatever the order in which both were
      // added.
      if (hasStreamed) WriteStreamed(AOut, e, ADepth, AContext);
      // By now the streamed children have been removed again, so lastChild cannot show that the
      // output ended with one of them; hasStreamed has to be asked as well.
      if (hasStreamed || !e.lastChild().isText()) AOut += indent;
      AOut += QStringLiteral("</") + e.tagName() + QLatin1Char('>');
    } else {
      AOut += QStringLiteral("/>");
    }
    if (!beforeText) AOut += QLatin1Char('\n');
  } else if (ANode.isCDATASection()) {
    // Tested before isText, which is true for a CDATA section too. A section cannot hold its own
    // end mark, so it is split inside the mark: a]]>b becomes <![CDATA[a]]]]><![CDATA[>b]]> and
    // reads back as a]]>b.
    QString value = ANode.nodeValue();
    AOut += QStringLiteral("<![CDATA[") + value.replace(QStringLiteral("]]>"), QStringLiteral("]]]]><![CDATA[>")) +
            QStringLiteral("]]>");
  } else if (ANode.isText()) {
    AOut += EncodeText(ANode.nodeValue());
  } else if (ANode.isComment()) {
    const QString value = ANode.nodeValue();
    if (!afterText) AOut += indent;
    // XML does not allow a '-' directly before the end mark of a comment, so a blank is put
    // between them.
    AOut += QStringLiteral("<!--") + value + (value.endsWith(QLatin1Char('-')) ? QStringLiteral(" -->") : QStringLiteral("-->"));
    if (!beforeText) AOut += QLatin1Char('\n');
  } else if (ANode.isProcessingInstruction()) {
    const QDomProcessingInstruction pi = ANode.toProcessingInstruction();
    AOut += QStringLiteral("<?") + pi.target() + QLatin1Char(' ') + pi.data() + QStringLiteral("?>\n");
  }
}

// Refuses what can itself be part of a number or be trimmed away. With 'e' as the separator,
// XmlStrToFloat would turn 1e5 into 1.5.
bool UsableSeparator(QChar c) {
  return !c.isNull() && !c.isDigit() && !c.isSpace() && c != QLatin1Char('-') && c != QLatin1Char('+') &&
         c.toLower() != QLatin1Char('e');
}

}  // namespace

// ---- value forms ----

QString XmlBoolToStr(bool AValue) { return AValue ? QStringLiteral("true") : QStringLiteral("false"); }

// Besides the two words, in either case of letters, a number is accepted and is true unless it is
// 0: "-1" gives true, "0.0" false.
bool XmlStrToBool(const QString& AText, QChar ADecimalSeparator) {
  const QString t = AText.trimmed();
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
  try {
    return XmlStrToFloat(t, ADecimalSeparator) != 0.0;
  } catch (const EConvertError&) {
    // Thrown anew so that the message names the Boolean kind and quotes the text as it was given,
    // before trimming.
    ThrowConvert(AText, "Boolean");
  }
}

namespace {
// from_chars accepts neither leading blanks nor a '+', and stops quietly at the first character
// that does not fit. So the text is trimmed, one '+' is removed and the end must be reached: " +5
// " gives 5, "5x" fails. AValue may have been changed even when the result is false; "5x" leaves 5
// in it.
template <class T>
bool ParseInteger(const QString& AText, T& AValue) {
  QByteArray t = AText.trimmed().toLatin1();
  if (t.startsWith('+')) t.remove(0, 1);
  if (t.isEmpty() || t.startsWith('+')) return false;
  const auto [end, ec] = std::from_chars(t.constData(), t.constData() + t.size(), AValue, 10);
  return ec == std::errc() && end == t.constData() + t.size();
}
}  // namespace

int32_t XmlStrToInt(const QString& AText) {
  int32_t v = 0;
  if (!ParseInteger(AText, v)) ThrowConvert(AText, "integer");
  return v;
}

uint32_t XmlStrToUInt(const QString& AText) {
  int64_t v = 0;
  // Read as 64 bits so that negative 32-bit numbers are accepted and wrap: "-1" gives 4294967295.
  // "-2147483649" and "4294967296" lie outside both ranges and throw.
  if (!ParseInteger(AText, v) || v < std::numeric_limits<int32_t>::min() ||
      v > std::numeric_limits<uint32_t>::max())
    ThrowConvert(AText, "integer");
  return uint32_t(v);
}

// Separate from the double overload because the shortest text that identifies a value depends on
// its type: 0.1f is written as 0.1, but after widening to double it would be 0.10000000149011612.
QString XmlFloatToStr(float AValue, QChar ADecimalSeparator) {
  // Infinity and NaN become 0, since XmlStrToFloat refuses them and the file could not be read
  // back.
  if (!std::isfinite(AValue)) AValue = 0;
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  QString s = QString::fromLatin1(buf, r.ptr - buf);
  if (ADecimalSeparator != QLatin1Char('.')) s.replace(QLatin1Char('.'), ADecimalSeparator);
  return s;
}

QString XmlFloatToStr(double AValue, QChar ADecimalSeparator) {
  if (!std::isfinite(AValue)) AValue = 0;
  char buf[64];
  // The shortest form of a double has at most 24 characters, so the buffer cannot run out.
  // to_chars ignores the locale and writes a dot, which is replaced below.
  const auto r = std::to_chars(buf, buf + sizeof buf, AValue);
  QString s = QString::fromLatin1(buf, r.ptr - buf);
  if (ADecimalSeparator != QLatin1Char('.')) s.replace(QLatin1Char('.'), ADecimalSeparator);
  return s;
}

double XmlStrToFloat(const QString& AText, QChar ADecimalSeparator) {
  QString t = AText.trimmed();
  // from_chars knows only the dot. The dot itself stays valid beside another separator: with a
  // comma set, "1,5" and "1.5" both give 1.5, while "1.234,5" becomes "1.234.5" and is refused.
  if (ADecimalSeparator != QLatin1Char('.')) t.replace(ADecimalSeparator, QLatin1Char('.'));
  if (t.startsWith(QLatin1Char('+'))) t.remove(0, 1);
  const QByteArray b = t.toLatin1();
  double v = 0;
  if (b.isEmpty() || b.startsWith('+')) ThrowConvert(AText, "floating point");
  const auto [end, ec] = std::from_chars(b.constData(), b.constData() + b.size(), v);
  // from_chars reads "inf" and "nan" without an error, hence the isfinite test; "1e999" already
  // fails through ec.
  if (ec != std::errc() || end != b.constData() + b.size() || !std::isfinite(v))
    ThrowConvert(AText, "floating point");
  return v;
}

float XmlStrToSingle(const QString& AText, QChar ADecimalSeparator) {
  const double v = XmlStrToFloat(AText, ADecimalSeparator);
  // A number such as 1e39 fits a double but not a float, and converting it would be undefined, so
  // it is refused first.
  if (std::fabs(v) > double(FLT_MAX)) ThrowConvert(AText, "floating point");
  return float(v);
}

// ---- nodes ----

TXmlNode::TXmlNode(const QDomElement& AElement, std::shared_ptr<TXmlContext> AContext)
    : FElement(AElement), FContext(std::move(AContext)) {}

QChar TXmlNode::DecimalSeparator() const { return FContext ? FContext->DecimalSeparator : QLatin1Char('.'); }

TXmlNode TXmlNode::AddChild(const QString& AName) {
  // A null node yields another null node, on which the setters do nothing, so callers can chain
  // calls without testing each step.
  if (FElement.isNull()) return {};
  QDomElement e = FElement.ownerDocument().createElement(AName);
  FElement.appendChild(e);
  return TXmlNode(e, FContext);
}

TXmlNode TXmlNode::ChildNode(const QString& AName) const {
  if (FElement.isNull()) return {};
  const QDomElement e = FElement.firstChildElement(AName);
  return e.isNull() ? TXmlNode() : TXmlNode(e, FContext);
}

QList<TXmlNode> TXmlNode::ChildElements() const {
  QList<TXmlNode> list;
  for (QDomElement e = FElement.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    list.append(TXmlNode(e, FContext));
  return list;
}

bool TXmlNode::HasChildElements() const { return !FElement.isNull() && !FElement.firstChildElement().isNull(); }

void TXmlNode::PutAttribute(const QString& AName, const QString& AValue) {
  if (FElement.isNull()) return;
  // Has to be asked before setAttribute, after which every name would be present. Setting an
  // attribute again changes its value and keeps its first place in the order.
  if (FContext && !FElement.hasAttribute(AName))
    FContext->AttributeOrder[TDomNodeAccess::Identity(FElement)].append(AName);
  FElement.setAttribute(AName, AValue);
}

void TXmlNode::SetAttribute(const QString& AName, const QString& AValue) { PutAttribute(AName, XmlSafe(AValue)); }
void TXmlNode::SetAttribute(const QString& AName, int32_t AValue) { PutAttribute(AName, QString::number(AValue)); }
void TXmlNode::SetAttribute(const QString& AName, uint32_t AValue) { PutAttribute(AName, QString::number(AValue)); }
void TXmlNode::SetAttribute(const QString& AName, bool AValue) { PutAttribute(AName, XmlBoolToStr(AValue)); }
void TXmlNode::SetAttribute(const QString& AName, float AValue) {
  PutAttribute(AName, XmlFloatToStr(AValue, DecimalSeparator()));
}
void TXmlNode::SetAttribute(const QString& AName, double AValue) {
  PutAttribute(AName, XmlFloatToStr(AValue, DecimalSeparator()));
}

// False means that the attribute is absent, and AValue keeps what it held, so a default put there
// beforehand survives. The typed overloads below work alike but throw EConvertError for text that
// is present and malformed, again leaving AValue as it was.
bool TXmlNode::ReadAttribute(const QString& AName, QString& AValue) const {
  if (!HasAttribute(AName)) return false;
  AValue = Attribute(AName);
  return true;
}

bool TXmlNode::ReadAttribute(const QString& AName, int32_t& AValue) const {
  if (!HasAttribute(AName)) return false;
  AValue = XmlStrToInt(Attribute(AName));
  return true;
}

bool TXmlNode::ReadAttribute(const QString& AName, uint32_t& AValue) const {
  if (!HasAttribute(AName)) return false;
  AValue = XmlStrToUInt(Attribute(AName));
  return true;
}

bool TXmlNode::ReadAttribute(const QString& AName, bool& AValue) const {
  if (!HasAttribute(AName)) return false;
  AValue = XmlStrToBool(Attribute(AName), DecimalSeparator());
  return true;
}

bool TXmlNode::ReadAttribute(const QString& AName, float& AValue) const {
  if (!HasAttribute(AName)) return false;
  AValue = XmlStrToSingle(Attribute(AName), DecimalSeparator());
  return true;
}

bool TXmlNode::ReadAttribute(const QString& AName, double& AValue) const {
  if (!HasAttribute(AName)) return false;
  AValue = XmlStrToFloat(Attribute(AName), DecimalSeparator());
  return true;
}

// Builds nothing yet: AMake is kept and runs during each SaveToXML, so whatever it refers to must
// still be valid then. Until that time ChildElements does not show these children. A second call
// for the same element replaces the first.
void TXmlNode::SetStreamedChildren(const QString& AName, size_t ACount, std::function<void(size_t, TXmlNode)> AMake) {
  if (FElement.isNull() || !FContext) return;
  FContext->Streamed.insert(TDomNodeAccess::Identity(FElement), {AName, ACount, std::move(AMake)});
}

// Replaces all children, elements included, by one text node; the attributes stay.
void TXmlNode::SetText(const QString& AText) {
  if (FElement.isNull()) return;
  // Elements removed here may leave their addresses to new ones.
  if (FContext) ForgetAttributeOrder(*FContext, FElement);
  while (FElement.hasChildNodes()) FElement.removeChild(FElement.firstChild());
  FElement.appendChild(FElement.ownerDocument().createTextNode(XmlSafe(AText)));
}
void TXmlNode::SetText(int32_t AValue) { SetText(QString::number(AValue)); }
void TXmlNode::SetText(bool AValue) { SetText(XmlBoolToStr(AValue)); }
void TXmlNode::SetText(float AValue) { SetText(XmlFloatToStr(AValue, DecimalSeparator())); }

QString TXmlNode::FloatToText(double AValue) const { return XmlFloatToStr(AValue, DecimalSeparator()); }
float TXmlNode::TextToSingle(const QString& AText) const { return XmlStrToSingle(AText, DecimalSeparator()); }

// ---- documents ----

TXmlDocument::TXmlDocument() : FContext(std::make_shared<TXmlContext>()) {}

TXmlNode TXmlDocument::CreateRoot(const QString& AName) {
  FDocument = QDomDocument();
  // Old entries are keyed by addresses that elements of the new tree may receive. The decimal
  // separator is not reset and carries over to the new document.
  FContext->AttributeOrder.clear();
  FContext->Streamed.clear();
  FDocument.appendChild(FDocument.createProcessingInstruction(QStringLiteral("xml"),
                                                              QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
  QDomElement root = FDocument.createElement(AName);
  FDocument.appendChild(root);
  return TXmlNode(root, FContext);
}

TXmlNode TXmlDocument::DocumentElement() const {
  const QDomElement root = FDocument.documentElement();
  return root.isNull() ? TXmlNode() : TXmlNode(root, FContext);
}

bool TXmlDocument::LoadFromXML(const QByteArray& AData, QString* AError) {
  // Emptied before anything is checked, so after a failed load the document has no root instead of
  // still showing the previous contents.
  FDocument = QDomDocument();
  FContext->AttributeOrder.clear();
  FContext->Streamed.clear();
  if (!CheckXmlShape(AData, AError)) return false;
  QString message;
  int line = 0, column = 0;
  // Parsed into a document of its own, so that a parse error leaves no partial tree in FDocument.
  QDomDocument doc;
  if (!doc.setContent(AData, false, &message, &line, &column)) {
    if (AError) *AError = QStringLiteral("%1 (line %2, column %3)").arg(message).arg(line).arg(column);
    return false;
  }
  if (doc.documentElement().isNull()) {
    if (AError) *AError = QStringLiteral("The document has no root element");
    return false;
  }
  // Copies of a QDomDocument share one tree, so the node addresses recorded next are those that
  // later handles from FDocument have.
  FDocument = doc;
  RecordAttributeOrder(AData, FDocument, *FContext);
  const QString decimal = FDocument.documentElement().attribute(QStringLiteral("Decimal"));
  // A document without a one-character Decimal attribute, or with one that is refused such as "5",
  // leaves the earlier separator in force.
  if (decimal.size() == 1) SetDecimalSeparator(decimal.at(0));
  return true;
}

// Const, yet it changes the shared tree for a while: streamed children are appended and removed
// during the write. No other thread may use the document meanwhile. Their registration stays, so a
// second save calls Make for all of them again.
QByteArray TXmlDocument::SaveToXML() const {
  QString out;
  for (QDomNode n = FDocument.firstChild(); !n.isNull(); n = n.nextSibling()) WriteNode(out, n, 0, FContext);
  return out.toUtf8();
}

bool TXmlDocument::SetDecimalSeparator(QChar ASeparator) {
  if (!UsableSeparator(ASeparator)) return false;
  FContext->DecimalSeparator = ASeparator;
  return true;
}

// Starts from an empty document but keeps its decimal separator; unlike LoadFromXML, the builder
// does not take one from a Decimal attribute.
TXmlTreeBuilder::TXmlTreeBuilder(TXmlDocument& ADocument) : FDocument(ADocument) {
  FDocument.FDocument = QDomDocument();
  FDocument.FContext->AttributeOrder.clear();
  FDocument.FContext->Streamed.clear();
}

// To be called once for each token the reader has just read. True asks for more; false comes with
// the end tag of the root and on every later call, so a loop stops there and the reader can go on
// behind that element. Depth and attribute counts are not checked here.
bool TXmlTreeBuilder::Add(const QXmlStreamReader& AReader) {
  if (FEnded) return false;
  QDomDocument& doc = FDocument.FDocument;
  switch (AReader.tokenType()) {
    case QXmlStreamReader::StartElement: {
      QDomElement e = doc.createElement(AReader.qualifiedName().toString());
      const QXmlStreamAttributes attributes = AReader.attributes();
      if (!attributes.isEmpty()) {
        QStringList names;
        names.reserve(attributes.size());
        for (const QXmlStreamAttribute& a : attributes) {
          const QString name = a.qualifiedName().toString();
          e.setAttribute(name, a.value().toString());
          names << name;
        }
        // The tokens still carry the attribute order, so it is recorded at once and no second pass
        // over the text is needed.
        FDocument.FContext->AttributeOrder.insert(TDomNodeAccess::Identity(e), names);
      }
      if (FOpen.empty())
        doc.appendChild(e);
      else
        FOpen.back().appendChild(e);
      // FOpen is the chain from the root to the innermost open element. Its handles share their
      // nodes with the document, so appending to the last one extends the document's tree.
      FOpen.push_back(e);
      break;
    }
    case QXmlStreamReader::EndElement:
      if (!FOpen.empty()) FOpen.pop_back();
      // An end tag that arrives with nothing open also finishes the build, as when the reader
      // stands inside an outer element that has no child left.
      FEnded = FOpen.empty();
      break;
    case QXmlStreamReader::Characters:
      // Blank text between elements is dropped: kept, it would count as text beside them and stop
      // WriteNode from indenting.
      if (!FOpen.empty() && !AReader.isWhitespace()) {
        const QString text = AReader.text().toString();
        FOpen.back().appendChild(AReader.isCDATA() ? QDomNode(doc.createCDATASection(text))
                                                   : QDomNode(doc.createTextNode(text)));
      }
      break;
    // Comments, processing instructions and the XML declaration do not enter the tree, so a save
    // of it starts directly with the root element.
    default:
      break;
  }
  return !FEnded;
}
