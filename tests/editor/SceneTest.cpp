// The scene view and its selection handles: handle places, visibility and hits, the drags that
// move, resize and turn an object, the rubber band, the design scale and the picture.

#include <QDir>
#include <cmath>

#include "SceneFixture.h"
#include "model/UKPaintModels.h"

namespace {

using TSelectionToolTest = TSceneTest;
using TSceneDragTest = TSceneTest;

TEST_F(TSelectionToolTest, HandlesSitOutsideTheFrameAtEveryDesignScale) {
  for (float s : {1.0f, 0.5f, 2.0f}) {
    project->InterfaceOptions.DesignScale = s;
    TKObject* o = AddShapeAt(10, 20, 200, 100);
    TKSelectionTool& tool = *scene->SelectionTool;
    ASSERT_EQ(tool.ActiveObject(), o);
    const float off = 8 / s;
    auto at = [&](int i) { return tool.Handle(i)->FPropPlacement->Position(); };
    // relative to the object's centre
    EXPECT_FLOAT_EQ(at(0).x, -100 - off);
    EXPECT_FLOAT_EQ(at(0).y, -50 - off);
    EXPECT_FLOAT_EQ(at(3).x, 100 + off);
    EXPECT_FLOAT_EQ(at(3).y, 0);
    EXPECT_FLOAT_EQ(at(4).y, 50 + off);
    EXPECT_FLOAT_EQ(at(8).y, -50 - 6 * off);  // 48 screen pixels above the top edge
    // dots and hit squares keep their screen size
    EXPECT_FLOAT_EQ(tool.Handle(2)->FPropPlacement->Size().width, 16 / s);
    EXPECT_FLOAT_EQ(tool.Handle(9)->FPropPlacement->Size().width, 200 + 16 / s);
    EXPECT_EQ(tool.Handle(8)->FPoints[0].y, at(1).y);  // the stem starts at the top middle
    project->DeleteObject(o);
  }
}

TEST_F(TSelectionToolTest, LockedAndAspectKeepingObjectsOfferFewerHandles) {
  TKObject* o = AddShapeAt(0, 0, 200, 100);
  TKPropPlacement* p = ObjectPlacement(o);
  auto visible = [&] {
    QList<int> ids;
    for (int i = 0; i < 10; ++i)
      if (scene->SelectionTool->Handle(i)->FVisible) ids << i;
    return ids;
  };
  EXPECT_EQ(visible().size(), 10);
  p->SetAspectRatio(true);
  scene->SelectionTool->UpdateHandles();
  EXPECT_EQ(visible(), (QList<int>{3, 7, 8, 9}));
  p->SetLocked(true);
  scene->SelectionTool->UpdateHandles();
  EXPECT_EQ(visible(), QList<int>{9});
  // a locked object shows its frame but is never taken by the handles
  Layout();
  EXPECT_FALSE(scene->SelectionTool->TestHitOnScene(400, 300, &scene->mtransform));
  EXPECT_EQ(scene->SelectionTool->ActiveHandleId(), -1);

  // an object without a placement gets no handles
  std::unique_ptr<TKObject> audio = CreateObjectOfType(project.get(), otAudio);
  ASSERT_NE(audio, nullptr);
  ASSERT_FALSE(audio->HasPlacement());
  scene->SelectionTool->SetObject(audio.get());
  EXPECT_EQ(scene->SelectionTool->ActiveObject(), nullptr);
  EXPECT_FALSE(scene->SelectionTool->TestHitOnScene(400, 300, &scene->mtransform));
  scene->SelectionTool->SetObject(nullptr);
  EXPECT_EQ(scene->SelectionTool->ActiveObject(), nullptr);
}

TEST_F(TSelectionToolTest, RotationAngleIsClockwiseFromStraightUp) {
  struct Case {
    float x, y, angle;
  } cases[] = {{110, 100, 90}, {90, 100, -90}, {100, 50, 0}, {100, 150, 180}, {150, 50, 45}, {50, 50, -45}};
  for (const Case& c : cases)
    EXPECT_NEAR(TKSelectionTool::RotationAngle(c.x, c.y, 100, 100), c.angle, 0.05) << c.x << "," << c.y;
}

TEST_F(TSceneTest, DesignScaleOutsideZeroToTwoPaintsAtOne) {
  for (auto [given, used] : std::vector<std::pair<float, float>>{
           {0.f, 1.f}, {-0.5f, 1.f}, {2.5f, 1.f}, {NAN, 1.f}, {0.5f, 0.5f}, {2.f, 2.f}}) {
    project->InterfaceOptions.DesignScale = given;
    EXPECT_EQ(scene->GetDesignScale(), used) << given;
    Layout();
    EXPECT_EQ(scene->mtransform._11, used);
    EXPECT_EQ(scene->mtransform._31, 400);
  }
  scene->SetProject(nullptr);
  EXPECT_EQ(scene->GetDesignScale(), 1);
}

TEST_F(TSceneDragTest, DraggingTheObjectMovesItInStepsOfTwoCanvasPixels) {
  project->InterfaceOptions.DesignScale = 0.5f;
  TKObject* o = AddShapeAt(0, 0, 200, 100);
  Layout();
  const size_t steps = project->m_Undo_List.size();
  Press({400, 300});
  EXPECT_TRUE(scene->drag);
  EXPECT_EQ(scene->hit, hsSelection);
  EXPECT_EQ(scene->SelectionTool->ActiveHandleId(), 9);
  MoveTo({400, 300});  // no movement: nothing
  MoveTo({400 + 0, 300});
  EXPECT_EQ(ObjectPlacement(o)->Position().x, 0);
  int repaints = 0;
  QObject::connect(scene.get(), &TKScene::RepaintRequested, [&] { ++repaints; });
  MoveTo({410, 305});  // 20 × 10 canvas pixels
  EXPECT_EQ(repaints, 1);
  EXPECT_FLOAT_EQ(ObjectPlacement(o)->Position().x, 20);
  EXPECT_FLOAT_EQ(ObjectPlacement(o)->Position().y, 10);
  MoveTo({430, 305});
  EXPECT_FLOAT_EQ(ObjectPlacement(o)->Position().x, 60);
  Release({430, 305});
  EXPECT_FALSE(scene->drag);
  // one step for the whole drag
  EXPECT_EQ(project->m_Undo_List.size(), steps + 1);
  EXPECT_EQ(project->m_Undo_List.back()->UType, undoPlacement);
}

TEST_F(TSceneDragTest, HandlesResizeWithAndWithoutCtrlAndKeepTheAspect) {
  TKObject* o = AddShapeAt(0, 0, 200, 100);
  TKPropPlacement* p = ObjectPlacement(o);
  Layout();
  // the right middle handle: width grows, the left edge stays
  Press(OnScreen(108, 0));
  ASSERT_EQ(scene->SelectionTool->ActiveHandleId(), 3);
  MoveTo(OnScreen(128, 0));
  Release(OnScreen(128, 0));
  EXPECT_FLOAT_EQ(p->GetScaledSize().width, 220);
  EXPECT_FLOAT_EQ(p->Position().x, 10);
  // the bottom-right corner with Ctrl: symmetric about the centre
  Layout();
  Press(OnScreen(10 + 110 + 8, 58), Qt::ControlModifier);
  ASSERT_EQ(scene->SelectionTool->ActiveHandleId(), 4);
  MoveTo(OnScreen(10 + 110 + 8 + 10, 68), Qt::ControlModifier);
  Release(OnScreen(0, 0));
  EXPECT_FLOAT_EQ(p->GetScaledSize().width, 240);
  EXPECT_FLOAT_EQ(p->GetScaledSize().height, 120);
  EXPECT_FLOAT_EQ(p->Position().x, 10);
  // keeping the aspect of the original size through the side handles
  p->SetAspectRatio(true);
  p->SetOriginalSize({200, 100});
  o->Resize(7, -10, 0, Qt::ControlModifier);
  EXPECT_FLOAT_EQ(p->GetScaledSize().width, 260);
  EXPECT_FLOAT_EQ(p->GetScaledSize().height, 130);
}

TEST_F(TSceneDragTest, TheRotationHandleTurnsTheObject) {
  TKObject* o = AddShapeAt(0, 0, 200, 100);
  Layout();
  Press(OnScreen(0, -50 - 48));
  ASSERT_EQ(scene->SelectionTool->ActiveHandleId(), 8);
  MoveTo(OnScreen(150, 0));
  EXPECT_NEAR(ObjectPlacement(o)->RotationZ(), 90, 0.01);
  MoveTo(OnScreen(0, 150));
  EXPECT_NEAR(ObjectPlacement(o)->RotationZ(), 180, 0.01);
  Release(OnScreen(0, 150));
  // the handles turned with the object: the rotation handle is now below
  EXPECT_GT(scene->SelectionTool->Handle(8)->FPropPlacement->Position().y, 50);
}

TEST_F(TSceneDragTest, CtrlOnACornerResizesAndCtrlOnTheCentreTogglesTheMultiSelection) {
  TKObject* a = AddShapeAt(-200, 0, 100, 100, false);
  TKObject* b = AddShapeAt(200, 0, 100, 100);
  Layout();
  Press(OnScreen(200, 0), Qt::ControlModifier);  // centre handle with Ctrl falls through to the object
  Release(OnScreen(200, 0));
  EXPECT_EQ(scene->hit, hsObject);
  Press(OnScreen(-200, 0), Qt::ControlModifier);
  Release(OnScreen(-200, 0));
  EXPECT_TRUE(a->MultiSelect());
  EXPECT_TRUE(project->HasMultiSelect());
  EXPECT_EQ(project->SelectedObject, project.get());
  // a press on one of them moves the whole selection and keeps it
  Layout();
  Press(OnScreen(-200, 0));
  EXPECT_TRUE(scene->dragms);
  MoveTo(OnScreen(-199, 0));
  EXPECT_FLOAT_EQ(ObjectPlacement(a)->Position().x, -200);  // below 2 canvas pixels
  MoveTo(OnScreen(-190, 5));
  Release(OnScreen(-190, 5));
  EXPECT_FLOAT_EQ(ObjectPlacement(a)->Position().x, -190);
  EXPECT_FLOAT_EQ(ObjectPlacement(b)->Position().x, 210);
  EXPECT_TRUE(a->MultiSelect() && b->MultiSelect());
}

TEST_F(TSceneDragTest, TheRubberBandSelectsWhatItTouches) {
  TKObject* a = AddShapeAt(-200, 0, 100, 100, false);
  TKObject* b = AddShapeAt(0, 0, 100, 100, false);
  TKObject* c = AddShapeAt(250, 0, 100, 100, false);
  Layout();
  Press(OnScreen(-300, -100));  // empty space
  EXPECT_TRUE(scene->dragmscreate);
  MoveTo(OnScreen(20, 20));
  EXPECT_TRUE(a->MultiSelect());
  EXPECT_TRUE(b->MultiSelect());
  EXPECT_FALSE(c->MultiSelect());
  EXPECT_EQ(project->SelectedObject, project.get());
  Release(OnScreen(20, 20));
  EXPECT_EQ(project->rectMultiSelect.right, 0);
  // a band over one object selects it alone
  Press(OnScreen(200, -100));
  MoveTo(OnScreen(260, 10));
  Release(OnScreen(260, 10));
  EXPECT_EQ(project->SelectedObject, c);
  EXPECT_FALSE(a->MultiSelect());
}

TEST_F(TSceneDragTest, ReleasingAlwaysStopsPlaybackAndHoverMarksTheObject) {
  int stops = 0;
  scene->OnStop = [&] { ++stops; };
  TKObject* a = AddShapeAt(0, 0, 100, 100, false);
  Layout();
  Release({5, 5});
  EXPECT_EQ(stops, 1);
  MoveTo(OnScreen(0, 0));
  EXPECT_EQ(project->MouseOverObject, a);
  MoveTo({5, 5});
  EXPECT_EQ(project->MouseOverObject, nullptr);
  // no project: nothing happens
  scene->SetProject(nullptr);
  Press({400, 300});
  EXPECT_FALSE(scene->drag);
}

TEST_F(TSceneTest, HelperLinesArrowsOnlyForLongMotionPaths) {
  EXPECT_FALSE(scene->ClearHelperLines());
  scene->AddNewHelperLine(0, 0, 10, 10, 10, 10, true);  // short: no arrow head
  scene->AddNewHelperLine(0, 0, 100, 0, 100, 0, true);  // long: arrow head, red
  scene->AddNewHelperLine(-50, 0, 50, 3, 100, 3, false);
  const QImage img = scene->RenderToImage();
  ASSERT_FALSE(img.isNull());
  EXPECT_TRUE(scene->ClearHelperLines());
  EXPECT_TRUE(scene->HelperLines.empty());
}

TEST_F(TSceneDragTest, DraggingShowsAlignmentGuidesUntilRelease) {
  AddShapeAt(300, 200, 100, 100, false);    // same row after the drag: red guide
  AddShapeAt(-300, -250, 100, 100, false);  // far in both: no guide
  TKObject* o = AddShapeAt(0, 0, 100, 100);
  project->SetTimePosition(0);
  Layout();
  Press(OnScreen(0, 0));
  MoveTo(OnScreen(10, 195));
  ASSERT_EQ(ObjectPlacement(o)->Position().y, 195);
  QList<QPair<float, float>> snaps;
  for (const TKHelperLine& l : scene->HelperLines) {
    EXPECT_FALSE(l.Selected);
    snaps << qMakePair(l.SnapX, l.SnapY);
  }
  // itself (0, 0) and the first shape (-290, -5)
  EXPECT_EQ(snaps, (QList<QPair<float, float>>{{-290.f, -5.f}, {0.f, 0.f}}));
  Release(OnScreen(10, 195));
  EXPECT_TRUE(scene->HelperLines.empty());
}

TEST_F(TSceneTest, PaintsTheBackgroundCheckerboardAndTheHandles) {
  project->InterfaceOptions.DesignScale = 0.5f;
  project->SetProjectSize(1000, 600);  // not a multiple of 16 across
  AddShapeAt(0, 0, 400, 200);
  const QImage img = scene->RenderToImage();
  ASSERT_EQ(img.size(), QSize(800, 600));
  // the handle dot of the top-left corner in the highlight colour
  const QPoint dot = OnScreen(-200 - 16, -100 - 16);
  EXPECT_EQ(QColor(img.pixel(dot)).name(), "#0078d7");
  QDir().mkpath(TestOutputFolder());
  img.save(TestOutputFolder() + "/scene-with-selection.png");
  // without a project only the background
  scene->SetProject(nullptr);
  EXPECT_EQ(QColor(scene->RenderToImage().pixel(400, 300)).name(), "#20262f");
}

}  // namespace

namespace {

TEST_F(TSceneTest, TheCheckerboardShowsThroughATransparentCanvasWithPartialSquaresAtTheEdges) {
  project->SetProjectSize(40, 24);  // 2.5 × 1.5 squares
  TKPropBase* fill = project->GetProperty(ptBackgroundFill, true);
  ASSERT_NE(fill, nullptr);
  fill->SetChecked(false);
  ASSERT_FALSE(fill->GetChecked());
  project->InterfaceOptions.DesignScale = 2;
  const QImage img = scene->RenderToImage();
  // canvas (-20, -12) … (20, 12) at scale 2 around (400, 300)
  auto at = [&](float x, float y) { return QColor(img.pixel(OnScreen(x, y))).name(); };
  EXPECT_EQ(at(-19, -11), "#cacaca");  // row 0, column 0
  EXPECT_EQ(at(-3, -11), "#474747");   // row 0, column 1
  EXPECT_EQ(at(19, -11), "#cacaca");   // the partial column 2
  EXPECT_EQ(at(19, 11), "#474747");    // the partial corner (row 1, column 2)
  EXPECT_EQ(at(-19, 11), "#474747");   // the partial row 1, column 0
}

TEST_F(TSelectionToolTest, ATextObjectShowsItsTextBoxInsideTheFrame) {
  TKObject* text = project->AddText();
  ASSERT_NE(text, nullptr);
  scene->SelectionTool->SetObject(text);
  ASSERT_EQ(scene->SelectionTool->ActiveObject(), text);
  const TKHandle& c = *scene->SelectionTool->Handle(9);
  ASSERT_NE(text->GetProperty(ptTextPath, false), nullptr);
  EXPECT_NE(c.FPoints[4].x, c.FPoints[5].x);
  EXPECT_NE(c.FPoints[4].y, c.FPoints[6].y);
  // inside the outline
  EXPECT_GE(c.FPoints[4].x, c.FPoints[0].x);
  EXPECT_LE(c.FPoints[6].x, c.FPoints[2].x);
}

}  // namespace
