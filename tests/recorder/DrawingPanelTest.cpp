// The drawing palette, the capture window's text entry, the panel's drawing button and what each
// hot key does on which page. Headless: the keys' own grabs are tested on a display of their own
// (DrawingX11Test).

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <cstring>

#include "DrawingFixture.h"
#include "editor/UKMessageBox.h"
#include "foundation/UKSettings.h"
#include "recorder/UKHotkeys.h"
#include "uikit/UKColorButton.h"

namespace {

class DrawingPanel : public DrawingFixture {};

TEST_F(DrawingPanel, KeysActByPageAndButtons) {
  Sources(true, false, false, false);
  Settings.Countdown = 1;
  const bool recorded = Run(false, [&] {
    // start page: Pause does nothing, tool keys wait for drawing
    Panel->HotkeyPressed(hkPause);
    EXPECT_FALSE(Panel->btnPause->isChecked());
    Settings.DrawTool = dtLine;
    Panel->HotkeyPressed(hkDrawTool0 + 5);
    EXPECT_EQ(Settings.DrawTool, dtLine);

    Panel->HotkeyPressed(hkDrawing);
    EXPECT_TRUE(Panel->btnDraw->isChecked());
    EXPECT_TRUE(Frame->DrawMode());
    EXPECT_TRUE(Palette->isVisible());
    Panel->HotkeyPressed(hkDrawTool0 + 5);
    EXPECT_EQ(Settings.DrawTool, dtPen);
    EXPECT_TRUE(Palette->btnPen->isChecked());

    TKDrawer* drawer = Panel->Drawer();
    ASSERT_NE(drawer, nullptr);
    drawer->MouseDown(Qt::LeftButton, {}, 50, 50);
    drawer->MouseMove({}, 80, 60);
    drawer->MouseUp(Qt::LeftButton, {}, 80, 60);
    Panel->HotkeyPressed(hkDrawClear);
    EXPECT_EQ(drawer->NrOfObjects(), 2);
    Panel->HotkeyPressed(hkDrawUndo);
    EXPECT_EQ(drawer->UndoPosition(), 0);
    Panel->HotkeyPressed(hkDrawRedo);
    EXPECT_EQ(drawer->UndoPosition(), 1);

    // nothing while a message box is up, and nothing for ids that name no key
    TKMessageBox box;
    KMessageBox = &box;
    box.show();
    Panel->HotkeyPressed(hkDrawing);
    EXPECT_TRUE(Panel->btnDraw->isChecked());
    box.hide();
    KMessageBox = nullptr;
    Panel->HotkeyPressed(0);
    Panel->HotkeyPressed(HotkeyCount + 1);

    // Screen off: drawing ends and its key does nothing; Screen on again resumes drawing
    Panel->btnScreen->click();
    ASSERT_FALSE(Panel->btnScreen->isChecked());
    EXPECT_FALSE(Panel->btnDraw->isChecked());
    EXPECT_FALSE(Panel->btnDraw->isEnabled());
    EXPECT_FALSE(Palette->isVisible());
    Panel->HotkeyPressed(hkDrawing);
    EXPECT_FALSE(Panel->btnDraw->isChecked());
    Panel->btnScreen->click();
    ASSERT_TRUE(Panel->btnScreen->isChecked());
    EXPECT_TRUE(Panel->btnDraw->isChecked());
    EXPECT_TRUE(Frame->DrawMode());
    EXPECT_TRUE(Palette->isVisible());

    // REC by its key; during the countdown no key acts
    Panel->HotkeyPressed(hkStop);
    EXPECT_EQ(Panel->ActivePage(), 2);
    for (int id : {int(hkStop), int(hkPause), int(hkDrawing), int(hkDrawTool0)}) {
      SCOPED_TRACE(id);
      Panel->HotkeyPressed(id);
      EXPECT_EQ(Panel->ActivePage(), 2);
      EXPECT_FALSE(Panel->btnPause->isChecked());
      EXPECT_TRUE(Panel->btnDraw->isChecked());
      EXPECT_EQ(Settings.DrawTool, dtPen);
    }
    for (int tick = 0; tick < 100 && Panel->ActivePage() == 2; ++tick) Panel->TimercountDownTimer();
    ASSERT_EQ(Panel->ActivePage(), 1);
    // the drawing button is on the record page
    EXPECT_EQ(Panel->btnDraw->parentWidget(), Panel->pageRecord);

    Panel->HotkeyPressed(hkPause);
    EXPECT_TRUE(Panel->btnPause->isChecked());
    Panel->HotkeyPressed(hkPause);
    EXPECT_FALSE(Panel->btnPause->isChecked());
    // a stroke still under way when the recording stops
    Settings.DrawTool = dtPen;
    Frame->UpdateDrawerTool(0);
    QTest::mousePress(Frame.get(), Qt::LeftButton, {}, QPoint(200, 200));
    QTest::mouseMove(Frame.get(), QPoint(220, 210));
    ASSERT_TRUE(drawer->Dragging());
    Panel->HotkeyPressed(hkStop);
  });
  EXPECT_TRUE(recorded);
  // the rest of that drag reaches no drawer
  QTest::mouseMove(Frame.get(), QPoint(240, 220));
  QTest::mouseRelease(Frame.get(), Qt::LeftButton, {}, QPoint(240, 220));
  // the session's drawer is gone with it, the palette hidden, the button back on the start page
  EXPECT_EQ(Panel->Drawer(), nullptr);
  EXPECT_EQ(Frame->drawer, nullptr);
  EXPECT_FALSE(Frame->DrawMode());
  EXPECT_FALSE(Palette->isVisible());
}

TEST_F(DrawingPanel, DrawingButtonPaletteAndClose) {
  Sources(false, false, false, false);
  Run(false, [&] {
    EXPECT_FALSE(Panel->btnDraw->isEnabled());
    // down with Screen up: forced up
    Panel->btnDraw->setChecked(true);
    Panel->btnDrawClick();
    EXPECT_FALSE(Panel->btnDraw->isChecked());
    EXPECT_FALSE(Frame->DrawMode());

    Panel->btnScreen->click();
    ASSERT_TRUE(Panel->btnScreen->isChecked());
    EXPECT_TRUE(Panel->btnDraw->isEnabled());
    Panel->btnDraw->click();
    EXPECT_TRUE(Frame->DrawMode());
    EXPECT_TRUE(Palette->isVisible());
    // the palette was placed beside the frame when the session began
    EXPECT_EQ(Palette->pos().y(), Frame->geometry().top());

    // a palette dragged off every monitor comes back the next time it is shown
    Palette->move(-4000, -4000);
    Panel->btnDraw->click();
    EXPECT_FALSE(Palette->isVisible());
    EXPECT_FALSE(Frame->DrawMode());
    Panel->btnDraw->click();
    EXPECT_EQ(Palette->pos(), QPoint(1, 1));

    // closing the palette releases the button and ends drawing mode
    Palette->close();
    EXPECT_FALSE(Panel->btnDraw->isChecked());
    EXPECT_FALSE(Frame->DrawMode());
    Panel->close();
  });
}

TEST_F(DrawingPanel, FullScreenRecordingShowsTheFrameOnlyWhileDrawing) {
  Sources(true, false, false, false);
  Settings.FullScreen = true;
  Run(false, [&] {
    Panel->btnRec->click();
    ASSERT_EQ(Panel->ActivePage(), 1);
    EXPECT_FALSE(Frame->isVisible());
    Panel->btnDraw->click();
    EXPECT_TRUE(Frame->isVisible());
    EXPECT_TRUE(Frame->DrawMode());
    Panel->btnDraw->click();
    EXPECT_FALSE(Frame->isVisible());
    Panel->btnDraw->click();
    Palette->close();
    EXPECT_FALSE(Frame->isVisible());
    Panel->btnStop->click();
  });
}

class DrawingPalette : public DrawingFixture {
protected:
  QStringList SizeCaptions() const {
    QStringList list;
    for (QAction* a : Palette->SizeItems) list << a->text();
    return list;
  }
  QString CheckedSize() const {
    for (QAction* a : Palette->SizeItems)
      if (a->isChecked()) return a->text();
    return {};
  }
};

TEST_F(DrawingPalette, InitShowsTheSettingsAndWritesNothing) {
  TKDrawer drawer;
  Frame->drawer = &drawer;
  Settings.DrawTool = dtLine;
  Frame->SetDrawMode(true);
  ASSERT_FALSE(Frame->windowFlags() & Qt::WindowTransparentForInput);

  struct TCase {
    TKDrawTool Tool;
    const char* Hint;
    const char* First;
    const char* Checked;
    bool Styled;
  };
  const TCase cases[] = {
      {dtText, "Font Size", "10 px", "20 px", true},       {dtNumbering, "Font Size", "10 px", "20 px", true},
      {dtHighlighter, "Line Width", "1 px", "10 px", true}, {dtNone, "Line Width", "1 px", "1 px", false},
      {dtErase, "Line Width", "1 px", "5 px", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Tool));
    if (c.Tool == dtNone) Settings.DrawSizes[dtNone] = 1;  // the table's first: nothing to write back
    Settings.DrawTool = c.Tool;
    const TKSettings before = Settings;
    Palette->Init(0);
    EXPECT_EQ(std::memcmp(&before, &Settings, sizeof(TKSettings)), 0);
    EXPECT_TRUE(Palette->ToolButton(c.Tool)->isChecked());
    EXPECT_EQ(Palette->btnSize->toolTip(), QLatin1String(c.Hint));
    EXPECT_EQ(SizeCaptions().first(), QLatin1String(c.First));
    EXPECT_EQ(CheckedSize(), QLatin1String(c.Checked));
    EXPECT_EQ(Palette->btnColor->isEnabled(), c.Styled);
    EXPECT_EQ(Palette->btnSize->isEnabled(), c.Styled);
    // nothing reached the capture window: dtNone would have made it click-through
    EXPECT_FALSE(Frame->windowFlags() & Qt::WindowTransparentForInput);
  }
  Settings.DrawTool = dtText;
  Palette->Init(0);
  EXPECT_EQ(SizeCaptions(), QStringList({"10 px", "12 px", "16 px", "20 px", "30 px", "40 px", "50 px", "60 px",
                                         "70 px", "80 px"}));
  Frame->SetDrawMode(false);
  Frame->drawer = nullptr;
}

TEST_F(DrawingPalette, StoredValuesOutsideTheTablesAreMended) {
  Settings.DrawTool = dtLine;
  Settings.DrawSizes[dtLine] = 4;
  Palette->Init(0);
  EXPECT_EQ(Palette->btnSize->text(), QStringLiteral("1"));
  EXPECT_EQ(Settings.DrawSizes[dtLine], 1);
  Settings.DrawTool = TKDrawTool(12);
  Palette->Init(0);
  EXPECT_EQ(Settings.DrawTool, dtLine);
  EXPECT_TRUE(Palette->btnLine->isChecked());
}

TEST_F(DrawingPalette, ToolsColoursAndSizesGoToTheSettings) {
  TKDrawer drawer;
  Frame->drawer = &drawer;
  Settings.DrawTool = dtLine;
  Frame->SetDrawMode(true);
  Palette->Init(0);

  Palette->btnNone->click();
  EXPECT_EQ(Settings.DrawTool, dtNone);
  EXPECT_FALSE(Palette->btnColor->isEnabled());
  EXPECT_TRUE(Frame->windowFlags() & Qt::WindowTransparentForInput);
  Palette->btnEraser->click();
  EXPECT_FALSE(Palette->btnSize->isEnabled());
  EXPECT_FALSE(Frame->windowFlags() & Qt::WindowTransparentForInput);

  Settings.DrawColors[dtArrow] = 0x123456;
  Palette->btnArrow->click();
  EXPECT_EQ(Settings.DrawTool, dtArrow);
  EXPECT_TRUE(Palette->btnColor->isEnabled());
  EXPECT_EQ(Palette->edColor->ColorValue(), 0x123456u);
  Q_EMIT Palette->edColor->Gallery()->ChooseColor(0x00FF00);
  EXPECT_EQ(Settings.DrawColors[dtArrow], 0x00FF00u);
  EXPECT_EQ(Settings.DrawColors[dtLine], 0x0000FFu);
  Palette->SizeItems[4]->trigger();  // 7 px
  EXPECT_EQ(Settings.DrawSizes[dtArrow], 7);
  EXPECT_EQ(Palette->btnSize->text(), QStringLiteral("7"));

  // undo, redo and clear reach the drawer through the capture window
  drawer.MouseDown(Qt::LeftButton, {}, 10, 10);
  drawer.MouseMove({}, 90, 90);
  drawer.MouseUp(Qt::LeftButton, {}, 90, 90);
  Palette->btnClear->click();
  EXPECT_EQ(drawer.NrOfObjects(), 2);
  Palette->btnUndo->click();
  EXPECT_EQ(drawer.UndoPosition(), 0);
  Palette->btnRedo->click();
  EXPECT_EQ(drawer.UndoPosition(), 1);

  // on screen it stays; off every monitor it comes to (1, 1)
  Palette->move(40, 50);
  Palette->ForceVisibleOnScreen();
  EXPECT_EQ(Palette->pos(), QPoint(40, 50));
  Palette->move(-100, 30);
  Palette->ForceVisibleOnScreen();
  EXPECT_EQ(Palette->pos(), QPoint(1, 1));
  Frame->SetDrawMode(false);
  Frame->drawer = nullptr;
}

TEST(PaletteKeptOnScreen, OnlyAPaletteOffTheScreenMoves) {
  const std::vector<QRect> areas = {QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
  const QSize size(32, 488);
  const struct {
    const char* Name;
    QPoint At, Kept;
  } cases[] = {
      {"wholly on a monitor", {40, 50}, {40, 50}},
      {"one pixel above the top", {1395, -1}, {1395, 0}},
      {"past the right edge of the last monitor", {3190, 100}, {3200 - 32, 100}},
      {"below the bottom", {100, 900}, {100, 1080 - 488}},
      {"across two monitors: onto the one showing more", {1900, 100}, {1920 - 32, 100}},
      {"off every monitor", {-4000, -4000}, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(PaletteKeptOnScreen(QRect(c.At, size), areas), c.Kept);
  }
}

class DrawingText : public DrawingFixture {
protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    Frame->drawer = &Drawer;
    Frame->SetCaptureBoundsRect({100, 100, 700, 500});
    Frame->show();
    Frame->SetDrawMode(true);
    Settings.DrawTool = dtText;
  }
  void TearDown() override {
    Frame->SetDrawMode(false);
    Frame->drawer = nullptr;
    DrawingFixture::TearDown();
  }
  QRgb At(const QPoint& APoint) const { return Frame->Layer().pixel(APoint); }
  TKDrawer Drawer;
};

TEST_F(DrawingText, TypedTextCommitsToTheLastTextObject) {
  Settings.DrawColors[dtText] = 0xFFFFFF;
  QTest::mousePress(Frame.get(), Qt::LeftButton, {}, QPoint(50, 60));
  QTest::mouseRelease(Frame.get(), Qt::LeftButton, {}, QPoint(50, 60));
  ASSERT_TRUE(Frame->edMemo->isVisibleTo(Frame.get()));
  EXPECT_TRUE(Frame->TimerText->isActive());
  EXPECT_EQ(Frame->TimerText->interval(), 50);
  EXPECT_EQ(Frame->edMemo->pos(), QPoint(50, 60));
  const int empty = Frame->edMemo->width();

  QTest::keyClicks(Frame->edMemo, QStringLiteral("Hello"));
  const QRect box = Frame->edMemo->geometry();
  EXPECT_GT(box.width(), empty);
  // white text: the box is black at half alpha
  const QRgb fill = At(box.bottomRight() - QPoint(1, 1));
  EXPECT_NEAR(qAlpha(fill), 128, 2);
  EXPECT_EQ(qRed(fill), 0);

  // the box never narrows
  Frame->edMemo->clear();
  EXPECT_EQ(Frame->edMemo->width(), box.width());
  QTest::keyClicks(Frame->edMemo, QStringLiteral("Hi there"));
  const QRect g = Frame->edMemo->geometry();

  // a press commits: the text and the box less one pixel
  QTest::mousePress(Frame.get(), Qt::LeftButton, {}, QPoint(400, 300));
  EXPECT_FALSE(Frame->TimerText->isActive());
  EXPECT_FALSE(Frame->edMemo->isVisibleTo(Frame.get()));
  ASSERT_EQ(Drawer.NrOfObjects(), 1);
  const TKDrawObject& text = Drawer.Objects().back();
  EXPECT_EQ(text.Tool, dtText);
  EXPECT_EQ(text.Text, QStringLiteral("Hi there"));
  EXPECT_EQ(text.Points[0], g.topLeft() + QPoint(1, 1));
  EXPECT_EQ(text.Points[1], QPoint(g.left() + g.width() - 1, g.top() + g.height() - 1));
}

TEST_F(DrawingText, ScreenshotModeLeavesTheFrameOutOfTheLayer) {
  Settings.DrawTool = dtLine;
  Frame->UpdateDrawerTool(0);
  QTest::mousePress(Frame.get(), Qt::LeftButton, {}, QPoint(100, 200));
  QTest::mouseMove(Frame.get(), QPoint(300, 200));
  QTest::mouseRelease(Frame.get(), Qt::LeftButton, {}, QPoint(300, 200));
  ASSERT_TRUE(Frame->panel->isVisible());
  const QPoint border(Frame->width() / 2 + 20, 0);
  EXPECT_EQ(At(border), qRgba(255, 0, 0, 255));
  Frame->screenshotmode = true;
  Frame->ForceRepaint();
  EXPECT_FALSE(Frame->panel->isVisible());
  EXPECT_EQ(qAlpha(At(border)), 1);
  EXPECT_EQ(At(QPoint(200, 200)), qRgba(255, 0, 0, 255));
  Frame->screenshotmode = false;
  Frame->ForceRepaint();
  EXPECT_TRUE(Frame->panel->isVisible());
  EXPECT_EQ(At(border), qRgba(255, 0, 0, 255));
}

TEST_F(DrawingText, CaretBlinksAndTheBoxStaysInside) {
  Settings.DrawColors[dtText] = 0x000000;
  QTest::mousePress(Frame.get(), Qt::LeftButton, {}, QPoint(80, 90));
  ASSERT_TRUE(Frame->TimerText->isActive());
  // black text: a grey box at half alpha
  const QRect box = Frame->edMemo->geometry();
  const QRgb fill = At(box.bottomRight() - QPoint(1, 1));
  EXPECT_NEAR(qAlpha(fill), 128, 2);
  EXPECT_NEAR(qRed(fill), 0x64 * 128 / 255, 2);

  // the caret of an empty box is at (1, 0): shown for five 50 ms ticks, hidden for five
  const QPoint caret = box.topLeft() + QPoint(1, 3);
  for (int tag = 0; tag <= 12; ++tag) {
    SCOPED_TRACE(tag);
    ASSERT_EQ(Frame->TimerTextTag, tag);
    EXPECT_EQ(At(caret) == qRgba(0, 0, 0, 255), tag % 10 < 5);
    Frame->TimerTextTimer();
  }

  // dragged past the right edge it stops one pixel inside; past the top-left at (1, 1)
  Frame->MoveTextBox(QPoint(5000, 0));
  EXPECT_EQ(Frame->edMemo->geometry().left() + Frame->edMemo->width(), Frame->width() - 1);
  Frame->MoveTextBox(QPoint(-9000, -9000));
  EXPECT_EQ(Frame->edMemo->pos(), QPoint(1, 1));
  // undo commits the text first (an empty box leaves no text)
  Frame->UpdateDrawerTool(1);
  EXPECT_FALSE(Frame->TimerText->isActive());
  EXPECT_EQ(Drawer.UndoPosition(), -1);
}

}  // namespace

namespace {

// Pictures for a person to look at: the palette, and a layer with one object of every tool.
TEST_F(DrawingPalette, PicturesOfThePaletteAndEveryTool) {
  Settings.DrawTool = dtPen;
  Palette->Init(0);
  EXPECT_TRUE(Palette->grab().save(TestOutputFolder() + QStringLiteral("/palette.png")));

  TKDrawer drawer;
  const auto stroke = [&](TKDrawTool ATool, std::vector<QPoint> APoints) {
    Settings.DrawTool = ATool;
    drawer.MouseDown(Qt::LeftButton, {}, APoints[0].x(), APoints[0].y());
    for (size_t i = 1; i < APoints.size(); ++i) drawer.MouseMove({}, APoints[i].x(), APoints[i].y());
    drawer.MouseUp(Qt::LeftButton, {}, APoints.back().x(), APoints.back().y());
  };
  stroke(dtLine, {{30, 30}, {250, 60}});
  stroke(dtArrow, {{30, 110}, {250, 90}});
  stroke(dtRectangle, {{290, 30}, {450, 120}});
  stroke(dtEllipse, {{480, 30}, {640, 120}});
  std::vector<QPoint> wave, glow;
  for (int x = 0; x <= 300; x += 6) {
    wave.emplace_back(30 + x, 190 + int(30 * std::sin(x / 30.0)));
    glow.emplace_back(30 + x, 270 + int(20 * std::cos(x / 25.0)));
  }
  stroke(dtPen, wave);
  stroke(dtHighlighter, glow);
  for (int i = 0; i < 3; ++i) stroke(dtNumbering, {{400 + 70 * i, 200}});
  stroke(dtText, {{380, 260}});
  drawer.UpdateLastText(QStringLiteral("Click here first"), 380, 260, 660, 300);
  stroke(dtLine, {{20, 340}, {660, 340}});
  stroke(dtErase, {{300, 320}, {380, 360}});
  QImage layer(680, 380, QImage::Format_ARGB32_Premultiplied);
  layer.fill(QColor(235, 235, 235));
  QPainter p(&layer);
  drawer.DrawTo(&p, 0, 0);
  drawer.DrawBorder(&p, layer.width() - 1, layer.height() - 1);
  drawer.DrawHandles(&p, layer.width(), layer.height(), 8, 1);
  p.end();
  EXPECT_TRUE(layer.save(TestOutputFolder() + QStringLiteral("/every-tool.png")));
  // the eraser cut the last line
  EXPECT_EQ(layer.pixel(340, 340), QColor(235, 235, 235).rgba());
  EXPECT_EQ(layer.pixel(200, 340), qRgba(255, 0, 0, 255));
}

}  // namespace
