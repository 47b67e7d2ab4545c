// The placement frame on the real property pages: the aspect lock, the scale that keeps the size,
// the lock, the reset glyph, the blur area's limits, fills that record nothing, the alignment
// buttons and their glyphs. Screenshots of the frame unlocked and locked land in the output folder.

#include <QPainter>

#include "PanelFixture.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "model/UKObject.h"
#include "panel/UKFramePropPlacement.h"
#include "properties/UKPropPlacement.h"
#include "tests/platform/d2d/GoldenImage.h"
#include "uikit/UKGearDial.h"

namespace {

class TPlacementFrameTest : public TPanelTest {
protected:
  void SetUp() override {
    TPanelTest::SetUp();
    Show();
    project = NewProject();
    ASSERT_TRUE(project);
    project->SetProjectSize(1280, 720);
  }
  // An object of the kind, AW × AH from an original of AOW × AOH, selected and shown in its frame.
  TFramePropPlacement* ShowObject(TKObject* AObject, float AW, float AH, float AOW, float AOH) {
    object = AObject;
    TKPropPlacement* p = Place();
    p->SetSize({AW, AH});
    p->SetOriginalSize({AOW, AOH});
    p->SetScale(1);
    Select(object);
    auto* frame = dynamic_cast<TFramePropPlacement*>(Panel->Frame(object->ObjectType(), ptPlacement));
    EXPECT_TRUE(frame);
    return frame;
  }
  TKPropPlacement* Place() const { return dynamic_cast<TKPropPlacement*>(object->GetProperty(ptPlacement, true)); }
  size_t Steps() const { return project->m_Undo_List.size(); }
  // Types AText into the edit as the user does, and Enter.
  static void Type(TKSpinEdit* AEdit, const QString& AText) {
    AEdit->setFocus();
    AEdit->selectAll();
    QTest::keyClicks(AEdit, AText);
    QTest::keyClick(AEdit, Qt::Key_Return);
  }

  TKProject* project = nullptr;
  TKObject* object = nullptr;
};

TEST_F(TPlacementFrameTest, TheAspectLockDerivesTheOtherSideFromTheOriginal) {
  struct TCase {
    const char* Name;
    float OW, OH;
    bool Width;
    const char* Typed;
    double W, H;
  } cases[] = {{"width on 1920 x 1080", 1920, 1080, true, "640", 640, 360},
               {"height on 1920 x 1080", 1920, 1080, false, "540", 960, 540},
               {"width on 0 x 1080", 0, 1080, true, "640", 640, 300},
               {"height on 1920 x 0", 1920, 0, false, "200", 400, 200}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFramePropPlacement* f = ShowObject(project->AddShape(), 400, 300, c.OW, c.OH);
    ASSERT_TRUE(f);
    QTest::mouseClick(f->btnAspectRatio, Qt::LeftButton);
    ASSERT_TRUE(Place()->AspectRatio());
    Type(c.Width ? f->edWidth : f->edHeight, QString::fromLatin1(c.Typed));
    EXPECT_EQ(f->edWidth->value(), c.W);
    EXPECT_EQ(f->edHeight->value(), c.H);
    EXPECT_FLOAT_EQ(Place()->Size().width, float(c.W));
    EXPECT_FLOAT_EQ(Place()->Size().height, float(c.H));
  }
}

TEST_F(TPlacementFrameTest, TheScaleShowsTheScaledSizeAndKeepsTheSize) {
  TFramePropPlacement* f = ShowObject(project->AddShape(), 400, 300, 400, 300);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->EdScale->Value(), 100);
  Type(f->EdScale->KEdit(), QStringLiteral("50"));
  EXPECT_FLOAT_EQ(Place()->Scale(), 0.5f);
  EXPECT_EQ(f->edWidth->value(), 200);
  EXPECT_EQ(f->edHeight->value(), 150);
  EXPECT_FLOAT_EQ(Place()->Size().width, 400);
  EXPECT_FLOAT_EQ(Place()->Size().height, 300);
}

TEST_F(TPlacementFrameTest, TheLockLeavesOnlyTheOpacityEditable) {
  TFramePropPlacement* f = ShowObject(project->AddShape(), 400, 300, 400, 300);
  ASSERT_TRUE(f);
  QDir().mkpath(TestOutputFolder());
  f->grab().save(TestOutputFolder() + QStringLiteral("/placement-unlocked.png"));
  const QList<QWidget*> followers{f->edX,         f->edY,         f->edWidth,     f->edHeight,  f->btnAspectRatio,
                                  f->edRotationX, f->edRotationY, f->edRotationZ, f->EdScale,   f->btnLeft,
                                  f->btnCenter,   f->btnRight,    f->btnTop,      f->btnMiddle, f->btnBottom};
  for (const bool locked : {true, false}) {
    SCOPED_TRACE(locked ? "locked" : "unlocked");
    QTest::mouseClick(f->btnLocked, Qt::LeftButton);
    EXPECT_EQ(Place()->Locked(), locked);
    for (QWidget* w : followers) EXPECT_EQ(w->isEnabled(), !locked) << w->objectName().toStdString();
    EXPECT_TRUE(f->edOpacity->isEnabled());
    EXPECT_TRUE(f->btnLocked->isEnabled());
    if (locked) f->grab().save(TestOutputFolder() + QStringLiteral("/placement-locked.png"));
  }
}

TEST_F(TPlacementFrameTest, TheResetGlyphRestoresTheMediaPlacementInOneStep) {
  TFramePropPlacement* f = ShowObject(project->AddShape(), 400, 300, 640, 480);
  ASSERT_TRUE(f);
  TKPropPlacement* p = Place();
  p->SetAspectRatio(true);
  p->SetPosition({120, -80});
  p->SetRotationX(10);
  p->SetRotationY(20);
  p->SetRotationZ(30);
  p->SetOpacity(0.4f);
  p->SetScale(1.5f);
  object->LastIndexShowProperties = -1;
  Panel->ShowSelectedProperties();
  const size_t steps = Steps();
  QTest::mouseClick(f->panelPlacement->KRefreshButton(), Qt::LeftButton);
  EXPECT_EQ(p->Position().x, 0);
  EXPECT_EQ(p->Position().y, 0);
  EXPECT_EQ(p->Size().width, 640);
  EXPECT_EQ(p->Size().height, 480);
  EXPECT_EQ(p->RotationX() + p->RotationY() + p->RotationZ(), 0);
  EXPECT_EQ(p->Opacity(), 1);
  EXPECT_EQ(p->Scale(), 1);
  EXPECT_TRUE(p->AspectRatio());
  EXPECT_FALSE(p->Locked());
  EXPECT_EQ(f->edX->value(), 0);
  EXPECT_EQ(f->edWidth->value(), 640);
  EXPECT_EQ(f->edHeight->value(), 480);
  EXPECT_EQ(f->edRotationZ->Value(), 0);
  EXPECT_EQ(f->edOpacity->Value(), 100);
  EXPECT_EQ(f->EdScale->Value(), 100);
  EXPECT_TRUE(f->btnAspectRatio->isChecked());
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(project->m_Undo_List.back()->UType, undoPlacement);
}

TEST_F(TPlacementFrameTest, ABlurAreaHasNoOpacityAndNoTurnAboutXOrY) {
  TFramePropPlacement* f = ShowObject(project->AddBlur(), 400, 300, 400, 300);
  ASSERT_TRUE(f);
  EXPECT_FALSE(f->edOpacity->isEnabled());
  EXPECT_FALSE(f->edRotationX->isEnabled());
  EXPECT_FALSE(f->edRotationY->isEnabled());
  EXPECT_TRUE(f->edRotationZ->isEnabled());
  // unlocking again never gives them back
  QTest::mouseClick(f->btnLocked, Qt::LeftButton);
  QTest::mouseClick(f->btnLocked, Qt::LeftButton);
  EXPECT_FALSE(f->edRotationX->isEnabled());
  EXPECT_FALSE(f->edOpacity->isEnabled());
}

TEST_F(TPlacementFrameTest, FillsAndRefreshesAfterADragRecordNothingAndTheDialsWrite) {
  TFramePropPlacement* f = ShowObject(project->AddShape(), 400, 300, 400, 300);
  ASSERT_TRUE(f);
  const size_t steps = Steps();
  // a drag on the scene moved and turned it; the frame follows
  Place()->SetPosition({33, 44});
  Place()->SetRotationZ(-45);
  Panel->UpdatePlacementFrame();
  EXPECT_EQ(f->edX->value(), 33);
  EXPECT_EQ(f->edY->value(), 44);
  EXPECT_EQ(f->edRotationZ->Value(), -45);
  object->LastIndexShowProperties = -1;
  Panel->ShowSelectedProperties();
  EXPECT_EQ(Steps(), steps);

  // a double-click on a dial turns it back, a preset turns it there: each change is written
  QTest::mouseDClick(f->edRotationZ, Qt::LeftButton);
  EXPECT_EQ(Place()->RotationZ(), 0);
  for (QAction* a : f->edRotationX->PopupMenu()->actions())
    if (a->text() == QStringLiteral("90\u00ba")) a->trigger();
  EXPECT_EQ(Place()->RotationX(), 90);
  EXPECT_EQ(Steps(), steps + 1);
}

// A drag on the canvas shows in the frame at every move, and a field typed afterwards writes
// nothing stale back: the opacity typed after a move, a resize or a turn keeps what the drag did,
// and Undo takes the opacity back first, then the drag.
TEST_F(TPlacementFrameTest, ACanvasDragShowsAtOnceAndAFieldTypedAfterItKeepsIt) {
  TFramePropPlacement* f = ShowObject(project->AddShape(), 200, 100, 200, 100);
  ASSERT_TRUE(f);
  TKScene* scene = editor->Scene;
  struct TPlaced {
    double X, Y, W, Turn;
    bool operator==(const TPlaced&) const = default;
  };
  auto placed = [&] {
    const TKPropPlacement* p = Place();
    return TPlaced{p->Position().x, p->Position().y, p->GetScaledSize().width, p->RotationZ()};
  };
  // what the frame shows, rounded as its edits hold it
  auto shown = [&] { return TPlaced{f->edX->value(), f->edY->value(), f->edWidth->value(), f->edRotationZ->Value()}; };
  auto rounded = [](TPlaced P) { return TPlaced{std::round(P.X), std::round(P.Y), std::round(P.W), std::round(P.Turn)}; };
  struct TCase {
    const char* Name;
    int Handle;  // where the press lands
    QPointF To;  // where the mouse goes, from the object's centre on the canvas
  } cases[] = {
      {"move", 9, {40, 30}},
      {"resize on the right", 3, {148, 0}},
      {"turn", 8, {150, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Place()->SetOpacity(1);
    object->LastIndexShowProperties = -1;
    Panel->ShowSelectedProperties();
    project->History_Init();
    const TPlaced before = placed();
    const float handleBefore = scene->SelectionTool->Handle(3)->FPropPlacement->Position().x;
    scene->RenderToImage();
    auto screen = [&](QPointF d) {
      const D2D1_POINT_2F q = scene->mtransform.TransformPoint({float(before.X + d.x()), float(before.Y + d.y())});
      return QPoint(int(std::lround(q.x)), int(std::lround(q.y)));
    };
    const D2D1_POINT_2F handle = scene->SelectionTool->Handle(c.Handle)->FPropPlacement->Position();
    const QPoint from = screen({handle.x, handle.y}), to = screen(c.To);
    QTest::mousePress(scene, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(to), scene->mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(scene, &move);
    const TPlaced dragged = placed();
    ASSERT_NE(dragged, before);
    // the frame shows the drag before the mouse is let go
    EXPECT_EQ(shown(), rounded(dragged));
    QTest::mouseRelease(scene, Qt::LeftButton, Qt::NoModifier, to);

    Type(f->edOpacity->KEdit(), QStringLiteral("50"));
    EXPECT_FLOAT_EQ(Place()->Opacity(), 0.5f);
    EXPECT_EQ(placed(), dragged);

    editor->actUndoExecute();
    EXPECT_FLOAT_EQ(Place()->Opacity(), 1);
    EXPECT_EQ(placed(), dragged);
    editor->actUndoExecute();
    EXPECT_EQ(placed(), before);
    EXPECT_FALSE(project->History_CanUndo());
    // the frame shows what the Undo brought back, and the handles go round it
    EXPECT_EQ(shown(), rounded(before));
    EXPECT_NEAR(scene->SelectionTool->Handle(3)->FPropPlacement->Position().x, handleBefore, 1e-3);
  }
}

TEST_F(TPlacementFrameTest, TheAlignButtonsRunTheAlignCommands) {
  TFramePropPlacement* f = ShowObject(project->AddShape(), 200, 100, 200, 100);
  ASSERT_TRUE(f);
  // the outline's edge on the canvas's edge, its centre on the centre line
  struct TCase {
    TKAlignButton* Button;
    int Point;  // the outline's corner that meets the edge; 0: the centre
    bool X;
    float Target;
  } cases[] = {{f->btnLeft, 1, true, -640}, {f->btnRight, 2, true, 640},   {f->btnCenter, 0, true, 0},
               {f->btnTop, 1, false, -360}, {f->btnBottom, 3, false, 360}, {f->btnMiddle, 0, false, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Button->objectName().toStdString());
    QTest::mouseClick(c.Button, Qt::LeftButton);
    const D2D1_POINT_2F edge = c.Point ? object->GetTransformedPoints()[size_t(c.Point)] : Place()->Position();
    EXPECT_NEAR(c.X ? edge.x : edge.y, c.Target, 1);
    // the frame follows the command
    EXPECT_EQ(f->edX->value(), std::round(Place()->Position().x));
    EXPECT_EQ(f->edY->value(), std::round(Place()->Position().y));
  }
}

TEST_F(TPlacementFrameTest, TheSixAlignGlyphsInTheirThreeAlphas) {
  const int W = 35, H = 21;
  QImage img(6 * W, 3 * H, QImage::Format_ARGB32);
  img.fill(QColor(0x33, 0x33, 0x33));
  QPainter p(&img);
  const int alphas[3] = {AlignGlyphAlpha(true, false, false, false), AlignGlyphAlpha(false, false, false, false),
                         AlignGlyphAlpha(true, true, false, false)};
  EXPECT_EQ(alphas[0], 150);
  EXPECT_EQ(alphas[1], 50);
  EXPECT_EQ(alphas[2], 255);
  EXPECT_EQ(AlignGlyphAlpha(true, false, true, false), 255);
  EXPECT_EQ(AlignGlyphAlpha(true, false, false, true), 255);
  for (int row = 0; row < 3; ++row)
    for (int tag = 1; tag <= 6; ++tag) PaintAlignGlyph(p, tag, QRect((tag - 1) * W, row * H, W, H), alphas[row]);
  p.end();
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("align-glyphs")));
}

}  // namespace
