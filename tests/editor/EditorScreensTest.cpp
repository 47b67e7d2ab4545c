// What the main window shows: the caption tabs never cover a menu, the tiles of the start page
// stay readable at 96 and 144 DPI, the regions do not overlap in a 1280 × 720 window or at 144 DPI,
// and a multiple selection shows on the scene without a timeline. Each case leaves a screenshot in
// the test's output folder.

#include <QMenuBar>
#include <QScrollArea>

#include "EditorFixture.h"
#include "editor/UKCaptionBar.h"
#include "editor/UKObjectColumn.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKScene.h"
#include "editor/UKSelectionTool.h"
#include "editor/UKStartPage.h"
#include "foundation/UKStyle.h"
#include "properties/UKPropPlacement.h"
#include "uikit/KGPEditEx.h"

namespace {

using TEditorScreensTest = TEditorTest;

QRect Global(const QWidget* AWidget, const QRect& ARect) {
  return QRect(AWidget->mapToGlobal(ARect.topLeft()), ARect.size());
}

// Widgets of AList that overlap each other, by name.
QStringList Overlaps(const QList<QWidget*>& AList) {
  QStringList found;
  for (qsizetype i = 0; i < AList.size(); ++i)
    for (qsizetype j = i + 1; j < AList.size(); ++j)
      if (AList[i]->isVisibleTo(AList[i]->window()) && AList[j]->isVisibleTo(AList[j]->window()) &&
          Global(AList[i], AList[i]->rect()).intersects(Global(AList[j], AList[j]->rect())))
        found << AList[i]->objectName() + QLatin1Char('/') + AList[j]->objectName();
  return found;
}

TEST_F(TEditorScreensTest, TheCaptionTabsNeverCoverAMenu) {
  for (const auto& [ppi, size] : {std::pair{96, QSize(1280, 720)}, std::pair{144, QSize(1920, 1080)}}) {
    SCOPED_TRACE(ppi);
    SetScreenPPI(ppi);
    MakeEditor(size);
    editor->show();
    for (int i = 1; i <= TEditor::MaxProjects; ++i) {
      TKProject* p = NewProject();
      p->SetObjectName(QStringLiteral("Quarterly review of the onboarding screencast, take %1").arg(i));
      if (i == 2) Shot(QStringLiteral("editor-two-projects-%1dpi").arg(ppi));
    }
    editor->UpdateTabs();
    editor->UpdateCaption();
    QApplication::processEvents();
    TKCaptionTabs* tabs = editor->scStyledForm->scStyledFormTabs;
    QMenuBar* bar = editor->ActionMainMenuBar;
    ASSERT_TRUE(tabs->isVisible());
    for (int m = 0; m < 8; ++m) {
      const QRect item = bar->actionGeometry(editor->Menus[m]->menuAction());
      // every menu shows in the bar, none is folded away or covered by a tab
      EXPECT_FALSE(item.isEmpty()) << m;
      EXPECT_LE(item.right(), bar->width()) << m;
      for (int t = 0; t < tabs->count(); ++t)
        if (tabs->isTabVisible(t)) {
          EXPECT_FALSE(Global(tabs, tabs->tabRect(t)).intersects(Global(bar, item))) << m;
        }
    }
    // a long name is cut in a tab of the fixed width; the window's caption keeps it whole
    const int active = tabs->currentIndex();
    EXPECT_EQ(tabs->tabRect(active).width(), ScalePPI(150));
    EXPECT_EQ(tabs->tabText(active), "Quarterly review of the onboarding screencast, take 5");
    EXPECT_EQ(editor->scStyledForm->Caption(), "Orlendra - Quarterly review of the onboarding screencast, take 5");
    EXPECT_EQ(Overlaps(QList<QWidget*>{tabs, editor->scStyledForm->lbCaption, editor->scStyledForm->btnCloseProject}),
              QStringList());
    Shot(QStringLiteral("editor-five-projects-%1dpi").arg(ppi));
    // the caption tab of a project selects it
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_EQ(editor->ActiveProject, editor->Projects[1].get());
  }
}

TEST_F(TEditorScreensTest, TheMissingProjectTileStaysReadableAt96And144Dpi) {
  const QString present = SavedProject(QStringLiteral("Talk.orq"));
  for (const int ppi : {96, 144}) {
    SCOPED_TRACE(ppi);
    SetScreenPPI(ppi);
    Settings.RecentProjects[1].Set(QString());
    Settings.RecentProjects[2].Set(QString());
    AddRecentProject(Settings,
                     Settings.ProjectsFolder.Get() + QStringLiteral("/Customer onboarding walkthrough, final cut.orq"));
    AddRecentProject(Settings, present);
    MakeEditor(ppi == 96 ? QSize(1280, 720) : QSize(1920, 1080));
    editor->show();
    editor->panelIntro->btnProjects->click();
    TKRecentButton* tile = editor->panelIntro->btnrecent[2];
    ASSERT_TRUE(tile->isVisible());
    EXPECT_EQ(tile->size(), QSize(ScalePPI(192), ScalePPI(108)));
    const QStringList lines = tile->PaintedLines();
    ASSERT_GE(lines.size(), 3);
    // the name keeps one line; the two sentences wrap whole within the tile
    EXPECT_TRUE(lines[0].startsWith("Customer"));
    EXPECT_EQ(lines.mid(1).join(' '), "The project was not found! Click to remove it from this panel.");
    const QFontMetricsF fm(tile->font());
    EXPECT_LE(lines.size() * fm.lineSpacing(), tile->height());
    for (const QString& line : lines) EXPECT_LE(fm.horizontalAdvance(line), tile->width()) << line.toStdString();
    // the font follows the density
    EXPECT_NEAR(fm.height(), QFontMetricsF(QFont(tile->font().family(), 10)).height() * ppi / 96.0, 3);
    EXPECT_EQ(editor->panelIntro->btnrecent[1]->PaintedLines(), QStringList{"Talk"});
    Shot(QStringLiteral("start-page-missing-tile-%1dpi").arg(ppi));
  }
}

TEST_F(TEditorScreensTest, TheRegionsKeepApartAt1280x720AndAt144Dpi) {
  for (const auto& [ppi, size] : {std::pair{96, QSize(1280, 720)}, std::pair{144, QSize(1920, 1080)}}) {
    SCOPED_TRACE(ppi);
    SetScreenPPI(ppi);
    MakeEditor(size);
    editor->show();
    QApplication::processEvents();
    // the start page lies below the menus, inside the window
    const QRect client = editor->centralWidget()->rect();
    EXPECT_TRUE(client.contains(editor->panelIntro->geometry()));
    EXPECT_GE(editor->panelIntro->y(), editor->ActionMainMenuBar->height());
    for (QWidget* w : std::initializer_list<QWidget*>{editor->panelIntro->btnnewsr, editor->panelIntro->btnNewVideo,
                                                      editor->panelIntro->btnrecent[1]->parentWidget()})
      EXPECT_TRUE(Global(editor.get(), editor->rect()).contains(Global(w, w->rect()))) << w->objectName().toStdString();
    NewProject();
    QApplication::processEvents();
    TKPlayerBar* bar = editor->panelPlayer;
    EXPECT_EQ(Overlaps(QList<QWidget*>{bar->pAnimation, bar->pButtonsPlayer, bar->EdZoom}), QStringList());
    for (QWidget* w : std::initializer_list<QWidget*>{bar->pAnimation, bar->pButtonsPlayer, bar->EdZoom})
      EXPECT_TRUE(bar->rect().contains(w->geometry())) << w->objectName().toStdString();
    QList<QWidget*> column;
    for (TKGlyphButton* b : editor->panelObjects->Buttons()) {
      column << b;
      EXPECT_TRUE(editor->panelObjects->rect().contains(b->geometry())) << b->objectName().toStdString();
    }
    EXPECT_EQ(Overlaps(column), QStringList());
    // the menus end where the save and export buttons begin, left of the inspector
    EXPECT_EQ(Overlaps(QList<QWidget*>{editor->ActionMainMenuBar, editor->panelBtnSaveExport}), QStringList());
    EXPECT_EQ(Overlaps(QList<QWidget*>{editor->ActionMainMenuBar, editor->ObjectInspector}), QStringList());
    EXPECT_EQ(Overlaps(QList<QWidget*>{editor->sbScene, editor->panelPlayer, editor->panelObjects,
                                       static_cast<QWidget*>(editor->ObjectInspector)}),
              QStringList());
    Shot(QStringLiteral("editor-%1dpi-%2x%3").arg(ppi).arg(size.width()).arg(size.height()));
  }
}

TEST_F(TEditorScreensTest, AMultipleSelectionShowsOnTheSceneWithoutATimeline) {
  TKProject* p = NewProject();
  // the scene alone, without the timeline's bars
  EditorView.Timeline = nullptr;
  p->InterfaceOptions.DesignScale = 0.5f;
  const float xs[] = {-500, 0, 500};
  for (const float x : xs) {
    TKObject* o = p->AddShape();
    // without their own border, so that only the selection outline has the highlight's hue
    o->GetProperty(ptBackgroundBorder, true)->SetChecked(false);
    TKPropPlacement* pl = ObjectPlacement(o);
    pl->SetScale(1);
    pl->SetPosition({x, 0});
    pl->SetSize({300, 200});
  }
  p->SetTimePosition(100);
  editor->show();
  editor->SetPSceneSize();
  QApplication::processEvents();
  TKScene* scene = editor->Scene;
  const QImage before = scene->RenderToImage();
  auto at = [&](float X, float Y) {
    const D2D1_POINT_2F q = scene->mtransform.TransformPoint({X, Y});
    return QPoint(int(q.x), int(q.y));
  };
  // a rubber band from above left of the first shape to below right of the last
  QTest::mousePress(scene, Qt::LeftButton, {}, at(-800, -300));
  for (const QPoint step : {at(-200, 0), at(800, 300)}) {
    QMouseEvent e(QEvent::MouseMove, QPointF(step), scene->mapToGlobal(QPointF(step)), Qt::NoButton, Qt::LeftButton,
                  {});
    QApplication::sendEvent(scene, &e);
  }
  QTest::mouseRelease(scene, Qt::LeftButton, {}, at(800, 300));
  int flagged = 0;
  for (const auto& o : p->Objects) flagged += o->MultiSelect() ? 1 : 0;
  EXPECT_EQ(flagged, 3);
  EXPECT_EQ(p->SelectedObject, p);
  // each member is outlined in the selection colour (under the group's light cover)
  const QImage after = scene->RenderToImage();
  const int hue = TColorToQColor(clHighlight).hsvHue();
  auto highlighted = [&](const QImage& AImage, QPoint ACentre) {
    int n = 0;
    for (int y = ACentre.y() - 80; y <= ACentre.y() + 80; ++y)
      for (int x = ACentre.x() - 100; x <= ACentre.x() + 100; ++x) {
        if (!AImage.rect().contains(x, y)) continue;
        const QColor c = AImage.pixelColor(x, y);
        if (c.hsvSaturation() > 60 && c.value() > 80 && std::abs(c.hsvHue() - hue) < 20) ++n;
      }
    return n;
  };
  for (const float x : xs) {
    SCOPED_TRACE(x);
    EXPECT_EQ(highlighted(before, at(x, 0)), 0);
    EXPECT_GT(highlighted(after, at(x, 0)), 40);
  }
  Shot(QStringLiteral("multi-selection-of-three"));
}

}  // namespace
