// The text renderer: where letters land on each path kind, which letters show when, what each pass
// draws, the decorations along the path and the bounds of the spiral.

#include "foundation/UKCustomText.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// Records what the renderer asks of the animation and changes nothing.
struct TFakeAnimation final : IKTextAnimation {
  QString Name = QStringLiteral("Custom In");
  int32_t Interval = 0, Duration = 1000;
  bool Checked = true;
  struct TCall {
    float P, X, Y, Width, Height, ProjW, ProjH;
  };
  std::vector<TCall> Calls;
  bool AnimationChecked() const override { return Checked; }
  QString AnimationName() const override { return Name; }
  int32_t AnimationInterval() const override { return Interval; }
  int32_t AnimationDuration() const override { return Duration; }
  bool IsTranstionIn() const override { return !Name.endsWith(QLatin1String("Out")); }
  void ComputeParams(const ID2D1PathGeometry1&, float APos, float X, float Y, float W, float H, float PW, float PH,
                     D2D1_MATRIX_3X2_F&, float&, int32_t&, ID2D1Geometry&) override {
    Calls.push_back({APos, X, Y, W, H, PW, PH});
  }
};

struct TStage {
  ID2D1Factory F = TD2DFactory::Create();
  ID2D1DeviceContext C = F->CreateDevice()->CreateDeviceContext();
  IDWriteFactory DW = TDWriteFactory::Create();
  IDWriteTextLayout Layout;
  TKCustomTextRenderer R;
  TFakeAnimation Animation;

  TStage(const QString& AText, D2D1_RECT_F ARect, float ASize = 40, int32_t APathType = tpLine) {
    auto format = DW->CreateTextFormat(QStringLiteral("DejaVu Sans"), nullptr, 400, 0, 5, ASize, QString());
    format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    Layout = DW->CreateTextLayout(AText, format, ARect.right - ARect.left, ARect.bottom - ARect.top);
    R.FillBrush = C->CreateSolidColorBrush({1, 0, 0, 1});
    R.PathRect = R.destRect = ARect;
    R.PathType = APathType;
    R.letter_height = ASize;
    R.propTextAnimation = &Animation;
  }
  // The layout drawn through the renderer on a fresh 400 × 300 target, as the text painter does.
  QImage Draw() {
    D2D1_BITMAP_PROPERTIES1 p;
    p.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    auto target = C->CreateBitmap({400, 300}, nullptr, 0, p);
    C->SetTarget(target);
    C->BeginDraw();
    C->Clear({0, 0, 0, 0});
    R.m_nrletters = R.m_nrlines = 0;
    R.m_last_line_Y = -1;
    Layout->Draw(C.get(), &R, 0, R.PathRect.top);
    EXPECT_EQ(C->EndDraw(), S_OK);
    C->SetTarget(nullptr);
    return target->Image().convertToFormat(QImage::Format_ARGB32);
  }
  // Centre of every letter along the line's baseline, from the layout's own advances.
  std::vector<float> CentresOnLine() {
    std::vector<float> c;
    const auto& run = Layout->Lines().at(0).Runs.at(0);
    float x = run.X;
    for (float a : run.Advances) {
      c.push_back(x + a / 2);
      x += a;
    }
    return c;
  }
  float Baseline() { return R.PathRect.top + Layout->Lines().at(0).Baseline; }
};

int Painted(const QImage& AImage, QRgb AColour = 0) {
  int n = 0;
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x) {
      const QRgb p = AImage.pixel(x, y);
      if (qAlpha(p) > 128 && (!AColour || (p & 0xffffff) == (AColour & 0xffffff))) ++n;
    }
  return n;
}

TEST(TextRenderer, LettersSitOnALineAndACircleAtTheirAdvances) {
  TStage line(QStringLiteral("AVT"), {20, 10, 380, 110});
  line.Draw();
  const auto centres = line.CentresOnLine();
  ASSERT_EQ(line.Animation.Calls.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(line.Animation.Calls[k].X, 20 + centres[k], 0.05) << k;
    EXPECT_NEAR(line.Animation.Calls[k].Y, line.Baseline(), 0.05) << k;
    EXPECT_EQ(line.Animation.Calls[k].ProjW, 360);
    EXPECT_EQ(line.Animation.Calls[k].ProjH, 100);
  }
  // On a circle (no bend) of radius r/2 + r/4 less the baseline, from its leftmost point clockwise.
  TStage circle(QStringLiteral("AVT"), {50, 0, 350, 300}, 40, tpCircle);
  circle.Draw();
  const float radius = 150 - 150 * 0.5f * 0.5f - circle.Baseline();
  const auto along = circle.CentresOnLine();
  ASSERT_EQ(circle.Animation.Calls.size(), 3u);
  for (size_t k = 0; k < 3; ++k) {
    const float angle = along[k] / radius; // from the leftmost point, over the top
    EXPECT_NEAR(circle.Animation.Calls[k].X, 200 - radius * std::cos(angle), 0.2) << k;
    EXPECT_NEAR(circle.Animation.Calls[k].Y, 150 - radius * std::sin(angle), 0.2) << k;
  }
}

TEST(TextRenderer, ALetterOffThePathIsSkippedAndTheNextStillAdvances) {
  TStage s(QStringLiteral("WAW"), {0, 0, 400, 100});
  const auto centres = s.CentresOnLine();
  // shifted back so that the first centre lies 1 px before the path's start
  s.R.OffsetOnPath = -(centres[0] + 1) / 400;
  s.Draw();
  ASSERT_EQ(s.Animation.Calls.size(), 2u);
  EXPECT_NEAR(s.Animation.Calls[0].X, centres[1] - centres[0] - 1, 0.05);
  EXPECT_NEAR(s.Animation.Calls[1].X, centres[2] - centres[0] - 1, 0.05);
  // and past the end
  s.Animation.Calls.clear();
  s.R.OffsetOnPath = (400 - centres[2] + 1) / 400;
  s.Draw();
  EXPECT_EQ(s.Animation.Calls.size(), 2u);
}

TEST(TextRenderer, LettersStartEveryIntervalAndLinesTogether) {
  struct TCase {
    const char* Name;
    int32_t Interval, Duration, Time;
    const char* Text;
    std::vector<float> Progress; // of the letters that animate, in order
  } cases[] = {
      {"Custom In", 100, 1000, 250, "ABCDE", {0.25f, 0.15f, 0.05f}},     // letter k starts at k * 100
      {"Custom Out", 100, 200, 250, "ABCDE", {0.75f, 0.25f, 0.f, 0.f}},  // the first has gone
      {"Line Custom In", 100, 1000, 50, "AB\r\nCD", {0.05f, 0.05f}},     // line 2 starts at 100
      {"Line Custom Out", 100, 1000, 150, "AB\r\nCD", {0.15f, 0.15f, 0.05f, 0.05f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TStage s(QString::fromLatin1(c.Text), {0, 0, 400, 300});
    s.Animation.Name = QString::fromLatin1(c.Name);
    s.Animation.Interval = c.Interval;
    s.Animation.Duration = c.Duration;
    s.R.Current_Time = c.Time;
    s.Draw();
    ASSERT_EQ(s.Animation.Calls.size(), c.Progress.size());
    for (size_t k = 0; k < c.Progress.size(); ++k) EXPECT_NEAR(s.Animation.Calls[k].P, c.Progress[k], 1e-5) << k;
    if (QString::fromLatin1(c.Name).startsWith(QLatin1String("Line"))) {
      // the line kinds get the line's width instead of the letter's
      EXPECT_NEAR(s.Animation.Calls[0].Width, s.Layout->Lines()[0].Width, 0.01);
    } else {
      const auto& run = s.Layout->Lines()[0].Runs[0];
      EXPECT_NEAR(s.Animation.Calls[0].Width, run.Advances[c.Progress.size() == 4 ? 1 : 0] + 4, 0.01);
    }
  }
}

TEST(TextRenderer, WithoutAnimationOrDurationLettersOnlyAppearAtTheirStart) {
  // Duration 0: "ABCDE" at 150 ms with 100 ms between letters shows "AB", exactly as laid out.
  TStage timed(QStringLiteral("ABCDE"), {0, 0, 400, 100});
  timed.Animation.Interval = 100;
  timed.Animation.Duration = 0;
  timed.R.Current_Time = 150;
  const QImage two = timed.Draw();
  EXPECT_TRUE(timed.Animation.Calls.empty());
  TStage ab(QStringLiteral("AB"), {0, 0, 400, 100});
  ab.R.propTextAnimation = nullptr;
  EXPECT_EQ(two, ab.Draw());
  // an animation switched off, or none, draws every letter from time 0 on
  TStage all(QStringLiteral("ABCDE"), {0, 0, 400, 100});
  all.Animation.Checked = false;
  all.Animation.Interval = 100;
  all.R.Current_Time = 0;
  const QImage every = all.Draw();
  EXPECT_TRUE(all.Animation.Calls.empty());
  all.R.propTextAnimation = nullptr;
  EXPECT_EQ(every, all.Draw());
  EXPECT_GT(Painted(every), Painted(two));
  all.R.Current_Time = -1; // before the keyframe's start nothing shows
  all.R.propTextAnimation = &all.Animation;
  all.Animation.Checked = true;
  EXPECT_EQ(Painted(all.Draw()), 0);
}

TEST(TextRenderer, OutlinePassFillPassAndEraseMode) {
  TStage s(QStringLiteral("Ob"), {0, 0, 400, 200}, 120);
  s.R.propTextAnimation = nullptr;
  s.R.m_Underline = true;
  s.R.m_UnderlineBrush = s.C->CreateSolidColorBrush({0, 1, 0, 1});
  s.Layout->SetUnderline(true, {0, 2});
  const QImage fill = s.Draw();
  EXPECT_GT(Painted(fill, 0xff0000), 500);
  EXPECT_GT(Painted(fill, 0x00ff00), 20); // the underline
  // the outline pass strokes and fills nothing
  s.R.OutlineSize = 3;
  s.R.OutlineBrush = s.C->CreateSolidColorBrush({0, 0, 1, 1});
  const QImage outline = s.Draw();
  EXPECT_GT(Painted(outline, 0x0000ff), 300);
  EXPECT_EQ(Painted(outline, 0xff0000), 0);
  // erase mode: the fill pass paints no letter and no decoration and collects the letters...
  s.R.OutlineSize = 0;
  s.R.OutlineBrush = nullptr;
  s.R.m_Erase = true;
  EXPECT_EQ(Painted(s.Draw()), 0);
  ASSERT_TRUE(s.R.m_Geometry);
  // ...as one shape covering what the fill pass painted
  int covered = 0, missed = 0;
  for (int y = 0; y < fill.height(); y += 2)
    for (int x = 0; x < fill.width(); x += 2)
      if ((fill.pixel(x, y) & 0xffffff) == 0xff0000 && qAlpha(fill.pixel(x, y)) == 255)
        (s.R.m_Geometry->FillContainsPoint({x + 0.5f, y + 0.5f}) ? covered : missed) += 1;
  EXPECT_GT(covered, 100);
  EXPECT_EQ(missed, 0);
  // while the outline pass in erase mode still draws outlines
  s.R.m_Geometry.reset();
  s.R.OutlineSize = 3;
  s.R.OutlineBrush = s.C->CreateSolidColorBrush({0, 0, 1, 1});
  EXPECT_GT(Painted(s.Draw(), 0x0000ff), 300);
}

// Forwards the layout's calls and keeps the underline it was given.
struct TUnderlineSpy final : IDWriteTextRenderer {
  TKCustomTextRenderer& Inner;
  float X = 0, Y = 0;
  DWRITE_UNDERLINE Line;
  explicit TUnderlineSpy(TKCustomTextRenderer& AInner) : Inner(AInner) {}
  HRESULT DrawGlyphRun(void* c, float x, float y, DWRITE_MEASURING_MODE m, const DWRITE_GLYPH_RUN* r,
                       const DWRITE_GLYPH_RUN_DESCRIPTION* d, void* e) override {
    return Inner.DrawGlyphRun(c, x, y, m, r, d, e);
  }
  HRESULT DrawUnderline(void* c, float x, float y, const DWRITE_UNDERLINE* u, void* e) override {
    X = x, Y = y, Line = *u;
    return Inner.DrawUnderline(c, x, y, u, e);
  }
  HRESULT DrawStrikethrough(void* c, float x, float y, const DWRITE_STRIKETHROUGH* s, void* e) override {
    return Inner.DrawStrikethrough(c, x, y, s, e);
  }
};

TEST(TextRenderer, AnUnderlineOnACircleRunsFromTheTextsStartToItsEndOnly) {
  TStage s(QStringLiteral("Round"), {50, 0, 350, 300}, 40, tpCircle);
  s.R.propTextAnimation = nullptr;
  s.R.FillBrush = s.C->CreateSolidColorBrush({1, 0, 0, 0}); // letters invisible
  s.R.m_Underline = true;
  s.R.m_UnderlineBrush = s.C->CreateSolidColorBrush({0, 1, 0, 1});
  s.R.OffsetOnPath = 0.1f;
  s.Layout->SetUnderline(true, {0, 5});
  TUnderlineSpy spy(s.R);
  D2D1_BITMAP_PROPERTIES1 p;
  p.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  auto target = s.C->CreateBitmap({400, 300}, nullptr, 0, p);
  s.C->SetTarget(target);
  s.C->BeginDraw();
  s.Layout->Draw(s.C.get(), &spy, 0, 0);
  ASSERT_EQ(s.C->EndDraw(), S_OK);
  const QImage img = target->Image().convertToFormat(QImage::Format_ARGB32);
  ASSERT_GT(spy.Line.width, 0);
  const auto path = s.R.BuildTextPath(spy.Y + spy.Line.offset + spy.Line.thickness / 2);
  const float PL = path->ComputeLength(nullptr, 1);
  const float a = spy.X + PL * 0.1f, b = a + spy.Line.width;
  auto paintedAt = [&](float len) {
    D2D1_POINT_2F P;
    path->ComputePointAtLength(len, nullptr, 0, &P, nullptr);
    return qAlpha(img.pixel(int(P.x), int(P.y))) > 64;
  };
  for (float len = a + 2; len < b - 2; len += 3) EXPECT_TRUE(paintedAt(len)) << len;
  for (float len : {a - 6, b + 6, b + 60, PL - 3}) EXPECT_FALSE(paintedAt(len)) << len;
}

TEST(TextRenderer, PathsOfEveryKindAndTheSpiralsBounds) {
  TKCustomTextRenderer r;
  r.PathRect = {0, 0, 400, 200};
  r.letter_height = 20;
  // a kind outside the list is a line
  for (int32_t kind : {int32_t(tpLine), 6, -1, 1000}) {
    r.PathType = kind;
    const auto g = r.BuildTextPath(50);
    ASSERT_TRUE(g) << kind;
    EXPECT_NEAR(g->ComputeLength(nullptr, 1), 400, 1e-3) << kind;
  }
  r.PathType = tpSpiral;
  // a positive pitch makes one half turn per pitch of the smaller side
  const auto spiral = r.BuildTextPath(10);
  ASSERT_TRUE(spiral);
  const float sy = 200 - 200 * 0.5f * 0.5f - 20; // 130: 13 half turns of 2 quarters each
  EXPECT_EQ(spiral->Figures().Figures.at(0).Segments.size(), size_t(std::ceil(sy / 10)) * 2);
  // none, a negative or a tiny pitch ends too, in at most 512 half turns
  for (float y : {0.f, -40.f, 1e-6f}) {
    SCOPED_TRACE(y);
    const auto g = r.BuildTextPath(y);
    ASSERT_TRUE(g);
    EXPECT_LE(g->Figures().Figures.at(0).Segments.size(), 2u * 514);
    EXPECT_TRUE(std::isfinite(g->ComputeLength(nullptr, 1)));
  }
  // a spiral whose lines have shrunk it to nothing has no path
  EXPECT_FALSE(r.BuildTextPath(150));
}

TEST(TextRenderer, OneLetterPerClusterInBothDirections) {
  struct TCase {
    const char16_t* Text;
    size_t Letters;
    bool RightToLeft;
  } cases[] = {
      {u"e\u0301a", 2, false},             // a combining accent goes with its letter
      {u"\u05d0\u05d1\u05b8\u05d2", 3, true}, // Hebrew with a point under the second letter
      {u"\u0628\u0644\u0627", 2, true},         // Arabic lam-alef: one ligature, one letter
  };
  for (const auto& c : cases) {
    TStage s(QString::fromUtf16(c.Text), {0, 0, 400, 100});
    s.Draw();
    ASSERT_EQ(s.Animation.Calls.size(), c.Letters);
    for (size_t k = 1; k < c.Letters; ++k)
      EXPECT_EQ(s.Animation.Calls[k].X < s.Animation.Calls[k - 1].X, c.RightToLeft) << k;
  }
}

} // namespace
