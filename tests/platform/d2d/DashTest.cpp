// Dashed strokes: laid only where they can reach the target, with the pattern's phase kept across
// what is skipped, drawn at their average coverage where the target cannot show them apart, and
// refused rather than cut short where no target bounds the work.

#include "platform/d2d/D2DContext.h"
#include "tests/platform/HeapProbe.h"

#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>

namespace {

struct TCtx {
  ID2D1Factory F = TD2DFactory::Create();
  ID2D1DeviceContext C = F->CreateDevice()->CreateDeviceContext();

  ID2D1StrokeStyle Dashes(const std::vector<float>& ADashes, D2D1_CAP_STYLE ACap = D2D1_CAP_STYLE_FLAT) {
    D2D1_STROKE_STYLE_PROPERTIES1 p;
    p.dashStyle = D2D1_DASH_STYLE_CUSTOM;
    p.startCap = p.endCap = p.dashCap = ACap;
    return F->CreateStrokeStyle(p, ADashes.data(), uint32_t(ADashes.size()));
  }
  ID2D1Geometry Line(float x0, float x1, float y) {
    auto g = F->CreatePathGeometry();
    auto s = g->Open();
    s->BeginFigure({x0, y}, D2D1_FIGURE_BEGIN_HOLLOW);
    s->AddLine({x1, y});
    s->EndFigure(D2D1_FIGURE_END_OPEN);
    s->Close();
    return g;
  }
  QImage Draw(int w, int h, const ID2D1Geometry& G, float AWidth, const ID2D1StrokeStyle& AStyle,
              const D2D1_MATRIX_3X2_F& M = D2D1_MATRIX_3X2_F::Identity()) {
    D2D1_BITMAP_PROPERTIES1 p;
    p.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    auto target = C->CreateBitmap({uint32_t(w), uint32_t(h)}, nullptr, 0, p);
    C->SetTarget(target);
    C->BeginDraw();
    C->Clear({0, 0, 0, 0});
    C->SetTransform(M);
    C->DrawGeometry(G, C->CreateSolidColorBrush({0, 0, 0, 1}), AWidth, AStyle);
    EXPECT_EQ(C->EndDraw(), S_OK);
    C->SetTarget(nullptr);
    return target->Image().convertToFormat(QImage::Format_ARGB32);
  }
};

int WorstAlphaDifference(const QImage& A, const QImage& B) {
  int worst = 0;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) worst = std::max(worst, std::abs(qAlpha(A.pixel(x, y)) - qAlpha(B.pixel(x, y))));
  return worst;
}

TEST(D2DDashes, ALongDashedLineIsLaidOnlyWhereTheTargetSeesIt) {
  // 100,000 px of dashes 1.5 px long: 33,000 dashes, of which about 140 can be seen.
  TCtx t;
  const auto style = t.Dashes({1.5f, 1.5f});
  const auto whole = t.Line(0, 100000, 150);
  TD2DStrokePlan plan;
  TD2DStrokeView view{{-10, -10, 410, 310}, 1};
  view.MinPieceSpacing = kD2DMinDashSpacing;
  view.MaxPieces = kD2DMaxDashPieces;
  ASSERT_TRUE(D2DPlanStroke(*whole, 1, style.get(), plan, &view));
  const int pieces = plan.Path.elementCount() / 2; // a move and a line each
  EXPECT_GE(pieces, 136); // 410 px of the line lie in the view
  EXPECT_LE(pieces, 138);
  EXPECT_EQ(plan.Coverage, 1.f);

  // What shows is what a line of just the visible stretch shows, at the start and at the far end
  // (the end lies past where a step count would have stopped the dashes).
  struct TCase {
    float Shift;     // the part of the line from Shift on is drawn at x = 0
    float RefStart;  // a short line from here, with the pattern in the same phase
  } cases[] = {{0, 0}, {99700, 99600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shift);
    const auto M = D2D1_MATRIX_3X2_F::Translation(-c.Shift, 0);
    const QImage longLine = t.Draw(400, 300, whole, 1, style, M);
    const QImage shortLine = t.Draw(400, 300, t.Line(c.RefStart, std::min(c.Shift + 500, 100000.f), 150), 1, style, M);
    EXPECT_GT(qAlpha(longLine.pixel(200, 150)) + qAlpha(longLine.pixel(201, 150)), 40);
    EXPECT_LE(WorstAlphaDifference(longLine, shortLine), 8);
  }
  // past the line's end nothing is drawn
  const QImage end = t.Draw(400, 300, whole, 1, style, D2D1_MATRIX_3X2_F::Translation(-99700, 0));
  EXPECT_EQ(qAlpha(end.pixel(350, 150)), 0);
}

// Dashes closer than the target can tell apart are not laid: the stroke is drawn whole at the
// pattern's average coverage. So a pattern looks the same on either side of that bound and on
// either side of a tenth of a pixel, where it used to turn solid.
TEST(D2DDashes, PatternsTooFineToSeeAreDrawnAtTheirAverageCoverage) {
  TCtx t;
  const auto line = t.Line(0, 400, 50.5f);  // over row 50 exactly
  auto meanAlpha = [&](const ID2D1StrokeStyle& AStyle) {
    const QImage img = t.Draw(400, 100, line, 1, AStyle);
    double sum = 0;
    for (int x = 50; x < 350; ++x) sum += qAlpha(img.pixel(x, 50));
    return sum / 300;
  };
  const struct {
    const char* Name;
    std::vector<float> Dashes;
    D2D1_CAP_STYLE Cap;
    bool Laid;        // as dashes, or whole at the average
    double Coverage;  // of the pattern
  } rows[] = {
      {"1 px apart, laid", {1, 1}, D2D1_CAP_STYLE_FLAT, true, 0.5},
      {"0.9 px apart, averaged", {0.9f, 0.9f}, D2D1_CAP_STYLE_FLAT, false, 0.5},
      {"a tenth of a pixel a cycle", {0.05f, 0.05f}, D2D1_CAP_STYLE_FLAT, false, 0.5},
      {"just under a tenth", {0.049f, 0.049f}, D2D1_CAP_STYLE_FLAT, false, 0.5},
      {"a quarter on", {1, 3}, D2D1_CAP_STYLE_FLAT, true, 0.25},
      {"a quarter on, fine", {0.1f, 0.3f}, D2D1_CAP_STYLE_FLAT, false, 0.25},
      {"square caps", {0.1f, 0.9f}, D2D1_CAP_STYLE_SQUARE, false, 1.1},
      {"round dots", {0, 1.5f}, D2D1_CAP_STYLE_ROUND, false, M_PI / 4 / 1.5},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const ID2D1StrokeStyle style = t.Dashes(row.Dashes, row.Cap);
    TD2DStrokePlan plan;
    TD2DStrokeView view{{-10, -10, 410, 110}, 1};
    view.MinPieceSpacing = kD2DMinDashSpacing;
    ASSERT_TRUE(D2DPlanStroke(*line, 1, style.get(), plan, &view));
    EXPECT_EQ(plan.Coverage < 1, !row.Laid && row.Coverage < 1);
    if (!row.Laid) {
      EXPECT_NEAR(plan.Coverage, std::min(row.Coverage, 1.0), 1e-4);
    }
    EXPECT_NEAR(meanAlpha(style), 255 * std::min(row.Coverage, 1.0), 255 * 0.06);
  }
}

// A path of many segments that cross the target: the pieces follow its visible length, and where
// even that is out of proportion the stroke is drawn at its average, in bounded memory.
TEST(D2DDashes, AManySegmentPathAcrossTheTargetStaysInBounds) {
  TCtx t;
  auto zigzag = [&](int ASegments) {
    auto g = t.F->CreatePathGeometry();
    auto s = g->Open();
    s->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_HOLLOW);
    for (int i = 1; i <= ASegments; ++i) s->AddLine({i % 2 ? 400.f : 0.f, float(i % 7) * 50});
    s->EndFigure(D2D1_FIGURE_END_OPEN);
    s->Close();
    return g;
  };
  const struct {
    const char* Name;
    int Segments;
    float Dash;
    bool Laid;
  } rows[] = {
      {"200 segments, a fine pattern", 200, 0.3f, false},
      {"200 segments, dashes 3 px apart", 200, 1.5f, true},
      {"4000 segments, dashes 3 px apart", 4000, 1.5f, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    const auto g = zigzag(row.Segments);
    const auto style = t.Dashes({row.Dash, row.Dash});
    TD2DStrokePlan plan;
    TD2DStrokeView view{{-10, -10, 410, 310}, 1};
    view.MinPieceSpacing = kD2DMinDashSpacing;
    view.MaxPieces = kD2DMaxDashPieces;
    ASSERT_TRUE(D2DPlanStroke(*g, 1, style.get(), plan, &view));
    EXPECT_EQ(plan.Coverage == 1, row.Laid);
    EXPECT_LE(plan.Path.elementCount() / 2, int(kD2DMaxDashPieces));
    const int64_t peak = PeakResident();
    const QImage img = t.Draw(400, 300, g, 1, style);
    EXPECT_LT(PeakResident() - peak, int64_t(256) << 20);
    int painted = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x) painted += qAlpha(img.pixel(x, y)) > 0;
    EXPECT_GT(painted, 10000);
  }
}

TEST(D2DDashes, CurvesLeavingAndEnteringTheTargetKeepTheirPattern) {
  // A circle far larger than the target: only its top crosses it. The dashes drawn must be the
  // ones a plan of the whole circle lays there.
  TCtx t;
  const auto circle = t.F->CreateEllipseGeometry({{200, 1100}, 1000, 1000});
  struct TCase {
    const char* Name;
    ID2D1StrokeStyle Style;
  } cases[] = {{"dashes", t.Dashes({3, 2})}, {"dots", t.Dashes({0, 3}, D2D1_CAP_STYLE_ROUND)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const QImage drawn = t.Draw(400, 300, circle, 2, c.Style);
    TD2DStrokePlan plan;
    ASSERT_TRUE(D2DPlanStroke(*circle, 2, c.Style.get(), plan)); // the whole circle
    QImage reference(400, 300, QImage::Format_ARGB32_Premultiplied);
    reference.fill(0);
    QPainter p(&reference);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(D2DStrokeOutline(plan, 2, c.Style.get()), Qt::black);
    p.end();
    EXPECT_GT(qAlpha(drawn.pixel(200, 100)) + qAlpha(drawn.pixel(201, 100)) + qAlpha(drawn.pixel(202, 100)), 0);
    EXPECT_LE(WorstAlphaDifference(drawn, reference.convertToFormat(QImage::Format_ARGB32)), 8);
  }
}

TEST(D2DDashes, WithoutATargetAPatternTooFineForTheLengthIsRefusedWhole) {
  TCtx t;
  const auto style = t.Dashes({0.05f, 0.05f});
  const auto huge = t.Line(0, 1e8f, 0);
  auto widened = t.F->CreatePathGeometry();
  auto sink = widened->Open();
  EXPECT_EQ(huge->Widen(1, style.get(), nullptr, 0.25f, sink.get()), E_OUTOFMEMORY);
  sink->Close();
  EXPECT_EQ(widened->GetFigureCount(), 0u);
  // bounds that hold every dash: those of the undashed stroke
  const D2D1_RECT_F b = huge->GetWidenedBounds(1, style.get());
  EXPECT_NEAR(b.left, 0, 1e-3);
  EXPECT_NEAR(b.right, 1e8f, 1e3);
  EXPECT_NEAR(b.top, -0.5f, 1e-3);
  EXPECT_NEAR(b.bottom, 0.5f, 1e-3);
  // a hit test looks only near its point, so it answers on any length
  EXPECT_TRUE(huge->StrokeContainsPoint({50.025f, 0.2f}, 1, style.get()));
  EXPECT_FALSE(huge->StrokeContainsPoint({50.075f, 0.2f}, 1, style.get()));
  // a pattern that fits is still widened
  auto small = t.F->CreatePathGeometry();
  auto smallSink = small->Open();
  EXPECT_EQ(t.Line(0, 100, 0)->Widen(2, t.Dashes({2, 2}).get(), nullptr, 0.25f, smallSink.get()), S_OK);
  smallSink->Close();
  EXPECT_EQ(small->GetFigureCount(), 13u);
}

} // namespace
