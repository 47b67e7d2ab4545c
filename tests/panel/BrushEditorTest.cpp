// The brush row, on the fill frame of a shape: whole percentages shown as themselves and written
// back unchanged, stop lists rebuilt with two stops, the angle and opacity menus, the track's place
// and width for each style at 96 and 144 DPI, and the mouse on the track (clicks open a stop's
// gallery, right clicks its opacity menu, a drag is one undo step). The glyphs of the style button
// and of the text frame's vertical alignment are compared with golden images.

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <cstring>

#include "PanelFixture.h"
#include "model/UKObject.h"
#include "panel/UKBrushEditor.h"
#include "panel/UKFramePropBackgroundFill.h"
#include "panel/UKFramePropText.h"
#include "properties/UKPropBackgroundFill.h"
#include "tests/platform/d2d/GoldenImage.h"
#include "uikit/UKColorButton.h"
#include "uikit/UKGearDial.h"
#include "uikit/UKPaintButton.h"
#include "uikit/UKTwoThumbTrackBar.h"

namespace {

void Mouse(QWidget* AWidget, QEvent::Type AType, QPointF APos, Qt::MouseButton AButton = Qt::LeftButton) {
  const Qt::MouseButtons held = AType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(AButton);
  QMouseEvent e(AType, APos, AWidget->mapToGlobal(APos), AType == QEvent::MouseMove ? Qt::NoButton : AButton, held,
                Qt::NoModifier);
  QApplication::sendEvent(AWidget, &e);
}

QAction* Item(QMenu* AMenu, const QString& AText) {
  for (QAction* a : AMenu->actions())
    if (a->text() == AText) return a;
  return nullptr;
}

bool SameBits(float A, float B) { return std::memcmp(&A, &B, sizeof A) == 0; }

class TBrushEditorTest : public TPanelObjectTest {
protected:
  void SetUp() override {
    TPanelObjectTest::SetUp();
    Start();
  }
  void Start() {
    TPanelObjectTest::Start();
    frame = dynamic_cast<TFramePropBackgroundFill*>(Panel->Frame(otShape, ptBackgroundFill));
    ASSERT_TRUE(frame);
    b = frame->Brush;
  }
  TKPropBackgroundFill* Fill() const {
    return dynamic_cast<TKPropBackgroundFill*>(object->GetProperty(ptBackgroundFill, true));
  }
  void SetStops(std::initializer_list<TKColor> AStops) {
    Fill()->BeginAddColors();
    for (const TKColor& c : AStops) Fill()->AddColor(c.Color, c.Position, c.Opacity);
    Fill()->EndAddColors();
  }
  // A change of a control other than the stops': the angle one degree on.
  void TouchAngle() { b->edAngle->SetValue(int(b->edAngle->Value() + 1) % 360); }
  QStringList Checked(QMenu* AMenu) const {
    QStringList out;
    for (QAction* a : AMenu->actions())
      if (a->isChecked()) out << a->text();
    return out;
  }

  TFramePropBackgroundFill* frame = nullptr;
  TKBrushEditor* b = nullptr;
};

// Shown rounded, not truncated: with Trunc, 50 of the 101 stored percentages came back one lower
// at every show and were written back so at the next edit.
TEST_F(TBrushEditorTest, EveryWholePercentageShowsAsItselfAndIsWrittenBackUnchanged) {
  const QList<int> presets{0, 10, 25, 50, 60, 70, 80, 90, 100};
  for (int k = 0; k <= 100; ++k) {
    SCOPED_TRACE(k);
    const float f = float(k / 100.0), g = float((100 - k) / 100.0);
    SetStops({{0x0000FF, f, f}, {0xFF0000, g, g}});
    Fill()->SetOpacity(f);
    Reshow();
    ASSERT_EQ(b->trackGA->Value(), k);
    ASSERT_EQ(b->trackGA->Value2, 100 - k);
    ASSERT_EQ(b->edColorA->Tag, k);
    ASSERT_EQ(b->edColorB->Tag, 100 - k);
    ASSERT_EQ(frame->edBackgroundOpacity->Value(), k);
    const QStringList expectA =
        presets.contains(k) ? QStringList{b->pmColorA->actions()[presets.indexOf(k)]->text()} : QStringList{};
    ASSERT_EQ(Checked(b->pmColorA), expectA);
    TouchAngle();
    TKColor a, c;
    Fill()->GetColor(0, a);
    Fill()->GetColor(1, c);
    ASSERT_TRUE(SameBits(a.Position, f) && SameBits(a.Opacity, f));
    ASSERT_TRUE(SameBits(c.Position, g) && SameBits(c.Opacity, g));
    ASSERT_TRUE(SameBits(Fill()->Opacity(), f));
  }
  // a fraction between whole percentages is shown rounded and written so at the next change
  SetStops({{0, 0.333f, 0.5f}, {0, 0.5f, 0.337f}});
  Reshow();
  EXPECT_EQ(b->trackGA->Value(), 33);
  EXPECT_EQ(b->edColorB->Tag, 34);
  TouchAngle();
  TKColor a;
  Fill()->GetColor(0, a);
  EXPECT_EQ(a.Position, 0.33f);
}

TEST_F(TBrushEditorTest, AnyStopListEndsWithExactlyTwoAfterTheFirstChange) {
  struct TCase {
    const char* Name;
    std::vector<TKColor> Stops;
    TKColor A, B;  // what the row shows and writes
  } cases[] = {
      {"none", {}, {0, 0, 0}, {0, 0, 0}},
      {"one", {{0x00FF00, 0.2f, 0.8f}}, {0x00FF00, 0.2f, 0.8f}, {0, 0, 0}},
      {"three", {{1, 0, 1}, {2, 0.5f, 0.5f}, {3, 1, 1}}, {1, 0, 1}, {2, 0.5f, 0.5f}},
      // a system colour keeps its top byte
      {"system colour", {{0x8000000F, 0.1f, 1}, {0xFF, 0.9f, 1}}, {0x8000000F, 0.1f, 1}, {0xFF, 0.9f, 1}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Fill()->BeginAddColors();
    for (const TKColor& s : c.Stops) Fill()->AddColor(s.Color, s.Position, s.Opacity);
    Reshow();
    EXPECT_EQ(b->edColorA->ColorValue(), c.A.Color);
    EXPECT_EQ(b->trackGA->Value(), ShownPercent(c.A.Position));
    TouchAngle();
    ASSERT_EQ(Fill()->NrColors(), 2);
    TKColor a, s;
    Fill()->GetColor(0, a);
    Fill()->GetColor(1, s);
    EXPECT_EQ(a, c.A);
    EXPECT_EQ(s, c.B);
  }
}

TEST_F(TBrushEditorTest, AnglePresetsAndOpacityMenusStoreWhatTheyShow) {
  SetStops({{0, 0, 0.33f}, {0, 1, 1}});
  Reshow();
  EXPECT_TRUE(Checked(b->pmColorA).isEmpty());
  EXPECT_EQ(Checked(b->pmColorB), QStringList{QStringLiteral("100 %")});

  Item(b->pmAngle, QStringLiteral("270\u00ba"))->trigger();
  EXPECT_EQ(b->edAngle->Value(), 270);
  EXPECT_EQ(Fill()->Rotation(), -270);
  Item(b->pmColorA, QStringLiteral("10 %"))->trigger();
  TKColor a;
  Fill()->GetColor(0, a);
  EXPECT_EQ(a.Opacity, 0.1f);
  EXPECT_EQ(Checked(b->pmColorA), QStringList{QStringLiteral("10 %")});
  Item(b->pmColorB, QStringLiteral("Opacity 0 %"))->trigger();
  Fill()->GetColor(1, a);
  EXPECT_EQ(a.Opacity, 0);
  // a stored angle the dial shows is written back as it was
  Fill()->SetRotation(-90);
  Reshow();
  EXPECT_EQ(b->edAngle->Value(), 90);
  Item(b->pmColorA, QStringLiteral("50 %"))->trigger();
  EXPECT_EQ(Fill()->Rotation(), -90);
  // a sender that is not a menu item is ignored
  b->Solid1Click(b->btnType);
  b->Opacity01Click(nullptr);
  EXPECT_EQ(Fill()->BrushStyle(), brsSolid);
}

TEST_F(TBrushEditorTest, TheStylePlacesTheDialTrackAndSwatchAt96And144DPI) {
  for (const int ppi : {96, 144}) {
    SCOPED_TRACE(ppi);
    if (ppi != 96) {
      editor.reset();
      SetScreenPPI(ppi);
      Panel = std::make_unique<TKPropertiesPages>();
      SetPropertyPages(Panel.get());
      Start();
    }
    const double s = ppi / 96.0;
    struct TCase {
      const char* Item;
      TKBrushStyle Style;
      bool Dial, Track, Swatch;
      int TrackWidth;  // at 96 DPI
    } cases[] = {{"Linear Gradient", brsGradientLinear, true, true, false, 88},
                 {"Radial Gradient", brsGradientRadial, false, true, false, 114},
                 {"Solid Color", brsSolid, false, false, true, 0}};
    for (const TCase& c : cases) {
      SCOPED_TRACE(c.Item);
      Item(b->pmType, QLatin1String(c.Item))->trigger();
      EXPECT_EQ(Fill()->BrushStyle(), c.Style);
      EXPECT_EQ(b->btnType->toolTip(), QLatin1String(c.Item));
      EXPECT_EQ(Checked(b->pmType), QStringList{QLatin1String(c.Item)});
      EXPECT_EQ(!b->edAngle->isHidden(), c.Dial);
      EXPECT_EQ(!b->panelColor->isHidden(), c.Track);
      EXPECT_EQ(!b->btnColor->isHidden(), c.Swatch);
      if (!c.Track) continue;
      EXPECT_NEAR(b->trackGA->width(), c.TrackWidth * s, 1.5);
      // the track ends where the swatch ends
      EXPECT_EQ(b->panelColor->geometry().right(), b->btnColor->geometry().right());
      const int left = c.Dial ? b->edAngle->geometry().right() + 1 + ScalePPI(5) : b->edAngle->x();
      EXPECT_EQ(b->panelColor->x(), left);
    }
  }
}

TEST_F(TBrushEditorTest, ClicksOnAThumbOpenItsGalleryDragsWriteOneStep) {
  SetStops({{0x0000FF, 0.2f, 1}, {0xFF0000, 0.8f, 1}});
  Fill()->SetBrushStyle(brsGradientLinear);
  Reshow();
  frame->panelBackgroundFill->SetExpanded(true);
  TKTwoThumbTrackBar* t = b->trackGA;
  auto centre = [](const QRect& R) { return QRectF(R).center(); };
  const double step = (t->TrackR().width() - (t->height() - 4)) / 100.0;
  struct TCase {
    const char* Name;
    int Thumb;
    std::vector<int> Moves;  // value steps, in order
    TKColorButton* Opened;
    int Steps;
  } cases[] = {{"thumb 1 clicked", 1, {}, b->edColorA, 0},
               {"thumb 2 clicked", 2, {}, b->edColorB, 0},
               {"thumb 1 moved a step and back", 1, {1, 0}, b->edColorA, 1},
               {"thumb 2 dragged", 2, {1, 2, 3, 4, 5}, nullptr, 1},
               {"thumb 1 dragged past thumb 2", 1, {20, 40, 70}, nullptr, 1}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    project->History_Init();
    base = project->m_Undo_List.size();
    const QPointF from = centre(c.Thumb == 1 ? t->ThumbR() : t->Thumb2R());
    Mouse(t, QEvent::MouseButtonPress, from);
    for (const int m : c.Moves) Mouse(t, QEvent::MouseMove, from + QPointF(m * step, 0));
    // the galleries wait for the button to come up
    EXPECT_FALSE(b->edColorA->Gallery()->isVisible());
    Mouse(t, QEvent::MouseButtonRelease, from + QPointF(c.Moves.empty() ? 0 : c.Moves.back() * step, 0));
    EXPECT_EQ(b->edColorA->Gallery()->isVisible(), c.Opened == b->edColorA);
    EXPECT_EQ(b->edColorB->Gallery()->isVisible(), c.Opened == b->edColorB);
    b->edColorA->Gallery()->hide();
    b->edColorB->Gallery()->hide();
    EXPECT_EQ(Steps(), size_t(c.Steps));
  }
  // nothing reorders the stops
  TKColor a, z;
  Fill()->GetColor(0, a);
  Fill()->GetColor(1, z);
  EXPECT_EQ(a.Position, 0.9f);
  EXPECT_EQ(z.Position, 0.85f);
  EXPECT_EQ(a.Color, 0x0000FFu);

  // both on one spot: a press takes thumb 1
  SetStops({{0x0000FF, 0.5f, 1}, {0xFF0000, 0.5f, 1}});
  Reshow();
  Mouse(t, QEvent::MouseButtonPress, centre(t->Thumb2R()));
  Mouse(t, QEvent::MouseButtonRelease, centre(t->Thumb2R()));
  EXPECT_EQ(t->ActiveThumb, 1);
  EXPECT_TRUE(b->edColorA->Gallery()->isVisible());
  b->edColorA->Gallery()->hide();

  // a colour chosen in the gallery is the stop's colour
  const int green = int(TKColorGallery::GridColors().indexOf(0x50B000));
  ASSERT_GE(green, 0);
  b->edColorB->Gallery()->Cell(green)->click();
  Fill()->GetColor(1, z);
  EXPECT_EQ(z.Color, 0x50B000u);
}

TEST_F(TBrushEditorTest, ARightClickOnAThumbOpensItsOpacityMenuElsewhereNothing) {
  SetStops({{0x0000FF, 0.1f, 1}, {0xFF0000, 0.9f, 1}});
  Fill()->SetBrushStyle(brsGradientRadial);
  Reshow();
  TKTwoThumbTrackBar* t = b->trackGA;
  struct TCase {
    const char* Name;
    QPointF At;
    QMenu* Menu;
  } cases[] = {{"thumb 1", QRectF(t->ThumbR()).center(), b->pmColorA},
               {"thumb 2", QRectF(t->Thumb2R()).center(), b->pmColorB},
               {"between", QPointF(t->width() / 2.0, t->height() / 2.0), nullptr}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Mouse(t, QEvent::MouseButtonPress, c.At, Qt::RightButton);
    Mouse(t, QEvent::MouseButtonRelease, c.At, Qt::RightButton);
    EXPECT_EQ(t->PopupMenu.data(), c.Menu);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, c.At.toPoint(), t->mapToGlobal(c.At.toPoint()));
    QApplication::sendEvent(t, &menu);
    EXPECT_EQ(b->pmColorA->isVisible(), c.Menu == b->pmColorA);
    EXPECT_EQ(b->pmColorB->isVisible(), c.Menu == b->pmColorB);
    b->pmColorA->hide();
    b->pmColorB->hide();
    EXPECT_EQ(t->Value(), 10);
  }
}

TEST_F(TBrushEditorTest, TheStyleGlyphsAndTheVerticalAlignmentGlyphs) {
  const int W = 53, H = 21;
  QImage img(5 * W, 2 * H, QImage::Format_ARGB32);
  img.fill(QColor(0x33, 0x33, 0x33));
  QPainter p(&img);
  for (int tag = 0; tag < 5; ++tag) PaintBrushTypeGlyph(p, tag, QRect(tag * W + 3, 3, W - 6, H - 6));
  const int alphas[3] = {200, 255, 50};
  for (int which = 0; which < 3; ++which)
    for (int a = 0; a < 3; ++a)
      PaintVAlignGlyph(p, which, QRect(which * 3 * 24 + a * 24 + 4, H + 3, 18, 15), alphas[a]);
  p.end();
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("brush-type-and-valign-glyphs")));
}

}  // namespace
