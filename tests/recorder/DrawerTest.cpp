// The annotation drawer: its objects, numbering, undo and redo, and what DrawTo leaves in a layer.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "TestSupport.h"
#include "foundation/UKSettings.h"
#include "recorder/UKDrawer.h"

namespace {

class DrawerTest : public TTempHomeTest {
public:
  void SetUp() override {
    TTempHomeTest::SetUp();
    Settings = TKSettings{};
    SetDefaultSettings(Settings);
  }

  // A press at the first point, a move to each further point, and the release.
  void Stroke(TKDrawTool ATool, std::vector<QPoint> APoints) {
    Settings.DrawTool = ATool;
    ASSERT_TRUE(D.MouseDown(Qt::LeftButton, {}, APoints[0].x(), APoints[0].y()));
    for (size_t i = 1; i < APoints.size(); ++i) D.MouseMove({}, APoints[i].x(), APoints[i].y());
    D.MouseUp(Qt::LeftButton, {}, APoints.back().x(), APoints.back().y());
  }
  void Click(TKDrawTool ATool, int X, int Y) { Stroke(ATool, {{X, Y}}); }

  // The layer as the capture window builds it: black at alpha 1, then the annotations.
  QImage Layer(int W = 200, int H = 200) {
    QImage image(W, H, QImage::Format_ARGB32_Premultiplied);
    image.fill(0x01000000);
    QPainter p(&image);
    D.DrawTo(&p, 0, 0);
    return image;
  }

  // The numbers the visible numbering discs show, in order.
  std::vector<int> VisibleNumbers() const {
    std::vector<int> numbers;
    const auto& list = D.Objects();
    for (int i = 0; i <= std::min(D.UndoPosition(), int(list.size()) - 1); ++i)
      if (list[size_t(i)].Tool == dtNumbering) numbers.push_back(list[size_t(i)].Number);
    return numbers;
  }

  TKDrawer D;
};

int Alpha(const QImage& AImage, int X, int Y) { return qAlpha(AImage.pixel(X, Y)); }

TEST_F(DrawerTest, NumberingFollowsUndoAndClear) {
  struct TStep {
    const char* Name;
    std::function<void(DrawerTest&)> Act;
    std::vector<int> Visible;
  };
  const auto click = [](DrawerTest& T) { T.Click(dtNumbering, 50, 50); };
  const auto op = [](uint8_t AOp) { return [AOp](DrawerTest& T) { T.D.DoSpecialOperation(AOp); }; };
  const std::vector<TStep> steps = {
      {"first click", click, {1}},
      {"second click", click, {1, 2}},
      {"third click", click, {1, 2, 3}},
      {"undo", op(1), {1, 2}},
      {"click after undo", click, {1, 2, 3}},
      {"clear", op(3), {1, 2, 3}},
      {"click after clear", click, {1, 2, 3, 1}},
      {"undo that click", op(1), {1, 2, 3}},
      {"undo the clear", op(1), {1, 2, 3}},
      {"click after undoing the clear", click, {1, 2, 3, 4}},
  };
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Name);
    s.Act(*this);
    EXPECT_EQ(VisibleNumbers(), s.Visible);
  }
}

TEST_F(DrawerTest, UndoRedoAndTheRedoTail) {
  Stroke(dtLine, {{10, 10}, {100, 10}});
  Stroke(dtLine, {{10, 30}, {100, 30}});
  Stroke(dtLine, {{10, 50}, {100, 50}});
  D.DoSpecialOperation(1);
  D.DoSpecialOperation(1);
  EXPECT_EQ(D.UndoPosition(), 0);
  D.DoSpecialOperation(2);
  EXPECT_EQ(D.UndoPosition(), 1);
  D.DoSpecialOperation(1);
  // a new object drops the two undone ones for good
  Stroke(dtLine, {{10, 70}, {100, 70}});
  EXPECT_EQ(D.NrOfObjects(), 2);
  D.DoSpecialOperation(2);
  EXPECT_EQ(D.UndoPosition(), 1);
  const QImage layer = Layer();
  EXPECT_GT(Alpha(layer, 50, 10), 200);
  EXPECT_EQ(Alpha(layer, 50, 30), 1);
  EXPECT_EQ(Alpha(layer, 50, 50), 1);
  EXPECT_GT(Alpha(layer, 50, 70), 200);

  // undo with nothing visible stays at -1; 0 and 4 change nothing
  for (uint8_t op : {uint8_t(0), uint8_t(4), uint8_t(255)}) {
    SCOPED_TRACE(int(op));
    D.DoSpecialOperation(op);
    EXPECT_EQ(D.UndoPosition(), 1);
    EXPECT_EQ(D.NrOfObjects(), 2);
  }
  for (int i = 0; i < 4; ++i) D.DoSpecialOperation(1);
  EXPECT_EQ(D.UndoPosition(), -1);
  EXPECT_EQ(Alpha(Layer(), 50, 10), 1);
}

TEST_F(DrawerTest, ObjectsThatAreNotKeptAreOverwritten) {
  struct TCase {
    const char* Name;
    TKDrawTool Tool;
    std::vector<QPoint> Points;
    QString Text;
    bool Kept;
  };
  const std::vector<TCase> cases = {
      {"line click", dtLine, {{20, 20}}, {}, false},
      {"rectangle click", dtRectangle, {{20, 20}}, {}, false},
      {"line", dtLine, {{20, 20}, {60, 20}}, {}, true},
      {"pen click", dtPen, {{20, 20}}, {}, true},
      {"highlighter click", dtHighlighter, {{20, 20}}, {}, true},
      {"numbering", dtNumbering, {{20, 20}}, {}, true},
      {"text of spaces", dtText, {{20, 20}, {90, 50}}, QStringLiteral("   "), false},
      {"text", dtText, {{20, 20}, {90, 50}}, QStringLiteral(" a "), true},
      {"no tool", dtNone, {{20, 20}, {90, 50}}, {}, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    D.ClearObjects();
    Stroke(c.Tool, c.Points);
    if (c.Tool == dtText) D.UpdateLastText(c.Text, 20, 20, 90, 50);
    Stroke(dtLine, {{10, 100}, {100, 100}});
    EXPECT_EQ(D.NrOfObjects(), c.Kept ? 2 : 1);
  }
  // a text of spaces draws nothing
  D.ClearObjects();
  Stroke(dtText, {{20, 20}});
  D.UpdateLastText(QStringLiteral("    "), 20, 20, 180, 80);
  const QImage layer = Layer();
  for (int y = 20; y < 80; ++y)
    for (int x = 20; x < 180; ++x) ASSERT_EQ(Alpha(layer, x, y), 1) << x << "," << y;
}

TEST_F(DrawerTest, ClicksOfPenAndHighlighterAreOpaqueDiscs) {
  struct TCase {
    TKDrawTool Tool;
    int Size;
  };
  for (const TCase c : {TCase{dtPen, 9}, TCase{dtHighlighter, 15}}) {
    SCOPED_TRACE(int(c.Tool));
    D.ClearObjects();
    Settings.DrawSizes[c.Tool] = uint8_t(c.Size);
    Click(c.Tool, 100, 100);
    const QImage layer = Layer();
    const int r = c.Size / 2;
    EXPECT_EQ(Alpha(layer, 100, 100), 255);
    EXPECT_EQ(Alpha(layer, 100 + r - 1, 100), 255);
    EXPECT_EQ(Alpha(layer, 100, 100 - r + 1), 255);
    EXPECT_EQ(Alpha(layer, 100 + r + 2, 100), 1);
    EXPECT_EQ(Alpha(layer, 100 + r, 100 + r), 1);  // round, not square
  }
  // a highlighter stroke is translucent
  D.ClearObjects();
  Stroke(dtHighlighter, {{20, 150}, {80, 150}, {180, 150}});
  EXPECT_NEAR(Alpha(Layer(), 100, 150), 150, 1);
}

TEST_F(DrawerTest, ArrowShorterThanItsHeadHasNoShaft) {
  Settings.DrawSizes[dtArrow] = 5;
  Settings.DrawColors[dtArrow] = 0x0000FF;
  // tail (100, 100), tip (110, 100): the head is 20 long and reaches 10 behind the tail
  Stroke(dtArrow, {{100, 100}, {110, 100}});
  QImage layer = Layer();
  EXPECT_EQ(layer.pixel(105, 100), qRgba(255, 0, 0, 255));
  EXPECT_GT(Alpha(layer, 92, 100), 200);
  EXPECT_EQ(Alpha(layer, 85, 100), 1);
  // the base is 20 wide
  EXPECT_GT(Alpha(layer, 91, 108), 200);

  // a long arrow: shaft from the tail, head at the tip
  D.ClearObjects();
  Stroke(dtArrow, {{20, 50}, {180, 50}});
  layer = Layer();
  EXPECT_EQ(Alpha(layer, 40, 50), 255);
  EXPECT_EQ(Alpha(layer, 40, 55), 1);      // shaft 5 wide
  EXPECT_EQ(Alpha(layer, 170, 54), 255);  // the head is wider than the shaft
  EXPECT_EQ(Alpha(layer, 185, 50), 1);
}

TEST_F(DrawerTest, EraserHidesWhatIsBeforeItAndNotAfter) {
  Settings.DrawSizes[dtLine] = 5;
  Stroke(dtLine, {{10, 50}, {190, 50}});
  Stroke(dtErase, {{80, 20}, {120, 80}});
  Stroke(dtLine, {{10, 60}, {190, 60}});
  QImage layer = Layer();
  EXPECT_EQ(Alpha(layer, 50, 50), 255);
  EXPECT_EQ(Alpha(layer, 100, 50), 1);
  EXPECT_EQ(Alpha(layer, 150, 50), 255);
  EXPECT_EQ(Alpha(layer, 100, 60), 255);

  // an eraser drawn backwards covers the same area
  D.ClearObjects();
  Stroke(dtLine, {{10, 50}, {190, 50}});
  Stroke(dtErase, {{120, 80}, {80, 20}});
  EXPECT_EQ(Alpha(Layer(), 100, 50), 1);

  // a drag in progress shows the eraser's rubber band, which goes with the release
  Settings.DrawTool = dtErase;
  D.MouseDown(Qt::LeftButton, {}, 30, 100);
  D.MouseMove({}, 60, 140);
  EXPECT_GT(Alpha(Layer(), 28, 120), 100);
  D.MouseUp(Qt::LeftButton, {}, 60, 140);
  EXPECT_EQ(Alpha(Layer(), 28, 120), 1);
}

TEST_F(DrawerTest, ClearThenUndoShowsTheDrawingAgain) {
  Stroke(dtRectangle, {{20, 20}, {120, 120}});
  Stroke(dtPen, {{30, 150}, {60, 160}, {90, 150}});
  D.DoSpecialOperation(3);
  QImage layer = Layer();
  EXPECT_EQ(Alpha(layer, 20, 70), 1);
  EXPECT_EQ(Alpha(layer, 60, 160), 1);
  D.DoSpecialOperation(1);
  layer = Layer();
  EXPECT_EQ(Alpha(layer, 20, 70), 255);
  EXPECT_EQ(Alpha(layer, 60, 160), 255);
}

TEST_F(DrawerTest, RightButtonAndMovesWithoutPressDoNothing) {
  EXPECT_FALSE(D.MouseDown(Qt::RightButton, {}, 10, 10));
  EXPECT_EQ(D.NrOfObjects(), 0);
  EXPECT_FALSE(D.MouseMove({}, 20, 20));
  EXPECT_FALSE(D.MouseUp(Qt::LeftButton, {}, 20, 20));
  // a stored tool beyond the last draws lines
  Settings.DrawTool = TKDrawTool(200);
  ASSERT_TRUE(D.MouseDown(Qt::LeftButton, {}, 10, 10));
  EXPECT_EQ(D.Objects().back().Tool, dtLine);
  EXPECT_EQ(D.Objects().back().Size, Settings.DrawSizes[dtLine]);
  // the tool of the settings record decides how a move extends the object
  Settings.DrawTool = dtPen;
  D.MouseMove({}, 20, 20);
  D.MouseMove({}, 30, 30);
  EXPECT_EQ(D.Objects().back().Points.size(), 4u);
}

TEST_F(DrawerTest, TextGoesToTheLastObjectOnlyWhenItIsText) {
  Stroke(dtLine, {{10, 10}, {50, 50}});
  D.UpdateLastText(QStringLiteral("lost"), 0, 0, 10, 10);
  EXPECT_TRUE(D.Objects().back().Text.isEmpty());
  Settings.DrawColors[dtText] = 0x0000FF;
  Click(dtText, 20, 100);
  D.UpdateLastText(QStringLiteral("Hi"), 20, 100, 150, 160);
  EXPECT_EQ(D.Objects().back().Points[1], QPoint(150, 160));
  const QImage layer = Layer();
  int red = 0;
  for (int y = 100; y < 160; ++y)
    for (int x = 20; x < 150; ++x) red += layer.pixel(x, y) == qRgba(255, 0, 0, 255);
  EXPECT_GT(red, 20);
}

// The layer kept between moves shows what a whole pass paints, whatever happened in between.
TEST_F(DrawerTest, KeptLayerPaintsAsAWholePass) {
  struct TStep {
    const char* Name;
    std::function<void(DrawerTest&)> Act;
  };
  const auto op = [](uint8_t AOp) { return [AOp](DrawerTest& T) { T.D.DoSpecialOperation(AOp); }; };
  const std::vector<TStep> steps = {
      {"line", [](DrawerTest& T) { T.Stroke(dtLine, {{10, 50}, {190, 50}}); }},
      {"pen", [](DrawerTest& T) { T.Stroke(dtPen, {{20, 20}, {60, 80}, {120, 30}, {180, 90}}); }},
      {"eraser", [](DrawerTest& T) { T.Stroke(dtErase, {{50, 40}, {100, 100}}); }},
      {"highlighter over it", [](DrawerTest& T) { T.Stroke(dtHighlighter, {{30, 70}, {170, 70}}); }},
      {"numbering", [](DrawerTest& T) { T.Click(dtNumbering, 150, 150); }},
      {"undo", op(1)},
      {"redo", op(2)},
      {"clear", op(3)},
      {"undo the clear", op(1)},
      {"eraser half drawn",
       [](DrawerTest& T) {
         Settings.DrawTool = dtErase;
         T.D.MouseDown(Qt::LeftButton, {}, 100, 10);
         T.D.MouseMove({}, 170, 120);
       }},
      {"eraser done", [](DrawerTest& T) { T.D.MouseUp(Qt::LeftButton, {}, 170, 120); }},
      {"pen half drawn",
       [](DrawerTest& T) {
         Settings.DrawTool = dtPen;
         T.D.MouseDown(Qt::LeftButton, {}, 10, 190);
         T.D.MouseMove({}, 100, 120);
         T.D.MouseMove({}, 190, 190);
       }},
      {"text over the last", [](DrawerTest& T) {
         T.D.MouseUp(Qt::LeftButton, {}, 190, 190);
         T.Click(dtText, 20, 120);
         T.D.UpdateLastText(QStringLiteral("Note"), 20, 120, 120, 160);
       }}};
  QImage kept(200, 200, QImage::Format_ARGB32_Premultiplied);
  for (const TStep& s : steps) {
    SCOPED_TRACE(s.Name);
    s.Act(*this);
    D.DrawLayer(kept, 0x01000000);
    EXPECT_TRUE(kept == Layer());
  }
}

// The painter kept between rebuilds follows the layer it is given: another size, and new pixels
// when the caller still shares the old ones with a picture it keeps (that picture stays as it was).
TEST_F(DrawerTest, KeptPainterFollowsTheLayer) {
  Settings.DrawTool = dtPen;
  ASSERT_TRUE(D.MouseDown(Qt::LeftButton, {}, 10, 10));
  D.MouseMove({}, 50, 50);
  QImage layer(200, 200, QImage::Format_ARGB32_Premultiplied);
  D.DrawLayer(layer, 0x01000000);
  EXPECT_TRUE(layer == Layer());

  const QImage shown = layer;
  const QImage shownBefore = shown.copy();
  D.MouseMove({}, 150, 60);
  D.DrawLayer(layer, 0x01000000);
  EXPECT_TRUE(layer == Layer());
  EXPECT_TRUE(shown == shownBefore);

  QImage larger(300, 250, QImage::Format_ARGB32_Premultiplied);
  D.MouseMove({}, 280, 230);
  D.DrawLayer(larger, 0x01000000);
  EXPECT_TRUE(larger == Layer(300, 250));
  D.MouseMove({}, 20, 180);
  D.DrawLayer(layer, 0x01000000);
  EXPECT_TRUE(layer == Layer());
}

// Each object is drawn with its own pen: nothing of the one before carries over.
TEST_F(DrawerTest, NothingOfThePenBeforeCarriesOver) {
  Settings.DrawColors[dtHighlighter] = 0x0000FF;
  Settings.DrawColors[dtPen] = 0x0000FF;
  Settings.DrawColors[dtArrow] = 0x00FF00;
  Settings.DrawColors[dtRectangle] = 0x00FF00;
  Settings.DrawSizes[dtRectangle] = 9;
  Stroke(dtHighlighter, {{20, 20}, {180, 20}});
  Stroke(dtPen, {{20, 40}, {180, 40}});
  Stroke(dtArrow, {{20, 80}, {180, 80}});
  Stroke(dtRectangle, {{60, 120}, {140, 180}});
  QImage kept(200, 200, QImage::Format_ARGB32_Premultiplied);
  D.DrawLayer(kept, 0x01000000);
  for (const QImage& layer : {Layer(), kept}) {
    EXPECT_NEAR(Alpha(layer, 100, 20), 150, 1);
    // the pen after the translucent highlighter is opaque
    EXPECT_EQ(layer.pixel(100, 40), qRgba(255, 0, 0, 255));
    // the rectangle after the round-joined arrow has square corners
    EXPECT_EQ(layer.pixel(56, 116), qRgba(0, 255, 0, 255));
  }
}

TEST_F(DrawerTest, BorderAndHandlesLieOnTheOutermostPixels) {
  QImage image(100, 60, QImage::Format_ARGB32_Premultiplied);
  image.fill(0x01000000);
  QPainter p(&image);
  D.DrawBorder(nullptr, 99, 59);
  D.DrawBorder(&p, 99, 59);
  D.DrawHandles(&p, 100, 60, 8, 1);
  p.end();
  EXPECT_EQ(image.pixel(36, 0), qRgba(255, 0, 0, 255));
  EXPECT_EQ(image.pixel(99, 30 + 7), qRgba(255, 0, 0, 255));
  EXPECT_EQ(Alpha(image, 30, 1), 1);
  // dashes: white from 8 to 15, red from 16
  EXPECT_EQ(image.pixel(9, 59), qRgba(255, 255, 255, 255));
  EXPECT_EQ(image.pixel(20, 59), qRgba(255, 0, 0, 255));
  // a handle at the top middle: outlined red, white inside
  EXPECT_EQ(image.pixel(46, 0), qRgba(255, 0, 0, 255));
  EXPECT_EQ(image.pixel(48, 3), qRgba(255, 255, 255, 255));
  EXPECT_EQ(image.pixel(53, 7), qRgba(255, 0, 0, 255));
}

}  // namespace
