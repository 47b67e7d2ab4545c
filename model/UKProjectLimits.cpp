/*
 * Measures a project against fixed limits and refuses one that is too large by throwing
 * ELimitError with a text for the user. CheckDescriptionCounts and CheckCanvasSizes each stand
 * alone, while TKProjectBudget carries byte sums from step to step. CheckDescription has to run
 * first, because it sets the keyframe and text bytes that every later total includes; AddPicture
 * then adds pictures object by object, and CheckShown adds the busiest moment once all objects are
 * there. The budget's steps share Check, which sums the parts and words the refusal.
 */
#include "model/UKProjectLimits.h"

#include <QDomElement>
#include <QImageReader>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/UKLimits.h"
#include "foundation/UKMath.h"
#include "foundation/UKTimeTexts.h"
#include "model/UKDescriptionReader.h"
#include "model/UKObject.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "model/UKProjectMediaNames.h"

// A const at namespace scope is private to its file by default; the extern declaration in the
// header gives this one its outside linkage.
const QString sNotEnoughMemory = QStringLiteral("There is not enough memory to open the project.");

QString LimitNumber(int64_t AValue) { return QLocale(QLocale::English).toString(qlonglong(AValue)); }

namespace {

// The child elements of AElement, counted up to ALimit + 1 (enough to know it is past the limit).
int64_t CountChildElements(const QDomElement& AElement, int64_t ALimit) {
  // A null AElement has no children and gives 0, so callers need not test whether the element
  // exists.
  int64_t n = 0;
  for (QDomElement e = AElement.firstChildElement(); !e.isNull() && n <= ALimit; e = e.nextSiblingElement()) ++n;
  return n;
}

// The keyframes an "Object" element gives its object.
int64_t Keyframes(const QDomElement& AObject, int64_t ALimit) {
  return std::max<int64_t>(1, CountChildElements(AObject.firstChildElement(QStringLiteral("Transformations")), ALimit));
}

}  // namespace

void CheckDescriptionCounts(const TXmlNode& ARoot) {
  const QDomElement objects = ARoot.Element().firstChildElement(QStringLiteral("Objects"));
  const int64_t count = CountChildElements(objects, limits::kMaxObjects);
  if (count > limits::kMaxObjects)
    throw ELimitError(
        QStringLiteral("The project holds more than %1 objects.").arg(LimitNumber(limits::kMaxObjects)).toStdString());

  // The sum starts with the project's own element. Each step adds at most the limit + 1 and the
  // loop ends once the limit is passed, so a huge document is not walked to its end.
  int64_t keyframes = Keyframes(ARoot.Element().firstChildElement(QStringLiteral("Object")), limits::kMaxKeyframes);
  for (QDomElement e = objects.firstChildElement(); !e.isNull() && keyframes <= limits::kMaxKeyframes;
       e = e.nextSiblingElement())
    keyframes += Keyframes(e, limits::kMaxKeyframes);
  if (keyframes > limits::kMaxKeyframes)
    throw ELimitError(QStringLiteral("The project holds more than %1 keyframes.")
                          .arg(LimitNumber(limits::kMaxKeyframes))
                          .toStdString());
}

QString CanvasSizeError(int64_t AWidth, int64_t AHeight) {
  if (AWidth >= 1 && AHeight >= 1 && AWidth <= limits::kMaxCanvasSide && AHeight <= limits::kMaxCanvasSide)
    return QString();
  return QStringLiteral(
             "The canvas of %1 × %2 pixels cannot be exported: each side must lie between 1 and %3 "
             "pixels.")
      .arg(LimitNumber(AWidth), LimitNumber(AHeight), LimitNumber(limits::kMaxCanvasSide));
}

void CheckCanvasSizes(const TKObject& AProject) {
  for (const TKTransformation& keyframe : AProject.Transformations()) {
    // GetProperty may give null or another kind of property; the cast turns both into null, and
    // such a keyframe is skipped.
    const auto* size = keyframe.Properties
                           ? dynamic_cast<const IKProjectSizeModel*>(keyframe.Properties->GetProperty(ptProjectSize))
                           : nullptr;
    if (!size) continue;
    int32_t w = 0, h = 0;
    size->GetProjectSize(w, h);
    const QString error = CanvasSizeError(w, h);
    if (!error.isEmpty()) throw ELimitError(error.toStdString());
  }
}

// ---- the project as a whole ----

namespace {

// Rounds up, so that a part above zero never reads as 0 MB: 1 byte gives 1, 1,048,576 bytes give 1
// and 1,048,577 give 2.
QString Megabytes(int64_t ABytes) { return LimitNumber((ABytes + (1 << 20) - 1) >> 20); }

// The most objects shown at one time among spans [Start, End] (both ends shown).
int64_t MostAtOnce(const std::vector<TKDescriptionSurvey::TSpan>& ASpans) {
  // A sweep over time: +1 where a span starts, -1 just after its last moment. [0, 10] and [10, 20]
  // give +1 at 0, +1 at 10, -1 at 11 and -1 at 21, so 2 at once; with [0, 9] the first -1 falls at
  // 10, sorts before the +1 there, and the most stays 1.
  std::vector<std::pair<int64_t, int>> events;
  events.reserve(ASpans.size() * 2);
  for (const auto& span : ASpans) {
    // A span that ends before it starts is never shown; its -1 would come before its +1 and lower
    // the count for others.
    if (span.End < span.Start) continue;
    events.push_back({span.Start, 1});
    // End + 1 would overflow here, so an endless span gets no closing event and stays counted to
    // the last.
    if (span.End < INT64_MAX) events.push_back({span.End + 1, -1});
  }
  // at one time, what ends there has ended before what starts there counts
  std::sort(events.begin(), events.end());
  int64_t now = 0, most = 0;
  for (const auto& [at, step] : events) most = std::max(most, now += step);
  return most;
}

}  // namespace

void TKProjectBudget::CheckDescription(const TKDescriptionSurvey& ASurvey, const TKMediaNames& ANames) {
  // The plain counts are tested first, so a description past them is refused before any picture
  // file is opened.
  if (ASurvey.Objects > limits::kMaxObjects)
    throw ELimitError(
        QStringLiteral("The project holds more than %1 objects.").arg(LimitNumber(limits::kMaxObjects)).toStdString());
  if (ASurvey.Keyframes > limits::kMaxKeyframes)
    throw ELimitError(QStringLiteral("The project holds more than %1 keyframes.")
                          .arg(LimitNumber(limits::kMaxKeyframes))
                          .toStdString());
  if (MostAtOnce(ASurvey.Spans) > limits::kMaxObjectsAtOnce)
    throw ELimitError(QStringLiteral("The project shows more than %1 objects at one time.")
                          .arg(LimitNumber(limits::kMaxObjectsAtOnce))
                          .toStdString());
  if (ASurvey.LongestText > limits::kMaxTextLength)
    throw ELimitError(QStringLiteral("A text of the project is longer than %1 characters.")
                          .arg(LimitNumber(limits::kMaxTextLength))
                          .toStdString());
  FKeyframes = ASurvey.Keyframes;
  FTextBytes = ASurvey.TextCharacters * limits::kLaidOutCharacterBytes;
  // The pictures whose heads tell their size, each file once: a few kilobytes of a picture may
  // stand for hundreds of megabytes of pixels.
  QSet<QString> files;
  for (const QString& name : ASurvey.PictureNames) {
    const QString file = ANames.Resolve(name);
    if (file.isEmpty() || files.contains(file)) continue;
    files.insert(file);
    // size() reads the head without decoding the pixels. At 4 bytes a pixel, 4000 × 3000 counts as
    // 48,000,000 bytes; a file whose size can't be told adds nothing here.
    const QSize size = QImageReader(file).size();
    if (size.isValid()) FPictureHeads += int64_t(size.width()) * size.height() * 4;
  }
  Check(0, 0);
}

void TKProjectBudget::AddPicture(const TKObject& AObject) {
  const ID2D1Bitmap1& picture = AObject.MediaBitmap();
  if (!picture) {
    // A clip's frames, by the size saved with it: the clip refuses larger ones when first shown.
    const D2D1_SIZE_U size = AObject.PictureToCome();
    // There is no bitmap to recognise a repeat by, so each such object adds its own frame.
    if (size.width == 0 || size.height == 0) return;
    FPictureBytes += int64_t(size.width) * size.height * 4;
    Check(0, 0);
    return;
  }
  // Objects that share a bitmap count it once. The set holds bare addresses, so counted bitmaps
  // must stay alive while more are added.
  if (FPictures.contains(picture.get())) return;
  FPictures.insert(picture.get());
  const D2D1_SIZE_U size = picture->GetPixelSize();
  FPictureBytes += int64_t(size.width) * size.height * 4;
  Check(0, 0);
}

void TKProjectBudget::CheckShown(TKProject& AProject) {
  // The busiest moment: where the bitmaps of the objects shown together are largest.
  std::vector<std::pair<int64_t, int64_t>> events;
  // The same sweep as MostAtOnce, weighted by bytes. With 100 bytes shown from 0 to 5 and 50 from
  // 3 to 9, the running sum goes 100, 150, 50, 0, so the peak is 150 at time 3.
  for (const auto& object : AProject.Objects) {
    const int64_t bytes = ShownBitmapBytes(*object);
    if (bytes == 0 || object->TimeEnd() < object->TimeStart()) continue;
    events.push_back({object->TimeStart(), bytes});
    // Widened before adding 1, so an object ending at the largest int32_t does not wrap.
    events.push_back({int64_t(object->TimeEnd()) + 1, -bytes});
  }
  std::sort(events.begin(), events.end());
  int64_t now = 0, most = 0, at = 0;
  // Only a positive step can set a new peak, so the time kept is some object's TimeStart and fits
  // the int32_t passed on. The strict comparison keeps the earliest of equal peaks.
  for (const auto& [time, step] : events)
    if ((now += step) > most) {
      most = now;
      at = time;
    }
  Check(most, int32_t(at));
}

void TKProjectBudget::Check(int64_t AShownBytes, int32_t AShownAt) const {
  const int64_t keyframes = FKeyframes * limits::kKeyframeBytes;
  // The larger of the two, not their sum, since decoded pictures are largely those the heads
  // announced. With heads of 300 MB, decoding the first 120 MB leaves the part at 300.
  const int64_t pictures = std::max(FPictureBytes, FPictureHeads);
  const int64_t total = keyframes + FTextBytes + pictures + AShownBytes;
  if (total <= limits::kMaxProjectBytes) return;
  // What is too large, part by part.
  QStringList parts;
  // Parts of zero are left out. Each figure is rounded up by itself, so the parts may add up to
  // slightly more than the total.
  if (keyframes) parts << QStringLiteral("its %1 keyframes %2 MB").arg(LimitNumber(FKeyframes), Megabytes(keyframes));
  if (pictures) parts << QStringLiteral("its pictures %1 MB").arg(Megabytes(pictures));
  if (FTextBytes) parts << QStringLiteral("its texts %1 MB").arg(Megabytes(FTextBytes));
  if (AShownBytes)
    parts << QStringLiteral("the objects it shows at %1 %2 MB").arg(FormatTimeHMS(AShownAt), Megabytes(AShownBytes));
  throw ELimitError(QStringLiteral("The project needs %1 MB of memory, more than the %2 MB a project may take: %3.")
                        .arg(Megabytes(total), Megabytes(limits::kMaxProjectBytes), parts.join(QStringLiteral(", ")))
                        .toStdString());
}

int64_t ShownBitmapBytes(TKObject& AObject) {
  IKPaintModels* models = PaintModels();
  if (!models || !AObject.HasPlacement()) return 0;
  int64_t most = 0;
  for (const TKTransformation& keyframe : std::as_const(AObject).Transformations()) {
    TKPropBase* placement = keyframe.Properties ? keyframe.Properties->GetProperty(ptPlacement) : nullptr;
    if (!placement) continue;
    TKPropBase* border = keyframe.Properties->GetProperty(ptBackgroundBorder);
    const float b = TKObject::BorderSize(border);
    const D2D1_SIZE_F size = models->ScaledSize(placement);
    // As the object's bitmaps are made, a side held to what a bitmap may have.
    const auto side = [b](float AScaled) {
      // The border lies on both sides: a scaled side of 100 with a border of 3 gives 106, while
      // one below 1, or NaN, gives 7. An infinite side becomes 0 and is then held to 1.
      const double s = AScaled >= 1 ? double(AScaled) + 2.0 * b : 2.0 * b + 1;
      return std::clamp<int64_t>(Trunc(std::isfinite(s) ? s : 0), 1, MaxBitmapSide);
    };
    // A border doubles the bytes for its second bitmap of the same size: 200 × 100 without one
    // takes 80,000 bytes, with a border of 5 it takes 210 × 110 × 4 × 2 = 184,800.
    most = std::max(most, side(size.width) * side(size.height) * 4 * (b != 0 ? 2 : 1));
  }
  return most;
}
