// Switching between the projects of the main window: each keeps its own view, and a gesture under
// way never reaches the other project.

#include <QScrollBar>

#include "EditorFixture.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "editor/UKTimeline.h"
#include "editor/UKTimelineArea.h"
#include "properties/UKPropPlacement.h"
#include "uikit/KGPEditEx.h"

namespace {

using TEditorProjectsTest = TEditorTest;

struct TView {
  int PlayHead, StartTime, PixelPF;
  double Zoom;
};

TEST_F(TEditorProjectsTest, ATabSwitchKeepsEachProjectsScrollScaleAndPlayhead) {
  TKProject* a = NewProject();
  TKObject* shape = a->AddShape();
  a->InterfaceOptions.DesignScale = 0.5f;
  TKTimelineArea* area = editor->panelTimeline;
  // the user's view of A: playhead near 1 s (snapped to its frame), scrolled and zoomed
  editor->SetPlayHead(1016);
  area->sbhtimeline->setValue(90);
  area->edZoomTimeline->SetValue(7);
  editor->SetSelectedObject(shape, true);

  TKProject* b = NewProject();
  // B starts with a view of its own
  EXPECT_EQ(editor->Timeline->PlayHead, 0);
  EXPECT_EQ(editor->Timeline->StartTime, 0);
  EXPECT_EQ(editor->Timeline->PixelPF, 4);
  EXPECT_EQ(editor->panelPlayer->EdZoom->Value(), 100);
  b->InterfaceOptions.DesignScale = 0.8f;
  editor->SetPlayHead(1020);
  area->sbhtimeline->setValue(30);
  area->edZoomTimeline->SetValue(0);

  auto expectView = [&](TKProject* AProject, const TView& AView) {
    EXPECT_EQ(editor->ActiveProject, AProject);
    EXPECT_EQ(editor->Timeline->PlayHead, AView.PlayHead);
    EXPECT_EQ(AProject->TimePosition(), AView.PlayHead);
    EXPECT_EQ(editor->Timeline->StartTime, AView.StartTime);
    EXPECT_EQ(area->sbhtimeline->value(), AView.StartTime * 30 / 1000);
    EXPECT_EQ(editor->Timeline->PixelPF, AView.PixelPF);
    EXPECT_EQ(editor->Timeline->PixelPS, AView.PixelPF ? AView.PixelPF * 30 : 1);
    EXPECT_EQ(area->edZoomTimeline->Value(), AView.PixelPF);
    EXPECT_EQ(editor->panelPlayer->EdZoom->Value(), AView.Zoom);
    EXPECT_FLOAT_EQ(editor->Scene->GetDesignScale(), float(AView.Zoom / 100));
    // as the switch clears the selection, the project comes back with nothing selected
    EXPECT_EQ(AProject->SelectedObject, AProject);
    EXPECT_FALSE(AProject->HasMultiSelect());
    EXPECT_EQ(editor->Scene->SelectionTool->ActiveObject(), nullptr);
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    editor->scStyledFormTabs0Click(1);
    expectView(a, {1000, 3000, 7, 50});
    EXPECT_TRUE(editor->panelPlayer->ltime->text().startsWith("00:01.00 / "));
    editor->scStyledFormTabs0Click(2);
    expectView(b, {1033, 1000, 0, 80});
  }
  // the leaving project keeps its view in its options, so that a save keeps it too
  EXPECT_EQ(a->InterfaceOptions.Timeline_PlayHead, 1000);
  EXPECT_EQ(a->InterfaceOptions.Timeline_StartTime, 3000);
  EXPECT_EQ(a->InterfaceOptions.Timeline_PixelPF, 7);

  // values from a damaged file are kept within what the view can show
  a->InterfaceOptions.Timeline_PlayHead = -7;
  a->InterfaceOptions.Timeline_StartTime = -5000;
  a->InterfaceOptions.Timeline_PixelPF = 99;
  editor->scStyledFormTabs0Click(1);
  EXPECT_EQ(editor->Timeline->PlayHead, 0);
  EXPECT_EQ(editor->Timeline->StartTime, 0);
  EXPECT_EQ(editor->Timeline->PixelPF, 10);
}

TEST_F(TEditorProjectsTest, AShortProjectAfterAFarScrolledOneShowsItsStart) {
  // the scroll bar's range shrinks to the short project's before its own view is set
  NewProject();
  TKTimelineArea* area = editor->panelTimeline;
  area->sbhtimeline->setMaximum(60 * 30);  // as for a project of a minute
  area->sbhtimeline->setValue(50 * 30);
  ASSERT_EQ(editor->Timeline->StartTime, 50000);

  NewProject();  // 5 s: its bar reaches 15 s
  EXPECT_EQ(editor->Timeline->StartTime, 0);
  EXPECT_EQ(area->sbhtimeline->value(), 0);
}

TEST_F(TEditorProjectsTest, SwitchingTabsDuringADragMovesNothing) {
  TKProject* a = NewProject();
  TKObject* shape = a->AddShape();
  TKProject* b = NewProject();
  TKObject* other = b->AddShape();
  editor->scStyledFormTabs0Click(1);
  editor->show();
  TKScene* scene = editor->Scene;
  scene->RenderToImage();
  const D2D1_POINT_2F position = ObjectPlacement(shape)->Position();
  const D2D1_POINT_2F otherPosition = ObjectPlacement(other)->Position();
  const D2D1_POINT_2F c = scene->mtransform.TransformPoint(position);
  const QPoint at(int(c.x), int(c.y));
  const size_t stepsA = a->m_Undo_List.size(), stepsB = b->m_Undo_List.size();
  auto move = [&](QPoint APos) {
    QMouseEvent e(QEvent::MouseMove, QPointF(APos), scene->mapToGlobal(QPointF(APos)), Qt::NoButton, Qt::LeftButton,
                  {});
    QApplication::sendEvent(scene, &e);
  };

  // a move of the selected object, the tab switched in the middle
  QTest::mousePress(scene, Qt::LeftButton, {}, at);
  ASSERT_TRUE(scene->drag);
  editor->scStyledFormTabs0Click(2);
  move(at + QPoint(40, 20));
  QTest::mouseRelease(scene, Qt::LeftButton, {}, at + QPoint(40, 20));
  EXPECT_FLOAT_EQ(ObjectPlacement(shape)->Position().x, position.x);
  EXPECT_FLOAT_EQ(ObjectPlacement(other)->Position().x, otherPosition.x);
  EXPECT_EQ(a->m_Undo_List.size(), stepsA);
  EXPECT_EQ(b->m_Undo_List.size(), stepsB);

  // a rubber band, the tab switched in the middle: nothing of it stays with either project
  editor->scStyledFormTabs0Click(1);
  scene->RenderToImage();
  QTest::mousePress(scene, Qt::LeftButton, {}, QPoint(5, 5));
  move(QPoint(60, 60));
  ASSERT_TRUE(scene->dragmscreate);
  editor->scStyledFormTabs0Click(2);
  move(at + QPoint(200, 200));
  QTest::mouseRelease(scene, Qt::LeftButton, {}, at + QPoint(200, 200));
  EXPECT_EQ(a->rectMultiSelect.right - a->rectMultiSelect.left, 0);
  EXPECT_EQ(b->rectMultiSelect.right - b->rectMultiSelect.left, 0);
  EXPECT_FALSE(b->HasMultiSelect());
  EXPECT_EQ(b->SelectedObject, b);
}

}  // namespace
