// Adding objects at the playhead and the undo history: grouping, merging, re-created objects.

#include "ProjectFileFixture.h"
#include "model/UKCameraLoader.h"
#include "model/UKEditorHooks.h"
#include "objects/UKShape.h"

namespace {

// A clip that takes any recording without files.
class TFakeClip : public TKObject {
public:
  using TKObject::TKObject;
  bool LoadMedia(const QString&, int& AWidth, int& AHeight, const QString&) override {
    AWidth = 640;
    AHeight = 480;
    return true;
  }
};

bool FakeCamera(TKObject* AObject, int& AWidth, int& AHeight, int, int, const QString&) {
  return AObject->LoadMedia(QString(), AWidth, AHeight, QString());
}

class UndoTest : public TProjectFileTest {
protected:
  // A project as after opening: one baseline group.
  void SetUp() override {
    TProjectFileTest::SetUp();
    project = std::make_unique<TKProject>();
  }
  void TearDown() override {
    EditorHooks = TKEditorHooks{};
    project.reset();
    TProjectFileTest::TearDown();
  }
  QStringList Names() const {
    QStringList names;
    for (const auto& o : project->Objects) names << o->ObjectName();
    return names;
  }
  std::unique_ptr<TKProject> project;
};

TEST_F(UndoTest, ShapesLandAtThePlayheadWithTheNextIdAndTrack) {
  project->SetTimePosition(12000);
  TKObject* first = project->AddShape();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->TimeStart(), 12000);
  EXPECT_EQ(first->TimeEnd(), 17000);
  EXPECT_EQ(first->Track(), 0);
  EXPECT_EQ(first->ObjectName(), "Shape 1");
  EXPECT_EQ(project->AddShape()->Track(), 1);
  project->AddShape();
  project->DeleteObject(project->Objects[1].get());  // shapes 1 and 3 remain
  EXPECT_EQ(project->AddShape()->ObjectName(), "Shape 4");
  EXPECT_EQ(project->Objects.back()->ObjectType(), otShape);
  EXPECT_GE(project->TimeEnd(), 17000 - 1);
  EXPECT_TRUE(project->Modified());

  // Every simple kind is appended on top, one undo group each.
  const int32_t group = project->m_Undo_GroupIndex;
  const std::vector<TKObject*> added = {
      project->AddText(),      project->AddSketch(),      project->AddBlur(),           project->AddZoomArea(),
      project->AddKeystroke(), project->AddVideoAction(), project->AddVideoTransition()};
  ASSERT_EQ(project->Objects.size(), 10u);
  for (size_t i = 0; i < added.size(); ++i) {
    ASSERT_NE(added[i], nullptr);
    EXPECT_EQ(project->Objects[3 + i].get(), added[i]);
  }
  EXPECT_EQ(project->m_Undo_GroupIndex, group + 7);
}

TEST_F(UndoTest, AddCaptionSwitchesClosedCaptioningOn) {
  TKPropBase* captions = project->GetProperty(ptClosedCaptioning, true);
  ASSERT_NE(captions, nullptr);
  captions->SetChecked(false);
  ASSERT_NE(project->AddCaption(), nullptr);
  EXPECT_TRUE(captions->GetChecked());
}

TEST_F(UndoTest, UndoAndRedoWalkOneGroupAtATime) {
  project->History_Init();
  EXPECT_FALSE(project->History_CanUndo());
  EXPECT_EQ(project->History_GetLastOperations(), "_");
  TKObject* a = project->AddShape();
  EXPECT_TRUE(project->History_CanUndo());
  project->History_Undo();
  EXPECT_TRUE(project->Objects.empty());
  EXPECT_FALSE(project->History_CanUndo());
  EXPECT_TRUE(project->History_CanRedo());
  project->History_Redo();
  ASSERT_EQ(project->Objects.size(), 1u);
  EXPECT_EQ(Names(), QStringList({"Shape 1"}));
  a = project->Objects[0].get();

  // A new change drops the redo tail.
  project->History_Undo();
  project->AddText();
  EXPECT_FALSE(project->History_CanRedo());
  (void)a;
}

TEST_F(UndoTest, ARunOfOneChangeKindToOneObjectIsOneStep) {
  TKObject* a = project->AddShape();
  TKObject* b = project->AddShape();
  project->History_Init();
  const size_t base = project->m_Undo_List.size();
  a->SetTrack(5);
  project->History_AddModify(a, undoShadow, undoIncrement);
  a->SetTrack(6);
  project->History_AddModify(a, undoShadow, undoIncrement);
  EXPECT_EQ(project->m_Undo_List.size(), base + 1);
  project->History_Undo();
  EXPECT_EQ(a->Track(), 0);
  EXPECT_FALSE(project->History_CanUndo());
  project->History_Redo();
  EXPECT_EQ(a->Track(), 6);

  // A, then B, then A again: three records in three groups (the first a step of its own, not
  // folded into the one the Redo brought back).
  a->SetTrack(7);
  project->History_AddModify(a, undoShadow, undoIncrement);
  b->SetTrack(8);
  project->History_AddModify(b, undoShadow, undoIncrement);
  a->SetTrack(9);
  project->History_AddModify(a, undoShadow, undoIncrement);
  ASSERT_EQ(project->m_Undo_List.size(), base + 4);
  EXPECT_NE(project->m_Undo_List[base + 2]->UGroupIndex, project->m_Undo_List[base + 3]->UGroupIndex);
  project->History_Undo();
  EXPECT_EQ(a->Track(), 7);
  EXPECT_EQ(b->Track(), 8);
  project->History_Undo();
  EXPECT_EQ(b->Track(), 1);
}

// A gesture on the canvas or the timeline is one step of its own: it never merges into the step
// before it nor the one after it, and whatever it records, in however many groups, undoes at once.
TEST_F(UndoTest, AGestureIsOneStepOfItsOwn) {
  TKObject* a = project->AddShape();
  TKObject* b = project->AddShape();
  project->History_Init();
  auto drag = [&](std::initializer_list<std::pair<TKObject*, int>> ASteps) {
    project->History_BeginGesture();
    for (const auto& [object, track] : ASteps) {
      // a step of a multiple move: a group of its own for every object it moves
      project->History_Increment();
      object->SetTrack(track);
      project->History_AddModify(object, undoPlacement, undoCurrent);
    }
    project->History_EndGesture();
  };
  drag({{a, 3}, {a, 4}});
  drag({{a, 5}, {b, 6}, {a, 7}, {b, 8}});
  // an edit in a panel after the gesture, of the same kind to the same object
  a->SetTrack(9);
  project->History_AddModify(a, undoPlacement, undoIncrement);
  struct TStep {
    int A, B;
  } back[] = {{7, 8}, {4, 1}, {0, 1}};
  for (const TStep& s : back) {
    SCOPED_TRACE(s.A);
    ASSERT_TRUE(project->History_CanUndo());
    project->History_Undo();
    EXPECT_EQ(a->Track(), s.A);
    EXPECT_EQ(b->Track(), s.B);
  }
  EXPECT_FALSE(project->History_CanUndo());
  project->History_Redo();
  project->History_Redo();
  EXPECT_EQ(a->Track(), 7);
  EXPECT_EQ(b->Track(), 8);

  // after an Undo a new change never folds into the step now in effect
  project->History_Undo();  // back to a on 4
  a->SetTrack(10);
  project->History_AddModify(a, undoPlacement, undoIncrement);
  project->History_Undo();
  EXPECT_EQ(a->Track(), 4);
}

// The project's own end, set by commands that do not record it, comes back as it was before a
// gesture that recorded a baseline of the project first.
TEST_F(UndoTest, ABaselineTakenInAGestureBringsTheProjectEndBack) {
  project->AddShape();  // 0 to 5 s
  project->History_Init();
  project->SetTimeEnd(8000);  // not recorded
  int ends = 0;
  EditorHooks.TimeEndChanged = [&](TKProject*) { ++ends; };
  project->History_BeginGesture();
  project->History_AddInsertDelete(project.get(), undoInit, undoIncrement);
  for (int t : {9000, 12000}) {
    project->SetTimeEnd(t);
    project->History_AddModify(project.get(), undohtObjectRight, undoIncrement);
  }
  project->History_EndGesture();
  ends = 0;
  project->History_Undo();
  EXPECT_EQ(project->TimeEnd(), 8000);
  EXPECT_EQ(ends, 1);  // what shows the end follows
  EXPECT_FALSE(project->History_CanUndo());
  project->History_Redo();
  EXPECT_EQ(project->TimeEnd(), 12000);
}

TEST_F(UndoTest, ADeletedObjectComesBackOnTopAndKeepsItsHistory) {
  TKObject* a = project->AddShape();
  project->AddShape();
  project->History_Init();
  a->SetTrack(4);
  project->History_AddModify(a, undohtObject, undoIncrement);
  const int32_t oldId = a->UniqueID;
  project->History_AddInsertDelete(a, undoDelete, undoIncrement);
  project->DeleteObject(a);
  ASSERT_EQ(project->Objects.size(), 1u);

  project->History_Undo();
  ASSERT_EQ(project->Objects.size(), 2u);
  TKObject* back = project->Objects.back().get();  // on top of the paint order
  EXPECT_EQ(back->ObjectName(), "Shape 1");
  EXPECT_EQ(back->Track(), 4);
  EXPECT_NE(back->UniqueID, oldId);
  project->History_Redo();
  EXPECT_EQ(Names(), QStringList({"Shape 2"}));
  project->History_Undo();
  back = project->Objects.back().get();
  // The earlier change now applies to the re-created object.
  project->History_Undo();
  EXPECT_EQ(back->Track(), 0);
  EXPECT_FALSE(project->History_CanUndo());
}

TEST_F(UndoTest, ScreenRecordingIsOneGroupAndTheTraceListsTheLastSix) {
  SetObjectFactory([](TKProject* AProject, TKObjectType AType) -> std::unique_ptr<TKObject> {
    if (AType == otShape) return std::make_unique<TKShape>(AProject, AType);
    return std::make_unique<TFakeClip>(AProject, AType);
  });
  SetCameraLoader(FakeCamera);
  project->History_Init();
  int w = -1, h = -1;
  TKObject* sel = nullptr;
  ASSERT_TRUE(project->AddScreenRecorder(true, true, false, false, w, h, sel));
  ASSERT_EQ(project->Objects.size(), 2u);
  EXPECT_EQ(sel, project->Objects[0].get());
  EXPECT_EQ(project->Objects[0]->ObjectType(), otScreenRecorder);
  EXPECT_EQ(project->Objects[1]->ObjectName(), "Camera 1");
  const int camTrack = project->Objects[1]->Track();
  project->History_Undo();
  EXPECT_TRUE(project->Objects.empty());
  project->History_Redo();
  ASSERT_EQ(project->Objects.size(), 2u);
  EXPECT_EQ(project->Objects[1]->ObjectName(), "Camera 1");
  EXPECT_EQ(project->Objects[1]->Track(), camTrack);

  for (int i = 0; i < 6; ++i) project->AddShape();
  const QString trace = project->History_GetLastOperations();
  EXPECT_EQ(trace.count(';'), 6);
  EXPECT_TRUE(trace.startsWith(QString("_%1_1_(2_Shape 6);").arg(project->m_Undo_GroupIndex))) << trace.toStdString();
}

}  // namespace
