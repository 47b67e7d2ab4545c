#pragma once
// The fixed table of the 33 outline shapes: the names the shape models store, whether the panel
// offers an adjustment for each, the value its thumbnail is drawn with, and which object kinds
// offer it. Row i of the table is picture i-1 in every shape image list.

#include <QLatin1String>
#include <QString>
#include <array>

#include "model/UKPropBase.h"

// Row numbers of the table (1-based, as the image lists count from row 1 = picture 0).
enum TKShapeRow : int {
  srNone = 0,  // not a name of the table
  srRectangle = 1,
  srRectangleAB,
  srRectangleCB,
  srRectangleLRB,
  srRectangleTBB,
  srRectangleLB,
  srRectangleTB,
  srRectangleBB,
  srRectangleRB,
  srTopLR,
  srTopRL,
  srBottomLR,
  srBottomRL,
  srTriangle,
  srStar,
  srHexagram,
  srCircle,
  srEllipse,
  srHexagon,
  srOctagon,
  srArrowR,
  srArrowL,
  srArrowB,
  srArrowT,
  srWave,
  srBalloonE,
  srBalloonR,
  srBalloonRR,
  srParallelogram,
  srLine,
  srArrow,
  srCheck,
  srCross
};
constexpr int ShapeCount = 33;

struct TKShapeInfo {
  QLatin1String Name;                             // the value a shape model stores in ShapeName
  int Adjustable = 0;                             // 1: the panel shows the Roundness slider
  float DefaultRoundness = 0;                     // what the thumbnail is drawn with
  QLatin1String Hint;                             // "Roundness", "Adjust", "Angle" or empty
  std::array<bool, ObjectTypeCount> Available{};  // per object kind, otBase .. otEnd
};

// Indexed 0..32: row i is ShapeCatalogue[i - 1].
extern const std::array<TKShapeInfo, ShapeCount> ShapeCatalogue;

// The row of a name compared exactly (case matters); srNone for any other text.
TKShapeRow ShapeRowOf(const QString& AName);
// The row's entry; row must lie in 1..33.
inline const TKShapeInfo& ShapeInfo(TKShapeRow ARow) { return ShapeCatalogue[size_t(ARow - 1)]; }
