// The frame protocol on a plain frame that edits a shape's drop shadow: a fill writes nothing and
// records nothing, a drag is one undo step, a nil property keeps what the frame showed, and a
// frame whose object or keyframe went away writes nowhere.

#include "PanelFixture.h"
#include "properties/UKPropShadow.h"

namespace {

class TFramePropTest : public TPanelTest {
protected:
  void SetUp() override {
    TPanelTest::SetUp();
    StandIn({ptShadow});
    Show();
    Project = NewProject();
    Shape = Project->AddShape();
    Select(Shape);
    Frame = Test(otShape, ptShadow);
    ASSERT_TRUE(Frame);
    Frame->Undo = undoShadow;
    Frame->Read = [](TKPropBase* P) { return double(static_cast<TKPropShadow*>(P)->Blur()); };
    Frame->Write = [](TKPropBase* P, double V) { static_cast<TKPropShadow*>(P)->SetBlur(float(V)); };
    Shadow = Shape->GetPropertyAs<TKPropShadow>(ptShadow, true);
    ASSERT_TRUE(Shadow);
    Project->SetModified(false);
  }
  size_t Steps() const { return Project->m_Undo_List.size(); }

  TKProject* Project = nullptr;
  TKObject* Shape = nullptr;
  TTestFrame* Frame = nullptr;
  TKPropShadow* Shadow = nullptr;
};

TEST_F(TFramePropTest, AFillWritesNothingRecordsNothingAndMarksNothing) {
  Shadow->SetBlur(37);
  Shadow->SetChecked(true);
  Shadow->SetExpanded(true);
  const size_t steps = Steps();
  Frame->ShowProperties(Shape, Shadow);
  // every widget raised its change event meanwhile
  EXPECT_EQ(Frame->edValue->Value(), 37);
  EXPECT_TRUE(Frame->panelTest->Checked());
  EXPECT_TRUE(Frame->panelTest->Expanded());
  EXPECT_EQ(Frame->Tag, 0);
  EXPECT_EQ(Steps(), steps);
  EXPECT_FALSE(Project->Modified());
  EXPECT_EQ(Shadow->Blur(), 37);
}

TEST_F(TFramePropTest, DraggingTheTrackBarAcrossManyPositionsIsOneUndoStep) {
  Frame->ShowProperties(Shape, Shadow);
  const size_t steps = Steps();
  TKTrackBar* bar = Frame->edValue->KTrackBar();
  for (int v = 1; v <= 60; ++v) bar->SetValue(v);
  EXPECT_EQ(Steps(), steps + 1);
  EXPECT_EQ(Project->m_Undo_List.back()->UType, undoShadow);
  EXPECT_EQ(Shadow->Blur(), 60);
  EXPECT_TRUE(Project->Modified());
  // the step holds the end of the drag: undo and redo come back to 60
  Project->History_Undo();
  Project->History_Redo();
  TKObject* now = Project->Objects.front().get();
  EXPECT_EQ(now->GetPropertyAs<TKPropShadow>(ptShadow, true)->Blur(), 60);
}

// The frame writes into the property it holds: each write marks the object changed, so that its
// kept bitmap is made again for the next frame.
TEST_F(TFramePropTest, EveryWriteMarksTheObjectChanged) {
  Frame->ShowProperties(Shape, Shadow);
  TKTrackBar* bar = Frame->edValue->KTrackBar();
  for (int v = 1; v <= 3; ++v) {
    const uint64_t before = Shape->ChangeCount();
    bar->SetValue(v);
    EXPECT_GT(Shape->ChangeCount(), before);
  }
  const uint64_t before = Shape->ChangeCount();
  Frame->panelTest->KCheckBox()->click();
  EXPECT_GT(Shape->ChangeCount(), before);
}

TEST_F(TFramePropTest, TogglingThePanelStoresItsStateInTheProperty) {
  Shadow->SetChecked(false);
  Shadow->SetExpanded(false);
  Frame->ShowProperties(Shape, Shadow);
  const size_t steps = Steps();
  Frame->panelTest->KCheckBox()->click();
  EXPECT_TRUE(Shadow->GetChecked());
  EXPECT_TRUE(Shadow->Expanded());
  EXPECT_EQ(Steps(), steps + 1);
}

TEST_F(TFramePropTest, ANilPropertyOrObjectKeepsWhatTheFrameShowed) {
  Shadow->SetBlur(12);
  Frame->ShowProperties(Shape, Shadow);
  const int fills = Frame->Fills;
  Frame->ShowProperties(Shape, nullptr);
  Frame->ShowProperties(nullptr, Shadow);
  EXPECT_EQ(Frame->Property(), Shadow);
  EXPECT_EQ(Frame->Object(), Shape);
  EXPECT_EQ(Frame->edValue->Value(), 12);
  EXPECT_EQ(Frame->Fills, fills);
}

TEST_F(TFramePropTest, AFrameWhoseObjectOrKeyframeWentAwayWritesNowhere) {
  // a second keyframe shown, then deleted
  editor->SetPlayHead(0);
  Shape->AddNewTransformation(1000);
  editor->SetPlayHead(2000);
  ASSERT_EQ(Shape->TransformationsIndex(), 1);
  ASSERT_EQ(Frame->Property(), Shape->GetProperty(ptShadow, true));
  Shape->Transformations().pop_back();
  size_t steps = Steps();
  Frame->edValue->KTrackBar()->SetValue(30);
  EXPECT_EQ(Steps(), steps);

  // the object deleted while the frame still holds it
  Shape->SetTimePosition(0);
  Shape->LastIndexShowProperties = -1;
  Panel->ShowSelectedProperties();
  ASSERT_EQ(Frame->Object(), Shape);
  Project->DeleteObject(Shape);
  steps = Steps();
  Frame->edValue->KTrackBar()->SetValue(40);
  Frame->panelTest->KCheckBox()->click();
  EXPECT_EQ(Steps(), steps);
  EXPECT_FALSE(Project->Modified());

  // and without an active project
  Project->SetModified(false);
  editor->actCloseAllExecute();
  ASSERT_FALSE(editor->ActiveProject);
  Frame->edValue->KTrackBar()->SetValue(50);
}

}  // namespace
