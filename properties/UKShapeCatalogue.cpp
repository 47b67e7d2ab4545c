/*
 * Holds the constant table that gives each outline shape its stored name, slider flag, thumbnail
 * roundness, hint and object kinds, and finds the row for a stored name. ShapeRowOf returns the
 * table index plus one and ShapeInfo takes the one off again, so the rows must stand in the order
 * of TKShapeRow: "Triangle" is at index 13 and srTriangle is 14. A row left out still compiles,
 * shifts all later shapes and leaves a blank entry at the end.
 */
#include "properties/UKShapeCatalogue.h"

#include <initializer_list>

namespace {

using TKAvailable = std::array<bool, ObjectTypeCount>;

// Starts with every flag false and sets the listed kinds, so a kind that is not named does not
// offer the shape. In the constexpr sets below, a kind outside the array stops the compilation.
constexpr TKAvailable Kinds(std::initializer_list<TKObjectType> AKinds) {
  TKAvailable a{};
  for (const TKObjectType k : AKinds) a[size_t(k)] = true;
  return a;
}

// The kinds that offer most shapes: everything drawn with an outline.
constexpr TKAvailable G = Kinds({otShape, otImage, otVideo, otScreenRecorder, otBlur, otText, otSketch, otZoomArea});
// G plus otKeystroke. The sets are written out in full, so a new outlined kind has to be added to
// each of them.
constexpr TKAvailable GK =
    Kinds({otShape, otImage, otVideo, otScreenRecorder, otBlur, otText, otSketch, otZoomArea, otKeystroke});
// The progress-bar styles are offered to the project as well.
constexpr TKAvailable PGK =
    Kinds({otProject, otShape, otImage, otVideo, otScreenRecorder, otBlur, otText, otSketch, otZoomArea, otKeystroke});

constexpr QLatin1String Roundness("Roundness");
constexpr QLatin1String Adjust("Adjust");
// Carried by the three balloons although their Adjustable is 0: a hint does not mean that the
// slider is shown.
constexpr QLatin1String Angle("Angle");
constexpr QLatin1String None("");

}  // namespace

// clang-format off
const std::array<TKShapeInfo, ShapeCount> ShapeCatalogue = {{
  {QLatin1String("Rectangle"),     1, 0.25f, Roundness, GK},
  {QLatin1String("Rectangle AB"),  1, 0.35f, Adjust,    PGK},
  {QLatin1String("Rectangle CB"),  1, 0.3f,  Adjust,    GK},
  {QLatin1String("Rectangle LRB"), 1, 0.35f, Adjust,    PGK},
  {QLatin1String("Rectangle TBB"), 1, 0.35f, Adjust,    PGK},
  {QLatin1String("Rectangle LB"),  1, 0.35f, Adjust,    GK},
  {QLatin1String("Rectangle TB"),  1, 0.35f, Adjust,    GK},
  {QLatin1String("Rectangle BB"),  1, 0.35f, Adjust,    GK},
  {QLatin1String("Rectangle RB"),  1, 0.35f, Adjust,    GK},
  {QLatin1String("Top LR"),        1, 0.35f, Adjust,    PGK},
  {QLatin1String("Top RL"),        1, 0.35f, Adjust,    PGK},
  {QLatin1String("Bottom LR"),     1, 0.35f, Adjust,    PGK},
  {QLatin1String("Bottom RL"),     1, 0.35f, Adjust,    PGK},
  {QLatin1String("Triangle"),      1, 0.25f, Roundness, G},
  {QLatin1String("Star"),          1, 0.0f,  Adjust,    G},
  {QLatin1String("Hexagram"),      1, 0.0f,  Adjust,    G},
  {QLatin1String("Circle"),        1, 0.0f,  Adjust,    G},
  {QLatin1String("Ellipse"),       1, 0.0f,  Adjust,    G},
  {QLatin1String("Hexagon"),       0, 0.25f, None,      G},
  {QLatin1String("Octagon"),       0, 0.25f, None,      G},
  {QLatin1String("Arrow R"),       1, 0.25f, Adjust,    G},
  {QLatin1String("Arrow L"),       1, 0.25f, Adjust,    G},
  {QLatin1String("Arrow B"),       1, 0.25f, Adjust,    G},
  {QLatin1String("Arrow T"),       1, 0.25f, Adjust,    G},
  {QLatin1String("Wave"),          1, 0.0f,  Adjust,    G},
  {QLatin1String("Balloon E"),     0, 0.0f,  Angle,     G},
  {QLatin1String("Balloon R"),     0, 0.0f,  Angle,     G},
  {QLatin1String("Balloon RR"),    0, 0.0f,  Angle,     G},
  {QLatin1String("Parallelogram"), 1, 0.4f,  Adjust,    G},
  {QLatin1String("Line"),          1, 0.25f, Adjust,    Kinds({otShape, otSketch})},
  {QLatin1String("Arrow"),         1, 0.25f, Adjust,    Kinds({otShape, otSketch})},
  {QLatin1String("Check"),         0, 0.25f, None,      Kinds({otSketch})},
  {QLatin1String("Cross"),         0, 0.25f, None,      Kinds({otSketch})},
}};
// clang-format on

TKShapeRow ShapeRowOf(const QString& AName) {
  // Names are compared whole, so "Arrow" passes over "Arrow R" at index 20 and matches index 30,
  // giving 31, srArrow.
  for (int i = 0; i < ShapeCount; ++i)
    if (AName == ShapeCatalogue[size_t(i)].Name) return TKShapeRow(i + 1);
  // Callers must test for srNone before calling ShapeInfo, which would index in front of the
  // table.
  return srNone;
}
