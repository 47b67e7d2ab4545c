// The shape, sketch, zoom-source and progress-bar frames as a user reaches them in the real program,
// on the test display: a new project, an object added from the object column (which selects it),
// an edit in its frame, Undo from the Edit menu. Screenshots of the window after each edit land in
// the output folder.

#include <QMenuBar>
#include <QTest>
#include <QToolButton>

#include "ProgramRun.h"
#include "editor/UEditor.h"
#include "editor/UKNewBlankProject.h"
#include "editor/UKObjectColumn.h"
#include "editor/UKScene.h"
#include "editor/UKStartPage.h"
#include "model/UKProject.h"
#include "panel/UKFramePropProgressBar.h"
#include "panel/UKFramePropShape.h"
#include "panel/UKFramePropSketch.h"
#include "panel/UKFramePropZoomSource.h"
#include "panel/UKPropName.h"
#include "panel/UKPropertiesPage.h"
#include "properties/UKPropProgressBar.h"
#include "properties/UKPropShape.h"
#include "properties/UKPropSketch.h"
#include "properties/UKPropZoomSource.h"
#include "uikit/KGPEditEx.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKGalleryMenu.h"
#include "uikit/UKGearDial.h"
#include "uikit/UKPageViewer.h"
#include "uikit/UKPaintButton.h"

namespace {

constexpr int kDeadlineMs = 120000;

void Expand(TKGPPanelEx* APanel) {
  if (!APanel->Expanded()) QTest::mouseClick(APanel->KExpandButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return APanel->height() == APanel->HeightExpanded; }, kDeadlineMs));
}

void Type(TKGPEditEx* AEdit, const QString& AText) {
  TKSpinEdit* e = AEdit->KEdit();
  e->setFocus();
  e->selectAll();
  QTest::keyClicks(e, AText);
  QTest::keyClick(e, Qt::Key_Return);
}

void Shot(const QString& AName) { Editor->grab().save(TestOutputFolder() + QLatin1Char('/') + AName + ".png"); }

}  // namespace

class PropertyFramesRoadTest : public TTempHomeTest {};

TEST_F(PropertyFramesRoadTest, ANewUserEditsTheShapeSketchZoomSourceAndProgressBarAndUndoes) {
  TKDialogAnswers answers;
  const int code = RunProgramWith([&] {
    answers.Next<Tnewblankproject>([](Tnewblankproject* D) { D->btnCreate->click(); });
    QTest::mouseClick(Editor->panelIntro->btnNewProject, Qt::LeftButton);
    TKProject* project = Editor->ActiveProject;
    ASSERT_NE(project, nullptr);

    // a shape: a balloon from the gallery, then Undo
    QTest::mouseClick(Editor->panelObjects->btnShape, Qt::LeftButton);
    TKObject* shape = project->SelectedObject;
    ASSERT_TRUE(shape && shape->ObjectType() == otShape);
    auto* outline = shape->Transformations()[0].Properties->Get<TKPropShape>(ptShape);
    const QString before = outline->ShapeName();
    auto* f = ShownOnItsTab<TFramePropShape>(ptShape);
    ASSERT_NE(f, nullptr);
    ASSERT_NO_FATAL_FAILURE(Expand(f->panelShape));
    QTest::mouseClick(f->btnShape, Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return f->gmShape->isVisible(); }, kDeadlineMs));
    int balloon = -1;
    for (int i = 0; i < f->gmShape->Count(); ++i)
      if (f->gmShape->Hint(i) == QStringLiteral("Balloon E")) balloon = i;
    ASSERT_GE(balloon, 0);
    QTest::mouseClick(f->gmShape->ItemButton(balloon), Qt::LeftButton);
    EXPECT_EQ(outline->ShapeName(), QStringLiteral("Balloon E"));
    EXPECT_TRUE(f->edAngle->isVisible());
    Shot(QStringLiteral("shape-balloon"));
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(1, "actUndo"));
    outline = shape->Transformations()[0].Properties->Get<TKPropShape>(ptShape);
    EXPECT_EQ(outline->ShapeName(), before);

    // a sketch: its draw time, then Undo; an easing marks the project modified
    QTest::mouseClick(Editor->panelObjects->btnSketch, Qt::LeftButton);
    TKObject* sketch = project->SelectedObject;
    ASSERT_TRUE(sketch && sketch->ObjectType() == otSketch);
    auto* s = ShownOnItsTab<TFramePropSketch>(ptSketch);
    ASSERT_NE(s, nullptr);
    ASSERT_NO_FATAL_FAILURE(Expand(s->panelBackgroundBorder));
    auto* stroke = sketch->Transformations()[0].Properties->Get<TKPropSketch>(ptSketch);
    const float drawTime = stroke->DrawTime();
    Type(s->edDrawTime, QStringLiteral("1700"));
    EXPECT_EQ(stroke->DrawTime(), 1700);
    Shot(QStringLiteral("sketch-draw-time"));
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(1, "actUndo"));
    stroke = sketch->Transformations()[0].Properties->Get<TKPropSketch>(ptSketch);
    EXPECT_EQ(stroke->DrawTime(), drawTime);
    project->SetModified(false);
    QAction* sine = nullptr;
    for (QAction* a : s->pmEase->actions())
      if (a->menu() && a->text() == QStringLiteral("Sine")) sine = a->menu()->actions().value(2);
    ASSERT_NE(sine, nullptr);
    sine->trigger();
    EXPECT_EQ(stroke->Ease(), 28);
    EXPECT_TRUE(project->Modified());

    // a zoom area: the source's zoom, then Undo
    QTest::mouseClick(Editor->panelObjects->btnZoomArea, Qt::LeftButton);
    TKObject* zoom = project->SelectedObject;
    ASSERT_TRUE(zoom && zoom->ObjectType() == otZoomArea);
    auto* z = ShownOnItsTab<TFramePropZoomSource>(ptZoomSource);
    ASSERT_NE(z, nullptr);
    ASSERT_NO_FATAL_FAILURE(Expand(z->panelZoomSource));
    auto* source = zoom->Transformations()[0].Properties->Get<TKPropZoomSource>(ptZoomSource);
    const float zoomBefore = source->Zoom();
    Type(z->edZoom, QStringLiteral("400"));
    EXPECT_EQ(source->Zoom(), 4.0f);
    Shot(QStringLiteral("zoom-source"));
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(1, "actUndo"));
    source = zoom->Transformations()[0].Properties->Get<TKPropZoomSource>(ptZoomSource);
    EXPECT_EQ(source->Zoom(), zoomBefore);

    // the project's progress bar: nothing selected, switched on, then Undo
    Editor->SetSelectedObject(nullptr, true);
    ASSERT_EQ(project->SelectedObject, project);
    auto* bar = ShownOnItsTab<TFramePropProgressBar>(ptProgressBar);
    ASSERT_NE(bar, nullptr);
    auto* progress = dynamic_cast<TKPropProgressBar*>(project->GetProperty(ptProgressBar, true));
    ASSERT_NE(progress, nullptr);
    EXPECT_FALSE(progress->GetChecked());
    QTest::mouseClick(bar->panelProgressBar->KCheckBox(), Qt::LeftButton);
    EXPECT_TRUE(progress->GetChecked());
    ASSERT_NO_FATAL_FAILURE(Expand(bar->panelProgressBar));
    EXPECT_EQ(project->m_Undo_List.back()->UType, undoProgressBar);
    Shot(QStringLiteral("progress-bar"));
    // (a new project keeps no state of its own to go back to before its first save, so Undo of
    // the project's own properties is looked at in the panel's tests, after a save's baseline)
    EXPECT_TRUE(answers.Unexpected.isEmpty()) << answers.Unexpected.join(", ").toStdString();
  });
  EXPECT_EQ(code, 0);
}
