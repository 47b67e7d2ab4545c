// The outline of every catalogue shape, point by point, and the text boxes.

#include <cmath>

#include "ShapeTestSupport.h"
#include "properties/UKPropShape.h"
#include "properties/UKShapeBuilders.h"

namespace {

// Twice as wide as high, so a formula that takes the wrong side gives visibly wrong numbers.
// Values based on the shorter side use 100, and the centre is (100, 50).
const D2D1_RECT_F Box = {0, 0, 200, 100};

// One expected outline. In a recipe, M starts a figure, L is a stroked line, U a line that is
// filled but not stroked, and C a cubic with two controls and an end point. Z closes the figure,
// ZU closes it with an unstroked edge, and O leaves it open.
struct TOutlineCase {
  const char* Shape;
  D2D1_RECT_F Rect;
  // Its meaning depends on the shape. For "Rectangle AB" each 0.125 strokes one more side,
  // clockwise from the top left: 0.1 covers 0.1 / 0.125 = 0.8 of the top, up to x = 160, and 0.2
  // covers the top plus 0.6 of the right side, down to y = 60. For "Rectangle CB" it is a length
  // relative to the shorter side, so 0.3 gives corner arms of 30.
  float Roundness;
  // -1 asks for the whole outline, 0 and up for one stroked piece. "Rectangle CB" numbers its
  // corners clockwise from the top left as 0 to 3. Shapes made of separate pieces give an empty
  // outline for a number past the last piece, while "Line" and "Arrow R" ignore the number.
  int Segment;
  const char* Recipe;
};

// Goes through the public TKPropShape interface with a new shape for each call, so name and
// roundness never carry over between cases.
ID2D1Geometry Geometry(const char* AShape, const D2D1_RECT_F& ARect, float ARoundness, int ASegment = -1) {
  TKPropShape shape;
  shape.SetShapeName(QString::fromLatin1(AShape));
  shape.SetRoundness(ARoundness);
  return shape.GetGeometry(ARect, ASegment);
}

// clang-format off
const TOutlineCase OutlineCases[] = {
  // Partial borders: only the part that grows with the value is stroked.
  {"Rectangle AB", Box, 0, -1, "M 0 0 U 200 0 U 200 100 U 0 100 ZU"},
  {"Rectangle AB", Box, 0.1f, -1, "M 0 0 L 160 0 U 200 0 U 200 100 U 0 100 ZU"},
  {"Rectangle AB", Box, 0.2f, -1, "M 0 0 L 200 0 L 200 60 U 200 100 U 0 100 ZU"},
  {"Rectangle AB", Box, 0.3f, -1, "M 0 0 L 200 0 L 200 100 L 120 100 U 0 100 ZU"},
  {"Rectangle AB", Box, 0.4f, -1, "M 0 0 L 200 0 L 200 100 L 0 100 L 0 80 U 0 100 ZU"},
  {"Rectangle AB", Box, 0.5f, -1, "M 0 0 L 200 0 L 200 100 L 0 100 Z"},
  {"Rectangle CB", Box, 0.3f, -1,
   "M 0 30 L 0 0 L 30 0 U 170 0 L 200 0 L 200 30 U 200 70 L 200 100 L 170 100 U 30 100 L 0 100 L 0 70 U 0 30 Z"},
  {"Rectangle CB", Box, 0, -1, "M 0 0 U 200 0 U 200 100 U 0 100 ZU"},
  {"Rectangle CB", Box, 0.3f, 0, "M 0 30 L 0 0 L 30 0 O"},
  {"Rectangle CB", Box, 0.3f, 1, "M 170 0 L 200 0 L 200 30 O"},
  {"Rectangle CB", Box, 0.3f, 2, "M 200 70 L 200 100 L 170 100 O"},
  {"Rectangle CB", Box, 0.3f, 3, "M 30 100 L 0 100 L 0 70 O"},
  {"Rectangle CB", Box, 0, 2, "M 200 100 L 200 100 L 200 100 O"},  // a point
  {"Rectangle CB", Box, 0.3f, 4, ""},
  {"Rectangle LRB", Box, 0.1f, -1, "M 200 30 L 200 70 U 200 100 U 0 100 U 0 70 L 0 30 U 0 0 U 200 0 ZU"},
  {"Rectangle LRB", Box, 0.1f, 0, "M 200 30 L 200 70 O"},
  {"Rectangle LRB", Box, 0.1f, 1, "M 0 70 L 0 30 O"},
  {"Rectangle LRB", Box, 0.35f, -1, "M 160 0 L 200 0 L 200 100 L 160 100 U 40 100 L 0 100 L 0 0 L 40 0 ZU"},
  {"Rectangle LRB", Box, 0.35f, 0, "M 160 0 L 200 0 L 200 100 L 160 100 O"},
  {"Rectangle LRB", Box, 0.35f, 1, "M 40 100 L 0 100 L 0 0 L 40 0 O"},
  {"Rectangle LRB", Box, 0.1f, 2, ""},
  {"Rectangle TBB", Box, 0.1f, -1, "M 60 0 L 140 0 U 200 0 U 200 100 U 140 100 L 60 100 U 0 100 U 0 0 ZU"},
  {"Rectangle TBB", Box, 0.35f, -1, "M 0 20 L 0 0 L 200 0 L 200 20 U 200 80 L 200 100 L 0 100 L 0 80 ZU"},
  {"Rectangle TBB", Box, 0.1f, 0, "M 60 0 L 140 0 O"},
  {"Rectangle TBB", Box, 0.1f, 1, "M 140 100 L 60 100 O"},
  {"Rectangle TBB", Box, 0.35f, 0, "M 0 20 L 0 0 L 200 0 L 200 20 O"},
  {"Rectangle TBB", Box, 0.35f, 1, "M 200 80 L 200 100 L 0 100 L 0 80 O"},
  {"Rectangle LB", Box, 0.1f, -1, "M 200 0 U 200 100 U 0 100 U 0 70 L 0 30 U 0 0 U 200 0 ZU"},
  {"Rectangle LB", Box, 0.35f, -1, "M 200 0 U 200 100 U 40 100 L 0 100 L 0 0 L 40 0 ZU"},
  {"Rectangle TB", Box, 0.1f, -1, "M 60 0 L 140 0 U 200 0 U 200 100 U 0 100 U 0 0 ZU"},
  {"Rectangle TB", Box, 0.35f, -1, "M 0 20 L 0 0 L 200 0 L 200 20 U 200 100 U 0 100 U 0 80 ZU"},
  {"Rectangle BB", Box, 0.1f, -1, "M 0 0 U 200 0 U 200 100 U 140 100 L 60 100 U 0 100 U 0 0 ZU"},
  {"Rectangle BB", Box, 0.35f, -1, "M 0 20 U 0 0 U 200 0 U 200 80 L 200 100 L 0 100 L 0 80 ZU"},
  {"Rectangle RB", Box, 0.1f, -1, "M 200 30 L 200 70 U 200 100 U 0 100 U 0 0 U 200 0 ZU"},
  {"Rectangle RB", Box, 0.35f, -1, "M 160 0 L 200 0 L 200 100 L 160 100 U 0 100 U 0 0 U 160 0 ZU"},
  {"Top LR", Box, 0.25f, -1, "M 0 0 L 100 0 U 200 0 U 200 100 U 0 100 U 0 0 ZU"},
  {"Top RL", Box, 0.25f, -1, "M 200 0 L 100 0 U 0 0 U 0 100 U 200 100 U 200 0 ZU"},
  {"Bottom LR", Box, 0.25f, -1, "M 0 100 L 100 100 U 200 100 U 200 0 U 0 0 U 0 100 ZU"},
  {"Bottom RL", Box, 0.25f, -1, "M 200 100 L 100 100 U 0 100 U 0 0 U 200 0 U 200 100 ZU"},
  {"Bottom RL", Box, 0, -1, "M 0 0 U 200 0 U 200 100 U 0 100 ZU"},
  // Cut corners of the triangle.
  {"Triangle", Box, 0, -1, "M 100 0 L 200 100 L 0 100 L 100 0 Z"},
  {"Triangle", Box, 0.1f, -1,
   "M 90 10 C 90 10 100 0 110 10 L 190 90 C 190 90 200 100 185.8579 100 L 14.1421 100 C 14.1421 100 0 100 10 90 Z"},
  {"Hexagon", Box, 0.3f, -1, "M 71.1325 0 L 128.8675 0 L 157.735 50 L 128.8675 100 L 71.1325 100 L 42.265 50 Z"},
  {"Octagon", Box, 0.3f, -1,
   "M 79.28932 0 L 120.71068 0 L 150 29.28932 L 150 70.71068 L 120.71068 100 L 79.28932 100 L 50 70.71068 "
   "L 50 29.28932 Z"},
  // Block arrows: the notch grows with the value, the head is at most half the length.
  {"Arrow R", Box, 0.5f, -1, "M 30 50 L 0 20 L 100 20 L 100 0 L 200 50 L 100 100 L 100 80 L 0 80 Z"},
  {"Arrow R", {0, 0, 400, 100}, 0.5f, -1, "M 30 50 L 0 20 L 300 20 L 300 0 L 400 50 L 300 100 L 300 80 L 0 80 Z"},
  {"Arrow L", Box, 0.5f, -1, "M 170 50 L 200 20 L 100 20 L 100 0 L 0 50 L 100 100 L 100 80 L 200 80 Z"},
  {"Arrow B", {0, 0, 100, 200}, 0.5f, -1, "M 50 30 L 80 0 L 80 100 L 100 100 L 50 200 L 0 100 L 20 100 L 20 0 Z"},
  {"Arrow T", {0, 0, 100, 200}, 0.5f, -1, "M 50 170 L 20 200 L 20 100 L 0 100 L 50 0 L 100 100 L 80 100 L 80 200 Z"},
  {"Arrow R", Box, 0, 1, "M 0 50 L 0 20 L 100 20 L 100 0 L 200 50 L 100 100 L 100 80 L 0 80 Z"},
  // The wave: both cubics list the control at CX - W/8 first.
  {"Wave", Box, 0, -1, "M 0 20 C 75 0 125 40 200 20 L 200 80 C 75 100 125 60 0 80 Z"},
  {"Wave", Box, 0.25f, -1, "M 0 0 C 75 0 125 0 200 0 L 200 100 C 75 100 125 100 0 100 Z"},
  {"Wave", Box, 0.5f, -1, "M 0 20 C 75 40 125 0 200 20 L 200 80 C 75 60 125 100 0 80 Z"},
  {"Parallelogram", Box, 0, -1, "M 0 0 L 100 0 L 200 100 L 100 100 Z"},
  {"Parallelogram", Box, 0.25f, -1, "M 0 0 L 200 0 L 200 100 L 0 100 Z"},
  {"Parallelogram", Box, 0.5f, -1, "M 100 0 L 200 0 L 100 100 L 0 100 Z"},
  // Lines bend below 0.2 and above 0.3; the arrow head's return strokes are not drawn.
  {"Line", Box, 0, -1, "M 0 50 C 50 -10 150 -10 200 50 O"},
  {"Line", Box, 0.25f, -1, "M 0 50 L 200 50 O"},
  {"Line", Box, 0.2f, 3, "M 0 50 L 200 50 O"},
  {"Line", Box, 0.5f, -1, "M 0 50 C 50 110 150 110 200 50 O"},
  {"Arrow", Box, 0.2f, -1, "M 0 50 L 200 50 U 168.1548 25.7949 L 200 50 L 168.1548 74.2051 U 200 50 O"},
  {"Arrow", Box, 0.2f, 0, "M 0 50 L 200 50 O"},
  {"Arrow", Box, 0.2f, 1, "M 168.1548 25.7949 L 200 50 L 168.1548 74.2051 O"},
  {"Arrow", Box, 0, -1, "M 0 50 C 50 -10 150 -10 200 50 U 189.29425 11.45928 L 200 50 L 160 50 U 200 50 O"},
  {"Arrow", Box, 0.2f, 2, ""},
  {"Check", Box, 0.4f, -1, "M 73 55 L 86 69 L 133 25 O"},
  {"Cross", Box, 0.4f, -1, "M 0 0 L 200 100 U 200 0 L 0 100 O"},
  {"Cross", Box, 0.4f, 0, "M 0 0 L 200 100 O"},
  {"Cross", Box, 0.4f, 1, "M 200 0 L 0 100 O"},
  {"Cross", Box, 0.4f, 2, ""},
  // Values outside 0..0.5 follow the same formulas.
  {"Rectangle AB", Box, -0.1f, -1, "M 0 0 L -160 0 U 200 0 U 200 100 U 0 100 ZU"},
  {"Rectangle AB", Box, 0.7f, -1, "M 0 0 L 200 0 L 200 100 L 0 100 Z"},
  {"Top LR", Box, 0.75f, -1, "M 0 0 L 300 0 U 200 0 U 200 100 U 0 100 U 0 0 ZU"},
  {"Wave", Box, 0.75f, -1, "M 0 40 C 75 80 125 0 200 40 L 200 60 C 75 20 125 100 0 60 Z"},
  // Empty rectangles give degenerate figures, not failures.
  {"Triangle", {10, 10, 10, 10}, 0.25f, -1, "M 10 10 L 10 10 L 10 10 L 10 10 Z"},
  {"Arrow R", {0, 0, 200, 0}, 0.5f, -1, "M 0 0 L 0 0 L 200 0 L 200 0 L 200 0 L 200 0 L 200 0 L 0 0 Z"},
  {"Arrow", {0, 0, 0, 0}, 0, 1, "M 0 0 L 0 0 L 0 0 O"},
};
// clang-format on

TEST(ShapeGeometry, EveryRecipeGivesItsPoints) {
  for (const TOutlineCase& c : OutlineCases) {
    // Adds the shape, value and segment to failures inside the loop body; without it a mismatch
    // would not tell which table row it belongs to.
    SCOPED_TRACE(testing::Message() << c.Shape << " r=" << c.Roundness << " segment " << c.Segment);
    EXPECT_TRUE(SameOutline(Geometry(c.Shape, c.Rect, c.Roundness, c.Segment), c.Recipe));
  }
}

TEST(ShapeGeometry, RectangleIsARoundedRectangleGeometryOnlyAbove0) {
  // The radius is the value times the shorter side, 0.25 * 100 = 25, and is the same in both
  // directions. The cast also checks the kind of geometry, since it yields null for any other
  // class.
  auto rounded = std::dynamic_pointer_cast<TD2DRoundedRectangleGeometry>(Geometry("Rectangle", Box, 0.25f));
  ASSERT_TRUE(rounded);
  EXPECT_EQ(rounded->GetRoundedRect().rect, Box);
  EXPECT_FLOAT_EQ(rounded->GetRoundedRect().radiusX, 25);
  EXPECT_FLOAT_EQ(rounded->GetRoundedRect().radiusY, 25);
  // Zero and negative values both take the plain rectangle, so no negative radius reaches a
  // rounded one.
  for (const float r : {0.f, -0.3f}) {
    auto plain = std::dynamic_pointer_cast<TD2DRectangleGeometry>(Geometry("Rectangle", Box, r));
    ASSERT_TRUE(plain) << r;
    EXPECT_EQ(plain->GetRect(), Box);
  }
  // Beyond 0.5 the radii exceed the half size; the geometry clamps them.
  auto large = std::dynamic_pointer_cast<TD2DRoundedRectangleGeometry>(Geometry("Rectangle", Box, 2));
  ASSERT_TRUE(large);
  // The stored radius is still 2 * 100 = 200, because GetRoundedRect returns the value as it was
  // given.
  EXPECT_FLOAT_EQ(large->GetRoundedRect().radiusX, 200);
}

// Vertex 0 is the figure's start and vertex i is the end of segment i - 1, so a figure with n
// segments has vertices 0 to n. The lookups use at(), which throws on a bad index instead of
// reading past the end.
D2D1_POINT_2F Vertex(const ID2D1Geometry& AGeometry, size_t AIndex) {
  const TD2DFigure& f = AGeometry->Figures().Figures.at(0);
  return AIndex == 0 ? f.Start : f.Segments.at(AIndex - 1).P;
}

TEST(ShapeGeometry, StarAndHexagramPointsLieOnTheirCircles) {
  const ID2D1Geometry star = Geometry("Star", Box, 0);
  // Ten vertices need only nine segments, as the start is the first vertex and closing the figure
  // draws the last edge. The hexagram has twelve vertices and eleven segments for the same reason.
  ASSERT_EQ(star->Figures().Figures.at(0).Segments.size(), 9u);
  EXPECT_NEAR(Vertex(star, 0).x, 100, 1e-4);
  EXPECT_NEAR(Vertex(star, 0).y, 0, 1e-4);
  // Vertices alternate between the outer and an inner circle, 36 degrees apart. At 0 the inner
  // radius is 50 * 0.381966 = 19.098, so vertex 1 lies at 100 + 19.098 * sin 36 = 111.2257 and 50
  // - 19.098 * cos 36 = 34.5491. Vertex 2 is back on the radius of 50, at the same height, which
  // makes the star's arms straight.
  EXPECT_NEAR(Vertex(star, 1).x, 111.2257, 1e-4);
  EXPECT_NEAR(Vertex(star, 1).y, 34.5491, 1e-4);
  EXPECT_NEAR(Vertex(star, 2).x, 147.5528, 1e-4);
  EXPECT_NEAR(Vertex(star, 2).y, 34.5491, 1e-4);
  EXPECT_TRUE(star->Figures().Figures[0].Closed);

  const ID2D1Geometry hexagram = Geometry("Hexagram", Box, 0);
  ASSERT_EQ(hexagram->Figures().Figures.at(0).Segments.size(), 11u);
  // Here the step is 30 degrees and the inner radius 50 / sqrt(3) = 28.8675, giving 100 + 14.4338
  // and 50 - 25.
  EXPECT_NEAR(Vertex(hexagram, 1).x, 114.4338, 1e-4);
  EXPECT_NEAR(Vertex(hexagram, 1).y, 25, 1e-4);

  // At 0.5 the inner points reach the outer circle: a regular decagon and dodecagon.
  for (const char* name : {"Star", "Hexagram"}) {
    const ID2D1Geometry g = Geometry(name, Box, 0.5f);
    // One more than the segments, to count the start point as well.
    const size_t count = g->Figures().Figures.at(0).Segments.size() + 1;
    for (size_t i = 0; i < count; ++i) {
      const D2D1_POINT_2F p = Vertex(g, i);
      // Distance from the centre of Box; each vertex, inner ones included, has to be 50 away.
      EXPECT_NEAR(std::hypot(p.x - 100, p.y - 50), 50, 1e-4) << name << " " << i;
    }
  }
}

TEST(ShapeGeometry, CircleAndEllipseAreRingsWithTheirEllipsesAsSegments) {
  // Returns an ellipse full of -1 when the geometry is of another kind, so the comparison fails
  // with a readable value instead of dereferencing null.
  auto ellipse = [](const ID2D1Geometry& g) {
    auto e = std::dynamic_pointer_cast<TD2DEllipseGeometry>(g);
    return e ? e->GetEllipse() : D2D1_ELLIPSE{{-1, -1}, -1, -1};
  };
  // Segment 0 is the hole. Its radius is the outer one times 1.9 times the value: 50 * 1.9 * 0.25
  // = 23.75. The ellipse does this for each axis: at 0.1 the radii 100 and 50 give 19 and 9.5.
  EXPECT_FLOAT_EQ(ellipse(Geometry("Circle", Box, 0.25f, 0)).radiusX, 23.75f);
  EXPECT_FLOAT_EQ(ellipse(Geometry("Circle", Box, 0.25f, 1)).radiusX, 50);
  EXPECT_FLOAT_EQ(ellipse(Geometry("Circle", Box, 0.25f, 7)).radiusX, 50);  // any other number: the outer
  EXPECT_EQ(ellipse(Geometry("Circle", Box, 0.25f, 0)).point, Point2F(100, 50));
  EXPECT_FLOAT_EQ(ellipse(Geometry("Ellipse", Box, 0.1f, 0)).radiusX, 19);
  EXPECT_FLOAT_EQ(ellipse(Geometry("Ellipse", Box, 0.1f, 0)).radiusY, 9.5f);
  // Without a hole the whole outline and segment 0 are the outer ellipse itself.
  EXPECT_FLOAT_EQ(ellipse(Geometry("Ellipse", Box, 0, -1)).radiusX, 100);
  EXPECT_FLOAT_EQ(ellipse(Geometry("Ellipse", Box, 0, 0)).radiusY, 50);

  const ID2D1Geometry ring = Geometry("Circle", Box, 0.25f);
  // The hole is not part of the fill, so even the centre misses. The next two points straddle the
  // inner radius of 23.75, at 23 and 24.5.
  EXPECT_FALSE(ring->FillContainsPoint({100, 50}));
  EXPECT_FALSE(ring->FillContainsPoint({100 + 23, 50}));
  EXPECT_TRUE(ring->FillContainsPoint({100 + 24.5f, 50}));
  EXPECT_TRUE(ring->FillContainsPoint({100, 50 - 49}));
  EXPECT_FALSE(ring->FillContainsPoint({100 + 51, 50}));
  // The ring's area is about 6,082, so the tolerance of 40 allows an error of under one percent,
  // as curves may be approximated by short lines.
  EXPECT_NEAR(ring->ComputeArea(), M_PI * (50 * 50 - 23.75 * 23.75), 40);
}

TEST(ShapeGeometry, BalloonTailsRunClockwiseAroundTheBorder) {
  struct TTail {
    TKShapeRow Shape;
    float Roundness;
    const char* Recipe;
  };
  // The tip walks clockwise from the bottom right corner, one side for each 0.125. At 0.2 it has
  // done the bottom and 0.6 of the left side, so y = 100 - 60 = 40; at 0.3 it is 0.4 along the
  // top, at x = 80. The base runs through the centre, horizontal for a tip on the bottom or top
  // and vertical for one on the left or right. At 0.5 the tip is back at the start, but with the
  // vertical base.
  const TTail tails[] = {
      {srBalloonE, 0, "M 140 50 L 200 100 L 60 50 O"},      {srBalloonE, 0.125f, "M 140 50 L 0 100 L 60 50 O"},
      {srBalloonE, 0.2f, "M 100 70 L 0 40 L 100 30 O"},     {srBalloonR, 0.3f, "M 80 50 L 80 0 L 120 50 O"},
      {srBalloonRR, 0.45f, "M 100 70 L 200 60 L 100 30 O"}, {srBalloonR, 0.5f, "M 100 70 L 200 100 L 100 30 O"},
  };
  for (const TTail& t : tails) {
    SCOPED_TRACE(testing::Message() << int(t.Shape) << " r=" << t.Roundness);
    const ID2D1PathGeometry tail = BalloonTailGeometry(t.Shape, Box, t.Roundness);
    EXPECT_TRUE(SameOutline(tail, t.Recipe, 1e-3f));
    EXPECT_EQ(tail->Figures().FillMode, D2D1_FILL_MODE_WINDING);
  }
  // A shape without a tail gives null, not an empty geometry.
  EXPECT_EQ(BalloonTailGeometry(srCircle, Box, 0), nullptr);

  // The body with its tail: ellipse radii (90, 40), rectangles inset by 20.
  const ID2D1Geometry e = Geometry("Balloon E", Box, 0);
  EXPECT_TRUE(e->FillContainsPoint({100, 50}));
  // Outside the ellipse since (80 / 90)^2 + (38 / 40)^2 is about 1.69. At y = 88 the tail spans
  // roughly x = 166 to 186, so 180 is inside it.
  EXPECT_TRUE(e->FillContainsPoint({180, 88}));  // in the tail, outside the ellipse
  EXPECT_TRUE(e->FillContainsPoint({100, 12}));  // inside the ellipse's top
  EXPECT_FALSE(e->FillContainsPoint({100, 8}));  // above it
  EXPECT_FALSE(e->FillContainsPoint({5, 50}));
  const ID2D1Geometry r = Geometry("Balloon R", Box, 0);
  EXPECT_TRUE(r->FillContainsPoint({22, 22}));
  // Two pixels left of the inset edge at x = 20, and away from the tail, which leaves towards the
  // bottom right.
  EXPECT_FALSE(r->FillContainsPoint({18, 50}));
  // Below the body, which ends at y = 80; at this height the tail spans roughly x = 185 to 193.
  EXPECT_TRUE(r->FillContainsPoint({190, 94.5f}));  // in the tail
  const ID2D1Geometry rr = Geometry("Balloon RR", Box, 0);
  // The sharp-cornered "Balloon R" would contain this point, so it tells the two bodies apart.
  EXPECT_FALSE(rr->FillContainsPoint({21, 21}));  // the rounded corner
  EXPECT_TRUE(rr->FillContainsPoint({25, 25}));
}

TEST(ShapeGeometry, LinesBendByTheWidenedValue) {
  // A stored 0.3 lies just above 0.3 as a double: a curve with almost no bend.
  const ID2D1Geometry line = Geometry("Line", Box, 0.3f);
  const TD2DFigure& f = line->Figures().Figures.at(0);
  ASSERT_EQ(f.Segments.size(), 1u);
  // The limit is compared in double precision, where 0.3f is about 0.300000012 and so counts as
  // above 0.3. Comparing in float would make the two equal and turn this into a straight line.
  EXPECT_TRUE(f.Segments[0].Cubic);
  // The control point is off the line by only a few millionths, so the curve looks straight
  // although it is a cubic.
  EXPECT_NEAR(f.Segments[0].C1.y, 50, 1e-4);
  // 0.2 stored as a float is above 0.2: straight.
  EXPECT_FALSE(Geometry("Line", Box, 0.2f)->Figures().Figures.at(0).Segments[0].Cubic);
}

TEST(ShapeGeometry, UnstrokedPiecesAreFilledButNotStroked) {
  const ID2D1Geometry g = Geometry("Rectangle LRB", Box, 0.1f);
  // The fill is the whole rectangle.
  EXPECT_NEAR(g->ComputeArea(), 200 * 100, 1);
  // Only the two bars are stroked.
  EXPECT_TRUE(g->StrokeContainsPoint({200, 50}, 4));
  EXPECT_TRUE(g->StrokeContainsPoint({0, 50}, 4));
  EXPECT_FALSE(g->StrokeContainsPoint({100, 0}, 4));
  EXPECT_FALSE(g->StrokeContainsPoint({200, 90}, 4));
  EXPECT_FALSE(g->StrokeContainsPoint({0, 10}, 4));

  // Nothing at all is stroked at 0.
  const ID2D1Geometry none = Geometry("Top LR", Box, 0);
  // Points on the top, right and left edges, among them the corner where the stroked part of "Top
  // LR" would begin, in case a bar of length 0 still left a dot.
  for (const D2D1_POINT_2F p : {Point2F(0, 0), Point2F(100, 0), Point2F(200, 50), Point2F(0, 50)})
    EXPECT_FALSE(none->StrokeContainsPoint(p, 4)) << p.x << "," << p.y;
  // Being unstroked does not empty the shape: its fill is still there.
  EXPECT_TRUE(none->FillContainsPoint({100, 50}));
}

struct TTextCase {
  const char* Shape;
  D2D1_RECT_F Rect;
  float Roundness;
  // Many rows are the usable area less a margin of 5. For "Circle" that area is the 100 by 100
  // square in the middle, x from 50 to 150, which gives 55 to 145. "Arrow R" uses the shaft, y
  // from 20 to 80, which gives 25 to 75. "Star" and "Hexagram" take the extent of their points
  // with no margin.
  D2D1_RECT_F Expected;
};

TEST(ShapeGeometry, TextRectanglesKeepTheTextInsideTheShape) {
  // clang-format off
  const TTextCase cases[] = {
    {"Rectangle", Box, 0.25f, {11.25f, 11.25f, 188.75f, 88.75f}},
    {"Rectangle", Box, 0, {5, 5, 195, 95}},
    {"Circle", Box, 0.3f, {55, 5, 145, 95}},
    {"Ellipse", Box, 0.3f, {5, 5, 195, 95}},
    {"Star", Box, 0.3f, {52.447f, 0, 147.553f, 90.451f}},
    {"Hexagram", Box, 0, {56.6987f, 0, 143.3013f, 100}},
    {"Hexagon", Box, 0, {47.265f, 5, 152.735f, 95}},
    {"Octagon", Box, 0, {55, 5, 145, 95}},
    {"Octagon", {0, 0, 100, 100}, 0, {5, 5, 95, 95}},
    {"Arrow R", Box, 0, {5, 25, 195, 75}},
    {"Wave", Box, 0, {5, 25, 195, 75}},
    {"Arrow T", Box, 0, {45, 5, 155, 95}},
    {"Balloon RR", Box, 0, {25, 25, 175, 75}},
    {"Balloon E", {0, 0, 50, 200}, 0, {45, 45, 5, 155}},  // inverted, kept as it is
    {"Triangle", Box, 0.4f, {5, 5, 195, 95}},
    {"no such shape", Box, 0.4f, {5, 5, 195, 95}},
    {"rectangle", Box, 0.25f, {5, 5, 195, 95}},  // names are compared exactly
  };
  // clang-format on
  for (const TTextCase& c : cases) {
    SCOPED_TRACE(c.Shape);
    TKPropShape shape;
    shape.SetShapeName(QString::fromLatin1(c.Shape));
    shape.SetRoundness(c.Roundness);
    const D2D1_RECT_F r = shape.GetTextRectangle(c.Rect);
    // Edges are compared one by one and not as a width and height, because an expected rectangle
    // may be inverted: in a box 50 wide, insets of 45 from both sides put left at 45 and right at
    // 5.
    EXPECT_NEAR(r.left, c.Expected.left, 1e-3);
    EXPECT_NEAR(r.top, c.Expected.top, 1e-3);
    EXPECT_NEAR(r.right, c.Expected.right, 1e-3);
    EXPECT_NEAR(r.bottom, c.Expected.bottom, 1e-3);
  }
}

TEST(ShapeGeometry, AnEaseUsesTheStartShapesTextMargins) {
  TKPropShape shape;
  shape.SetShapeName(QStringLiteral("Animation"));
  // The names of the two shapes being eased between are held apart from the shape's own name,
  // which is "Animation" meanwhile.
  shape.AShapeName = QStringLiteral("Circle");
  shape.BShapeName = QStringLiteral("Rectangle");
  shape.SetRoundness(0.3f);
  // These are the circle's margins, the centred square less 5. The rectangle's would start much
  // further left, so a mix of both or the end shape's margins would fail here.
  EXPECT_EQ(shape.GetTextRectangle(Box), RectF(55, 5, 145, 95));
  // Looking up the start shape's margins must not leave its name behind in the shape.
  EXPECT_EQ(shape.ShapeName(), QStringLiteral("Animation"));
}

}  // namespace
