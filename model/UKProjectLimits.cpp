#include "model/UKProjectLimits.h"

#include <QDomElement>
#include <QLocale>

#include "foundation/UKLimits.h"
#include "model/UKObject.h"
#include "model/UKProject.h"

const QString sNotEnoughMemory = QStringLiteral("There is not enough memory to open the project.");

QString LimitNumber(int64_t AValue) { return QLocale(QLocale::English).toString(qlonglong(AValue)); }

namespace {

// The child elements of AElement, counted up to ALimit + 1 (enough to know it is past the limit).
int64_t CountChildElements(const QDomElement& AElement, int64_t ALimit) {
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
