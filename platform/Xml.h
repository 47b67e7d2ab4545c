#pragma once
// The XML document of project descriptions, property copies and undo snapshots: an element tree on
// QtXml with child lookup by name, attributes with a presence test, and the value forms of the
// project files (integers in decimal, Booleans "true"/"false", fractions with the decimal separator
// that the document records in its "Decimal" attribute).

#include <QByteArray>
#include <QChar>
#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// A value in a document that cannot be converted to the type it is read as.
class EConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Shared by a document and every node taken from it.
struct TXmlContext {
  QChar DecimalSeparator = QLatin1Char('.');
  // The order in which each element got its attributes (the DOM keeps them in a hash), keyed by
  // the element's identity, so a saved document is the same bytes every time.
  QHash<const void*, QStringList> AttributeOrder;
  // Children made only while the document is written (TXmlNode::SetStreamedChildren), keyed like
  // the attribute order.
  struct TStreamed {
    QString Name;
    size_t Count = 0;
    std::function<void(size_t, class TXmlNode)> Make;
  };
  QHash<const void*, TStreamed> Streamed;
};

// One element of a document (a null node stands for "no element"). Nodes are cheap handles: copies
// refer to the same element, which lives as long as any handle of its document.
class TXmlNode {
public:
  TXmlNode() = default;
  TXmlNode(const QDomElement& AElement, std::shared_ptr<TXmlContext> AContext);

  bool IsNull() const { return FElement.isNull(); }
  explicit operator bool() const { return !IsNull(); }
  QString NodeName() const { return FElement.tagName(); }
  const QDomElement& Element() const { return FElement; }

  // Appends a new child element as the last child and returns it.
  TXmlNode AddChild(const QString& AName);
  // The first child element of that name, or a null node.
  TXmlNode ChildNode(const QString& AName) const;
  // Child elements in document order; text, comments and other nodes are not elements.
  QList<TXmlNode> ChildElements() const;
  bool HasChildElements() const;
  // ACount child elements named AName that are made only while the document is written, one at
  // a time: AMake fills the i-th, which is written and dropped before the next is made, so a long
  // list never stands as a tree. They come after the element's other children; nothing that reads
  // this tree sees them. AMake must stay valid until the document is written.
  void SetStreamedChildren(const QString& AName, size_t ACount, std::function<void(size_t, TXmlNode)> AMake);
  // Any child node at all, elements or not.
  bool HasChildNodes() const { return FElement.hasChildNodes(); }

  bool HasAttribute(const QString& AName) const { return FElement.hasAttribute(AName); }
  QString Attribute(const QString& AName) const { return FElement.attribute(AName); }
  void SetAttribute(const QString& AName, const QString& AValue);
  void SetAttribute(const QString& AName, const char* AValue) { SetAttribute(AName, QString::fromUtf8(AValue)); }
  void SetAttribute(const QString& AName, int32_t AValue);
  void SetAttribute(const QString& AName, uint32_t AValue);
  void SetAttribute(const QString& AName, bool AValue);
  void SetAttribute(const QString& AName, float AValue);
  void SetAttribute(const QString& AName, double AValue);

  // Readers take an attribute only when it is present and return whether it was; a present value
  // that does not convert throws EConvertError and leaves AValue as it was.
  bool ReadAttribute(const QString& AName, QString& AValue) const;
  bool ReadAttribute(const QString& AName, int32_t& AValue) const;
  bool ReadAttribute(const QString& AName, uint32_t& AValue) const;
  bool ReadAttribute(const QString& AName, bool& AValue) const;
  bool ReadAttribute(const QString& AName, float& AValue) const;
  bool ReadAttribute(const QString& AName, double& AValue) const;

  // The element's own text (the concatenated text children).
  QString Text() const { return FElement.text(); }
  void SetText(const QString& AText);
  void SetText(int32_t AValue);
  void SetText(bool AValue);
  void SetText(float AValue);

  QChar DecimalSeparator() const;
  std::shared_ptr<TXmlContext> Context() const { return FContext; }

  // Text forms under this node's decimal separator, for values kept as element text.
  QString FloatToText(double AValue) const;
  float TextToSingle(const QString& AText) const;

private:
  void PutAttribute(const QString& AName, const QString& AValue);

  QDomElement FElement;
  std::shared_ptr<TXmlContext> FContext;
};

class QXmlStreamReader;

class TXmlDocument {
public:
  TXmlDocument();

  // Replaces the tree with a single root element and returns it.
  TXmlNode CreateRoot(const QString& AName);
  TXmlNode DocumentElement() const;

  // Parses AData. False with AError set when it is not well-formed XML or nests deeper or carries
  // more attributes per element than a document of the program ever does (such input would take
  // the parser a very long time). After a successful parse the decimal separator is the one that
  // the root's "Decimal" attribute records, when it records a usable one.
  bool LoadFromXML(const QByteArray& AData, QString* AError = nullptr);
  // The document as UTF-8 text with an XML declaration, indented by two spaces. Attributes come
  // in the order they were first set (or read from the parsed text); the same tree always gives
  // the same bytes.
  QByteArray SaveToXML() const;

  QChar DecimalSeparator() const { return FContext->DecimalSeparator; }
  // Any single character that cannot be part of a number; others are refused (false).
  bool SetDecimalSeparator(QChar ASeparator);

  static constexpr int MaxDepth = 256;
  static constexpr int MaxAttributes = 512;

private:
  friend class TXmlTreeBuilder;
  QDomDocument FDocument;
  std::shared_ptr<TXmlContext> FContext;
};

// The value forms, usable on their own. Converters throw EConvertError with a message that quotes
// the text.
QString XmlBoolToStr(bool AValue);
bool XmlStrToBool(const QString& AText, QChar ADecimalSeparator = QLatin1Char('.'));
int32_t XmlStrToInt(const QString& AText);
// A colour or other 32-bit pattern: 0 to 4294967295, or a negative 32-bit number taken as its bits.
uint32_t XmlStrToUInt(const QString& AText);
// The shortest text that reads back as the same single-precision value.
QString XmlFloatToStr(float AValue, QChar ADecimalSeparator = QLatin1Char('.'));
QString XmlFloatToStr(double AValue, QChar ADecimalSeparator = QLatin1Char('.'));
// Accepts the separator given and also "."; not finite numbers are refused.
double XmlStrToFloat(const QString& AText, QChar ADecimalSeparator = QLatin1Char('.'));
float XmlStrToSingle(const QString& AText, QChar ADecimalSeparator = QLatin1Char('.'));

// Nesting depth and attributes per element (TXmlDocument's limits) counted over the raw text
// before any reader sees it: Qt's XML readers take time quadratic in both, so a small hostile
// file could stall them for minutes. A document type is refused unless AAllowDocType; then it is
// passed over, and the reader's own entity cap bounds what it can add.
bool CheckXmlShape(const QByteArray& AData, QString* AError, bool AAllowDocType = false);

// Builds a document's tree from the tokens of a stream reader that the caller moves along, so that
// an element read from a larger document needs no text of its own to be parsed again. The tree is
// what LoadFromXML makes of the same element: blank text is left out, attributes keep their order.
// The reader's checks are the caller's (a well-formed document without a document type, within
// TXmlDocument's depth and attribute limits).
class TXmlTreeBuilder {
public:
  // Empties ADocument, which gets the element whose start is the first token added.
  explicit TXmlTreeBuilder(TXmlDocument& ADocument);
  // Takes the reader's current token into the tree; false once the first element has ended.
  bool Add(const QXmlStreamReader& AReader);
  // How many elements are open (0 before the first and after it has ended).
  int Depth() const { return int(FOpen.size()); }

private:
  TXmlDocument& FDocument;
  std::vector<QDomElement> FOpen;
  bool FEnded = false;
};
