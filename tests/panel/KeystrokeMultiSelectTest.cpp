// The keystroke and multiple-selection frames on the real property pages: capturing a combination
// in the key box (typed, forwarded past the window's shortcuts, keypad keys, keys that may not be
// one), the style list and the sound's volume; the alignment rows against the canvas and the
// selection, the name field, and the six glyphs (compared with a golden image).

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include "PanelFixture.h"
#include "foundation/UKTables.h"
#include "model/UKObject.h"
#include "panel/UKFramePropKeystroke.h"
#include "panel/UKFramePropMultiSelect.h"
#include "properties/UKPropKeystroke.h"
#include "properties/UKPropPlacement.h"
#include "tests/platform/d2d/GoldenImage.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKPaintButton.h"
#include "uikit/UKWidgets.h"

namespace {

// Checks two frames of the property pages. The keystroke tests send keys to the key box and
// compare the stored pair, modifiers and key code, with the text shown; modifiers add up from Alt
// 1, Ctrl 2 and Shift 4. They need the window active and the box focused, which SetUp arranges.
// The selection tests place shapes in a sized project, select them all and measure their left
// edges before and after a click on an alignment button. The glyph test needs no panel widgets: it
// paints into an image and compares it with a stored one.
class TKeystrokeFrameTest : public TPanelObjectTest {
protected:
  void SetUp() override {
    TPanelObjectTest::SetUp();
    Start([](TKProject* AProject) { return AProject->AddKeystroke(); });
    frame = Frame<TFramePropKeystroke>(ptKeystroke);
    ASSERT_TRUE(frame);
    // the key box takes the keys from the window's shortcuts only while it has the focus
    editor->activateWindow();
    frame->edKeys->setFocus();
    QApplication::processEvents();
  }
  TKPropKeystroke* Keys() const { return Prop<TKPropKeystroke>(ptKeystroke); }
  TFramePropKeystroke* frame = nullptr;
};

TEST_F(TKeystrokeFrameTest, APressedCombinationIsStoredAndShown) {
  base = project->m_Undo_List.size();
  QTest::keyClick(frame->edKeys, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  // Ctrl 2 and Shift 4 make 6; 75 is the code of K.
  EXPECT_EQ(Keys()->Keys(), (TKHotkey{6, 75}));
  EXPECT_EQ(frame->edKeys->text(), QStringLiteral("Ctrl + Shift + K"));
  EXPECT_EQ(Steps(), 1u);
  EXPECT_EQ(project->m_Undo_List.back()->UType, undoKeystroke);
  // For keypad keys the Qt keypad modifier changes the stored key code but is no part of the
  // modifier sum: Alt with keypad 7 gives 1 and 103, and the text still reads "Alt + 7".
  struct TCase {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Shift;
    TKHotkey Stored;
    const char* Shown;
  } cases[] = {
      {"keypad digit", Qt::Key_7, Qt::AltModifier | Qt::KeypadModifier, {1, 103}, "Alt + 7"},
      {"function key", Qt::Key_F5, Qt::NoModifier, {0, 0x74}, "F5"},
      {"keypad operator", Qt::Key_Plus, Qt::KeypadModifier, {0, 107}, "ADD"},
      {"page down", Qt::Key_PageDown, Qt::ShiftModifier, {4, 34}, "Shift + Page Down"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    QTest::keyClick(frame->edKeys, c.Key, c.Shift);
    EXPECT_EQ(Keys()->Keys(), c.Stored);
    EXPECT_EQ(frame->edKeys->text(), QLatin1String(c.Shown));
  }
}

TEST_F(TKeystrokeFrameTest, AModifierAloneOrAKeyThatMayNotBeOneChangesNothing) {
  // A known combination is stored first, so that a rejected key has something it could wrongly
  // replace.
  QTest::keyClick(frame->edKeys, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  base = project->m_Undo_List.size();
  struct TCase {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Shift;
  } cases[] = {{"shift", Qt::Key_Shift, Qt::ShiftModifier},
               {"altgr", Qt::Key_AltGr, Qt::GroupSwitchModifier},
               {"symbol through altgr", Qt::Key_At, Qt::GroupSwitchModifier},
               {"escape", Qt::Key_Escape, Qt::NoModifier},
               {"punctuation", Qt::Key_Semicolon, Qt::ControlModifier}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // as the system delivers them (the test keyboard knows no AltGr)
    QKeyEvent press(QEvent::KeyPress, c.Key, c.Shift);
    // sendEvent delivers the key before it returns, so the checks can follow directly.
    QApplication::sendEvent(frame->edKeys, &press);
    EXPECT_EQ(Keys()->Keys(), (TKHotkey{6, 75}));
    EXPECT_EQ(frame->edKeys->text(), QStringLiteral("Ctrl + Shift + K"));
  }
  EXPECT_EQ(Steps(), 0u);
}

TEST_F(TKeystrokeFrameTest, CtrlCReachesTheKeyBoxInsteadOfCopying) {
  // If a shortcut took Ctrl+C and Ctrl+V, the selected object would be copied and pasted and this
  // number would grow.
  const size_t objects = project->Objects.size();
  QTest::keyClick(frame->edKeys, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(Keys()->Keys(), (TKHotkey{2, 0x43}));
  EXPECT_EQ(frame->edKeys->text(), QStringLiteral("Ctrl + C"));
  // and Ctrl+V pastes nothing
  QTest::keyClick(frame->edKeys, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Keys()->Keys(), (TKHotkey{2, 0x56}));
  EXPECT_EQ(project->Objects.size(), objects);
  // the window forwards the keys its shortcuts would take
  Panel->ForwardKeystrokeKey(Qt::Key_X, Qt::AltModifier);
  EXPECT_EQ(Keys()->Keys(), (TKHotkey{1, 0x58}));
}

TEST_F(TKeystrokeFrameTest, AnUnknownStyleShowsClassicAndStaysUntilTheNextChange) {
  Keys()->SetStyle(QStringLiteral("Neon"));
  // Filling the frame falls back to "Classic" for display only; writing that back would lose a
  // style name the list doesn't know.
  Reshow();
  EXPECT_EQ(frame->cbStyle->currentText(), QStringLiteral("Classic"));
  EXPECT_EQ(Keys()->Style(), QStringLiteral("Neon"));
  frame->cbStyle->setCurrentIndex(1);
  EXPECT_EQ(Keys()->Style(), QStringLiteral("Dark"));
}

TEST_F(TKeystrokeFrameTest, UntickingTheSoundGreysTheVolumeAndKeepsIt) {
  Keys()->SetSoundEffect(true);
  Keys()->SetSoundVolume(70);
  Reshow();
  EXPECT_TRUE(frame->lsoundVolume->isEnabled());
  frame->edSoundEffect->click();
  EXPECT_FALSE(Keys()->SoundEffect());
  // Only the volume's row is disabled. The stored 70 has to stay, so that ticking the sound again
  // finds the old volume.
  EXPECT_FALSE(frame->lsoundVolume->isEnabled());
  EXPECT_FLOAT_EQ(Keys()->SoundVolume(), 70);
  frame->edSoundEffect->click();
  EXPECT_TRUE(frame->lsoundVolume->isEnabled());
}

// Starts from an empty project, since these tests need several objects and the frame sits on the
// project's page. The size is fixed because the canvas edges follow from it.
class TMultiSelectFrameTest : public TPanelTest {
protected:
  void SetUp() override {
    TPanelTest::SetUp();
    Show();
    project = NewProject();
    ASSERT_TRUE(project);
    project->SetProjectSize(1280, 720);
  }
  TKObject* Shape(float AX, float AY) {
    TKObject* o = project->AddShape();
    auto* p = dynamic_cast<TKPropPlacement*>(o->GetProperty(ptPlacement, true));
    p->SetPosition({AX, AY});
    p->SetSize({200, 100});
    p->SetScale(1);
    return o;
  }
  // The smallest x of points 1 to 4 of the transformed outline; point 0 is left out. Taking the
  // minimum makes the result independent of which corner is leftmost.
  static float Left(TKObject* AObject) {
    const auto points = AObject->GetTransformedPoints();
    float v = points[1].x;
    for (size_t i = 2; i <= 4; ++i) v = std::min(v, points[i].x);
    return v;
  }
  // Selects whatever the project holds at that moment, so the shapes have to be added before the
  // call.
  TFramePropMultiSelect* ShowSelection() {
    editor->actSelectAllExecute();
    QApplication::processEvents();
    return dynamic_cast<TFramePropMultiSelect*>(Panel->Frame(otProject, ptMultiSelect));
  }
  TKProject* project = nullptr;
};

TEST_F(TMultiSelectFrameTest, LeftAlignsToTheCanvasInOneRowAndToTheSelectionInTheOther) {
  struct TCase {
    const char* Name;
    bool Selection;
  } cases[] = {{"selection", true}, {"canvas", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new project for each case, because the shapes aligned by the first case would otherwise be
    // selected again in the second.
    project = NewProject();
    ASSERT_TRUE(project);
    project->SetProjectSize(1280, 720);
    TKObject* a = Shape(-100, 0);
    TKObject* b = Shape(300, 200);
    TFramePropMultiSelect* f = ShowSelection();
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isVisibleTo(f->parentWidget()));
    // Worked out before the click moves the shapes. Coordinates start at the middle of the canvas,
    // so a width of 1280 puts its left edge at -640.
    const float left = c.Selection ? std::min(Left(a), Left(b)) : -640;
    // The shapes have to start apart, or a button that does nothing could pass.
    ASSERT_NE(Left(a), Left(b));
    project->SetModified(false);
    (c.Selection ? f->ButtonsS : f->Buttons)[0]->click();
    // the outline's border counts, to within a pixel
    EXPECT_NEAR(Left(a), left, 1);
    EXPECT_NEAR(Left(b), left, 1);
    // The tolerance against the target is a whole pixel, but the two shapes have to agree with
    // each other much more closely.
    EXPECT_NEAR(Left(a), Left(b), 0.01);
    EXPECT_TRUE(project->Modified());
  }
}

TEST_F(TMultiSelectFrameTest, TypingTheNameMarksTheProjectModifiedAndChangesNoObject) {
  TKObject* a = Shape(0, 0);
  TKObject* b = Shape(100, 100);
  const QString nameA = a->ObjectName(), nameB = b->ObjectName();
  TFramePropMultiSelect* f = ShowSelection();
  ASSERT_TRUE(f);
  project->SetModified(false);
  const size_t steps = project->m_Undo_List.size();
  f->edName->setFocus();
  // Typed key by key into the focused field, so the edit's own change handling runs; the name
  // belongs to neither shape.
  QTest::keyClicks(f->edName, QStringLiteral("Group"));
  EXPECT_TRUE(project->Modified());
  EXPECT_EQ(project->m_Undo_List.size(), steps);
  EXPECT_EQ(a->ObjectName(), nameA);
  EXPECT_EQ(b->ObjectName(), nameB);
}

TEST_F(TMultiSelectFrameTest, TheSixGlyphs) {
  // One column for each kind and two rows, 180 by 52 pixels in all. The upper row paints into 26
  // by 22 pixels and the lower into 28 by 24, so the golden image covers two sizes of each glyph.
  const int W = 30, H = 26;
  QImage img(6 * W, 2 * H, QImage::Format_ARGB32);
  img.fill(QColor(0x33, 0x33, 0x33));
  QPainter p(&img);
  for (int kind = 1; kind <= 6; ++kind) {
    PaintMultiAlignGlyph(p, kind, QRect((kind - 1) * W + 2, 2, W - 4, H - 4));
    PaintMultiAlignGlyph(p, kind, QRect((kind - 1) * W + 1, H + 1, W - 2, H - 2));
  }
  // The painter has to finish before the image is read for the comparison.
  p.end();
  EXPECT_TRUE(MatchesGolden(img, QStringLiteral("multi-select-glyphs")));
}

}  // namespace
