// The commands that place the selection without dragging: align to the canvas or to the
// selection's bounds, the Ctrl+arrow nudge with its guides and their timer, and the painting order.

#include <QAction>
#include <QTimer>

#include "EditorFixture.h"
#include "editor/UKScene.h"
#include "foundation/UKSettings.h"
#include "model/UKObject.h"
#include "properties/UKPropPlacement.h"
#include "uikit/UKWidgets.h"

namespace {

class TAlignActionsTest : public TEditorTest {
protected:
  void SetUp() override {
    TEditorTest::SetUp();
    SetRecorderPanel(&Recorder);
    project = NewProject();
    ASSERT_TRUE(project);
    project->SetProjectSize(1280, 720);
  }
  // A shape of AW × AH at (AX, AY), unturned and unscaled.
  TKObject* Shape(float AX, float AY, float AW = 200, float AH = 100) {
    TKObject* o = project->AddShape();
    TKPropPlacement* p = Place(o);
    p->SetPosition({AX, AY});
    p->SetSize({AW, AH});
    p->SetScale(1);
    return o;
  }
  static TKPropPlacement* Place(TKObject* AObject) {
    return dynamic_cast<TKPropPlacement*>(AObject->GetProperty(ptPlacement, true));
  }
  static D2D1_POINT_2F Pos(TKObject* AObject) { return Place(AObject)->Position(); }
  // The outline's left, right, top or bottom (align codes 1, 3, 4, 6), border included.
  static float Edge(TKObject* AObject, int ACode) {
    const auto points = AObject->GetTransformedPoints();
    const bool x = ACode == 1 || ACode == 3, low = ACode == 1 || ACode == 4;
    float v = x ? points[1].x : points[1].y;
    for (size_t i = 2; i <= 4; ++i)
      v = low ? std::min(v, x ? points[i].x : points[i].y) : std::max(v, x ? points[i].x : points[i].y);
    return v;
  }
  // Runs a command as the menu does: after the update, and only when it is enabled.
  bool Run(const char* AName) {
    editor->UpdateActions();
    QAction* a = Action(AName);
    if (!a->isEnabled()) return false;
    a->trigger();
    return true;
  }
  size_t Steps() const { return project->m_Undo_List.size(); }

  TScriptedRecorderPanel Recorder;
  TKProject* project = nullptr;
};

TEST_F(TAlignActionsTest, TargetsComeFromTheCanvasSizeInHalfUnits) {
  struct TCase {
    int Code, W, H;
    float Target;
  } cases[] = {{1, 1280, 720, -640},    {2, 1280, 720, 0},   {3, 1280, 720, 640},     {4, 1280, 720, -360},
               {5, 1280, 720, 0},       {6, 1280, 720, 360}, {1, 1281, 721, -640.5f}, {3, 1281, 721, 640.5f},
               {4, 1281, 721, -360.5f}, {2, 0, 0, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Code << " on " << c.W << " x " << c.H);
    EXPECT_EQ(TEditor::AlignTarget(c.Code, c.W, c.H), c.Target);
  }
}

TEST_F(TAlignActionsTest, OneObjectGoesToEachEdgeAndCentreInOneMergedStep) {
  TKObject* o = Shape(37, 11);
  editor->SetSelectedObject(o, true);
  const size_t before = Steps();
  // an edge on the canvas's edge (to the whole unit), a centre on the centre line
  struct TCase {
    const char* Action;
    int Code;
    float Target;
  } cases[] = {{"actAlignLeft", 1, -640}, {"actAlignRight", 3, 640},   {"actAlignCenter", 2, 0},
               {"actAlignTop", 4, -360},  {"actAlignBotttom", 6, 360}, {"actAlignMiddle", 5, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Action);
    ASSERT_TRUE(Run(c.Action));
    if (c.Code == 2 || c.Code == 5)
      EXPECT_FLOAT_EQ(c.Code == 2 ? Pos(o).x : Pos(o).y, 0);
    else
      EXPECT_NEAR(Edge(o, c.Code), c.Target, 1);
    EXPECT_EQ(project->SelectedObject, o);
  }
  // one step for the run of placement changes to the one object; undo takes them all back
  ASSERT_EQ(Steps(), before + 1);
  EXPECT_EQ(project->m_Undo_List.back()->UType, undoPlacement);

  // a locked object stays; its align commands are off
  Place(o)->SetLocked(true);
  EXPECT_FALSE(Run("actAlignLeft"));
  editor->actAlignLeftExecute();
  EXPECT_FLOAT_EQ(Pos(o).x, 0);
}

TEST_F(TAlignActionsTest, ThreeObjectsAlignToTheCanvasOrToTheirBounds) {
  TKObject* a = Shape(-100, 50);
  TKObject* b = Shape(0, -20);
  TKObject* c = Shape(300, 200);
  editor->actSelectAllExecute();
  ASSERT_EQ(project->SelectedObject, project);
  Settings.AlignToSelection = true;

  // to the canvas: each top edge on the canvas's top
  ASSERT_TRUE(Run("actAlignTop"));
  for (TKObject* o : {a, b, c}) EXPECT_NEAR(Edge(o, 4), -360, 1);

  // to the selection: the right edges on the bounds' right edge; a locked one stays where it is
  Place(a)->SetLocked(true);
  ASSERT_FALSE(Action("actAlignToSelection")->isChecked());
  ASSERT_TRUE(Run("actAlignToSelection"));
  EXPECT_TRUE(Action("actAlignToSelection")->isChecked());
  EXPECT_TRUE(Settings.AlignToSelection);
  const float right = Edge(c, 3);
  ASSERT_TRUE(Run("actAlignRight"));
  EXPECT_FLOAT_EQ(Pos(a).x, -100);
  EXPECT_NEAR(Edge(b, 3), right, 1);
  EXPECT_NEAR(Edge(c, 3), right, 1);

  ASSERT_TRUE(Run("actAlignToSelection"));
  EXPECT_FALSE(Settings.AlignToSelection);
}

TEST_F(TAlignActionsTest, NudgeMovesOneUnitAndTheGuidesWaitForCtrlToGo) {
  TKObject* o = Shape(10, 10);
  editor->SetSelectedObject(o, true);
  const size_t before = Steps();
  struct TCase {
    const char* Action;
    float Dx, Dy;
  } cases[] = {{"actMoveDown", 0, 1}, {"actMoveUp", 0, -1}, {"actMoveLeft", -1, 0}, {"actMoveRight", 1, 0}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Action);
    const D2D1_POINT_2F p = Pos(o);
    ASSERT_TRUE(Run(c.Action));
    EXPECT_FLOAT_EQ(Pos(o).x, p.x + c.Dx);
    EXPECT_FLOAT_EQ(Pos(o).y, p.y + c.Dy);
    EXPECT_FALSE(editor->Scene->HelperLines.empty());
    EXPECT_TRUE(editor->TimerMove->isActive());
  }
  // Ctrl still held: the guides stay and the timer goes on; without it they go
  editor->TimerMoveTimer(Qt::ControlModifier);
  EXPECT_FALSE(editor->Scene->HelperLines.empty());
  EXPECT_TRUE(editor->TimerMove->isActive());
  editor->TimerMoveTimer(Qt::NoModifier);
  EXPECT_TRUE(editor->Scene->HelperLines.empty());
  EXPECT_FALSE(editor->TimerMove->isActive());

  // ten more presses are still the one undo step of the run
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(Run("actMoveRight"));
  EXPECT_FLOAT_EQ(Pos(o).x, 20);
  EXPECT_EQ(Steps(), before + 1);

  // no move without a sender, with another tag, or while the recorder works
  QObject stranger;
  SetTag(&stranger, 7);
  editor->actMoveLeftExecute(&stranger);
  editor->actMoveLeftExecute(nullptr);
  Recorder.IsWorking = true;
  EXPECT_FALSE(Run("actMoveRight"));
  editor->actMoveLeftExecute(Action("actMoveRight"));
  EXPECT_FLOAT_EQ(Pos(o).x, 20);
  EXPECT_FLOAT_EQ(Pos(o).y, 10);
}

TEST_F(TAlignActionsTest, NudgeMovesEveryObjectOfAMultiSelection) {
  TKObject* a = Shape(0, 0);
  TKObject* b = Shape(400, 100);
  editor->actSelectAllExecute();
  ASSERT_TRUE(Run("actMoveLeft"));
  EXPECT_FLOAT_EQ(Pos(a).x, -1);
  EXPECT_FLOAT_EQ(Pos(b).x, 399);
}

TEST_F(TAlignActionsTest, ArrangeGatesFollowThePlaceAndTheOrderChangesWithoutAStep) {
  TKObject* a = Shape(0, 0);
  TKObject* b = Shape(50, 0);
  TKObject* c = Shape(100, 0);
  auto order = [this] {
    std::vector<TKObject*> v;
    for (const auto& o : project->Objects) v.push_back(o.get());
    return v;
  };
  auto enabled = [this](const char* AName) {
    editor->UpdateActions();
    return Action(AName)->isEnabled();
  };
  editor->SetSelectedObject(a, true);
  EXPECT_FALSE(enabled("actSendBackward"));
  EXPECT_FALSE(enabled("actSendToBack"));
  EXPECT_TRUE(enabled("actBringForward"));
  editor->SetSelectedObject(c, true);
  EXPECT_FALSE(enabled("actBringToFront"));
  EXPECT_FALSE(enabled("actBringForward"));
  EXPECT_TRUE(enabled("actSendBackward"));

  const size_t steps = Steps();
  project->SetModified(false);
  struct TCase {
    TKObject* Selected;
    const char* Action;
    std::vector<TKObject*> Order;
  } cases[] = {{a, "actBringToFront", {b, c, a}},
               {a, "actSendBackward", {b, a, c}},
               {a, "actSendToBack", {a, b, c}},
               {a, "actBringForward", {b, a, c}}};
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Action);
    editor->SetSelectedObject(t.Selected, true);
    ASSERT_TRUE(Run(t.Action));
    EXPECT_EQ(order(), t.Order);
  }
  EXPECT_TRUE(project->Modified());
  EXPECT_EQ(Steps(), steps);
}

}  // namespace
