// TKObject: the click areas that the HTML5 page receives for an interactive object.
#include <algorithm>

#include "foundation/UKHtmlText.h"
#include "foundation/UKMath.h"
#include "model/UKInteractivityModels.h"
#include "model/UKObject.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"

namespace {

// The outline corners of a keyframe's placement in scene coordinates, its border (or a sketch's
// stroke) included, as they stand while that keyframe is in force.
TKPaintPoints KeyframeCorners(IKPaintModels& M, const TKPropList& ASet, TKPropBase* APlacement) {
  float delta = 0;
  if (TKPropBase* border = ASet.GetProperty(ptBackgroundBorder))
    delta = M.BorderDelta(border);
  else if (TKPropBase* sketch = ASet.GetProperty(ptSketch))
    delta = M.SketchThickness(sketch) / 2;
  TKPaintPoints points = M.TransformedPoints(APlacement, delta);
  const D2D1_POINT_2F p = M.Position(APlacement);
  for (auto& point : points) {
    point.x += p.x;
    point.y += p.y;
  }
  return points;
}

}  // namespace

QString TKObject::GetHTMLDataInteractivity(int32_t ATimeStart, int32_t ATimeEnd, const TD2D_MATRIX_3X2_F& ATransform) {
  QString text;
  IKPaintModels* m = PaintModels();
  if (!m) return text;
  const size_t count = FTransformations.size();
  for (size_t i = 0; i < count; ++i) {
    const TKPropList* set = FTransformations[i].Properties.get();
    if (!set) continue;
    TKPropBase* interactivity = set->GetProperty(ptInteractivity);
    TKPropBase* placement = set->GetProperty(ptPlacement);
    const auto* area = dynamic_cast<const IKInteractivityModel*>(interactivity);
    if (!area || !interactivity->GetChecked() || !placement) continue;
    // The span in which this keyframe holds: up to where the animation to the next one starts.
    const int64_t s = int64_t(FTimeStart) + FTransformations[i].Time;
    const int64_t e = i + 1 < count
                          ? int64_t(FTimeStart) + FTransformations[i + 1].Time - FTransformations[i + 1].AnimateDuration
                          : int64_t(FTimeEnd);
    if (s > ATimeEnd || e < ATimeStart) continue;

    // Each span gets the corners of its own keyframe's placement, not those at the playhead.
    const TKPaintPoints corners = KeyframeCorners(*m, *set, placement);
    if (!text.isEmpty()) text += QLatin1Char(',');
    text += QLatin1Char('{');
    for (int n = 1; n <= 4; ++n) {
      const D2D1_POINT_2F p = ATransform.TransformPoint(corners[size_t(n)]);
      if (n > 1) text += QLatin1Char(',');
      text += QStringLiteral("\"x%1\":%2,\"y%1\":%3").arg(n).arg(Round(p.x)).arg(Round(p.y));
    }
    text += QStringLiteral(",\"timestart\":%1,\"timeend\":%2,\"hand\":%3,\"event\":%4,\"action\":%5")
                .arg(std::max<int64_t>(s - ATimeStart, 0))
                .arg(e - ATimeStart)
                .arg(area->HandCursor())
                .arg(area->Event())
                .arg(area->Action());
    if (area->Action() == 2) {
      const int64_t target = FProject ? FProject->GetMarkerTime(area->MarkerCode()) : 0;
      text += QStringLiteral(",\"gototime\":%1").arg(target - ATimeStart);
    }
    if (area->Action() == 3) {
      // Only links a page may follow; any other text is left out of the page.
      const QString url = IsPageURL(area->URL()) ? area->URL().trimmed() : QString();
      text +=
          QStringLiteral(",\"url\":") + JsonScriptString(url) + QStringLiteral(",\"window\":%1").arg(area->Window());
    }
    text += QLatin1Char('}');
  }
  return text;
}
