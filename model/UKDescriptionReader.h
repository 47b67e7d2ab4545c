#pragma once
// A project description read as a stream, one element at a time, so that opening a project never
// holds the tree of the whole document (some 30 times the text; 600 MB for a description of 19 MB).
// A first pass surveys the document without building anything: it checks that it is well-formed and
// counts what the limits of a project are about. The next pass gives the root's children one at a
// time, each as a small document of its own built as the reader goes; the keyframes of an object
// ("Transformation" elements) are built one at a time, as they are read, from the same pass.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/Xml.h"

class QXmlStreamReader;
struct TKDescriptionStream;

// What a description holds, counted before anything is made of it.
struct TKDescriptionSurvey {
  QString RootName;
  QChar Decimal = QLatin1Char('.');
  int64_t Objects = 0;    // the child elements of the root's first "Objects"
  int64_t Keyframes = 0;  // of the project's own "Object" and of every object; one at least each
  // The texts of text properties and captions: all their characters, and the longest one.
  int64_t TextCharacters = 0;
  int64_t LongestText = 0;
  // Each object's time span as its element gives it (an absent start is 0, an absent end lasts to
  // the end of all times) and the media name of each picture object.
  struct TSpan {
    int64_t Start = 0, End = 0;
  };
  std::vector<TSpan> Spans;
  QStringList PictureNames;
};

// An element of the description in two parts: the element without the children of its first
// "Transformations" (its keyframes), and those children, each built only when it is read.
class TKElementParts {
public:
  TKElementParts();
  ~TKElementParts();
  TXmlNode Head() const { return FHead.DocumentElement(); }
  qsizetype KeyframeCount() const { return FCount; }
  // Keyframe AIndex, read in order (0, 1, 2 …), each once; the node stays valid until the next
  // call (one keyframe's tree at a time). Throws EConvertError when it cannot be read.
  TXmlNode Keyframe(qsizetype AIndex);

private:
  friend class TKDescriptionReader;
  void Reset(QChar ADecimal);
  // Reads the rest of the element when its keyframes come from the reader of the whole document.
  void Finish();

  TXmlDocument FHead;
  TXmlDocument FCurrent;
  QChar FDecimal = QLatin1Char('.');
  qsizetype FCount = 0;
  qsizetype FNext = 0;
  // Where the keyframes come from: the document's own reader, on the first keyframe's start while
  // FAtKeyframe, or else their texts, kept where the element has more after its keyframes.
  QXmlStreamReader* FLive = nullptr;
  bool FAtKeyframe = false;
  std::unique_ptr<TKDescriptionStream> FOwnStream;  // FLive's, when the parts hold it
  QList<QByteArray> FTexts;
};

class TKDescriptionReader {
public:
  // AData must outlive the reader.
  explicit TKDescriptionReader(const QByteArray& AData) : FData(AData) {}

  // The first pass: false, with the reason in AError, when the document is not well-formed XML,
  // has a document type or entity references, or nests deeper or carries more attributes per
  // element than the program's documents ever do (TXmlDocument's limits).
  bool Survey(TKDescriptionSurvey& ASurvey, QString* AError = nullptr);
  // The root's first child element named AName, in parts; false when there is none.
  bool ReadChild(const QString& AName, TKElementParts& AParts);
  // Each child element of the root's first "Objects", in document order; AVisit returns false to
  // stop. False when the document cannot be read to the end of "Objects".
  bool ForEachObject(const std::function<bool(TKElementParts&)>& AVisit);

  // The decimal separator of every element given out (the root's "Decimal"), as Survey read it.
  void SetDecimal(QChar ADecimal) { FDecimal = ADecimal; }

private:
  // What the survey found of an element with keyframes: how many, and whether children of its own
  // follow them (then they are kept as text while the rest of the head is read).
  struct TShape {
    int64_t Keyframes = 0;
    bool Trailing = true;
  };
  // The current element (the reader on its start) into AParts. Without AShape its keyframes are
  // left out; else they are read from AReader as they are asked for, unless the shape says they
  // cannot be. The reader ends on the element's end, or on its first keyframe's start.
  void Capture(QXmlStreamReader& AReader, TKElementParts& AParts, const TShape* AShape) const;

  const QByteArray& FData;
  QChar FDecimal = QLatin1Char('.');
  bool FSurveyed = false;
  TShape FOwn;
  std::vector<TShape> FObjects;
  // The names of the root's children, when there are few enough different ones to keep.
  QStringList FRootNames;
  bool FRootNamesKnown = false;
};
