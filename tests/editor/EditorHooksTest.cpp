// The projects reach the main window, its scene and its timeline through the hooks the window
// installs: only for the project it shows, and never after it is gone.

#include "EditorFixture.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "editor/UKTimeline.h"
#include "model/UKEditorHooks.h"
#include "properties/UKPropPlacement.h"

namespace {

using TEditorHooksTest = TEditorTest;

TKObject* ShapeAt(TKProject* AProject, float X, float Y) {
  TKObject* o = AProject->AddShape();
  auto* p = o->GetPropertyAs<TKPropPlacement>(ptPlacement, true);
  p->SetScale(1);
  p->SetSize({100, 100});
  p->SetPosition({X, Y});
  return o;
}

TEST_F(TEditorHooksTest, TheShownProjectSelectsThroughTheWindow) {
  TKProject* p = NewProject();
  ASSERT_NE(p, nullptr);
  TKObject* a = ShapeAt(p, -300, 0);
  ShapeAt(p, 300, 0);
  p->rectMultiSelect = {-320, -20, -280, 20};
  const int shown = Pages.Shown;
  p->ComputeMultiSelect();
  EXPECT_EQ(p->SelectedObject, a);
  EXPECT_EQ(editor->Scene->SelectionTool->ActiveObject(), a);
  EXPECT_GT(Pages.Shown, shown);

  // Guides reach the window's scene and timeline.
  editor->Scene->ClearHelperLines();
  p->ComputeSceneHelperLines();
  EXPECT_FALSE(editor->Scene->HelperLines.empty());
  editor->Timeline->ClearHelperLines();
  p->ComputeTimeLineHelperLines(5000);
  p->ComputeTimeLineHelperLines(5000);
  EXPECT_EQ(editor->Timeline->HelperLines, std::vector<int>{5000});

  // Deleting the timeline's range moves the window's playhead and refreshes the time label.
  TKObject* longer = p->AddShape();
  longer->SetTimeEnd(12000);
  p->UpdateTimeEnd();
  editor->Timeline->SelectionStart = 1000;
  editor->Timeline->SelectionEnd = 2000;
  p->DeleteSelection(true);
  EXPECT_EQ(editor->GetPlayHead(), 1000);
  EXPECT_EQ(p->TimePosition(), 1000);
  EXPECT_EQ(p->TimeEnd(), 10999);
}

TEST_F(TEditorHooksTest, AnotherProjectSelectsByItselfAndNothingOutlivesTheWindow) {
  TKProject* p = NewProject();
  TKObject* a = ShapeAt(p, 0, 0);
  TKProject* q = NewProject();
  ASSERT_NE(q, nullptr);
  ASSERT_EQ(editor->ActiveProject, q);
  a->SetMultiSelect(true);
  p->UpdateMultiSelect();
  EXPECT_EQ(p->SelectedObject, a);
  EXPECT_EQ(editor->Scene->SelectionTool->ActiveObject(), nullptr);
  EXPECT_EQ(q->SelectedObject, q);

  EXPECT_TRUE(EditorHooks.SetSelectedObject && EditorHooks.SetPlayHead && EditorHooks.TimelineSelection);
  editor.reset();
  EXPECT_FALSE(EditorHooks.SetSelectedObject || EditorHooks.SetPlayHead || EditorHooks.TimeEndChanged ||
               EditorHooks.TimelineSelection || EditorHooks.AddSceneHelperLine || EditorHooks.AddTimelineHelperLine);
}

}  // namespace
