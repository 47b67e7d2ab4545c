// TKProject: the jump targets of the HTML5 player and the interactivity data of the exported page.
#include <utility>

#include "foundation/UKHtmlText.h"
#include "foundation/UKMath.h"
#include "model/UKInteractivityModels.h"
#include "model/UKProject.h"

namespace {

const QString sBeginning = QStringLiteral("Beginning");
const QString sEnd = QStringLiteral("End");

// A code is type × 1000 + id, so only ids 0 to 999 have one that names their object alone; an
// object with any other id would take the code of another object (or of the end).
bool HasOwnMarkerCode(const TKObject& AObject) { return AObject.ObjectId() >= 0 && AObject.ObjectId() < 1000; }

int32_t MarkerCodeOf(const TKObject& AObject) { return int32_t(AObject.ObjectType()) * 1000 + AObject.ObjectId(); }

}  // namespace

void TKProject::GetMarkerObjectsArray(TKMarkerObjectsArray& Arr) {
  Arr.clear();
  Arr.push_back({sBeginning, 0, 0});
  for (const auto& object : Objects)
    if (object->Marker() && HasOwnMarkerCode(*object))
      Arr.push_back({object->ObjectName(), MarkerCodeOf(*object), object->TimeStart()});
  // Ordered by time with the exchange selection the lists have always used (equal times may swap).
  for (size_t i = 1; i + 1 < Arr.size(); ++i)
    for (size_t j = i + 1; j < Arr.size(); ++j)
      if (Arr[j].ObjectTime < Arr[i].ObjectTime) std::swap(Arr[i], Arr[j]);
  Arr.push_back({sEnd, MarkerCodeEnd, FTimeEnd});
}

int32_t TKProject::GetMarkerTime(int32_t AObjectCode) {
  if (AObjectCode == 0) return 0;
  if (AObjectCode == MarkerCodeEnd) return FTimeEnd;
  if (AObjectCode < 0) return 0;
  const int32_t type = AObjectCode / 1000;
  const int32_t id = AObjectCode % 1000;
  for (const auto& object : Objects)
    if (object->Marker() && int32_t(object->ObjectType()) == type && object->ObjectId() == id)
      return object->TimeStart();
  return 0;
}

QString TKProject::GetHTMLDataInteractivity(int32_t ATimeStart, int32_t ATimeEnd, const TD2D_MATRIX_3X2_F& ATransform) {
  QString areas;
  for (const auto& object : Objects) {
    const QString text = object->GetHTMLDataInteractivity(ATimeStart, ATimeEnd, ATransform);
    if (text.isEmpty()) continue;
    if (!areas.isEmpty()) areas += QLatin1Char(',');
    areas += text;
  }
  QString result;
  if (!areas.isEmpty()) result = QStringLiteral("\"clickareas\":[") + areas + QLatin1Char(']');

  QString actions;
  for (const auto& object : Objects) {
    const auto* action = dynamic_cast<const IKActionModel*>(object->GetProperty(ptVideoAction, false));
    if (!action || action->Action() == 0) continue;
    const int64_t middle = (int64_t(object->TimeStart()) + object->TimeEnd()) / 2;
    if (middle < ATimeStart || middle > ATimeEnd) continue;
    if (!actions.isEmpty()) actions += QLatin1Char(',');
    actions += QStringLiteral("{\"time\":%1,\"action\":%2").arg(middle - ATimeStart).arg(action->Action());
    if (action->Action() == 2)
      actions += QStringLiteral(",\"gototime\":%1").arg(int64_t(GetMarkerTime(action->MarkerCode())) - ATimeStart);
    if (action->Action() == 3) {
      // Only links a page may follow; any other text is left out of the page.
      const QString url = IsPageURL(action->URL()) ? action->URL().trimmed() : QString();
      actions +=
          QStringLiteral(",\"url\":") + JsonScriptString(url) + QStringLiteral(",\"window\":%1").arg(action->Window());
    }
    actions += QLatin1Char('}');
  }
  if (!actions.isEmpty()) {
    if (!result.isEmpty()) result += QLatin1Char(',');
    result += QStringLiteral("\"videoactions\":[") + actions + QLatin1Char(']');
  }
  return result;
}
