// The selection of a project: the rubber band, Select All, aligning, copying and deleting the
// multi-selection, the paint order of the selected object and the guides of a drag.

#include <cmath>

#include "EditFixture.h"

namespace {

// Checks how a project keeps its selection and what acts on it: band selection, aligning, copying,
// deleting, paint order and guides. The tests place shapes by their centre, set the playhead where
// it matters, and mark objects with MultiSelect or set SelectedObject before calling the project.
// A single hit ends up in SelectedObject, several keep their MultiSelect flags, and with nothing
// selected the project itself is the selected object. EditorHooks lets a test record selection
// requests and guide lines that would otherwise go to the editor.
class SelectionTest : public TEditTest {
protected:
  // What the editor was asked to select, in order.
  void RecordSelections() {
    // The return value decides who selects: false lets the project set SelectedObject itself, true
    // tells it that the editor has done so.
    EditorHooks.SetSelectedObject = [this](TKProject* AProject, TKObject* AObject, bool AUnSelect) {
      Selections.push_back({AObject, AUnSelect});
      (void)AProject;
      return false;  // the project still does the plain part
    };
  }
  // The corners are passed on unsorted, so a band dragged backwards reaches the project with left
  // greater than right.
  void Band(float L, float T, float R, float B) {
    project->rectMultiSelect = {L, T, R, B};
    project->ComputeMultiSelect();
  }
  std::vector<std::pair<TKObject*, bool>> Selections;
};

TEST_F(SelectionTest, TheRubberBandSelectsWhatItTouches) {
  // A square of 400 turned by 45°: a diamond reaching ±282.8 on both axes.
  TKObject* big = AddShapeAt(0, 0, 400, 400, 45);
  TKObject* small = AddShapeAt(500, 0, 40, 40);
  project->SetTimePosition(1000);
  // A hit needs a corner of one outline inside the other. The band across the middle has corners
  // at (±300, 100), where |x| + |y| is 400 and beyond the diamond's 282.8, and it holds none of
  // the diamond's tips. So it misses although it crosses the shape. The band from 270 to 300 holds
  // the tip at (282.8, 0). Edges count: the small square ends exactly at (520, 20).
  struct Row {
    const char* Name;
    float L, T, R, B;
    bool Big, Small;
  } rows[] = {
      {"wholly inside the turned object", 50, 50, 80, 80, true, false},
      {"the same band dragged backwards", 80, 80, 50, 50, true, false},
      {"across the outline with no corner inside", -300, 100, 300, 110, false, false},
      {"round a corner", 270, -10, 300, 10, true, false},
      {"over both", -300, -300, 600, 300, true, true},
      {"only touching the small one's corner", 520, 20, 560, 60, false, true},
      {"beside everything", 300, 200, 400, 300, false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    Band(r.L, r.T, r.R, r.B);
    // A lone hit loses its MultiSelect flag when it becomes the selected object, so both places
    // have to be looked at.
    EXPECT_EQ(big->MultiSelect() || project->SelectedObject == big, r.Big);
    EXPECT_EQ(small->MultiSelect() || project->SelectedObject == small, r.Small);
  }
  // Objects not under the playhead are never taken.
  project->SetTimePosition(10001);
  // This band took both shapes above; only the playhead has changed.
  Band(-300, -300, 600, 300);
  EXPECT_EQ(project->SelectedObject, project.get());
  EXPECT_FALSE(big->MultiSelect() || small->MultiSelect());
}

TEST_F(SelectionTest, AnOutlineWithoutAreaIsNotHitByABandCorner) {
  // All four corners fall on one point, so the band can hit the shape only by containing that
  // point. No band corner may count as lying inside such an outline.
  TKObject* flat = AddShapeAt(0, 0, 0, 0);
  Band(-50, -50, 50, 50);  // the centre lies in the band
  EXPECT_EQ(project->SelectedObject, flat);
  Band(100, 100, 150, 150);
  EXPECT_EQ(project->SelectedObject, project.get());
}

TEST_F(SelectionTest, UpdateMultiSelectSelectsOneSinglyAndKeepsSeveral) {
  RecordSelections();
  TKObject* a = AddShapeAt(-200, 0, 50, 50);
  TKObject* b = AddShapeAt(200, 0, 50, 50);
  EXPECT_EQ(project->UpdateMultiSelect(), 0);
  a->SetMultiSelect(true);
  EXPECT_EQ(project->UpdateMultiSelect(), 1);
  EXPECT_EQ(project->SelectedObject, a);
  EXPECT_FALSE(a->MultiSelect());  // the single selection is not a multi-selection
  a->SetMultiSelect(true);
  b->SetMultiSelect(true);
  EXPECT_EQ(project->UpdateMultiSelect(), 2);
  EXPECT_TRUE(project->HasMultiSelect());
  EXPECT_EQ(project->SelectedObject, project.get());
  EXPECT_TRUE(a->MultiSelect() && b->MultiSelect());
  // One request for each of the three updates: none selected, one selected, several selected. The
  // last passes false for AUnSelect, because unselecting would drop the flags that were just set.
  const std::vector<std::pair<TKObject*, bool>> expected = {{nullptr, true}, {a, true}, {nullptr, false}};
  EXPECT_EQ(Selections, expected);
  EXPECT_TRUE(project->UnSelectAll());
  // The result tells whether there was anything to unselect, so a second call gives false.
  EXPECT_FALSE(project->UnSelectAll());

  // The editor that shows the project does the selecting itself.
  EditorHooks.SetSelectedObject = [](TKProject*, TKObject*, bool) { return true; };
  a->SetMultiSelect(true);
  project->UpdateMultiSelect();
  // The hook returned true, so the project left SelectedObject as it was even with one object
  // flagged.
  EXPECT_EQ(project->SelectedObject, project.get());
}

TEST_F(SelectionTest, SelectAllTakesEverythingUnderThePlayhead) {
  TKObject* audio = Add(otAudio, 2000, 6000);
  Add(otShape, 7000, 9000);
  project->SetTimePosition(3000);
  EXPECT_TRUE(project->HasObjectToSelectAll());
  project->SelectAll();
  // Only the sound plays: it becomes the selected object although it has no placement.
  EXPECT_EQ(project->SelectedObject, audio);
  EXPECT_FALSE(project->HasMultiSelect());
  project->SetTimePosition(6000);  // both ends count
  // At 6000 the sound is just ending and this shape just starting. Both are taken, which makes it
  // a multi-selection.
  Add(otShape, 6000, 8000);
  project->SelectAll();
  EXPECT_TRUE(project->HasMultiSelect());
  project->SetTimePosition(20000);
  EXPECT_FALSE(project->HasObjectToSelectAll());
}

TEST_F(SelectionTest, AlignMultiSelectToTheSelectionOrTheCanvas) {
  TKObject* a = AddShapeAt(-50, 0, 100, 100);  // left edge at -100
  TKObject* b = AddShapeAt(90, 300, 100, 60);  // left edge at 40
  TKObject* c = AddShapeAt(0, 0, 10, 10);      // not selected
  // Flagged together with the shapes but without a placement, so it must neither move nor widen
  // the bounds.
  TKObject* audio = Add(otAudio, 0, 5000);
  for (TKObject* o : {a, b, audio}) o->SetMultiSelect(true);
  project->History_Init();
  // The selection spans x -100 to 140 and y -50 to 330. Type 1 puts left edges at -100, so both
  // centres land at -50; type 3 uses the right edge, 140 - 50 = 90; type 2 the middle, 20. Types
  // 4, 6 and 5 do the same for top, bottom and middle in y: b's centre at the top is -50 + 30 =
  // -20. Against the canvas, the left edge is -640 and the bottom 360, giving -590 and 310 for a.
  struct Row {
    uint8_t Type;
    bool ToSelection;
    float AX, AY, BX, BY;
  } rows[] = {
      {1, true, -50, 0, -50, 300},    {3, true, 90, 0, 90, 300},        {2, true, 20, 0, 20, 300},
      {4, true, -50, 0, 90, -20},     {6, true, -50, 280, 90, 300},     {5, true, -50, 140, 90, 140},
      {1, false, -590, 0, -590, 300}, {6, false, -590, 310, -590, 330}, {2, false, 0, 0, 0, 300},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << int(r.Type) << (r.ToSelection ? " to the selection" : " to the canvas"));
    Placement(a)->SetPosition({-50, 0});
    Placement(b)->SetPosition({90, 300});
    // The later canvas rows start from the left-aligned place, so type 6 can show that x stays at
    // -590 while only y changes.
    if (!r.ToSelection && r.Type != 1) {
      Placement(a)->SetPosition({-590, 0});
      Placement(b)->SetPosition({-590, 300});
    }
    const int32_t group = project->m_Undo_GroupIndex;
    project->AlignMultiSelect(r.Type, r.ToSelection);
    EXPECT_FLOAT_EQ(Placement(a)->Position().x, r.AX);
    EXPECT_FLOAT_EQ(Placement(a)->Position().y, r.AY);
    EXPECT_FLOAT_EQ(Placement(b)->Position().x, r.BX);
    EXPECT_FLOAT_EQ(Placement(b)->Position().y, r.BY);
    EXPECT_EQ(Placement(c)->Position().x, 0);
    // Aligning several objects is one undo step: its records share the next group index.
    EXPECT_EQ(project->m_Undo_List.back()->UGroupIndex, group + 1);
  }
  // An unknown type moves nothing but is still recorded; no placed object selected records nothing.
  const size_t records = project->m_Undo_List.size();
  project->AlignMultiSelect(9, true);
  // Still 0 from the last row, which centred the shape on the canvas.
  EXPECT_EQ(Placement(a)->Position().x, 0);
  EXPECT_GT(project->m_Undo_List.size(), records);
  project->UnSelectAll();
  audio->SetMultiSelect(true);
  const size_t before = project->m_Undo_List.size();
  project->AlignMultiSelect(1, true);
  EXPECT_EQ(project->m_Undo_List.size(), before);
}

TEST_F(SelectionTest, MovingCopyingAndDeletingTheMultiSelection) {
  TKObject* a = AddShapeAt(0, 0, 10, 10);
  TKObject* b = AddShapeAt(100, 0, 10, 10);
  TKObject* c = AddShapeAt(200, 0, 10, 10);
  a->SetTimeStartField(4000);
  b->SetTimeStartField(2500);
  project->History_Init();
  project->CopyMultiSelect();
  EXPECT_EQ(AppClipboard.StartTime, 0);  // nothing selected
  EXPECT_TRUE(AppClipboard.Objects.isEmpty());

  a->SetMultiSelect(true);
  b->SetMultiSelect(true);
  // A lock stops moving only; the object is still copied and deleted with the others below.
  Placement(b)->SetLocked(true);
  project->MoveMultiSelect(5, 6);
  EXPECT_EQ(Placement(a)->Position().x, 5);
  EXPECT_EQ(Placement(b)->Position().x, 100);  // locked
  project->CopyMultiSelect();
  EXPECT_EQ(AppClipboard.Objects, (QList<TKObject*>{a, b}));
  // The earliest start among the copied objects, here 2500 rather than 4000, whatever their order.
  EXPECT_EQ(AppClipboard.StartTime, 2500);
  // Added by hand so that the clipboard also holds an object that outlives the deletion.
  AppClipboard.Objects.append(c);

  const QStringList before = ObjectsXml(*project);
  project->History_Undo();  // the move, one group
  EXPECT_EQ(Placement(a)->Position().x, 0);
  project->History_Redo();
  project->MouseOverObject = a;
  // The clipboard and MouseOverObject hold plain pointers, so deleting must remove them there too,
  // or they would point at destroyed objects.
  project->DeleteMultiSelect();
  EXPECT_EQ(project->Objects.size(), 1u);
  EXPECT_EQ(project->MouseOverObject, nullptr);
  EXPECT_EQ(AppClipboard.Objects, QList<TKObject*>{c});
  project->History_Undo();
  // Compared as XML because the objects brought back need not be the ones a and b pointed to.
  EXPECT_EQ(ObjectsXml(*project), before);
}

TEST_F(SelectionTest, DeleteObjectLetsGoOfEveryReference) {
  RecordSelections();
  TKObject* a = AddShapeAt(0, 0, 10, 10);
  TKObject* b = AddShapeAt(0, 0, 10, 10);
  AppClipboard.Objects = {a, b};
  project->SelectedObject = a;
  project->MouseOverObject = a;
  project->DeleteObject(a);
  EXPECT_EQ(project->Objects.size(), 1u);
  EXPECT_EQ(AppClipboard.Objects, QList<TKObject*>{b});
  EXPECT_EQ(project->SelectedObject, project.get());
  EXPECT_EQ(project->MouseOverObject, nullptr);
  // Deleting the selected object asks the editor once to select nothing.
  EXPECT_EQ(Selections, (std::vector<std::pair<TKObject*, bool>>{{nullptr, true}}));
  project->DeleteObject(nullptr);
  project->DeleteObject(project.get());
  // A null pointer and the project itself are ignored, so no further request has come in.
  EXPECT_EQ(Selections.size(), 1u);
}

TEST_F(SelectionTest, ArrangeMovesTheSelectedObjectPastTheOneItOverlaps) {
  // A at the left overlapped by C; B apart; D without placement.
  auto build = [&](bool ADOnTop) {
    // Clearing destroys the former shapes, SelectedObject's target included, so select has to
    // follow each build.
    project->Objects.clear();
    TKObject* A = AddShapeAt(0, 0, 100, 100);
    A->SetObjectName("A");
    AddShapeAt(500, 0, 100, 100)->SetObjectName("B");
    AddShapeAt(60, 60, 100, 100)->SetObjectName("C");
    if (ADOnTop) Add(otAudio, 0, 1000)->SetObjectName("D");
  };
  auto order = [&] {
    // Later objects are painted over earlier ones, so the string reads from bottom to top.
    QString s;
    for (const auto& o : project->Objects) s += o->ObjectName();
    return s;
  };
  auto select = [&](const char* AName) {
    for (const auto& o : project->Objects)
      if (o->ObjectName() == QLatin1String(AName)) project->SelectedObject = o.get();
  };
  // A covers -50 to 50 and C covers 10 to 110, so these two overlap while B stands apart. Bringing
  // A forward in "ABC" therefore passes B as well and puts it above C: "BCA". With nothing to
  // pass, the object goes right to the end of the list, as B does in "ACB".
  struct Row {
    const char* Name;
    bool D;
    const char* Selected;
    int Type;
    const char* Order;
  } rows[] = {
      {"Bring To Front", false, "A", 0, "BCA"},
      {"Send To Back", false, "C", 3, "CAB"},
      {"Bring Forward past the one it overlaps", false, "A", 1, "BCA"},
      {"Bring Forward with nothing overlapping goes to the top", false, "B", 1, "ACB"},
      {"Bring Forward of the top", false, "C", 1, "ABC"},
      {"Bring Forward skips what has no placement", true, "C", 1, "ABDC"},
      {"Send Backward below the one it overlaps", false, "C", 2, "CAB"},
      {"Send Backward with nothing overlapping goes to the bottom", false, "B", 2, "BAC"},
      {"Send Backward of the bottom", false, "A", 2, "ABC"},
      {"unknown type", false, "A", 4, "ABC"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    build(r.D);
    select(r.Selected);
    project->SetModified(false);
    const size_t records = project->m_Undo_List.size();
    project->Arrange(r.Type);
    EXPECT_EQ(order(), QLatin1String(r.Order));
    EXPECT_EQ(project->m_Undo_List.size(), records);  // not undoable
    // A valid type marks the project modified even when the order stays the same, as with C
    // already on top.
    EXPECT_EQ(project->Modified(), r.Type >= 0 && r.Type <= 3);
  }

  // Nothing happens with the project selected or a single object.
  build(false);
  project->SelectedObject = project.get();
  project->SetModified(false);
  project->Arrange(0);
  EXPECT_EQ(order(), QLatin1String("ABC"));
  EXPECT_FALSE(project->Modified());
  project->Objects.resize(1);
  select("A");
  project->Arrange(0);
  EXPECT_FALSE(project->Modified());

  // The place among the objects shown on the scene, for the menu's enabling.
  build(true);
  select("C");
  int pos = 0, total = 0;
  project->HelperArrange(pos, total);
  // The position counts from 1 and only among objects with a placement, so C is the third of three
  // although D lies above it. For D itself the position is -1.
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(total, 3);
  select("D");
  project->HelperArrange(pos, total);
  EXPECT_EQ(pos, -1);
}

TEST_F(SelectionTest, SceneGuidesForTheSelectedObject) {
  std::vector<std::array<float, 6>> guides;  // B x, B y, snap x, snap y, selected, from x
  EditorHooks.AddSceneHelperLine = [&](float AX, float, float BX, float BY, float SX, float SY, bool ASel) {
    guides.push_back({BX, BY, SX, SY, ASel ? 1.f : 0.f, AX});
  };
  TKObject* selected = AddShapeAt(100, 100, 50, 50);
  AddShapeAt(85, 400, 10, 10);   // 15 px to the left: a guide snapping 15
  AddShapeAt(75, 130, 10, 10);   // 25 and 30 px away: none
  AddShapeAt(500, 120, 10, 10);  // 20 in y: a guide
  Add(otAudio, 0, 5000);         // not on the scene
  project->SelectedObject = selected;
  project->SetTimePosition(1000);
  project->ComputeSceneHelperLines();
  // The snap values are the selected position minus the other one: 100 - 85 = 15 and 100 - 400 =
  // -300. Being near on one axis is enough. The first entry lies at the selected object's own
  // place, so its snap is 0.
  const std::vector<std::array<float, 6>> expected = {
      {100, 100, 0, 0, 0, 100}, {85, 400, 15, -300, 0, 100}, {500, 120, -400, -20, 0, 100}};
  EXPECT_EQ(guides, expected);

  // The motion path to the keyframes before and after, marked selected.
  selected->AddNewTransformation(2000);
  selected->AddNewTransformation(4000);
  // The two added keyframes make three transformations. At 3000 the middle one applies and stays
  // at (100, 100), so the path runs from (0, 0) through it to (300, 99.5).
  selected->Transformations()[0].Properties->Get<TKPropPlacement>(ptPlacement)->SetPosition({0, 0});
  selected->Transformations()[2].Properties->Get<TKPropPlacement>(ptPlacement)->SetPosition({300, 99.5f});
  project->SetTimePosition(3000);
  guides.clear();
  project->ComputeSceneHelperLines();
  // Only a lower bound, since the guides of nearby objects can follow the two path lines.
  ASSERT_GE(guides.size(), 2u);
  EXPECT_EQ(guides[0], (std::array<float, 6>{100, 100, 100, 100, 1, 0}));
  EXPECT_EQ(guides[1], (std::array<float, 6>{300, 99.5f, -200, 0, 1, 100}));  // -0.5 rounds to even

  guides.clear();
  project->SelectedObject = project.get();
  project->ComputeSceneHelperLines();
  // The project has no place on the scene, so selecting it gives no guides at all.
  EXPECT_TRUE(guides.empty());
}

TEST_F(SelectionTest, ATimelineGuideOnlyAtTheExactMillisecond) {
  std::vector<int32_t> guides;
  EditorHooks.AddTimelineHelperLine = [&](int32_t ATime) { guides.push_back(ATime); };
  TKObject* other = Add(otShape, 1000, 6000);
  Tr(other->TrIn())->SetDuration(400);
  Tr(other->TrOut())->SetDuration(700);
  other->TrIn()->SetChecked(true);
  other->TrOut()->SetChecked(true);
  other->AddNewTransformation(3000);  // animation 3,500 to 4,000
  TKObject* selected = Add(otShape, 0, 9000);
  selected->AddNewTransformation(5000);
  project->SelectedObject = selected;
  // The other object gives guides at its ends, 1000 and 6000, where the transitions meet the
  // content, 1000 + 400 = 1400 and 6000 - 700 = 5300, and at both ends of its animation. The
  // selected object's own times, such as 0 and 5000, give none, or a drag would snap to itself.
  struct Row {
    int32_t Time;
    int Guides;
  } rows[] = {{1000, 1}, {999, 0},  {1001, 0}, {6000, 1}, {1400, 1}, {5300, 1}, {3500, 1},
              {3499, 0}, {4000, 1}, {4001, 0}, {0, 0},    {5000, 0}, {5500, 0}, {6500, 0}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Time);
    guides.clear();
    project->ComputeTimeLineHelperLines(r.Time);
    EXPECT_EQ(int(guides.size()), r.Guides);
  }
  // Transitions that are off give no guide.
  other->TrIn()->SetChecked(false);
  guides.clear();
  project->ComputeTimeLineHelperLines(1400);
  EXPECT_TRUE(guides.empty());
}

}  // namespace
