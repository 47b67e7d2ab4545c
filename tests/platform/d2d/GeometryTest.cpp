// Numbers of the geometries: lengths, points and tangents at lengths, bounds and hit tests.

#include "platform/d2d/D2DContext.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

constexpr float kPi = 3.14159265f;

ID2D1Factory Factory() { return TD2DFactory::Create(); }

ID2D1PathGeometry Build(const std::function<void(TD2DGeometrySink&)>& ABuild) {
  auto g = Factory()->CreatePathGeometry();
  auto s = g->Open();
  ABuild(*s);
  EXPECT_EQ(s->Close(), S_OK);
  return g;
}

TEST(D2DMatrix, RowVectorsLeftFactorActsFirst) {
  const auto m = D2D1_MATRIX_3X2_F::Rotation(90) * D2D1_MATRIX_3X2_F::Translation(10, 0);
  const auto p = m.TransformPoint({1, 0});
  // turned first (clockwise on screen: +x goes to +y), then moved
  EXPECT_NEAR(p.x, 10, 1e-5);
  EXPECT_NEAR(p.y, 1, 1e-5);
  auto inv = m;
  ASSERT_TRUE(inv.Invert());
  const auto back = inv.TransformPoint(p);
  EXPECT_NEAR(back.x, 1, 1e-5);
  EXPECT_NEAR(back.y, 0, 1e-5);
  auto singular = D2D1_MATRIX_3X2_F::Scale(0, 1);
  EXPECT_FALSE(singular.Invert());
  // about a centre
  const auto r = D2D1_MATRIX_3X2_F::Rotation(180, {5, 5}).TransformPoint({0, 0});
  EXPECT_NEAR(r.x, 10, 1e-4);
  EXPECT_NEAR(r.y, 10, 1e-4);
}

TEST(D2DGeometry, LengthsOfSimpleShapes) {
  auto f = Factory();
  struct TCase {
    ID2D1Geometry G;
    float Length;
  } cases[] = {
      {f->CreateRectangleGeometry({0, 0, 30, 10}), 80},
      {f->CreateEllipseGeometry({{0, 0}, 10, 10}), 2 * kPi * 10},
      {f->CreateRoundedRectangleGeometry({{0, 0, 40, 20}, 5, 5}), 2 * (30 + 10) + 2 * kPi * 5},
      {f->CreateRoundedRectangleGeometry({{0, 0, 40, 20}, 50, 50}), 0}, // radii clamped to a 20 × 10 ellipse
      {f->CreateRectangleGeometry({5, 5, 5, 5}), 0},
  };
  for (auto& c : cases) {
    if (c.Length == 0 && c.G->GetBounds().right > 10) {
      // ellipse with radii 20 and 10 (Ramanujan)
      const float a = 20, b = 10, h = (a - b) * (a - b) / ((a + b) * (a + b));
      c.Length = kPi * (a + b) * (1 + 3 * h / (10 + std::sqrt(4 - 3 * h)));
    }
    EXPECT_NEAR(c.G->ComputeLength(nullptr, 0), c.Length, c.Length * 2e-3 + 1e-4);
  }
  // a transform scales the length; the tolerance does not make lengths coarse
  auto e = f->CreateEllipseGeometry({{0, 0}, 10, 10});
  const auto twice = D2D1_MATRIX_3X2_F::Scale(2, 2);
  EXPECT_NEAR(e->ComputeLength(&twice, 0), 4 * kPi * 10, 0.1);
  EXPECT_NEAR(e->ComputeLength(nullptr, 1.0f), 2 * kPi * 10, 0.02);
}

TEST(D2DGeometry, PointsAndTangentsAlongTheOutline) {
  auto f = Factory();
  auto r = f->CreateRectangleGeometry({0, 0, 30, 10});
  struct TCase {
    float S;
    D2D1_POINT_2F P, T;
  } rect[] = {{-5, {0, 0}, {1, 0}}, {10, {10, 0}, {1, 0}}, {35, {30, 5}, {0, 1}},
              {50, {20, 10}, {-1, 0}}, {75, {0, 5}, {0, -1}}, {500, {0, 0}, {0, -1}}};
  for (const auto& c : rect) {
    D2D1_POINT_2F p, t;
    ASSERT_EQ(r->ComputePointAtLength(c.S, nullptr, 0, &p, &t), S_OK);
    EXPECT_NEAR(p.x, c.P.x, 1e-3) << c.S;
    EXPECT_NEAR(p.y, c.P.y, 1e-3) << c.S;
    EXPECT_NEAR(t.x, c.T.x, 1e-3) << c.S;
    EXPECT_NEAR(t.y, c.T.y, 1e-3) << c.S;
  }
  // an ellipse starts at its leftmost point and runs clockwise on screen, over the top
  auto e = f->CreateEllipseGeometry({{50, 50}, 20, 20});
  const float quarter = 2 * kPi * 20 / 4;
  D2D1_POINT_2F p, t;
  e->ComputePointAtLength(0, nullptr, 0, &p, &t);
  EXPECT_NEAR(p.x, 30, 1e-3);
  EXPECT_NEAR(p.y, 50, 1e-3);
  EXPECT_NEAR(t.y, -1, 1e-3);
  e->ComputePointAtLength(quarter, nullptr, 0, &p, &t);
  EXPECT_NEAR(p.x, 50, 0.05);
  EXPECT_NEAR(p.y, 30, 0.05);
  EXPECT_NEAR(t.x, 1, 1e-3);
  e->ComputePointAtLength(quarter / 2, nullptr, 0, &p, &t);
  EXPECT_NEAR(std::hypot(p.x - 50, p.y - 50), 20, 0.02); // on the curve, not on a chord
  EXPECT_NEAR(t.x, std::sqrt(0.5f), 0.01);
  EXPECT_NEAR(t.y, -std::sqrt(0.5f), 0.01);
  // with a world transform the answer is in transformed space
  const auto m = D2D1_MATRIX_3X2_F::Rotation(90);
  r->ComputePointAtLength(10, &m, 0, &p, &t);
  EXPECT_NEAR(p.x, 0, 1e-3);
  EXPECT_NEAR(p.y, 10, 1e-3);
  EXPECT_NEAR(t.y, 1, 1e-3);
  // no segment at all
  auto empty = f->CreatePathGeometry();
  empty->Open()->Close();
  EXPECT_EQ(empty->ComputePointAtLength(1, nullptr, 0, &p, &t), E_FAIL);
}

TEST(D2DGeometry, ArcsEndWhereAskedAndBulgeTheRightWay) {
  for (auto sweep : {D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE}) {
    for (auto size : {D2D1_ARC_SIZE_SMALL, D2D1_ARC_SIZE_LARGE}) {
      auto g = Build([&](TD2DGeometrySink& k) {
        k.BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_HOLLOW);
        k.AddArc({{20, 0}, {20, 20}, 0, sweep, size});
        k.EndFigure(D2D1_FIGURE_END_OPEN);
      });
      const float len = g->ComputeLength(nullptr, 0);
      D2D1_POINT_2F end, mid;
      g->ComputePointAtLength(len, nullptr, 0, &end, nullptr);
      g->ComputePointAtLength(len / 2, nullptr, 0, &mid, nullptr);
      EXPECT_NEAR(end.x, 20, 1e-3);
      EXPECT_NEAR(end.y, 0, 1e-3);
      // clockwise from left to right on screen passes above (negative y)
      EXPECT_EQ(mid.y < 0, sweep == D2D1_SWEEP_DIRECTION_CLOCKWISE);
      const float smallArc = 20 * kPi / 3;
      EXPECT_NEAR(len, size == D2D1_ARC_SIZE_SMALL ? smallArc : 2 * kPi * 20 - smallArc, 0.05);
    }
  }
  // radii too small grow to reach the end point: a half circle
  auto g = Build([](TD2DGeometrySink& k) {
    k.BeginFigure({0, 0});
    k.AddArc({{20, 0}, {1, 1}, 0, D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL});
    k.EndFigure(D2D1_FIGURE_END_OPEN);
  });
  EXPECT_NEAR(g->ComputeLength(nullptr, 0), 10 * kPi, 0.02);
}

TEST(D2DGeometry, HitTestsOnRotatedAndCombinedShapes) {
  auto f = Factory();
  auto sq = f->CreateRectangleGeometry({-10, -10, 10, 10});
  const auto rot = D2D1_MATRIX_3X2_F::Rotation(45) * D2D1_MATRIX_3X2_F::Translation(100, 100);
  auto turned = f->CreateTransformedGeometry(sq, rot);
  // the rotated square reaches 14.1 along the axes but no longer fills its corners
  EXPECT_TRUE(turned->FillContainsPoint({113, 100}));
  EXPECT_FALSE(turned->FillContainsPoint({108, 108}));
  // the same through the world transform of the call
  EXPECT_TRUE(sq->FillContainsPoint({113, 100}, &rot));
  EXPECT_FALSE(sq->FillContainsPoint({108, 108}, &rot));
  const auto b = turned->GetBounds();
  EXPECT_NEAR(b.left, 100 - 14.142f, 1e-3);
  EXPECT_NEAR(b.bottom, 100 + 14.142f, 1e-3);

  // a ring: circle minus a smaller circle
  auto ring = f->CreatePathGeometry();
  auto sink = ring->Open();
  f->CreateEllipseGeometry({{0, 0}, 20, 20})->CombineWithGeometry(f->CreateEllipseGeometry({{0, 0}, 10, 10}).get(),
                                                                  D2D1_COMBINE_MODE_EXCLUDE, nullptr, 1, sink.get());
  ASSERT_EQ(sink->Close(), S_OK);
  struct TCase {
    D2D1_POINT_2F P;
    bool In;
  } ringCases[] = {{{0, 0}, false}, {{15, 0}, true}, {{0, -15}, true}, {{25, 0}, false}, {{9, 0}, false}};
  for (const auto& c : ringCases) EXPECT_EQ(ring->FillContainsPoint(c.P), c.In) << c.P.x << "," << c.P.y;
  EXPECT_NEAR(ring->ComputeArea(), kPi * (400 - 100), 5);

  // union and intersection of two overlapping squares, one rotated
  auto a = f->CreateRectangleGeometry({0, 0, 20, 20});
  const auto shift = D2D1_MATRIX_3X2_F::Rotation(45, {20, 20});
  for (auto mode : {D2D1_COMBINE_MODE_UNION, D2D1_COMBINE_MODE_INTERSECT, D2D1_COMBINE_MODE_XOR}) {
    auto out = f->CreatePathGeometry();
    auto s = out->Open();
    a->CombineWithGeometry(a.get(), mode, &shift, 1, s.get());
    s->Close();
    const bool corner = out->FillContainsPoint({19, 19});  // in both
    const bool onlyA = out->FillContainsPoint({2, 2});     // in the first only
    const bool outside = out->FillContainsPoint({-5, 30}); // in neither
    EXPECT_EQ(corner, mode != D2D1_COMBINE_MODE_XOR) << mode;
    EXPECT_EQ(onlyA, mode != D2D1_COMBINE_MODE_INTERSECT) << mode;
    EXPECT_FALSE(outside);
  }
}

TEST(D2DGeometry, StrokeHitTestsFollowCapsDashesAndUnstrokedSegments) {
  auto f = Factory();
  auto line = Build([](TD2DGeometrySink& k) {
    k.BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_HOLLOW);
    k.AddLine({100, 0});
    k.EndFigure(D2D1_FIGURE_END_OPEN);
  });
  auto style = [&](D2D1_CAP_STYLE cap, D2D1_DASH_STYLE dash = D2D1_DASH_STYLE_SOLID) {
    D2D1_STROKE_STYLE_PROPERTIES1 p;
    p.startCap = p.endCap = p.dashCap = cap;
    p.dashStyle = dash;
    return f->CreateStrokeStyle(p);
  };
  // beyond the end: flat covers nothing, square a box, round a disc, triangle a point
  struct TCase {
    D2D1_CAP_STYLE Cap;
    bool Tip, Corner;
  } caps[] = {{D2D1_CAP_STYLE_FLAT, false, false},
              {D2D1_CAP_STYLE_SQUARE, true, true},
              {D2D1_CAP_STYLE_ROUND, true, false},
              {D2D1_CAP_STYLE_TRIANGLE, true, false}};
  for (const auto& c : caps) {
    EXPECT_EQ(line->StrokeContainsPoint({104, 0}, 10, style(c.Cap).get()), c.Tip) << c.Cap;
    EXPECT_EQ(line->StrokeContainsPoint({104, 4}, 10, style(c.Cap).get()), c.Corner) << c.Cap;
  }
  EXPECT_TRUE(line->StrokeContainsPoint({50, 4}, 10));
  EXPECT_FALSE(line->StrokeContainsPoint({50, 6}, 10));
  // dashes of 2 widths on, 2 off: width 1 gives 0-2 on, 2-4 off
  EXPECT_TRUE(line->StrokeContainsPoint({1, 0}, 1, style(D2D1_CAP_STYLE_FLAT, D2D1_DASH_STYLE_DASH).get()));
  EXPECT_FALSE(line->StrokeContainsPoint({3, 0}, 1, style(D2D1_CAP_STYLE_FLAT, D2D1_DASH_STYLE_DASH).get()));
  // width 0 strokes nothing
  EXPECT_FALSE(line->StrokeContainsPoint({50, 0}, 0));

  // a square whose closing edge (and left side) is not stroked
  auto part = Build([](TD2DGeometrySink& k) {
    k.BeginFigure({0, 0});
    k.AddLine({10, 0});
    k.AddLine({10, 10});
    k.SetSegmentFlags(D2D1_PATH_SEGMENT_FORCE_UNSTROKED);
    k.AddLine({0, 10});
    k.EndFigure(D2D1_FIGURE_END_CLOSED);
  });
  EXPECT_TRUE(part->StrokeContainsPoint({5, 0}, 2));
  EXPECT_TRUE(part->StrokeContainsPoint({10, 5}, 2));
  EXPECT_FALSE(part->StrokeContainsPoint({5, 10}, 2));
  EXPECT_FALSE(part->StrokeContainsPoint({0, 5}, 2));
  EXPECT_TRUE(part->FillContainsPoint({5, 5})); // filling uses the whole figure
  EXPECT_NEAR(part->ComputeLength(), 40, 1e-4);
}

TEST(D2DGeometry, SinkStatesAndDegenerateInput) {
  auto g = Factory()->CreatePathGeometry();
  auto s = g->Open();
  ID2D1GeometrySink again;
  EXPECT_EQ(g->Open(&again), D2DERR_WRONG_STATE);
  s->AddLine({1, 1}); // no figure begun
  s->BeginFigure({0, 0});
  s->AddLine({5, 0});
  EXPECT_NE(s->Close(), S_OK); // a figure left open and a stray line
  EXPECT_EQ(s->Close(), D2DERR_WRONG_STATE);
  EXPECT_EQ(g->GetFigureCount(), 1u);
  // zero-area geometry: bounds, no fill, a length
  auto flat = Factory()->CreateRectangleGeometry({0, 5, 20, 5});
  EXPECT_FALSE(flat->FillContainsPoint({10, 5}));
  EXPECT_NEAR(flat->ComputeLength(), 40, 1e-4);
  EXPECT_EQ(flat->GetBounds().top, 5);
  EXPECT_EQ(flat->GetBounds().bottom, 5);
  // custom dashes without an array are refused
  D2D1_STROKE_STYLE_PROPERTIES1 p;
  p.dashStyle = D2D1_DASH_STYLE_CUSTOM;
  EXPECT_EQ(Factory()->CreateStrokeStyle(p), nullptr);
  // a pattern of zero-length dashes strokes a solid line instead of looping
  const float zeros[] = {0, 0};
  auto zs = Factory()->CreateStrokeStyle(p, zeros, 2);
  ASSERT_TRUE(zs);
  auto line = Factory()->CreateRectangleGeometry({0, 0, 1000, 1000});
  EXPECT_TRUE(line->StrokeContainsPoint({500, 0}, 1, zs.get()));
  // a very fine pattern on a long outline finishes
  const float fine[] = {0.001f, 0.001f};
  auto fs = Factory()->CreateStrokeStyle(p, fine, 2);
  EXPECT_TRUE(line->StrokeContainsPoint({500, 0}, 1, fs.get()));
}

} // namespace
