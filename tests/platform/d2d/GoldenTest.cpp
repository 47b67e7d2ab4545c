// Pictures of every brush, geometry, stroke style, cap, layer mask, combination and transform,
// compared with references rendered once by this code and checked by eye.

#include "GoldenImage.h"
#include "platform/d2d/D2DContext.h"
#include "platform/d2d/D2DText.h"

#include <functional>

namespace {

// Draws small scenes through the Direct2D-style API into an offscreen bitmap and holds the
// finished pictures against stored references. Each test builds a fresh TScene, creates brushes
// and geometries from its factory and context, and issues the drawing calls inside the callback
// given to Render, which brackets them with BeginDraw and EndDraw. The returned image then goes to
// MatchesGolden under the name of its reference. Related cases share one picture at separate
// coordinates, so moving one or changing its size means a new reference for the whole picture.
struct TScene {
  ID2D1Factory F = TD2DFactory::Create();
  // Members are initialised in the order they are declared, so F has to stay above C, whose device
  // comes from it.
  ID2D1DeviceContext C = F->CreateDevice()->CreateDeviceContext();
  ID2D1Bitmap Target;

  // Makes a new target for every call, so two pictures of one scene share no pixels. The context
  // itself lives on, and nothing here resets its transform: a callback that sets one should put
  // the identity back. ABack defaults to opaque white, which shows through wherever ADraw paints
  // nothing or paints translucently.
  QImage Render(int AW, int AH, const std::function<void()>& ADraw, D2D1_COLOR_F ABack = {1, 1, 1, 1}) {
    D2D1_BITMAP_PROPERTIES1 p;
    p.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    Target = C->CreateBitmap({uint32_t(AW), uint32_t(AH)}, nullptr, 0, p);
    C->SetTarget(Target);
    C->BeginDraw();
    C->Clear(ABack);
    ADraw();
    // EXPECT, not ASSERT: ASSERT returns without a value, which a function returning QImage can't
    // do. After a failed EndDraw the picture is therefore still returned and compared.
    EXPECT_EQ(C->EndDraw(), S_OK);
    C->SetTarget(nullptr);
    return Target->Image();
  }
  ID2D1SolidColorBrush Solid(float r, float g, float b, float a = 1) { return C->CreateSolidColorBrush({r, g, b, a}); }
  ID2D1GradientStopCollection Stops(std::initializer_list<D2D1_GRADIENT_STOP> S,
                                    D2D1_EXTEND_MODE M = D2D1_EXTEND_MODE_CLAMP) {
    std::vector<D2D1_GRADIENT_STOP> v(S);
    return C->CreateGradientStopCollection(v.data(), uint32_t(v.size()), M);
  }
  // Four 4 by 4 quadrants in different colours, so that a flipped, mirrored or shifted copy can be
  // told from a right one. The values are stored as they stand, already premultiplied: 0x80808000
  // is yellow at half opacity, not a dark olive.
  ID2D1Bitmap Checker() {
    QImage img(8, 8, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) img.setPixel(x, y, x < 4 ? (y < 4 ? 0xffff0000 : 0xff00a000) : (y < 4 ? 0xff0000ff : 0x80808000));
    return C->CreateBitmapFromImage(img);
  }
  // ABuild has to end every figure it begins and leave the closing to this method; the geometry
  // can be drawn only once its sink is closed.
  ID2D1PathGeometry Path(const std::function<void(TD2DGeometrySink&)>& ABuild) {
    auto g = F->CreatePathGeometry();
    auto s = g->Open();
    ABuild(*s);
    EXPECT_EQ(s->Close(), S_OK);
    return g;
  }
};

TEST(D2DGolden, Brushes) {
  TScene s;
  const QImage img = s.Render(160, 80, [&] {
    // unsorted stops, one out of range: sorted, and the colour at 0 and 1 interpolated
    auto lin = s.C->CreateLinearGradientBrush({{0, 0}, {80, 0}}, nullptr,
                                              s.Stops({{1.5f, {0, 0, 1, 1}}, {0.f, {1, 0, 0, 1}}, {0.5f, {0, 1, 0, 0.5f}}}));
    // The axis is as long as the rectangle is wide, so the right edge lies at position 1, halfway
    // between the stops at 0.5 and 1.5: between green and blue, with alpha near 0.75.
    s.C->FillRectangle({0, 0, 80, 40}, lin);
    D2D1_BRUSH_PROPERTIES bp;
    bp.opacity = 0.8f;
    // The second pair is an offset from the centre, so the yellow starts at (130, 15). The ellipse
    // filled with it is 2 px smaller each way than the gradient's radii of 40 and 20.
    auto rad = s.C->CreateRadialGradientBrush({{120, 20}, {10, -5}, 40, 20}, &bp,
                                              s.Stops({{0.f, {1, 1, 0, 1}}, {1.f, {0.5f, 0, 0.5f, 1}}}));
    s.C->FillEllipse({{120, 20}, 38, 18}, rad);
    // one stop: its colour everywhere; none: nothing
    auto one = s.C->CreateLinearGradientBrush({{0, 40}, {40, 40}}, nullptr, s.Stops({{0.3f, {0, 0.6f, 0.6f, 1}}}));
    s.C->FillRectangle({0, 44, 36, 78}, one);
    auto none = s.C->CreateLinearGradientBrush({{0, 40}, {40, 40}}, nullptr, s.C->CreateGradientStopCollection(nullptr, 0));
    s.C->FillRectangle({40, 44, 76, 78}, none);
    // bitmap brush: wrap, mirror, clamp
    D2D1_BITMAP_BRUSH_PROPERTIES1 wrap{D2D1_EXTEND_MODE_WRAP, D2D1_EXTEND_MODE_WRAP, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR};
    // The tiles are anchored at the origin, not at the rectangle's corner. At (80, 44) the wrapped
    // position is 80 mod 8 = 0 and 44 mod 8 = 4, so the corner starts in the green quadrant.
    s.C->FillRectangle({80, 44, 106, 78}, s.C->CreateBitmapBrush(s.Checker(), &wrap));
    D2D1_BITMAP_BRUSH_PROPERTIES1 mirror{D2D1_EXTEND_MODE_MIRROR, D2D1_EXTEND_MODE_MIRROR, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR};
    // Mirroring repeats every 16 px. Column 107 is 11 within its period and reads back as column
    // 4, row 44 is 12 and reads as row 3, so this corner starts blue.
    s.C->FillRectangle({107, 44, 133, 78}, s.C->CreateBitmapBrush(s.Checker(), &mirror));
    D2D1_BITMAP_BRUSH_PROPERTIES1 clamp{D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR};
    D2D1_BRUSH_PROPERTIES at;
    // Puts the bitmap at 140 to 148 across and 56 to 64 down. The ellipse reaches past it on all
    // four sides, so each edge of the bitmap is seen stretched outwards.
    at.transform = D2D1_MATRIX_3X2_F::Translation(140, 56);
    s.C->FillEllipse({{147, 61}, 12, 16}, s.C->CreateBitmapBrush(s.Checker(), &clamp, &at));
  });
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("brushes")));
}

TEST(D2DGolden, GeometriesAndCombinations) {
  TScene s;
  auto blue = s.Solid(0.1f, 0.3f, 0.9f);
  auto black = s.Solid(0, 0, 0);
  const QImage img = s.Render(200, 100, [&] {
    s.C->FillGeometry(s.F->CreateRoundedRectangleGeometry({{5, 5, 45, 45}, 10, 6}), blue);
    s.C->DrawGeometry(s.F->CreateEllipseGeometry({{75, 25}, 22, 14}), black, 3);
    // a path of lines, Béziers and arcs, one figure open and hollow
    auto p = s.Path([](TD2DGeometrySink& k) {
      k.SetFillMode(D2D1_FILL_MODE_WINDING);
      k.BeginFigure({110, 40}, D2D1_FIGURE_BEGIN_FILLED);
      k.AddBezier({{115, 0}, {140, 0}, {150, 30}});
      // The ends are 20 px apart, exactly the diameter, so this is a half circle and the small or
      // large choice makes no difference; the sweep direction alone sends it over the top.
      k.AddArc({{170, 30}, {10, 10}, 0, D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL});
      k.AddLine({190, 45});
      k.EndFigure(D2D1_FIGURE_END_CLOSED);
      // A hollow figure is left out by FillGeometry but still stroked by DrawGeometry, so this arc
      // shows only as a black line.
      k.BeginFigure({110, 48}, D2D1_FIGURE_BEGIN_HOLLOW);
      k.AddArc({{190, 48}, {60, 15}, 0, D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE, D2D1_ARC_SIZE_SMALL});
      k.EndFigure(D2D1_FIGURE_END_OPEN);
    });
    s.C->FillGeometry(p, s.Solid(1, 0.6f, 0));
    s.C->DrawGeometry(p, black, 1.5f);
    // the four combinations of a square and a circle
    auto sq = s.F->CreateRectangleGeometry({0, 0, 30, 30});
    auto ci = s.F->CreateEllipseGeometry({{30, 30}, 16, 16});
    const D2D1_COMBINE_MODE modes[] = {D2D1_COMBINE_MODE_UNION, D2D1_COMBINE_MODE_INTERSECT, D2D1_COMBINE_MODE_XOR,
                                       D2D1_COMBINE_MODE_EXCLUDE};
    for (int i = 0; i < 4; ++i) {
      auto out = s.F->CreatePathGeometry();
      auto sink = out->Open();
      const auto shift = D2D1_MATRIX_3X2_F::Translation(5 + i * 48.f, 55);
      auto a = s.F->CreateTransformedGeometry(sq, shift);
      // The square in a is already moved; the circle is not, so the same shift goes in as the
      // transform of the input geometry. Without it the circle would stay near the origin and the
      // shapes would no longer overlap as meant. For EXCLUDE the order counts: the circle is taken
      // out of the square.
      a->CombineWithGeometry(ci.get(), modes[i], &shift, 1, sink.get());
      sink->Close();
      s.C->FillGeometry(out, s.Solid(0.2f, 0.7f, 0.3f));
      s.C->DrawGeometry(out, black, 1);
    }
  });
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("geometries")));
}

TEST(D2DGolden, StrokeStylesCapsAndUnstrokedSegments) {
  TScene s;
  auto black = s.Solid(0, 0, 0);
  auto red = s.Solid(0.8f, 0, 0, 0.7f);
  const QImage img = s.Render(200, 150, [&] {
    // the five dash styles
    for (int d = 0; d < 5; ++d) {
      D2D1_STROKE_STYLE_PROPERTIES1 p;
      // Values 0 to 4 run from solid to dash-dot-dot. The next one, custom, needs its own dash
      // array and is drawn further down.
      p.dashStyle = D2D1_DASH_STYLE(d);
      s.C->DrawLine({10, 8 + d * 8.f}, {110, 8 + d * 8.f}, black, 3, s.F->CreateStrokeStyle(p));
    }
    // caps flat, square, round, triangle: the same line, ends marked
    for (int c = 0; c < 4; ++c) {
      D2D1_STROKE_STYLE_PROPERTIES1 p;
      p.startCap = p.endCap = D2D1_CAP_STYLE(c);
      s.C->DrawLine({130, 10 + c * 12.f}, {180, 10 + c * 12.f}, red, 8, s.F->CreateStrokeStyle(p));
      // The marks stand at the line's nominal ends. A flat cap stops there, while the other three
      // reach half the line width, 4 px, beyond.
      s.C->DrawLine({130, 4 + c * 12.f}, {130, 16 + c * 12.f}, black, 1);
      s.C->DrawLine({180, 4 + c * 12.f}, {180, 16 + c * 12.f}, black, 1);
    }
    // custom dashes in stroke widths, a dash offset, round dash caps and triangle ends
    const float dashes[] = {3, 1, 0.01f, 1};
    D2D1_STROKE_STYLE_PROPERTIES1 cp;
    cp.dashStyle = D2D1_DASH_STYLE_CUSTOM;
    cp.dashCap = D2D1_CAP_STYLE_ROUND;
    cp.startCap = D2D1_CAP_STYLE_TRIANGLE;
    cp.endCap = D2D1_CAP_STYLE_SQUARE;
    cp.dashOffset = 0.5f;
    s.C->DrawLine({10, 60}, {190, 60}, black, 5, s.F->CreateStrokeStyle(cp, dashes, 4));
    // dashed curve: the pattern runs on over the joins of a rounded rectangle
    D2D1_STROKE_STYLE_PROPERTIES1 dp;
    dp.dashStyle = D2D1_DASH_STYLE_DASH_DOT;
    s.C->DrawRoundedRectangle({{10, 75, 80, 140}, 15, 15}, black, 2, s.F->CreateStrokeStyle(dp));
    // joins: miter, bevel, round
    for (int j = 0; j < 3; ++j) {
      auto p = s.Path([&](TD2DGeometrySink& k) {
        k.BeginFigure({95 + j * 30.f, 110}, D2D1_FIGURE_BEGIN_HOLLOW);
        // The sides run 10 px across for 30 px down, a sharp corner: a full miter point stands
        // about 9.5 px above the apex, which sets the three joins clearly apart.
        k.AddLine({105 + j * 30.f, 80});
        k.AddLine({115 + j * 30.f, 110});
        k.EndFigure(D2D1_FIGURE_END_OPEN);
      });
      D2D1_STROKE_STYLE_PROPERTIES1 jp;
      jp.lineJoin = D2D1_LINE_JOIN(j);
      s.C->DrawGeometry(p, red, 6, s.F->CreateStrokeStyle(jp));
    }
    // unstroked segments, the closing edge too: only the top and the right side show
    auto part = s.Path([](TD2DGeometrySink& k) {
      k.BeginFigure({95, 120}, D2D1_FIGURE_BEGIN_FILLED);
      k.AddLine({190, 120});
      k.AddLine({190, 145});
      // Flags hold for the segments added after them, so the place of this call matters: one line
      // earlier and the right side would vanish too. Filling ignores them and still covers the
      // whole rectangle.
      k.SetSegmentFlags(D2D1_PATH_SEGMENT_FORCE_UNSTROKED);
      k.AddLine({95, 145});
      k.EndFigure(D2D1_FIGURE_END_CLOSED);
    });
    s.C->FillGeometry(part, s.Solid(0.8f, 0.9f, 1));
    s.C->DrawGeometry(part, black, 3);
  });
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("strokes")));
}

TEST(D2DGolden, LayersAndMasks) {
  TScene s;
  const QImage img = s.Render(150, 60, [&] {
    auto stripes = [&](float x0) {
      for (int i = 0; i < 5; ++i)
        s.C->FillRectangle({x0 + i * 10.f, 5, x0 + i * 10.f + 5, 55}, s.Solid(0.9f, 0.1f, 0.1f));
    };
    // antialiased elliptical mask with opacity
    D2D1_LAYER_PARAMETERS1 lp;
    lp.geometricMask = s.F->CreateEllipseGeometry({{25, 30}, 22, 22});
    lp.opacity = 0.6f;
    s.C->PushLayer(lp, s.C->CreateLayer());
    stripes(0);
    s.C->PopLayer();
    // aliased mask, rotated by the mask transform
    D2D1_LAYER_PARAMETERS1 la;
    la.geometricMask = s.F->CreateRectangleGeometry({-15, -15, 15, 15});
    la.maskAntialiasMode = D2D1_ANTIALIAS_MODE_ALIASED;
    // The rectangle is centred on the origin, so rotating first turns it about its own middle. The
    // other way round it would swing about the corner of the picture. Turned, it spans about 54.5
    // to 95.5 across, within the stripes drawn from 52 to 97.
    la.maskTransform = D2D1_MATRIX_3X2_F::Rotation(30) * D2D1_MATRIX_3X2_F::Translation(75, 30);
    s.C->PushLayer(la);
    stripes(52);
    s.C->PopLayer();
    // opacity brush: a gradient fades the layer out to the right; a layer nested inside
    D2D1_LAYER_PARAMETERS1 lo;
    // Only the brush's alpha matters to a layer, so both stops are black.
    lo.opacityBrush = s.C->CreateLinearGradientBrush({{102, 0}, {148, 0}}, nullptr,
                                                     s.Stops({{0.f, {0, 0, 0, 1}}, {1.f, {0, 0, 0, 0}}}));
    s.C->PushLayer(lo);
    stripes(102);
    D2D1_LAYER_PARAMETERS1 inner;
    inner.geometricMask = s.F->CreateEllipseGeometry({{125, 30}, 10, 10});
    s.C->PushLayer(inner);
    // Inside a layer Clear is held to the layer's mask, so it paints a blue disc and leaves the
    // stripes around it. The outer layer then fades the disc as well, to about half at its centre:
    // (125 - 102) / 46 = 0.5.
    s.C->Clear({0, 0, 1, 1});
    s.C->PopLayer();
    s.C->PopLayer();
  }, {0.9f, 0.9f, 0.6f, 1});
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("layers")));
}

TEST(D2DGolden, TransformsBitmapsAndPerspective) {
  TScene s;
  const QImage img = s.Render(200, 100, [&] {
    auto bmp = s.Checker();
    // rotation then translation (row vectors: the left factor acts first), then a scale about a point
    s.C->SetTransform(D2D1_MATRIX_3X2_F::Rotation(20) * D2D1_MATRIX_3X2_F::Translation(30, 10));
    D2D1_RECT_F dst{0, 0, 40, 40};
    s.C->DrawBitmap(bmp, &dst, 0.7f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
    // The point (100, 50) stays put and x distances double, so the circle becomes an ellipse 40 px
    // wide and 20 high. The pen is scaled too: its line is about 2 px thick at the left and right,
    // 1 px at top and bottom.
    s.C->SetTransform(D2D1_MATRIX_3X2_F::Scale(2, 1, {100, 50}));
    s.C->DrawEllipse({{100, 50}, 10, 10}, s.Solid(0, 0, 0), 1);
    // Needed for the draws below and also for the second picture, which uses the same context.
    s.C->SetTransform(D2D1_MATRIX_3X2_F::Identity());
    // perspective: turned about the y axis, seen from 100 px away
    const D2D1_MATRIX_4X4_F persp = D2D1_MATRIX_4X4_F::Translation(-20, -20, 0) * D2D1_MATRIX_4X4_F::RotationY(50) *
                                    D2D1_MATRIX_4X4_F::PerspectiveProjection(100) *
                                    D2D1_MATRIX_4X4_F::Translation(140, 50, 0);
    s.C->DrawBitmap(bmp, &dst, 1, D2D1_INTERPOLATION_MODE_LINEAR, nullptr, &persp);
    // far outside the target: nothing, and no harm
    D2D1_RECT_F far{-1e6f, -1e6f, -1e6f + 50, -1e6f + 50};
    s.C->DrawBitmap(bmp, &far);
    s.C->FillRectangle({190, 90, 5000, 5000}, s.Solid(0, 0.5f, 0));
  });
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("transforms")));
  // A turn that puts the left half of the picture behind the viewer: only the front half is
  // drawn, reaching off towards the horizon, with no wrapped-around wedge from the back half.
  const QImage behind = s.Render(80, 40, [&] {
    auto bmp = s.Checker();
    D2D1_RECT_F dst{0, 0, 40, 40};
    // The divisor is 1 - z / 15. Turned by 80 degrees, the outer edges lie 19.7 px off the plane,
    // so on one side it reaches zero about 15.2 px from the middle and is negative beyond.
    // Dividing there without clipping would flip those points to the opposite side.
    const D2D1_MATRIX_4X4_F m = D2D1_MATRIX_4X4_F::Translation(-20, -20, 0) * D2D1_MATRIX_4X4_F::RotationY(80) *
                                D2D1_MATRIX_4X4_F::PerspectiveProjection(15) * D2D1_MATRIX_4X4_F::Translation(60, 20, 0);
    s.C->DrawBitmap(bmp, &dst, 1, D2D1_INTERPOLATION_MODE_LINEAR, nullptr, &m);
  });
  EXPECT_TRUE(MatchesGolden(behind, QStringLiteral("perspective-behind")));
}

TEST(D2DGolden, TextOutlines) {
  TScene s;
  auto dw = TDWriteFactory::Create();
  auto fmt = dw->CreateTextFormat(QStringLiteral("Arial"), nullptr, 700, 0, 5, 20, QStringLiteral("en-us"));
  ASSERT_TRUE(fmt);
  fmt->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
  auto layout = dw->CreateTextLayout(QStringLiteral("Orlendra text wraps"), fmt, 140, 60);
  // Start and length: the eight letters of the first word.
  layout->SetUnderline(true, {0, 8});
  const QImage img = s.Render(150, 60, [&] {
    TD2DSimpleTextRenderer r(*s.C, s.Solid(0.1f, 0.1f, 0.4f));
    layout->Draw(s.C.get(), &r, 5, 2);
  });
  // Text is given more leeway than shapes: 8 per channel and 1% of the pixels, here 90 of 9000,
  // where the defaults would allow 18.
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("text"), 8, 0.01));
}

TEST(D2DGolden, TextInOtherScriptsFallsBackAndReadsInVisualOrder) {
  // The asked fonts lack these letters: each cluster comes from an installed font that has them.
  struct TCase {
    // Names the reference picture and, through SCOPED_TRACE, the case in a failure message.
    const char* Golden;
    const char* Family;
    const char16_t* Text;
  } cases[] = {
      {"text-japanese", "Segoe UI", u"\u65e5\u672c\u8a9e\u306e\u6587\u5b57\u3068\u30ab\u30bf\u30ab\u30ca"},
      {"text-arabic", "Arial", u"\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 2024"},
      {"text-mixed", "Arial", u"Orlendra \u65e5\u672c\u8a9e and \u0627\u0644\u0639\u0631\u0628\u064a\u0629 \u05e9\u05dc\u05d5\u05dd!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Golden);
    TScene s;
    auto dw = TDWriteFactory::Create();
    auto fmt = dw->CreateTextFormat(QString::fromLatin1(c.Family), nullptr, 400, 0, 5, 24, QStringLiteral("en-us"));
    // Leaves the whole test, so later cases don't run; a picture that merely differs is reported
    // by the EXPECT below and the loop goes on.
    ASSERT_TRUE(fmt);
    auto layout = dw->CreateTextLayout(QString::fromUtf16(c.Text), fmt, 390, 40);
    // The length counts UTF-16 units, not visible letters, and so covers the whole text, spaces
    // included.
    layout->SetUnderline(true, {0, uint32_t(std::char_traits<char16_t>::length(c.Text))});
    const QImage img = s.Render(400, 44, [&] {
      TD2DSimpleTextRenderer r(*s.C, s.Solid(0.1f, 0.1f, 0.4f));
      layout->Draw(s.C.get(), &r, 5, 2);
    });
    EXPECT_TRUE(MatchesGolden(img, QString::fromLatin1(c.Golden), 8, 0.01));
  }
}

} // namespace
