// The properties page: pages and frames made at their first need in row order, the flat and the
// grouped layout and the way back, scrolling, and the skip test that leaves the frames alone while
// the playhead stays inside one keyframe.

#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>

#include "PanelFixture.h"
#include "editor/UKTimeline.h"
#include "foundation/UKSettings.h"

namespace {

using TPropertiesPageTest = TPanelTest;

QList<TKPropertyType> RowKinds(TKObjectType AKind) {
  QList<TKPropertyType> kinds;
  for (const TKPropertyType k : ObjectPropertyTable[AKind])
    if (k != ptBase) kinds << k;
  return kinds;
}

// Sends one notch of the wheel to a page, as the mouse over it would.
void Wheel(TKPageViewerPage* APage, int ANotches) {
  const QPoint at = APage->viewport()->rect().center();
  QWheelEvent e(at, APage->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * ANotches), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(APage->viewport(), &e);
}

TEST_F(TPropertiesPageTest, PagesComeFirstAndEachKindsFramesAtItsFirstNeedInRowOrder) {
  StandInForAll();
  Show();
  EXPECT_EQ(editor->ObjectInspector->PageCount(), otCaption - otProject + 1);
  EXPECT_TRUE(Panel->PropertiesPages[otProject].Created);
  for (int k = otShape; k <= otCaption; ++k) EXPECT_FALSE(Panel->PropertiesPages[size_t(k)].Created) << k;
  EXPECT_FALSE(Panel->PropertiesPages[otBase].PageProperties);
  EXPECT_FALSE(Panel->PropertiesPages[otEnd].PageProperties);

  TKProject* project = NewProject();
  TKObject* shape = project->AddShape();
  Select(shape);
  ASSERT_TRUE(Panel->PropertiesPages[otShape].Created);
  EXPECT_FALSE(Panel->PropertiesPages[otImage].Created);
  EXPECT_EQ(editor->ObjectInspector->ActivePage(), Panel->PropertiesPages[otShape].PageProperties);
  // one frame per entry of the row, none for its empty entries; one under the other in row order,
  // each carrying its category and its tops at creation (name frame 56 px, the others 25 px)
  const QList<TKPropertyType> kinds = RowKinds(otShape);
  int frames = 0;
  for (const TFrameProp* f : Panel->PropertiesPages[otShape].Frames) frames += f ? 1 : 0;
  EXPECT_EQ(frames, kinds.size());
  int y = 0, created = 0;
  for (const TKPropertyType k : kinds) {
    SCOPED_TRACE(int(k));
    const TFrameProp* f = Panel->Frame(otShape, k);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->parentWidget(), Panel->PropertiesPages[otShape].PageProperties->Content());
    EXPECT_EQ(f->y(), y);
    EXPECT_EQ(f->width(), Panel->PropertiesPages[otShape].PageProperties->viewport()->width());
    EXPECT_EQ(f->HelpContext % 10000, created);
    EXPECT_EQ(f->HelpContext / 100000000, PropertyCategory(k));
    EXPECT_EQ(f->Tag, 0);
    y += f->height();
    created += k == ptName ? 56 : 25;
  }
  // the name frame shows the object; the frames of the keyframe its properties
  EXPECT_EQ(Name(otShape)->edName->text(), shape->ObjectName());
  EXPECT_EQ(Test(otShape, ptShadow)->Property(), shape->GetProperty(ptShadow, true));
  EXPECT_EQ(Test(otShape, ptTrIn)->Property(), shape->TrIn());
  EXPECT_EQ(Test(otShape, ptTrOut)->Property(), shape->TrOut());

  // the frames of a kind known ahead (a project being opened) are made before it shows
  Panel->EnsurePropertyFrames(otVideo);
  EXPECT_TRUE(Panel->PropertiesPages[otVideo].Created);
  EXPECT_EQ(editor->ObjectInspector->ActivePage(), Panel->PropertiesPages[otShape].PageProperties);
  Shot(QStringLiteral("panel-shape-flat-standins"));
}

TEST_F(TPropertiesPageTest, SwitchingFlatGroupedAndBackPutsEveryFrameWhereItsLayoutCodeSays) {
  StandInForAll();
  Show();
  TKProject* project = NewProject();
  for (TKObject* o : {project->AddShape(), static_cast<TKObject*>(project)}) {
    const TKObjectType kind = o->ObjectType();
    SCOPED_TRACE(int(kind));
    Settings.PropertiesLayout = 0;
    Panel->LayoutPropertyFrames(0, otBase);
    Select(o == project ? nullptr : o);
    const TKPropertiesPageRecord& record = Panel->PropertiesPages[kind];
    std::map<TKPropertyType, std::pair<QWidget*, QRect>> flat;
    for (const TKPropertyType k : RowKinds(kind))
      flat[k] = {Panel->Frame(kind, k)->parentWidget(), Panel->Frame(kind, k)->geometry()};

    Settings.PropertiesLayout = 1;
    Panel->LayoutPropertyFrames(1, otBase);
    o->LastIndexShowProperties = -1;
    Panel->ShowSelectedProperties();
    TFramePropName* name = Name(kind);
    EXPECT_EQ(name->y(), 0);
    if (name->NrCategories == 0) {
      // a kind without tabs keeps its column on its own page, which does not scroll
      EXPECT_EQ(name->height(), 56);
      EXPECT_TRUE(name->panelTabs->isHidden());
      for (const TKPropertyType k : RowKinds(kind)) EXPECT_EQ(Panel->Frame(kind, k)->geometry(), flat[k].second);
      EXPECT_FALSE(record.PageProperties->AutoScroll());
    } else {
      // the name frame fills the page; every other frame is on its category's page, in row order
      EXPECT_EQ(name->height(), record.PageProperties->viewport()->height());
      std::array<int, 13> tops{};
      for (const TKPropertyType k : RowKinds(kind)) {
        if (k == ptName) continue;
        SCOPED_TRACE(int(k));
        const TFrameProp* f = Panel->Frame(kind, k);
        const int c = PropertyCategory(k);
        ASSERT_TRUE(name->Categories[size_t(c)]);
        EXPECT_EQ(f->parentWidget(), name->Categories[size_t(c)]->Content());
        EXPECT_EQ(f->y(), tops[size_t(c)]);
        tops[size_t(c)] += f->height();
      }
      EXPECT_FALSE(record.PageProperties->AutoScroll());
      EXPECT_TRUE(name->PagesCategories->ActivePage()->AutoScroll());
      if (kind == otShape) Shot(QStringLiteral("panel-shape-grouped-standins"));
    }

    Settings.PropertiesLayout = 0;
    Panel->LayoutPropertyFrames(0, otBase);
    o->LastIndexShowProperties = -1;
    Panel->ShowSelectedProperties();
    for (const TKPropertyType k : RowKinds(kind)) {
      SCOPED_TRACE(int(k));
      EXPECT_EQ(Panel->Frame(kind, k)->parentWidget(), flat[k].first);
      EXPECT_EQ(Panel->Frame(kind, k)->geometry(), flat[k].second);
    }
    EXPECT_TRUE(record.PageProperties->AutoScroll());
  }
}

TEST_F(TPropertiesPageTest, AStoredLayoutOtherThanOneIsFlatAndTheWheelScrollsEightPixelsANotch) {
  StandInForAll();
  Settings.PropertiesLayout = 5;
  Show();
  TKProject* project = NewProject();
  TKObject* shape = project->AddShape();
  // tall frames, so that both the column and the category pages scroll
  Panel->EnsurePropertyFrames(otShape);
  for (const TKPropertyType k : RowKinds(otShape))
    if (TTestFrame* f = Test(otShape, k)) {
      f->panelTest->HeightExpanded = 400;
      TKPropBase* p = k == ptTrIn ? shape->TrIn() : k == ptTrOut ? shape->TrOut() : shape->GetProperty(k, true);
      if (!p) continue;
      p->SetChecked(true);
      p->SetExpanded(true);
    }
  Select(shape);
  const TKPropertiesPageRecord& record = Panel->PropertiesPages[otShape];
  TFramePropName* name = Name(otShape);
  EXPECT_EQ(name->height(), 56);
  EXPECT_EQ(Panel->Frame(otShape, ptShadow)->parentWidget(), record.PageProperties->Content());
  EXPECT_TRUE(record.PageProperties->AutoScroll());
  QApplication::processEvents();
  TKPageViewerPage* page = record.PageProperties;
  ASSERT_GT(page->verticalScrollBar()->maximum(), 16);
  Wheel(page, -1);
  EXPECT_EQ(page->VertScrollPosition(), 8);
  Wheel(page, -2);
  EXPECT_EQ(page->VertScrollPosition(), 24);
  Wheel(page, 1);
  EXPECT_EQ(page->VertScrollPosition(), 16);

  // grouped: the wheel scrolls the shown category page, the kind's page stays
  Settings.PropertiesLayout = 1;
  Panel->LayoutPropertyFrames(1, otBase);
  shape->LastIndexShowProperties = -1;
  Panel->ShowSelectedProperties();
  QApplication::processEvents();
  TKPageViewerPage* category = name->PagesCategories->ActivePage();
  ASSERT_EQ(category, name->Categories[1]);
  ASSERT_GT(category->verticalScrollBar()->maximum(), 8);
  Wheel(category, -1);
  EXPECT_EQ(category->VertScrollPosition(), 8);
  EXPECT_EQ(page->VertScrollPosition(), 0);
  // the tabs switch the category pages
  name->btnCat[4]->click();
  EXPECT_EQ(name->PagesCategories->ActivePage(), name->Categories[4]);
  EXPECT_TRUE(name->btnCat[4]->isChecked());
  EXPECT_FALSE(name->btnCat[1]->isChecked());
  EXPECT_TRUE(name->Categories[4]->AutoScroll());

  // without a project the wheel is not the pages'
  project->SetModified(false);
  editor->actCloseAllExecute();
  EXPECT_FALSE(editor->PagePropertiesMouseWheelDown());
}

TEST_F(TPropertiesPageTest, TheSkipTestRefillsOnlyForAnotherKeyframeAnotherNameOrAnotherMultipleSelection) {
  StandIn({ptPlacement, ptProjectSize, ptMultiSelect});
  Show();
  TKProject* project = NewProject();
  TKObject* shape = project->AddShape();
  TKObject* second = project->AddShape();
  shape->AddNewTransformation(2000);
  ASSERT_EQ(shape->Transformations().size(), 2u);
  TTestFrame* placement = nullptr;
  editor->SetPlayHead(500);
  Select(shape);
  placement = Test(otShape, ptPlacement);
  ASSERT_TRUE(placement);
  EXPECT_EQ(placement->Fills, 1);

  struct Step {
    const char* What;
    std::function<void()> Do;
    int Fills;
  };
  const Step steps[] = {
      {"inside the first keyframe", [&] { editor->SetPlayHead(1000); }, 1},
      {"still inside it", [&] { editor->SetPlayHead(1966); }, 1},
      {"into the second keyframe", [&] { editor->SetPlayHead(2500); }, 2},
      {"inside the second", [&] { editor->SetPlayHead(4000); }, 2},
      {"a rename",
       [&] {
         Name(otShape)->edName->setText(QStringLiteral("Renamed"));
         editor->SetPlayHead(4000);
       },
       3},
      {"a forced refill",
       [&] {
         shape->LastIndexShowProperties = -1;
         Panel->ShowSelectedProperties();
       },
       4},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.What);
    s.Do();
    EXPECT_EQ(placement->Fills, s.Fills);
  }
  EXPECT_EQ(shape->ObjectName(), QStringLiteral("Renamed"));

  // The project shows for no or several selected objects; several selected refill it and show the
  // multiple-selection frame, only then.
  Select(nullptr);
  TTestFrame* size = Test(otProject, ptProjectSize);
  TTestFrame* multi = Test(otProject, ptMultiSelect);
  ASSERT_TRUE(size && multi);
  const int fills = size->Fills;
  EXPECT_TRUE(multi->isHidden());
  Panel->ShowSelectedProperties();
  EXPECT_EQ(size->Fills, fills);
  shape->SetMultiSelect(true);
  second->SetMultiSelect(true);
  Panel->ShowSelectedProperties();
  EXPECT_EQ(size->Fills, fills + 1);
  EXPECT_FALSE(multi->isHidden());
  Panel->ShowSelectedProperties();
  EXPECT_EQ(size->Fills, fills + 1);
  second->SetMultiSelect(false);
  Panel->ShowSelectedProperties();
  EXPECT_EQ(size->Fills, fills + 2);
  EXPECT_TRUE(multi->isHidden());
}

TEST_F(TPropertiesPageTest, UpdateCallsRefreshOnlyTheSelectedObjectsFramesAndNeedAProject) {
  Show();
  // without a project or a selection nothing is asked of any frame
  Panel->UpdatePlacementFrame();
  Panel->UpdateNameFrame();
  Panel->UpdateZoomSourceFrame();
  Panel->EnableTextFrames(false);
  Panel->ForwardKeystrokeKey(Qt::Key_A, Qt::NoModifier);
  Panel->ScrollPropertyPage(8);
  Panel->ShowSelectedProperties();

  TKProject* project = NewProject();
  TKObject* shape = project->AddShape();
  Select(shape);
  TFramePropName* name = Name(otShape);
  shape->SetTimeEnd(9000);
  EXPECT_NE(name->lbinfo->text(), shape->GetCurrentIndexTimeSpan());
  Panel->UpdateNameFrame();
  EXPECT_EQ(name->lbinfo->text(), shape->GetCurrentIndexTimeSpan());
  // a kind without the frame asked for is left alone
  Panel->UpdatePlacementFrame();
  Panel->UpdateZoomSourceFrame();
  Panel->ForwardKeystrokeKey(Qt::Key_A, Qt::NoModifier);
}

TEST_F(TPropertiesPageTest, AKindShownFirstInTheGroupedLayoutGetsItsTabsAndFillsTheInspector) {
  StandInForAll();
  Settings.PropertiesLayout = 1;
  Show();
  TKProject* project = NewProject();
  TKObject* text = project->AddText();
  Select(text);
  TFramePropName* name = Name(otText);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->NrCategories, 6);
  EXPECT_FALSE(name->panelTabs->isHidden());
  EXPECT_EQ(name->height(), editor->ObjectInspector->height());
  EXPECT_EQ(Panel->Frame(otText, ptText)->parentWidget(), name->Categories[5]->Content());
  // the window grows: the name frames follow the inspector's height
  editor->resize(editor->width(), editor->height() + 100);
  QApplication::processEvents();
  EXPECT_EQ(name->height(), editor->ObjectInspector->height());
  EXPECT_EQ(Name(otProject)->height(), 56);
}

}  // namespace
