// The text and text layout frames on the real property pages: the styles a text object and a
// picture's text offer, the media list and its codes, the outline, underline and strike-through
// swatches, "Use Text Color", the memo's undo step, switching the text on and off with the layout
// frame, a font the system lacks, the alignments, and the layout frame's path, bend and offset.

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QMenu>
#include <QPlainTextEdit>

#include "PanelFixture.h"
#include "model/UKObject.h"
#include "panel/UKBrushEditor.h"
#include "panel/UKFramePropText.h"
#include "panel/UKFramePropTextPath.h"
#include "properties/UKPropText.h"
#include "properties/UKPropTextPath.h"
#include "uikit/UKColorButton.h"
#include "uikit/UKGearDial.h"
#include "uikit/UKPaintButton.h"
#include "uikit/UKTwoThumbTrackBar.h"

namespace {

// Every test shows an object through ShowText or its own lookup of the layout frame, works the
// widgets, and reads the result back from the property. The member object ties the helpers
// together: ShowText sets it, and Reshow, Text and Path work on whatever it holds, so they may be
// called only after ShowText and follow the object shown last.
class TTextFramesTest : public TPanelTest {
protected:
  void SetUp() override {
    TPanelTest::SetUp();
    Show();
    project = NewProject();
    // A fatal failure here makes the test framework skip the test body, so the tests may use
    // project unchecked.
    ASSERT_TRUE(project);
  }
  TKObject* AddImage(const char* AName) {
    QImage picture(16, 8, QImage::Format_RGB32);
    picture.fill(Qt::green);
    const QString file = Home->File(QLatin1String(AName));
    EXPECT_TRUE(picture.save(file));
    int w = 0, h = 0;
    return project->AddImage(file, w, h);
  }
  // The frame is looked up by the type of the object, so a text object and a picture give
  // different frames. The result is null if that type has no text frame.
  TFramePropText* ShowText(TKObject* AObject) {
    object = AObject;
    Select(object);
    Reshow();
    return dynamic_cast<TFramePropText*>(Panel->Frame(object->ObjectType(), ptText));
  }
  void Reshow() {
    // Without this reset the helper could not count on the widgets being filled again for an
    // object that is already selected.
    object->LastIndexShowProperties = -1;
    Panel->ShowSelectedProperties();
  }
  // Fetched anew at each call, so the answer fits the current object, also after Undo.
  TKPropText* Text() const { return dynamic_cast<TKPropText*>(object->GetProperty(ptText, true)); }
  TKPropTextPath* Path() const { return dynamic_cast<TKPropTextPath*>(object->GetProperty(ptTextPath, true)); }
  // Steps recorded since the history was last started.
  size_t Steps() const { return project->m_Undo_List.size() - base; }
  // Set it right after History_Init. Steps is unsigned, so a list shorter than base would give a
  // huge count, not a negative one.
  size_t base = 0;
  static QAction* Item(QMenu* AMenu, const QString& AText) {
    for (QAction* a : AMenu->actions())
      if (a->text() == AText) return a;
    return nullptr;
  }
  static void Type(TKSpinEdit* AEdit, const QString& AText) {
    AEdit->setFocus();
    // Selected first, so that the typed text replaces the old value and is not added to it; Return
    // then completes the entry.
    AEdit->selectAll();
    QTest::keyClicks(AEdit, AText);
    QTest::keyClick(AEdit, Qt::Key_Return);
  }

  TKProject* project = nullptr;
  TKObject* object = nullptr;
};

TEST_F(TTextFramesTest, EraseOnlyForTextObjectsAndTheMediaLibraryListsTheOtherMedia) {
  TFramePropText* f = ShowText(project->AddText());
  ASSERT_TRUE(f);
  EXPECT_TRUE(f->Brush->EraseBackground1->isVisible());
  EXPECT_FALSE(f->Brush->MediaBitmap1->isEnabled());
  EXPECT_EQ(f->cbBitmaps->count(), 0);

  TKObject* picture = AddImage("green.png");
  ASSERT_TRUE(picture);
  // A second variable, because f still points to the frame for text objects, which is used again
  // below.
  TFramePropText* g = ShowText(picture);
  ASSERT_TRUE(g);
  EXPECT_FALSE(g->Brush->EraseBackground1->isVisible());
  // the picture's own text does not list the picture itself
  EXPECT_EQ(g->cbBitmaps->count(), 0);

  TKObject* text = project->Objects.front().get();
  f = ShowText(text);
  ASSERT_EQ(f->cbBitmaps->count(), 1);
  EXPECT_TRUE(f->Brush->MediaBitmap1->isEnabled());
  // The type times 1000 plus the id of the object: picture number 7 would be otImage * 1000 + 7.
  const int code = otImage * 1000 + picture->ObjectId();
  EXPECT_EQ(f->cbBitmaps->itemData(0).toInt(), code);
  EXPECT_EQ(f->cbBitmaps->itemText(0), picture->ObjectName());
  f->Brush->MediaBitmap1->trigger();
  EXPECT_EQ(Text()->BrushStyle(), brsMediaLibrary);
  EXPECT_FALSE(f->cbBitmaps->isHidden());
  EXPECT_TRUE(f->Brush->panelColor->isHidden() && f->Brush->btnColor->isHidden() && f->Brush->edAngle->isHidden());
  f->cbBitmaps->setCurrentIndex(0);
  EXPECT_EQ(Text()->BitmapCode(), code);

  // the code of a media object deleted since: no entry selected, and the code stays
  Text()->SetBitmapCode(otImage * 1000 + 999);
  Reshow();
  EXPECT_EQ(f->cbBitmaps->currentIndex(), -1);
  // Any edit makes the frame write its fields. With no entry selected in the list, that must not
  // replace the stored code.
  f->btnBold->click();
  EXPECT_TRUE(Text()->Bold());
  EXPECT_EQ(Text()->BitmapCode(), otImage * 1000 + 999);
}

TEST_F(TTextFramesTest, SwatchesFollowTheOutlineTheLineStylesAndTheEraseStyle) {
  TFramePropText* f = ShowText(project->AddText());
  ASSERT_TRUE(f);
  // Set to a known state first, so that the step from 0 to 1 below is what brings the swatch up.
  Text()->SetOutlineSize(0);
  Reshow();
  EXPECT_TRUE(f->btnOutlineColor->isHidden());
  f->edOutlineSize->SetValue(1);
  EXPECT_FALSE(f->btnOutlineColor->isHidden());
  EXPECT_EQ(Text()->OutlineSize(), 1);

  f->btnUnderline->click();
  f->btnStrike->click();
  EXPECT_TRUE(Text()->Underline() && Text()->Strike());
  EXPECT_FALSE(f->btnUnderlineColor->isHidden());
  EXPECT_FALSE(f->btnStrikeColor->isHidden());
  // The erase style hides the line buttons and their swatches, but underline stays set in the
  // property: its swatch is back as soon as the fill is solid again.
  f->Brush->EraseBackground1->trigger();
  EXPECT_EQ(Text()->BrushStyle(), brsEraseBackGround);
  for (QWidget* w : std::initializer_list<QWidget*>{f->btnUnderline, f->btnStrike, f->btnUnderlineColor,
                                                    f->btnStrikeColor, f->Brush->btnColor, f->Brush->panelColor})
    EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
  f->Brush->Solid1->trigger();
  EXPECT_FALSE(f->btnUnderlineColor->isHidden());

  // a colour clears "Use Text Color"; choosing it again sets it and keeps the colour
  TKColorGallery* gallery = f->edUnderlineColor->Gallery();
  ASSERT_TRUE(gallery->HasCustomEntry());
  EXPECT_EQ(gallery->CustomAction()->text(), QStringLiteral("Use Text Color"));
  EXPECT_TRUE(gallery->CustomAction()->icon().isNull());
  // Red, since a TColor holds red in its lowest byte; the pixel check at the end expects
  // QColor(255, 0, 0) for it.
  const int red = int(TKColorGallery::GridColors().indexOf(0x0000FF));
  gallery->Cell(red)->click();
  EXPECT_FALSE(Text()->UnderlineTC());
  EXPECT_EQ(Text()->UnderlineColor(), 0x0000FFu);
  // The flag and the colour are stored apart, so red is still there although the line now follows
  // the text.
  gallery->CustomAction()->trigger();
  EXPECT_TRUE(Text()->UnderlineTC());
  EXPECT_EQ(Text()->UnderlineColor(), 0x0000FFu);
  // the swatch then shows the text's own fill: a solid green text paints it green
  f->Brush->edColorA->SetColorValue(0x00FF00);
  QImage swatch = f->btnUnderlineColor->grab().toImage();
  // The middle of the painted content, not of the whole widget, is where the colour is sure to be
  // seen.
  const QPoint middle = f->btnUnderlineColor->ContentRect().center();
  EXPECT_EQ(swatch.pixelColor(middle), QColor(0, 255, 0));
  // Picking the same red again has to end the link to the text colour, even though the stored
  // colour does not change.
  gallery->Cell(red)->click();
  swatch = f->btnUnderlineColor->grab().toImage();
  EXPECT_EQ(swatch.pixelColor(middle), QColor(255, 0, 0));
}

TEST_F(TTextFramesTest, TypingIsOneStepAndSwitchingTheTextOffDisablesTheLayoutFrame) {
  TKObject* picture = AddImage("green.png");
  ASSERT_TRUE(picture);
  TFramePropText* f = ShowText(picture);
  ASSERT_TRUE(f);
  // Fetched before the text is switched off, as the text frame must reach this other frame without
  // the page being shown again.
  auto* layout = dynamic_cast<TFramePropTextPath*>(Panel->Frame(otImage, ptTextPath));
  ASSERT_TRUE(layout);
  ASSERT_TRUE(Text()->UseCheckBox());
  Text()->SetChecked(true);
  Reshow();
  EXPECT_TRUE(layout->panelTextPath->isEnabled());
  // Starts the history afresh, so that adding the picture and switching its text on do not count
  // as steps.
  project->History_Init();
  base = project->m_Undo_List.size();

  f->edText->setFocus();
  f->edText->moveCursor(QTextCursor::End);
  QTest::keyClicks(f->edText, QStringLiteral("abc"));
  QTest::keyClick(f->edText, Qt::Key_Return);
  QTest::keyClicks(f->edText, QStringLiteral("d"));
  // The memo's line break is stored as CR LF, and the typed text follows the sample text because
  // the cursor was moved to the end.
  EXPECT_EQ(Text()->Text(), QStringLiteral("Sample textabc\r\nd"));
  // Five key presses, the Return among them, make one step.
  EXPECT_EQ(Steps(), 1u);
  // the run ends where the user turns elsewhere
  project->History_EndGesture();

  QTest::mouseClick(f->panelText->KExpandButton(), Qt::LeftButton);
  EXPECT_TRUE(Text()->Expanded());
  // Opening the text panel is stored but adds no step, unlike opening the layout panel in the last
  // test.
  EXPECT_EQ(Steps(), 1u);

  QTest::mouseClick(f->panelText->KCheckBox(), Qt::LeftButton);
  EXPECT_FALSE(Text()->GetChecked());
  EXPECT_EQ(Steps(), 2u);
  EXPECT_EQ(project->m_Undo_List.back()->UType, undoText);
  EXPECT_FALSE(layout->panelTextPath->isEnabled());
  EXPECT_FALSE(layout->panelTextPath->Expanded());
  // shown again, the layout frame stays disabled and collapsed
  Path()->SetExpanded(true);
  Reshow();
  EXPECT_FALSE(layout->panelTextPath->isEnabled());
  EXPECT_FALSE(layout->panelTextPath->Expanded());
  // Undo switches the text on again, and the layout frame with it
  editor->actUndoExecute();
  EXPECT_TRUE(Text()->GetChecked());
  EXPECT_TRUE(f->panelText->Checked());
  EXPECT_TRUE(layout->panelTextPath->isEnabled());
  EXPECT_EQ(Text()->Text(), QStringLiteral("Sample textabc\r\nd"));
}

TEST_F(TTextFramesTest, FontsAlignmentsAndTheSizeAreWritten) {
  TFramePropText* f = ShowText(project->AddText());
  ASSERT_TRUE(f);
  // a font the system lacks is shown under its name and kept
  Text()->SetFontName(QStringLiteral("No Such Font Family"));
  Reshow();
  EXPECT_EQ(f->cbfontname->currentText(), QStringLiteral("No Such Font Family"));
  // An unrelated edit, to show that writing the frame does not swap the missing font for one from
  // the list.
  f->btnItalic->click();
  EXPECT_EQ(Text()->FontName(), QStringLiteral("No Such Font Family"));
  const int dejavu = f->cbfontname->findText(QStringLiteral("DejaVu Sans"));
  ASSERT_GE(dejavu, 0);
  f->cbfontname->setCurrentIndex(dejavu);
  EXPECT_EQ(Text()->FontName(), QStringLiteral("DejaVu Sans"));
  // The missing name was listed only because the text used it; now that another font is chosen it
  // has to disappear.
  Reshow();
  EXPECT_EQ(f->cbfontname->findText(QStringLiteral("No Such Font Family")), -1);
  // the list is sorted
  QStringList fonts;
  for (int i = 0; i < f->cbfontname->count(); ++i) fonts << f->cbfontname->itemText(i);
  QStringList sorted = fonts;
  sorted.sort(Qt::CaseInsensitive);
  EXPECT_EQ(fonts, sorted);

  // Codes run left, right, centre, justify and top, bottom, middle, so the centre is 2 and not 1.
  // Horizontal tells which of the two properties holds the code, as 0 to 2 occur in both.
  struct TCase {
    QAbstractButton* Button;
    bool Horizontal;
    int Code;
  } cases[] = {{f->btnAlignLeft, true, 0},   {f->btnAlignRight, true, 1}, {f->btnAlignCenter, true, 2},
               {f->btnJustify, true, 3},     {f->btnAlignTop, false, 0},  {f->btnAlignBottom, false, 1},
               {f->btnAlignMiddle, false, 2}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Button->objectName().toStdString());
    QTest::mouseClick(c.Button, Qt::LeftButton);
    EXPECT_EQ(c.Horizontal ? Text()->AlignmentH() : Text()->AlignmentV(), c.Code);
    // Shown again, so that the pressed state checked next comes from the stored code and not just
    // from the click.
    Reshow();
    EXPECT_TRUE(c.Button->isChecked());
  }
  Type(f->edSize->KEdit(), QStringLiteral("96"));
  EXPECT_EQ(Text()->FontSize(), 96);
  EXPECT_EQ(f->edSize->UM(), QString());
}

TEST_F(TTextFramesTest, TheLayoutFrameWritesPathBendAndOffset) {
  TKObject* text = project->AddText();
  ShowText(text);
  auto* f = dynamic_cast<TFramePropTextPath*>(Panel->Frame(otText, ptTextPath));
  ASSERT_TRUE(f);
  // A new text has no bend to adjust; the edit is enabled for path 2 and disabled again for path
  // 0.
  EXPECT_FALSE(f->edAdjust->isEnabled());
  f->cbPath->setCurrentIndex(2);
  EXPECT_EQ(Path()->PathType(), 2);
  EXPECT_TRUE(f->edAdjust->isEnabled());
  f->cbPath->setCurrentIndex(0);
  EXPECT_FALSE(f->edAdjust->isEnabled());

  struct TCase {
    const char* Typed;
    // The typed percentage divided by 100. The last row leaves 0.29 in the property, and the check
    // at the end of the margin edit relies on it.
    float Offset;
  } cases[] = {{"100", 1.f}, {"-50", -0.5f}, {"29", 0.29f}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Typed);
    Type(f->edOffset->KEdit(), QLatin1String(c.Typed));
    EXPECT_EQ(Path()->Offset(), c.Offset);
  }
  // a bend of 0.29 shows as 29 and is written back so
  Path()->SetPathType(1);
  Path()->SetPathAdjust(0.29f);
  Reshow();
  EXPECT_EQ(f->edAdjust->Value(), 29);
  // The margin is stored as typed. Editing it also writes back the bend and the offset, both shown
  // as 29, and each must return as exactly 0.29f.
  Type(f->edMLeft->KEdit(), QStringLiteral("-200"));
  EXPECT_EQ(Path()->MLeft(), -200);
  EXPECT_EQ(Path()->PathAdjust(), 0.29f);
  EXPECT_EQ(Path()->Offset(), 0.29f);
  // expanding writes and is a step
  project->History_Init();
  base = project->m_Undo_List.size();
  QTest::mouseClick(f->panelTextPath->KExpandButton(), Qt::LeftButton);
  EXPECT_TRUE(Path()->Expanded());
  EXPECT_EQ(Steps(), 1u);
}

}  // namespace
