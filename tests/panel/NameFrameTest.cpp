// The name frame: the category tabs of each kind at 96 and 144 DPI, renaming and hiding an object
// without an undo step, the project's name that is not edited here, and the kind icons.

#include <QLineEdit>

#include "PanelFixture.h"
#include "foundation/UKMath.h"
#include "uikit/UKIcons.h"

namespace {

using TNameFrameTest = TPanelTest;

// Checks the name frame both on its own and on the program's property pages. The free-standing
// frames are made under a temporary host and set up with Init() for each kind, which is enough to
// check tabs, widths and icons without a window. The other tests show the panel, select an object
// and work the name field and the visibility button, then compare the object, the modified flag
// and the undo list. Expected positions are computed from the DPI in force, so SetScreenPPI comes
// before a frame is created.
TEST_F(TNameFrameTest, EachKindOffersItsTabsAtTheirWidthsAndTheFirstIsActive) {
  struct Case {
    TKObjectType Kind;
    int Tabs;
  };
  const Case cases[] = {{otProject, 0},  {otShape, 5},      {otImage, 7},       {otVideo, 8},     {otScreenRecorder, 9},
                        {otBlur, 4},     {otText, 6},       {otAudio, 0},       {otSketch, 5},    {otZoomArea, 6},
                        {otAudioTTS, 0}, {otTransition, 0}, {otVideoAction, 0}, {otKeystroke, 5}, {otCaption, 0}};
  for (const int ppi : {96, 144}) {
    SetScreenPPI(ppi);
    for (const Case& c : cases) {
      SCOPED_TRACE(QStringLiteral("%1 dpi, kind %2").arg(ppi).arg(int(c.Kind)).toStdString());
      QWidget host;
      auto* frame = new TFramePropName(&host);
      // The width is set before Init, and the tab strip then has to span it exactly, because the
      // centring below is worked out from that width.
      frame->resize(ScalePPI(286), 10);
      frame->Init(c.Kind);
      const int W = frame->panelTabs->width();
      ASSERT_EQ(W, ScalePPI(286));
      // The two heights are scaled separately and then added. At 144 DPI they are 46.5 and 37.5
      // before rounding, so scaling their sum of 56 could differ by a pixel.
      const int head = ScalePPI(31) + ScalePPI(25);
      EXPECT_EQ(frame->NrCategories, c.Tabs);
      EXPECT_EQ(frame->height(), head);
      QList<TKGlyphButton*> shown;
      int first = 0;
      // Categories are numbered from 1 to 11; entry 0 is not used. The button and its page have to
      // agree with the availability table, and first remembers the lowest category on offer.
      for (int j = 1; j <= 11; ++j) {
        EXPECT_EQ(frame->btnCat[size_t(j)]->isHidden(), !CategoryAvailabilityTable[c.Kind][size_t(j)]) << j;
        EXPECT_EQ(frame->Categories[size_t(j)] != nullptr, CategoryAvailabilityTable[c.Kind][size_t(j)]) << j;
        if (!frame->btnCat[size_t(j)]->isHidden()) {
          shown << frame->btnCat[size_t(j)];
          if (!first) first = j;
        }
      }
      // Stops here on a wrong count, since front() and back() below need a list that isn't empty.
      ASSERT_EQ(shown.size(), c.Tabs);
      frame->SetLayout(1);
      if (c.Tabs == 0) {
        // the flat look in both layouts
        EXPECT_EQ(frame->height(), head);
        EXPECT_TRUE(frame->panelTabs->isHidden());
        EXPECT_EQ(frame->PagesCategories->ActivePage(), nullptr);
        continue;
      }
      EXPECT_EQ(frame->height(), head + ScalePPI(45));
      EXPECT_FALSE(frame->panelTabs->isHidden());
      EXPECT_EQ(frame->PagesCategories->ActivePage(), frame->Categories[size_t(first)]);
      EXPECT_TRUE(shown.front()->isChecked());
      // The recorder has nine tabs, which at the usual 36 would take 324 of the 286 pixels, so its
      // tabs are 32 wide.
      const int width = c.Kind == otScreenRecorder ? MulDiv(32, ppi, 96) : ScalePPI(36);
      // Runs to the last tab but one, because the last may have a width of its own.
      for (qsizetype i = 0; i + 1 < shown.size(); ++i) {
        EXPECT_EQ(shown[i]->width(), width) << i;
        EXPECT_EQ(shown[i + 1]->x(), shown[i]->x() + width) << i;
        EXPECT_FALSE(shown[i + 1]->isChecked()) << i;
      }
      const int row = int(shown.size()) * width;
      // At 96 DPI five tabs take 180 of 286 pixels and start at 53. A video's eight tabs would
      // take 288, so they start at 0 and the last one is cut to 34 to end at the edge.
      if (row < W - 1) {
        EXPECT_EQ(shown.front()->x(), (W - row) / 2);  // centred
        EXPECT_EQ(shown.back()->width(), width);
      } else {
        EXPECT_EQ(shown.front()->x(), 0);
        // a video's last tab reaches the panel's right edge
        if (c.Kind == otVideo) {
          EXPECT_EQ(shown.back()->x() + shown.back()->width(), W);
        }
      }
    }
  }
}

TEST_F(TNameFrameTest, RenamingAndHidingMarkTheProjectModifiedWithoutAnUndoStep) {
  Show();
  TKProject* project = NewProject();
  TKObject* shape = project->AddShape();
  shape->SetObjectName(QStringLiteral("Shape"));
  Select(shape);
  TFramePropName* name = Name(otShape);
  project->SetModified(false);
  const size_t steps = project->m_Undo_List.size();

  // The result "Big Shape" also shows that typing begins in front of the existing name once the
  // frame is filled.
  QTest::keyClicks(name->edName, QStringLiteral("Big "));
  EXPECT_EQ(shape->ObjectName(), QStringLiteral("Big Shape"));
  EXPECT_TRUE(project->Modified());
  EXPECT_EQ(editor->windowTitle().endsWith(QLatin1Char('*')), true);

  // Cleared again, so that the flag checked after the click comes from hiding and not from the
  // renaming.
  project->SetModified(false);
  ASSERT_FALSE(name->btnVisibility->isHidden());
  QTest::mouseClick(name->btnVisibility, Qt::LeftButton);
  EXPECT_FALSE(shape->Visibility());
  EXPECT_EQ(name->btnVisibility->GlyphIndex(), giHidden);
  EXPECT_TRUE(name->edName->font().strikeOut());
  EXPECT_TRUE(project->Modified());
  Shot(QStringLiteral("panel-name-hidden"));
  QTest::mouseClick(name->btnVisibility, Qt::LeftButton);
  EXPECT_TRUE(shape->Visibility());
  EXPECT_EQ(name->btnVisibility->GlyphIndex(), giVisible);
  EXPECT_FALSE(name->edName->font().strikeOut());
  // Covers the renaming and both clicks on the visibility button together.
  EXPECT_EQ(project->m_Undo_List.size(), steps);
  EXPECT_EQ(shape->ObjectName(), QStringLiteral("Big Shape"));

  // a hidden object shows struck out at its next fill
  shape->SetVisibility(false);
  shape->LastIndexShowProperties = -1;
  Panel->ShowSelectedProperties();
  EXPECT_FALSE(name->btnVisibility->isChecked());
  EXPECT_TRUE(name->edName->font().strikeOut());

  // the project's name is not edited here
  Select(nullptr);
  TFramePropName* head = Name(otProject);
  const QString before = project->ObjectName();
  EXPECT_TRUE(head->edName->isReadOnly());
  EXPECT_TRUE(head->btnVisibility->isHidden());
  EXPECT_TRUE(head->icon->isHidden());
  EXPECT_TRUE(head->iconrecord->isHidden());
  QTest::keyClicks(head->edName, QStringLiteral("x"));
  // Typing into a read-only field changes no text, so the handler is called directly to show that
  // it leaves the project's name alone too.
  head->edNameChange();
  EXPECT_EQ(project->ObjectName(), before);
}

TEST_F(TNameFrameTest, TheShapePageOfTheProgramFlatAndGroupedHasNothingOverlapping) {
  Show();
  TKProject* project = NewProject();
  TKObject* shape = project->AddShape();
  Select(shape);
  TFramePropName* name = Name(otShape);
  // geometry() is relative to the parent, so the comparison makes sense only for widgets with the
  // same parent.
  const auto apart = [](const QWidget* A, const QWidget* B) { return !A->geometry().intersects(B->geometry()); };
  for (const int layout : {0, 1}) {
    SCOPED_TRACE(layout);
    // The setting and the arranged frames have to agree, so both are changed before the page is
    // filled again.
    Settings.PropertiesLayout = layout;
    Panel->LayoutPropertyFrames(layout, otBase);
    shape->LastIndexShowProperties = -1;
    Panel->ShowSelectedProperties();
    QApplication::processEvents();
    EXPECT_TRUE(apart(name->edName, name->btnVisibility));
    EXPECT_TRUE(apart(name->icon, name->edName));
    // QRect::right() is x + width - 1, hence the - 1 on the panel's side as well.
    EXPECT_LE(name->btnVisibility->geometry().right(), name->panelName->width() - 1);
    EXPECT_EQ(name->width(), editor->ObjectInspector->ActivePage()->viewport()->width());
    if (layout == 1) {
      for (int j = 1; j <= 11; ++j) {
        const TKGlyphButton* b = name->btnCat[size_t(j)];
        if (b->isHidden()) continue;
        EXPECT_GE(b->x(), 0) << j;
        EXPECT_LE(b->geometry().right(), name->panelTabs->width() - 1) << j;
        // Starting at j + 1 compares each pair of visible tabs once and never a tab with itself.
        for (int i = j + 1; i <= 11; ++i)
          if (!name->btnCat[size_t(i)]->isHidden()) {
            EXPECT_TRUE(apart(b, name->btnCat[size_t(i)])) << j << i;
          }
      }
    }
    Shot(layout == 0 ? QStringLiteral("panel-shape-flat") : QStringLiteral("panel-shape-grouped"));
  }
}

TEST_F(TNameFrameTest, EachKindShowsItsIconAndAVisibilitySwitchOnlyWithAPlacement) {
  TKProject project;
  // The screen recorder has -1 because it shows iconrecord in place of an indexed icon.
  const std::pair<TKObjectType, int> icons[] = {
      {otShape, 150},      {otImage, 453},       {otVideo, 456},     {otScreenRecorder, -1}, {otBlur, 67},
      {otText, 49},        {otAudio, 455},       {otSketch, 70},     {otZoomArea, 14},       {otAudioTTS, 229},
      {otTransition, 236}, {otVideoAction, 285}, {otKeystroke, 284}, {otCaption, 522}};
  for (const auto& [kind, index] : icons) {
    SCOPED_TRACE(int(kind));
    std::unique_ptr<TKObject> object = CreateObjectOfType(&project, kind);
    ASSERT_TRUE(object);
    QWidget host;
    auto* frame = new TFramePropName(&host);
    frame->Init(kind);
    // The name frame has no property of its own to edit: it has to fill from the object alone,
    // with a null property.
    frame->ShowProperties(object.get(), nullptr);
    EXPECT_EQ(frame->edName->text(), object->ObjectName());
    EXPECT_FALSE(frame->edName->isReadOnly());
    EXPECT_EQ(frame->btnVisibility->isHidden(), !object->HasPlacement());
    if (kind == otScreenRecorder) {
      EXPECT_TRUE(frame->icon->isHidden());
      EXPECT_FALSE(frame->iconrecord->isHidden());
    } else {
      EXPECT_FALSE(frame->icon->isHidden());
      EXPECT_TRUE(frame->iconrecord->isHidden());
      EXPECT_EQ(frame->icon->ImageIndex(), index);
      // An index can be set without there being a drawing for it, so that is checked separately.
      EXPECT_TRUE(HasGlyph(index));
    }
  }
}

}  // namespace
