// Text: the font table, line breaking, glyph runs with their cluster maps, and outlines.

#include "platform/d2d/D2DContext.h"
#include "platform/d2d/D2DText.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

struct TRecorder final : IDWriteTextRenderer {
  struct TRun {
    float X, Y;
    std::vector<uint16_t> Glyphs, Clusters;
    std::u16string Text;
    uint32_t Level, Position;
    float Width;
    QString Family;
  };
  std::vector<TRun> Runs;
  int Underlines = 0, Strikes = 0;
  HRESULT DrawGlyphRun(void*, float x, float y, DWRITE_MEASURING_MODE, const DWRITE_GLYPH_RUN* r,
                       const DWRITE_GLYPH_RUN_DESCRIPTION* d, void*) override {
    float w = 0;
    for (uint32_t i = 0; i < r->glyphCount; ++i) w += r->glyphAdvances[i];
    Runs.push_back({x, y, {r->glyphIndices, r->glyphIndices + r->glyphCount}, {d->clusterMap, d->clusterMap + d->stringLength},
                    {d->string, d->stringLength}, r->bidiLevel, d->textPosition, w, r->fontFace->FamilyName()});
    return S_OK;
  }
  HRESULT DrawUnderline(void*, float, float, const DWRITE_UNDERLINE* u, void*) override {
    Underlines += u->thickness > 0 && u->offset > 0;
    return S_OK;
  }
  HRESULT DrawStrikethrough(void*, float, float, const DWRITE_STRIKETHROUGH* s, void*) override {
    Strikes += s->offset < 0;
    return S_OK;
  }
};

IDWriteTextFormat Format(const QString& AFamily, float ASize) {
  return TDWriteFactory::Create()->CreateTextFormat(AFamily, nullptr, 400, 0, 5, ASize, QStringLiteral("en-us"));
}

TEST(D2DText, WindowsFamiliesMapToInstalledFonts) {
  EXPECT_EQ(SubstituteFontFamily(QStringLiteral("Arial")), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(SubstituteFontFamily(QStringLiteral("segoe ui")), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(SubstituteFontFamily(QStringLiteral("Times New Roman")), QStringLiteral("Liberation Serif"));
  EXPECT_EQ(SubstituteFontFamily(QStringLiteral("DejaVu Serif")), QStringLiteral("DejaVu Serif"));
  EXPECT_EQ(Format(QStringLiteral("Arial"), 20)->FontFace()->FamilyName(), QStringLiteral("Liberation Sans"));
}

TEST(D2DText, ClusterMapsSayWhichCharactersEachGlyphStandsFor) {
  auto fmt = Format(QStringLiteral("DejaVu Sans"), 20);
  // "e" with a combining acute accent is one cluster of two characters
  auto layout = TDWriteFactory::Create()->CreateTextLayout(QString::fromUtf16(u"ae\u0301b"), fmt, 500, 100);
  TRecorder r;
  layout->Draw(nullptr, &r, 0, 0);
  ASSERT_EQ(r.Runs.size(), 1u);
  const auto& run = r.Runs[0];
  ASSERT_EQ(run.Clusters.size(), 4u);
  EXPECT_EQ(run.Clusters[0], 0);
  EXPECT_EQ(run.Clusters[1], run.Clusters[2]);
  EXPECT_GT(run.Clusters[3], run.Clusters[1]);
  EXPECT_EQ(run.Level, 0u);
  // right-to-left text: level 1, glyphs in logical order, origin at the run's right edge
  auto rtl = TDWriteFactory::Create()->CreateTextLayout(QString::fromUtf16(u"\u05e9\u05dc\u05d5\u05dd"), fmt, 500, 100);
  TRecorder rr;
  rtl->Draw(nullptr, &rr, 0, 0);
  ASSERT_EQ(rr.Runs.size(), 1u);
  EXPECT_EQ(rr.Runs[0].Level, 1u);
  EXPECT_EQ(rr.Runs[0].Clusters, (std::vector<uint16_t>{0, 1, 2, 3}));
  EXPECT_NEAR(rr.Runs[0].X, 500, 0.01); // an RTL line leads from the right edge
}

TEST(D2DText, LinesBreakAtWordsAndAlign) {
  auto fmt = Format(QStringLiteral("DejaVu Sans"), 20);
  auto dw = TDWriteFactory::Create();
  auto layout = dw->CreateTextLayout(QStringLiteral("one two three four"), fmt, 100, 200);
  layout->SetUnderline(true, {0, 3});
  layout->SetStrikethrough(true, {4, 3});
  TRecorder r;
  layout->Draw(nullptr, &r, 0, 10);
  DWRITE_TEXT_METRICS m;
  layout->GetMetrics(&m);
  EXPECT_GE(m.lineCount, 2u);
  EXPECT_LE(m.width, 100.f);
  EXPECT_EQ(r.Underlines, 1);
  EXPECT_EQ(r.Strikes, 1);
  // runs cover the text in order and lines go down
  EXPECT_EQ(r.Runs.front().Position, 0u);
  EXPECT_GT(r.Runs.back().Y, r.Runs.front().Y);
  // a word longer than the line is broken between characters rather than overflowing
  auto longWord = dw->CreateTextLayout(QStringLiteral("abcdefghijklmnopqrstuvwxyz"), fmt, 60, 200);
  longWord->GetMetrics(&m);
  EXPECT_GT(m.lineCount, 3u);
  EXPECT_LE(m.width, 60.f);
  // centred and far alignment move the line and the block
  auto centred = dw->CreateTextLayout(QStringLiteral("ab"), fmt, 200, 100);
  centred->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER);
  centred->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_FAR);
  TRecorder rc;
  centred->Draw(nullptr, &rc, 0, 0);
  ASSERT_EQ(rc.Runs.size(), 1u);
  EXPECT_NEAR(rc.Runs[0].X, (200 - rc.Runs[0].Width) / 2, 0.01);
  EXPECT_GT(rc.Runs[0].Y, 70);
  // empty text and an empty line
  auto empty = dw->CreateTextLayout(QString(), fmt, 100, 100);
  TRecorder re;
  EXPECT_EQ(empty->Draw(nullptr, &re, 0, 0), S_OK);
  EXPECT_TRUE(re.Runs.empty());
  auto twoLines = dw->CreateTextLayout(QStringLiteral("a\n\nb"), fmt, 100, 100);
  twoLines->GetMetrics(&m);
  EXPECT_EQ(m.lineCount, 3u);
}

TEST(D2DText, ALaidOutTextIsReusedOnlyWhenNothingThatDecidesItsLinesChanged) {
  // One factory, so every layout below meets the texts the others laid out.
  auto dw = TDWriteFactory::Create();
  auto fmt = dw->CreateTextFormat(QStringLiteral("DejaVu Sans"), nullptr, 400, 0, 5, 20, QStringLiteral("en-us"));
  auto lines = [&](const QString& AText, float AWidth, const std::function<void(TDWriteTextLayout&)>& AChange) {
    auto layout = dw->CreateTextLayout(AText, fmt, AWidth, 200);
    if (AChange) AChange(*layout);
    return layout->Lines();
  };
  const QString text = QStringLiteral("one two three four");
  const auto first = lines(text, 100, nullptr);
  const auto again = lines(text, 100, nullptr);
  ASSERT_EQ(again.size(), first.size());
  EXPECT_EQ(again.front().Runs.front().Glyphs, first.front().Runs.front().Glyphs);
  struct TCase {
    const char* What;
    QString Text;
    float Width;
    std::function<void(TDWriteTextLayout&)> Change;
    std::function<bool(const std::vector<TDWriteTextLayout::TLine>&)> Shows;
  };
  const TCase cases[] = {
      {"a wider box", text, 1000, nullptr, [](const auto& L) { return L.size() == 1; }},
      {"another text", QStringLiteral("one"), 100, nullptr,
       [](const auto& L) { return L.size() == 1 && L[0].Runs[0].Glyphs.size() == 3; }},
      {"underlined", text, 100, [](TDWriteTextLayout& l) { l.SetUnderline(true, {0, 3}); },
       [](const auto& L) { return L[0].Runs[0].Underline; }},
      {"centred", text, 100, [](TDWriteTextLayout& l) { l.SetTextAlignment(DWRITE_TEXT_ALIGNMENT_CENTER); },
       [&](const auto& L) { return L[0].X > first[0].X; }},
      {"not wrapped", text, 100, [](TDWriteTextLayout& l) { l.SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP); },
       [](const auto& L) { return L.size() == 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    EXPECT_TRUE(c.Shows(lines(c.Text, c.Width, c.Change)));
  }
  // and a layout changed after it was drawn is laid out again
  auto layout = dw->CreateTextLayout(text, fmt, 100, 200);
  ASSERT_GT(layout->Lines().size(), 1u);
  layout->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
  EXPECT_EQ(layout->Lines().size(), 1u);
}

TEST(D2DText, GlyphOutlinesBecomeGeometry) {
  auto fmt = Format(QStringLiteral("DejaVu Sans"), 100);
  auto face = fmt->FontFace();
  DWRITE_FONT_METRICS fm;
  face->GetMetrics(&fm);
  EXPECT_EQ(fm.designUnitsPerEm, 2048);
  auto layout = TDWriteFactory::Create()->CreateTextLayout(QStringLiteral("H"), fmt, 500, 200);
  TRecorder r;
  layout->Draw(nullptr, &r, 0, 0);
  ASSERT_EQ(r.Runs.size(), 1u);
  auto g = TD2DFactory::Create()->CreatePathGeometry();
  auto sink = g->Open();
  const float adv = r.Runs[0].Width;
  ASSERT_EQ(face->GetGlyphRunOutline(100, r.Runs[0].Glyphs.data(), &adv, nullptr, 1, false, false, sink.get()), S_OK);
  sink->Close();
  const auto b = g->GetBounds();
  // a capital stands on the baseline and is cap-height tall
  EXPECT_NEAR(b.bottom, 0, 0.5);
  EXPECT_NEAR(-b.top, 100.f * fm.capHeight / fm.designUnitsPerEm, 1.0);
  EXPECT_TRUE(g->FillContainsPoint({(b.left + b.right) / 2, (b.top + b.bottom) / 2})); // the bar of the H
}

TRecorder Laid(const QString& AFamily, const QString& AText) {
  auto layout = TDWriteFactory::Create()->CreateTextLayout(AText, Format(AFamily, 20), 1000, 100);
  TRecorder r;
  layout->Draw(nullptr, &r, 0, 0);
  return r;
}

TEST(D2DText, CharactersTheFontLacksComeFromAnInstalledFontThatHasThem) {
  struct TCase {
    const char* Family;
    const char16_t* Text;
    // of the runs left to right, neighbours of one family counted once ("": any but the asked one)
    std::vector<const char*> Families;
  } cases[] = {
      {"DejaVu Sans", u"\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8", {"Droid Sans Fallback"}},
      {"Liberation Sans", u"\u0645\u0631\u062d\u0628\u0627", {""}},
      {"DejaVu Sans", u"a\u65e5b", {"DejaVu Sans", "Droid Sans Fallback", "DejaVu Sans"}},
      // a blank between two words of the fallback font stays with them
      {"DejaVu Sans", u"\u65e5\u672c \u8a9e", {"Droid Sans Fallback"}},
      // marks stay with their letter's font
      {"Liberation Sans", u"\u0628\u064e\u062a", {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Family);
    const TRecorder r = Laid(QString::fromLatin1(c.Family), QString::fromUtf16(c.Text));
    QStringList families;
    for (const auto& run : r.Runs) {
      if (families.isEmpty() || families.back() != run.Family) families << run.Family;
      for (uint16_t g : run.Glyphs) EXPECT_NE(g, 0) << "a box instead of a letter in " << run.Family.toStdString();
    }
    ASSERT_EQ(size_t(families.size()), c.Families.size()) << families.join(QLatin1Char(',')).toStdString();
    for (size_t i = 0; i < c.Families.size(); ++i) {
      if (*c.Families[i])
        EXPECT_EQ(families[qsizetype(i)], QString::fromLatin1(c.Families[i]));
      else
        EXPECT_NE(families[qsizetype(i)], QString::fromLatin1(c.Family));
    }
  }
}

TEST(D2DText, MixedDirectionsAreLaidOutInVisualOrder) {
  // Hebrew inside an English line: three runs left to right, the middle one right to left with
  // its origin at its right edge.
  TRecorder ltr = Laid(QStringLiteral("DejaVu Sans"), QString::fromUtf16(u"abc \u05d0\u05d1\u05d2 def"));
  ASSERT_EQ(ltr.Runs.size(), 3u);
  EXPECT_EQ(ltr.Runs[0].Level, 0u);
  EXPECT_EQ(ltr.Runs[1].Level, 1u);
  EXPECT_EQ(ltr.Runs[1].Position, 4u);
  EXPECT_EQ(ltr.Runs[2].Level, 0u);
  EXPECT_NEAR(ltr.Runs[1].X, ltr.Runs[0].X + ltr.Runs[0].Width + ltr.Runs[1].Width, 0.01);
  EXPECT_NEAR(ltr.Runs[2].X, ltr.Runs[1].X, 0.01);
  // English inside a Hebrew line: the line reads from the right, the last Hebrew word (with the
  // blank before it) stands leftmost and the embedded English keeps its own order (level 2)
  TRecorder rtl = Laid(QStringLiteral("DejaVu Sans"), QString::fromUtf16(u"\u05d0\u05d1\u05d2 abc \u05d3\u05d4\u05d5"));
  ASSERT_EQ(rtl.Runs.size(), 3u);
  EXPECT_EQ(rtl.Runs.front().Position, 7u);
  EXPECT_EQ(rtl.Runs.back().Position, 0u);
  EXPECT_NEAR(rtl.Runs.back().X, 1000, 0.01);
  bool english = false;
  for (const auto& run : rtl.Runs)
    if (run.Text == u"abc") {
      english = true;
      EXPECT_EQ(run.Level, 2u);
    }
  EXPECT_TRUE(english);
  // the runs follow each other from left to right without overlapping
  float left = -1;
  for (const auto& run : rtl.Runs) {
    const float runLeft = run.Level % 2 ? run.X - run.Width : run.X;
    EXPECT_GE(runLeft, left - 0.01f);
    left = runLeft + run.Width;
  }
}

} // namespace
