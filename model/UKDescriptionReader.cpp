#include "model/UKDescriptionReader.h"

#include <QBuffer>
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

// Moves the reader to the start of the next element; false at an end first.
bool NextStart(QXmlStreamReader& AReader) {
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

// The reader's current element, from its start, into ADocument; the reader ends on its end.
void Build(QXmlStreamReader& AReader, TXmlDocument& ADocument, QChar ADecimal) {
  TXmlTreeBuilder builder(ADocument);
  while (builder.Add(AReader))
    if (AReader.readNext() == QXmlStreamReader::Invalid) throw EConvertError(AReader.errorString().toStdString());
  ADocument.SetDecimalSeparator(ADecimal);
}

constexpr int kMaxRootNames = 64;

}  // namespace

// A reader of the description that decodes its text a block at a time as it goes: a reader given
// the whole text at once decodes all of it before its first token, every time one is made.
struct TKDescriptionStream {
  explicit TKDescriptionStream(const QByteArray& AData) {
    Buffer.setData(AData);
    Buffer.open(QIODevice::ReadOnly);
    Reader.setDevice(&Buffer);
    Reader.setNamespaceProcessing(false);
  }
  QBuffer Buffer;
  QXmlStreamReader Reader;
};

TKElementParts::TKElementParts() = default;
TKElementParts::~TKElementParts() = default;

void TKElementParts::Reset(QChar ADecimal) {
  FHead = TXmlDocument();
  FCurrent = TXmlDocument();
  FDecimal = ADecimal;
  FCount = 0;
  FNext = 0;
  FLive = nullptr;
  FAtKeyframe = false;
  FOwnStream.reset();
  FTexts.clear();
}

TXmlNode TKElementParts::Keyframe(qsizetype AIndex) {
  if (AIndex != FNext || AIndex >= FCount) throw EConvertError("A keyframe was read out of order");
  ++FNext;
  std::unique_ptr<QXmlStreamReader> text;
  QXmlStreamReader* reader = FLive;
  if (!reader) {
    text = std::make_unique<QXmlStreamReader>(FTexts.at(AIndex));
    text->setNamespaceProcessing(false);
    reader = text.get();
  }
  if (FAtKeyframe)
    FAtKeyframe = false;
  else if (!NextStart(*reader))
    throw EConvertError("A keyframe is missing");
  Build(*reader, FCurrent, FDecimal);
  return FCurrent.DocumentElement();
}

void TKElementParts::Finish() {
  if (!FLive) return;
  QXmlStreamReader& reader = *FLive;
  FLive = nullptr;
  if (FAtKeyframe) reader.skipCurrentElement();
  FAtKeyframe = false;
  // The keyframes not read, the end of their "Transformations" and of the element.
  int open = 2;
  while (open > 0 && !reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::StartElement:
        reader.skipCurrentElement();
        break;
      case QXmlStreamReader::EndElement:
        --open;
        break;
      case QXmlStreamReader::Invalid:
        return;
      default:
        break;
    }
  }
}

void TKDescriptionReader::Capture(QXmlStreamReader& AReader, TKElementParts& AParts, const TShape* AShape) const {
  AParts.Reset(FDecimal);
  TXmlTreeBuilder head(AParts.FHead);
  int keyframesAt = 0;  // the depth of the first "Transformations" while the reader is in it
  bool split = false;
  while (true) {
    bool take = true;
    if (AReader.tokenType() == QXmlStreamReader::StartElement) {
      if (keyframesAt != 0 && head.Depth() == keyframesAt) {
        take = false;
        if (!AShape) {
          AReader.skipCurrentElement();
        } else if (!AShape->Trailing) {
          // The head is whole: the keyframes are built from this reader as they are read.
          AParts.FLive = &AReader;
          AParts.FAtKeyframe = true;
          AParts.FCount = qsizetype(AShape->Keyframes);
          break;
        } else {
          AParts.FTexts << CopyElement(AReader);
        }
      } else if (head.Depth() == 1 && !split && AReader.name() == sTransformations) {
        split = true;
        keyframesAt = 2;
      }
    }
    if (take) {
      if (!head.Add(AReader)) break;
      if (head.Depth() < keyframesAt) keyframesAt = 0;
    }
    if (AReader.readNext() == QXmlStreamReader::Invalid) break;
  }
  if (!AParts.FLive) AParts.FCount = AParts.FTexts.size();
  AParts.FHead.SetDecimalSeparator(FDecimal);
}

bool TKDescriptionReader::ReadChild(const QString& AName, TKElementParts& AParts) {
  // A child the survey did not see is not looked for through the whole document.
  if (FRootNamesKnown && !FRootNames.contains(AName)) return false;
  auto stream = std::make_unique<TKDescriptionStream>(FData);
  QXmlStreamReader* reader = &stream->Reader;
  if (!ToRoot(*reader)) return false;
  while (NextStart(*reader)) {
    if (reader->name() == AName) {
      // The project's own element has keyframes; other children's are never read. Unsurveyed,
      // they are kept as text, as for an element with more after its keyframes.
      static const TShape unknown;
      const bool own = AName == QLatin1String("Object");
      Capture(*reader, AParts, !own ? nullptr : FSurveyed ? &FOwn : &unknown);
      if (AParts.FLive) AParts.FOwnStream = std::move(stream);
      return true;
    }
    reader->skipCurrentElement();
  }
  return false;
}

bool TKDescriptionReader::ForEachObject(const std::function<bool(TKElementParts&)>& AVisit) {
  TKDescriptionStream stream(FData);
  QXmlStreamReader& reader = stream.Reader;
  if (!ToRoot(reader)) return false;
  while (NextStart(reader)) {
    if (reader.name() != QLatin1String("Objects")) {
      reader.skipCurrentElement();
      continue;
    }
    TKElementParts parts;
    static const TShape unknown;
    size_t index = 0;
    while (NextStart(reader)) {
      Capture(reader, parts, index < FObjects.size() ? &FObjects[index] : &unknown);
      ++index;
      const bool more = AVisit(parts);
      parts.Finish();
      if (!more) return true;
    }
    return !reader.hasError();
  }
  return !reader.hasError();
}

bool TKDescriptionReader::Survey(TKDescriptionSurvey& ASurvey, QString* AError) {
  ASurvey = {};
  // The stream reader has done its quadratic work on an element before its counts can be seen.
  if (!CheckXmlShape(FData, AError)) return false;
  TKDescriptionStream stream(FData);
  QXmlStreamReader& reader = stream.Reader;
  const auto fail = [&](const QString& AText) {
    if (AError) *AError = AText;
    return false;
  };

  // What each open element is to the survey.
  enum TKind { kOther, kRoot, kOwn, kObjects, kObject, kKeyframes, kKeyframe };
  struct TOpen {
    TKind Kind = kOther;
    bool SeenKeyframes = false;  // an object or the own object: its first "Transformations" came
    bool Trailing = false;       // and a child came after it
    int64_t Keyframes = 0;       // of an object: the keyframes counted so far
  };
  FSurveyed = false;
  FOwn = TShape();
  FObjects.clear();
  FRootNames.clear();
  FRootNamesKnown = false;
  bool namesKnown = true;
  std::vector<TOpen> open;
  bool seenOwn = false, seenObjects = false;
  const auto closeObject = [&](const TOpen& AObject) {
    ASurvey.Keyframes += std::max<int64_t>(1, AObject.Keyframes);
    const TShape shape{AObject.Keyframes, AObject.Trailing};
    if (AObject.Kind == kOwn)
      FOwn = shape;
    else
      FObjects.push_back(shape);
  };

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
        if (parent == kRoot && namesKnown && !FRootNames.contains(reader.name())) {
          if (FRootNames.size() < kMaxRootNames)
            FRootNames << reader.name().toString();
          else
            namesKnown = false;
        }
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
        } else if ((parent == kOwn || parent == kObject) && open.back().SeenKeyframes) {
          open.back().Trailing = true;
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
  FSurveyed = true;
  FRootNamesKnown = namesKnown;
  return true;
}
