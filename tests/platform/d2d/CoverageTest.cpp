// Letters filled from kept coverage against the same outlines filled as paths.

#include "platform/d2d/D2DContext.h"
#include "platform/d2d/D2DText.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

struct TCanvas {
  ID2D1Factory F = TD2DFactory::Create();
  ID2D1DeviceContext C = F->CreateDevice()->CreateDeviceContext();
  ID2D1Bitmap Target;
  TCanvas() {
    D2D1_BITMAP_PROPERTIES1 p;
    p.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    Target = C->CreateBitmap({160, 120}, nullptr, 0, p);
  }
  QImage Fill(const ID2D1Geometry& AGeometry, const D2D1_MATRIX_3X2_F& AWorld, D2D1_COLOR_F AColour) {
    C->SetTarget(Target);
    C->BeginDraw();
    C->Clear({1, 1, 1, 1});
    C->SetTransform(AWorld);
    C->FillGeometry(AGeometry, C->CreateSolidColorBrush(AColour));
    C->EndDraw();
    C->SetTarget(nullptr);
    return Target->Image().convertToFormat(QImage::Format_ARGB32);
  }
};

// The same figures in a geometry nobody keeps, so that it is filled as a path.
ID2D1Geometry PathCopy(const ID2D1Geometry& AGeometry) {
  auto g = std::make_shared<TD2DPathGeometry>();
  auto sink = g->Open();
  AGeometry->Stream(sink.get());
  sink->Close();
  return g;
}

ID2D1PathGeometry Letter(char16_t ACharacter, float ASize) {
  static const IDWriteFactory dw = TDWriteFactory::Create();
  const auto format = dw->CreateTextFormat(QStringLiteral("DejaVu Sans"), nullptr, 400, 0, 5, ASize, QStringLiteral("en"));
  const auto& face = format->FontFace();
  const auto layout = dw->CreateTextLayout(QString(QChar(ACharacter)), format, 1000, 1000);
  const auto& run = layout->Lines().at(0).Runs.at(0);
  return face->LetterOutline(ASize, run.Glyphs.data(), run.Advances.data(), run.Offsets.data(),
                             uint32_t(run.Glyphs.size()), false, false);
}

struct TDifference {
  int Worst = 0, Over = 0;
};
TDifference Compare(const QImage& A, const QImage& B, int ATolerance) {
  TDifference d;
  for (int y = 0; y < A.height(); ++y)
    for (int x = 0; x < A.width(); ++x) {
      const QRgb a = A.pixel(x, y), b = B.pixel(x, y);
      const int v = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
      d.Worst = std::max(d.Worst, v);
      d.Over += v > ATolerance;
    }
  return d;
}

TEST(D2DCoverage, KeptLettersLookAsTheirOutlinesFilled) {
  const ID2D1PathGeometry g = Letter(u'g', 40);
  ASSERT_TRUE(g->CoverageKept());
  EXPECT_EQ(Letter(u'g', 40), g); // asked again, the same outline
  const ID2D1Geometry copy = PathCopy(g);
  using M = D2D1_MATRIX_3X2_F;
  struct TCase {
    const char* What;
    M Letter, World;
  };
  // one canvas for all: the coverage of one placement must not stand in for another
  const TCase cases[] = {
      {"whole pixels", M::Translation(20, 60), M::Identity()},
      {"fractions of a pixel", M::Translation(20.3f, 60.71f), M::Identity()},
      {"another fraction", M::Translation(20.55f, 60.1f), M::Identity()},
      {"negative fractions", M::Translation(-9.4f, 60.2f), M::Translation(40, 0)},
      {"scaled by the world", M::Translation(10.25f, 30.5f), M::Scale(1.7f, 1.7f)},
      {"rotated", M::Rotation(30, {0, 0}) * M::Translation(60.6f, 50.2f), M::Identity()},
      {"sheared", M{1, 0, 0.4f, 1, 30.1f, 70.3f}, M::Identity()},
  };
  TCanvas canvas;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const QImage kept = canvas.Fill(std::make_shared<TD2DTransformedGeometry>(g, c.Letter), c.World, {0.1f, 0.2f, 0.6f, 1});
    const QImage path = canvas.Fill(std::make_shared<TD2DTransformedGeometry>(copy, c.Letter), c.World, {0.1f, 0.2f, 0.6f, 1});
    // within the golden pictures' tolerance: the placement's 64ths of a pixel and the rounding of
    // the colour
    EXPECT_LE(Compare(kept, path, 6).Worst, 6);
    QImage white(kept.size(), kept.format());
    white.fill(Qt::white);
    EXPECT_GT(Compare(kept, white, 0).Over, 100); // the letter is there at all
  }
}

TEST(D2DCoverage, OverlappingLettersOfAGroupAreCoveredOnce) {
  // Two letters on top of each other in a translucent colour: as one fill of their union, the
  // overlap is not darker than the rest.
  const ID2D1PathGeometry l = Letter(u'l', 60);
  using M = D2D1_MATRIX_3X2_F;
  const std::vector<ID2D1Geometry> kept{std::make_shared<TD2DTransformedGeometry>(l, M::Translation(40, 90)),
                                        std::make_shared<TD2DTransformedGeometry>(l, M::Translation(42.5f, 90))};
  const ID2D1Geometry copy = PathCopy(l);
  const std::vector<ID2D1Geometry> paths{std::make_shared<TD2DTransformedGeometry>(copy, M::Translation(40, 90)),
                                         std::make_shared<TD2DTransformedGeometry>(copy, M::Translation(42.5f, 90))};
  TCanvas canvas;
  const D2D1_COLOR_F half{0, 0, 0, 0.5f};
  const QImage a = canvas.Fill(std::make_shared<TD2DGeometryGroup>(D2D1_FILL_MODE_WINDING, kept), M::Identity(), half);
  const QImage b = canvas.Fill(std::make_shared<TD2DGeometryGroup>(D2D1_FILL_MODE_WINDING, paths), M::Identity(), half);
  const D2D1_RECT_F box = paths[0]->GetBounds();
  const QRgb inside = a.pixel(int(box.left + box.right) / 2 + 1, int(box.top + box.bottom) / 2);
  EXPECT_NEAR(qRed(inside), 128, 2);
  // only where the two letters' soft edges meet may the sum of coverage differ from the union's
  const TDifference d = Compare(a, b, 2);
  EXPECT_LE(d.Over, 4);
}

} // namespace
