#include "model/UKDescriptionReader.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include "model/UKPropBase.h"

namespace {

const QString sTransformations = QStringLiteral("Transformations");

// A whole number as the documents write them; false for anything else.
bool ReadNumber(QStringView AText, int64_t& AValue) {
  bool ok = false;
  AValue = AText.trimmed().toLongLong(&ok);
  return ok;
}

// The current element (the reader on its start) and everything in it, as a document's text.
QByteArray CopyElement(QXmlStreamReader& AReader) {
  QByteArray out;
  QXmlStreamWriter writer(&out);
  int depth = 0;
  while (true) {
    switch (AReader.tokenType()) {
      case QXmlStreamReader::StartElement:
        ++depth;
        writer.writeCurrentToken(AReader);
        break;
      case QXmlStreamReader::EndElement:
        writer.writeCurrentToken(AReader);
        if (--depth == 0) return out;
        break;
      case QXmlStreamReader::Characters:
        writer.writeCurrentToken(AReader);
        break;
      default:
        break;
    }
    if (AReader.readNext() == QXmlStreamReader::Invalid) return out;
  }
}

// Parses AText as a document of one element with the description's decimal separator.
void Parse(TXmlDocument& ADocument, const QByteArray& AText, QChar ADecimal) {
  QString error;
  if (!ADocument.LoadFromXML(AText, &error)) throw EConvertError(error.toStdString());
  ADocument.SetDecimalSeparator(ADecimal);
}

}  // namespace

TXmlNode TKElementParts::Keyframe(qsizetype AIndex) {
  FCurrent = TXmlDocument();
  Parse(FCurrent, FKeyframes.at(AIndex), FDecimal);
  return FCurrent.DocumentElement();
}

namespace {

// The current element (the reader on its start) in two texts: its keyframes (the child elements of
// its first "Transformations") each on its own, and the rest, the head.
void SplitElement(QXmlStreamReader& AReader, QList<QByteArray>& AKeyframes, QByteArray& AHead) {
  QXmlStreamWriter writer(&AHead);
  int depth = 0;
  int keyframesAt = 0;  // the depth of the first "Transformations" while the reader is in it
  bool split = false;
  while (true) {
    switch (AReader.tokenType()) {
      case QXmlStreamReader::StartElement:
        ++depth;
        if (keyframesAt != 0 && depth == keyframesAt + 1) {
          AKeyframes << CopyElement(AReader);
          --depth;
          break;
        }
        if (depth == 2 && !split && AReader.name() == sTransformations) {
          split = true;
          keyframesAt = depth;
        }
        writer.writeCurrentToken(AReader);
        break;
      case QXmlStreamReader::EndElement:
        writer.writeCurrentToken(AReader);
        if (depth == keyframesAt) keyframesAt = 0;
        if (--depth == 0) return;
        break;
      case QXmlStreamReader::Characters:
        // the blanks between keyframes go with them
        if (keyframesAt == 0 || depth != keyframesAt) writer.writeCurrentToken(AReader);
        break;
      default:
        break;
    }
    if (AReader.readNext() == QXmlStreamReader::Invalid) return;
  }
}

// Moves the reader to the start of the current element's next child; false at its end.
bool NextChild(QXmlStreamReader& AReader) {
  while (!AReader.atEnd()) {
    const QXmlStreamReader::TokenType token = AReader.readNext();
    if (token == QXmlStreamReader::StartElement) return true;
    if (token == QXmlStreamReader::EndElement || token == QXmlStreamReader::Invalid) return false;
  }
  return false;
}

// Moves the reader onto the root's start; false when there is none.
bool ToRoot(QXmlStreamReader& AReader) {
  AReader.setNamespaceProcessing(false);
  while (!AReader.atEnd())
    if (AReader.readNext() == QXmlStreamReader::StartElement) return true;
  return false;
}

}  // namespace

void TKDescriptionReader::Capture(QXmlStreamReader& AReader, TKElementParts& AParts) const {
  QByteArray head;
  AParts.FKeyframes.clear();
  SplitElement(AReader, AParts.FKeyframes, head);
  AParts.FDecimal = FDecimal;
  AParts.FCurrent = TXmlDocument();
  Parse(AParts.FHead, head, FDecimal);
}

bool TKDescriptionReader::ReadChild(const QString& AName, TKElementParts& AParts) {
  QXmlStreamReader reader(FData);
  if (!ToRoot(reader)) return false;
  while (NextChild(reader)) {
    if (reader.name() == AName) {
      Capture(reader, AParts);
      return true;
    }
    reader.skipCurrentElement();
  }
  return false;
}

bool TKDescriptionReader::ForEachObject(const std::function<bool(TKElementParts&)>& AVisit) {
  QXmlStreamReader reader(FData);
  if (!ToRoot(reader)) return false;
  while (NextChild(reader)) {
    if (reader.name() != QLatin1String("Objects")) {
      reader.skipCurrentElement();
      continue;
    }
    TKElementParts parts;
    while (NextChild(reader)) {
      Capture(reader, parts);
      if (!AVisit(parts)) return true;
    }
    return !reader.hasError();
  }
  return !reader.hasError();
}

bool TKDescriptionReader::Survey(TKDescriptionSurvey& ASurvey, QString* AError) {
  ASurvey = {};
  QXmlStreamReader reader(FData);
  reader.setNamespaceProcessing(false);
  const auto fail = [&](const QString& AText) {
    if (AError) *AError = AText;
    return false;
  };

  // What each open element is to the survey.
  enum TKind { kOther, kRoot, kOwn, kObjects, kObject, kKeyframes, kKeyframe };
  struct TOpen {
    TKind Kind = kOther;
    bool SeenKeyframes = false;  // an object or the own object: its first "Transformations" came
    int64_t Keyframes = 0;       // of an object: the keyframes counted so far
  };
  std::vector<TOpen> open;
  bool seenOwn = false, seenObjects = false;
  const auto closeObject = [&](const TOpen& AObject) { ASurvey.Keyframes += std::max<int64_t>(1, AObject.Keyframes); };

  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::DTD:
        return fail(QStringLiteral("Document type declarations are not accepted"));
      case QXmlStreamReader::EntityReference:
        return fail(QStringLiteral("Entity references are not accepted"));
      case QXmlStreamReader::StartElement: {
        if (int(open.size()) >= TXmlDocument::MaxDepth)
          return fail(QStringLiteral("The document nests deeper than %1 elements").arg(TXmlDocument::MaxDepth));
        const QXmlStreamAttributes attributes = reader.attributes();
        if (attributes.size() > TXmlDocument::MaxAttributes)
          return fail(QStringLiteral("An element carries more than %1 attributes").arg(TXmlDocument::MaxAttributes));
        const TKind parent = open.empty() ? kOther : open.back().Kind;
        TOpen element;
        if (open.empty()) {
          element.Kind = kRoot;
          ASurvey.RootName = reader.name().toString();
          const QStringView decimal = attributes.value(QLatin1String("Decimal"));
          if (decimal.size() == 1) ASurvey.Decimal = decimal.at(0);
        } else if (parent == kRoot && !seenOwn && reader.name() == QLatin1String("Object")) {
          seenOwn = true;
          element.Kind = kOwn;
        } else if (parent == kRoot && !seenObjects && reader.name() == QLatin1String("Objects")) {
          seenObjects = true;
          element.Kind = kObjects;
        } else if (parent == kObjects) {
          element.Kind = kObject;
          ++ASurvey.Objects;
          int64_t type = 0, start = 0, end = 0;
          TKDescriptionSurvey::TSpan span{0, INT64_MAX};
          if (ReadNumber(attributes.value(QLatin1String("TimeStart")), start)) span.Start = start;
          if (ReadNumber(attributes.value(QLatin1String("TimeEnd")), end)) span.End = end;
          ASurvey.Spans.push_back(span);
          if (ReadNumber(attributes.value(QLatin1String("Type")), type) && type == otImage) {
            const QString name = attributes.value(QLatin1String("MediaName")).toString();
            if (!name.isEmpty()) ASurvey.PictureNames << name;
          }
        } else if ((parent == kOwn || parent == kObject) && !open.back().SeenKeyframes &&
                   reader.name() == sTransformations) {
          open.back().SeenKeyframes = true;
          element.Kind = kKeyframes;
        } else if (parent == kKeyframes) {
          element.Kind = kKeyframe;
          ++open[open.size() - 2].Keyframes;
        } else if (parent == kKeyframe) {
          // A text property's text or a caption's, as it will be held: lone LFs become CR LF.
          int64_t type = 0;
          ReadNumber(attributes.value(QLatin1String("Type")), type);
          const QStringView text = type == ptText      ? attributes.value(QLatin1String("Text"))
                                   : type == ptCaption ? attributes.value(QLatin1String("Caption"))
                                                       : QStringView();
          const int64_t length = text.size() + (text.contains(u'\r') ? 0 : text.count(u'\n'));
          ASurvey.TextCharacters += length;
          ASurvey.LongestText = std::max(ASurvey.LongestText, length);
        }
        open.push_back(element);
        break;
      }
      case QXmlStreamReader::EndElement:
        if (!open.empty()) {
          if (open.back().Kind == kObject || open.back().Kind == kOwn) closeObject(open.back());
          open.pop_back();
        }
        break;
      default:
        break;
    }
  }
  if (!seenOwn) ++ASurvey.Keyframes;  // the project keeps a keyframe of its own
  if (reader.hasError())
    return fail(QStringLiteral("%1 (line %2, column %3)")
                    .arg(reader.errorString())
                    .arg(reader.lineNumber())
                    .arg(reader.columnNumber()));
  if (ASurvey.RootName.isEmpty()) return fail(QStringLiteral("The document has no root element"));
  return true;
}
