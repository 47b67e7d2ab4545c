// The transition, text animation and effect frames as a user reaches them in the real program, on
// the test display: a new project, a text and a zoom area added from the object column (which
// selects them), an edit in each frame, Undo from the Edit menu. Screenshots of the window after
// each edit land in the output folder.

#include <QComboBox>
#include <QTest>

#include "ProgramRun.h"
#include "editor/UEditor.h"
#include "editor/UKNewBlankProject.h"
#include "editor/UKObjectColumn.h"
#include "editor/UKStartPage.h"
#include "model/UKProject.h"
#include "panel/UKFramePropEffect.h"
#include "panel/UKFramePropTextAnimation.h"
#include "panel/UKFramePropTransition.h"
#include "panel/UKPropName.h"
#include "panel/UKPropertiesPage.h"
#include "properties/UKPropEffect.h"
#include "properties/UKPropTextAnimation.h"
#include "properties/UKPropTransition.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKPageViewer.h"

namespace {

constexpr int kDeadlineMs = 120000;

// Switched on and open, as the user leaves it.
void Open(TKGPPanelEx* APanel) {
  if (APanel->UseCheckBox && !APanel->Checked()) QTest::mouseClick(APanel->KCheckBox(), Qt::LeftButton);
  if (!APanel->Expanded()) QTest::mouseClick(APanel->KExpandButton(), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return APanel->height() == APanel->HeightExpanded; }, kDeadlineMs));
}

void Choose(QComboBox* ABox, const QString& AText) {
  const int i = ABox->findText(AText);
  ASSERT_GE(i, 0) << AText.toStdString();
  ABox->setCurrentIndex(i);
}

void Shot(const QString& AName) { Editor->grab().save(TestOutputFolder() + QLatin1Char('/') + AName + ".png"); }

}  // namespace

class MotionFramesRoadTest : public TTempHomeTest {};

TEST_F(MotionFramesRoadTest, ANewUserEditsTransitionsTextAnimationAndEffectAndUndoes) {
  TKDialogAnswers answers;
  const int code = RunProgramWith([&] {
    answers.Next<Tnewblankproject>([](Tnewblankproject* D) { D->btnCreate->click(); });
    QTest::mouseClick(Editor->panelIntro->btnNewProject, Qt::LeftButton);
    TKProject* project = Editor->ActiveProject;
    ASSERT_NE(project, nullptr);

    QTest::mouseClick(Editor->panelObjects->btnText, Qt::LeftButton);
    TKObject* text = project->SelectedObject;
    ASSERT_TRUE(text && text->ObjectType() == otText);

    // the entrance: a slide, then Undo
    auto* in = ShownOnItsTab<TFramePropTransition>(ptTrIn);
    ASSERT_NE(in, nullptr);
    ASSERT_NO_FATAL_FAILURE(Open(in->panelTransition));
    const QString before = dynamic_cast<TKPropTransition*>(text->TrIn())->Name();
    Choose(in->cbName, QStringLiteral("Slide"));
    EXPECT_EQ(dynamic_cast<TKPropTransition*>(text->TrIn())->Name(), QStringLiteral("Slide"));
    EXPECT_FALSE(in->pDirection->isHidden());
    EXPECT_EQ(project->m_Undo_List.back()->UType, undoTransitionIn);
    Shot(QStringLiteral("transition-in-slide"));
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(1, "actUndo"));
    EXPECT_EQ(dynamic_cast<TKPropTransition*>(text->TrIn())->Name(), before);

    // the letters: revealed, then Undo
    auto* letters = ShownOnItsTab<TFramePropTextAnimation>(ptTextAnimation);
    ASSERT_NE(letters, nullptr);
    ASSERT_NO_FATAL_FAILURE(Open(letters->panelTextAnimation));
    Choose(letters->cbName, QStringLiteral("Reveal"));
    auto* animation = text->Transformations()[0].Properties->Get<TKPropTextAnimation>(ptTextAnimation);
    EXPECT_EQ(animation->Name(), QStringLiteral("Reveal"));
    Shot(QStringLiteral("text-animation-reveal"));
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(1, "actUndo"));
    animation = text->Transformations()[0].Properties->Get<TKPropTextAnimation>(ptTextAnimation);
    EXPECT_NE(animation->Name(), QStringLiteral("Reveal"));

    // the effect: grayscale, then Undo
    auto* effect = ShownOnItsTab<TFramePropEffect>(ptEffect);
    ASSERT_NE(effect, nullptr);
    ASSERT_NO_FATAL_FAILURE(Open(effect->panelEffect));
    Choose(effect->cbName, QStringLiteral("Grayscale"));
    auto* picture = text->Transformations()[0].Properties->Get<TKPropEffect>(ptEffect);
    EXPECT_EQ(picture->EffectName(), QStringLiteral("Grayscale"));
    Shot(QStringLiteral("effect-grayscale"));
    ASSERT_NO_FATAL_FAILURE(ChooseFromMenu(1, "actUndo"));
    picture = text->Transformations()[0].Properties->Get<TKPropEffect>(ptEffect);
    EXPECT_NE(picture->EffectName(), QStringLiteral("Grayscale"));

    // a zoom area's entrance starts with the zoom
    QTest::mouseClick(Editor->panelObjects->btnZoomArea, Qt::LeftButton);
    TKObject* zoom = project->SelectedObject;
    ASSERT_TRUE(zoom && zoom->ObjectType() == otZoomArea);
    auto* zoomIn = ShownOnItsTab<TFramePropTransition>(ptTrIn);
    ASSERT_NE(zoomIn, nullptr);
    EXPECT_EQ(zoomIn->cbName->itemText(0), QStringLiteral("Zoom In"));
    ASSERT_NO_FATAL_FAILURE(Open(zoomIn->panelTransition));
    Shot(QStringLiteral("zoom-area-transition-in"));
    EXPECT_TRUE(answers.Unexpected.isEmpty()) << answers.Unexpected.join(", ").toStdString();
  });
  EXPECT_EQ(code, 0);
}
