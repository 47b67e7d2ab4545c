/*
 * Copies an SVG document into a reduced XML form, gives the copy to QSvgRenderer and paints it
 * scaled into a viewport. Create runs the filter before the renderer sees a byte, and the same
 * pass collects the root element's attributes. The length and view box getters and Draw read these
 * collected strings and do not ask the renderer. Draw works out the placement anew at each call,
 * so a viewport size set after Create counts from the next drawing on. The device context just
 * passes its painter on to Draw.
 */
#include "platform/d2d/D2DSvg.h"

#include <QPainter>
#include <QStringList>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>

#include "platform/Xml.h"
#include "platform/d2d/D2DContext.h"

namespace {

// A reference that stays inside the document: a fragment of it or data carried inline.
bool IsInternalReference(QStringView AValue) {
  const QStringView v = AValue.trimmed();
  return v.startsWith(QLatin1Char('#')) || v.startsWith(QLatin1String("data:"), Qt::CaseInsensitive);
}

// The document as QtSvg is to read it: the same elements, attributes and text, without the DTD,
// processing instructions, unresolved entities and comments, and without links to other files.
// More than AMaxElements elements fail it before the renderer builds a node for any.
bool Sanitize(const QByteArray& AData, int AMaxElements, QByteArray& AOut, QHash<QString, QString>& ARoot,
              QString* AError) {
  if (!CheckXmlShape(AData, AError, true)) return false;
  QXmlStreamReader r(AData);
  QXmlStreamWriter w(&AOut);
  bool rootSeen = false;
  int elements = 0;
  while (!r.atEnd()) {
    switch (r.readNext()) {
      case QXmlStreamReader::StartElement: {
        // The root counts too: with a limit of 1 a lone "svg" element passes and its first child
        // fails.
        if (++elements > AMaxElements) {
          if (AError) *AError = QStringLiteral("The SVG drawing has more than %1 elements").arg(AMaxElements);
          return false;
        }
        if (!rootSeen) {
          if (r.name() != QLatin1String("svg")) {
            if (AError) *AError = QStringLiteral("The document is not an SVG picture");
            return false;
          }
          rootSeen = true;
          // Attributes with a namespace prefix are left out, so a prefixed "width" cannot replace
          // the plain one that the getters look up.
          for (const QXmlStreamAttribute& a : r.attributes())
            if (a.namespaceUri().isEmpty()) ARoot.insert(a.name().toString(), a.value().toString());
        }
        const QXmlStreamAttributes attributes = r.attributes();
        // name() is the local name, so this catches both "href" and "xlink:href".
        const bool linked = std::any_of(attributes.begin(), attributes.end(), [](const QXmlStreamAttribute& a) {
          return a.name() == QLatin1String("href") && !IsInternalReference(a.value());
        });
        // A picture kept in another file is left out whole; other elements only lose the link.
        if (linked && r.name() == QLatin1String("image")) {
          // Reads up to and including the picture's end tag. Its start tag was not written, so an
          // end tag reaching the writer would close the parent instead.
          r.skipCurrentElement();
          break;
        }
        w.writeStartElement(r.qualifiedName().toString());
        // The reader reports namespace declarations apart from the attributes. Without this loop
        // the prefixes in the qualified names written here would be undeclared in the copy.
        for (const QXmlStreamNamespaceDeclaration& ns : r.namespaceDeclarations()) {
          const QString name = ns.prefix().isEmpty() ? QStringLiteral("xmlns") : QStringLiteral("xmlns:") + ns.prefix();
          w.writeAttribute(name, ns.namespaceUri().toString());
        }
        for (const QXmlStreamAttribute& a : attributes) {
          if (a.name() == QLatin1String("href") && !IsInternalReference(a.value())) continue;
          w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
        }
        break;
      }
      case QXmlStreamReader::EndElement:
      case QXmlStreamReader::Characters:
      case QXmlStreamReader::StartDocument:
      case QXmlStreamReader::EndDocument:
        // The writer escapes the text again, so a "&lt;" in the source stays text in the copy and
        // does not open a tag.
        w.writeCurrentToken(r);
        break;
      default:
        break;
    }
  }
  // The reader ends its loop on a syntax error as well as at the end of the document, so the two
  // are told apart here. AOut may then hold a partial copy, which Create discards.
  if (r.hasError() || !rootSeen) {
    if (AError)
      *AError =
          r.hasError()
              ? QStringLiteral("The SVG document is damaged: %1 (line %2)").arg(r.errorString()).arg(r.lineNumber())
              : QStringLiteral("The document is not an SVG picture");
    return false;
  }
  return true;
}

// An SVG number at the start of AText; APos gets the index after it.
bool ParseNumber(QStringView AText, qsizetype& APos, double& AValue) {
  qsizetype i = APos;
  const qsizetype n = AText.size();
  auto digits = [&] {
    const qsizetype from = i;
    while (i < n && AText[i].isDigit() && AText[i].unicode() < 128) ++i;
    return i - from;
  };
  if (i < n && (AText[i] == QLatin1Char('+') || AText[i] == QLatin1Char('-'))) ++i;
  qsizetype count = digits();
  if (i < n && AText[i] == QLatin1Char('.')) {
    ++i;
    count += digits();
  }
  if (count == 0) return false;
  if (i < n && (AText[i] == QLatin1Char('e') || AText[i] == QLatin1Char('E'))) {
    // The exponent is tried with a second index and taken over when digits follow. "1e3" is read
    // whole as 1000, while "1em" stops after the 1 and leaves "em" as the unit.
    qsizetype e = i + 1;
    if (e < n && (AText[e] == QLatin1Char('+') || AText[e] == QLatin1Char('-'))) ++e;
    const qsizetype from = e;
    while (e < n && AText[e].isDigit() && AText[e].unicode() < 128) ++e;
    if (e > from) i = e;  // otherwise the "e" starts a unit ("em", "ex")
  }
  bool ok = false;
  AValue = AText.mid(APos, i - APos).toString().toDouble(&ok);
  // Refuses an overflowing number such as "1e999". APos moves on success alone, but AValue may
  // have been written by then.
  if (!ok || !std::isfinite(AValue)) return false;
  APos = i;
  return true;
}

bool IsSeparator(QChar AChar) { return AChar.isSpace() || AChar == QLatin1Char(','); }

}  // namespace

// Defined here because destroying the unique_ptr needs the complete QSvgRenderer, which the header
// merely declares.
TD2DSvgDocument::~TD2DSvgDocument() = default;

std::shared_ptr<TD2DSvgDocument> TD2DSvgDocument::Create(const QByteArray& AData, D2D1_SIZE_F AViewportSize,
                                                         QString* AError, int AMaxElements) {
  // The constructor is private, so make_shared could not call it.
  std::shared_ptr<TD2DSvgDocument> document(new TD2DSvgDocument);
  QByteArray clean;
  if (!Sanitize(AData, AMaxElements, clean, document->FRootAttributes, AError)) return nullptr;
  document->FRenderer = std::make_unique<QSvgRenderer>();
  if (!document->FRenderer->load(clean)) {
    if (AError) *AError = QStringLiteral("The SVG document cannot be read");
    return nullptr;
  }
  document->FViewport = AViewportSize;
  return document;
}

bool TD2DSvgDocument::GetRootLength(const QString& AName, float& AValue) const {
  const auto it = FRootAttributes.constFind(AName);
  if (it == FRootAttributes.constEnd()) return false;
  const QStringView text = QStringView(*it).trimmed();
  qsizetype pos = 0;
  double value = 0;
  if (!ParseNumber(text, pos, value)) return false;
  // The rest must equal a unit exactly, in lower case and with no blank before it. "12pt" gives 12
  // * 96 / 72 = 16 pixels and "2.54cm" gives 96; "50%" matches no entry.
  const QStringView unit = text.mid(pos);
  static const struct {
    const char* Unit;
    double Pixels;
  } units[] = {{"", 1},           {"px", 1},  {"in", 96}, {"cm", 96 / 2.54}, {"mm", 96 / 25.4},
               {"pt", 96.0 / 72}, {"pc", 16}, {"em", 16}, {"ex", 8}};
  for (const auto& u : units)
    if (unit == QLatin1String(u.Unit)) {
      AValue = float(value * u.Pixels);
      return true;
    }
  return false;  // a percentage, or no unit SVG knows
}

bool TD2DSvgDocument::GetRootViewBox(D2D1_SVG_VIEWBOX& ABox) const {
  const auto it = FRootAttributes.constFind(QStringLiteral("viewBox"));
  if (it == FRootAttributes.constEnd()) return false;
  const QStringView text(*it);
  double v[4] = {0, 0, 0, 0};
  qsizetype pos = 0;
  for (int k = 0; k < 4; ++k) {
    while (pos < text.size() && IsSeparator(text[pos])) ++pos;
    if (!ParseNumber(text, pos, v[k])) return false;
  }
  while (pos < text.size() && text[pos].isSpace()) ++pos;
  // A fifth number or other trailing text makes the whole box invalid, and ABox stays untouched. A
  // zero width or height passes here; Draw handles it.
  if (pos != text.size() || v[2] < 0 || v[3] < 0) return false;
  ABox = {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
  return true;
}

void TD2DSvgDocument::Draw(QPainter& APainter) const {
  const double vw = FViewport.width, vh = FViewport.height;
  // Written as a negated comparison so that a NaN size is turned away too.
  if (!FRenderer || !(vw > 0) || !(vh > 0)) return;
  D2D1_SVG_VIEWBOX box;
  const bool hasBox = GetRootViewBox(box);
  if (hasBox && (box.width <= 0 || box.height <= 0)) return;  // an empty view box shows nothing
  const QRectF source = hasBox ? QRectF(box.x, box.y, box.width, box.height) : QRectF(0, 0, vw, vh);

  // Where the view box lands in the viewport: "xMidYMid meet" unless the root says otherwise.
  QRectF target(0, 0, vw, vh);
  if (hasBox) {
    const QStringList words = FRootAttributes.value(QStringLiteral("preserveAspectRatio"))
                                  .simplified()
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A leading "defer" is stepped over, which moves the alignment and the "meet" or "slice" word
    // one place on.
    qsizetype i = !words.isEmpty() && words[0] == QLatin1String("defer") ? 1 : 0;
    const QString align = i < words.size() ? words[i] : QStringLiteral("xMidYMid");
    const bool slice = i + 1 < words.size() && words[i + 1] == QLatin1String("slice");
    if (align != QLatin1String("none")) {
      const double sx = vw / source.width(), sy = vh / source.height();
      // A 100 x 50 box in a 200 x 200 viewport has scales 2 and 4. "meet" takes 2 and fills 200 x
      // 100, with 50 free above and below; "slice" takes 4 and fills 400 x 200, so the centred
      // offset is -100 and the clip cuts both sides.
      const double s = slice ? std::max(sx, sy) : std::min(sx, sy);
      const double w = source.width() * s, h = source.height() * s;
      auto offset = [](QStringView AAlign, double ASpace) {
        if (AAlign == QLatin1String("Min")) return 0.0;
        if (AAlign == QLatin1String("Max")) return ASpace;
        return ASpace / 2;
      };
      // The names have a fixed shape: in "xMaxYMin" the three letters from index 1 place it across
      // and those from index 5 place it down. A word of another shape is centred.
      const bool known = align.size() == 8 && align.startsWith(QLatin1Char('x')) && align[4] == QLatin1Char('Y');
      const double ox = known ? offset(QStringView(align).mid(1, 3), vw - w) : (vw - w) / 2;
      const double oy = known ? offset(QStringView(align).mid(5, 3), vh - h) : (vh - h) / 2;
      target = QRectF(ox, oy, w, h);
    }
  }
  APainter.save();
  APainter.setClipRect(QRectF(0, 0, vw, vh), Qt::IntersectClip);
  // The renderer stretches this source rectangle onto target, so the aspect ratio has to be
  // settled in target beforehand.
  FRenderer->setViewBox(source);
  FRenderer->render(&APainter, target);
  APainter.restore();
}

// The context's part lives here, beside the document it draws.
void TD2DDeviceContext::DrawSvgDocument(const ID2D1SvgDocument& ADocument) {
  QPainter* p = Painter();
  if (!p || !ADocument) return;
  ADocument->Draw(*p);
}
