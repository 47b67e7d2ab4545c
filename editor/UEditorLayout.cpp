// The main window's layout: the regions placed by the window's rules, the splitter above the
// timeline, the scene panel's size, and the events the window watches for them.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollArea>

#include "editor/UEditor.h"
#include "editor/UKCaptionBar.h"
#include "editor/UKObjectColumn.h"
#include "editor/UKPlayerBar.h"
#include "editor/UKScene.h"
#include "editor/UKStartPage.h"
#include "editor/UKTimeline.h"
#include "editor/UKTimelineArea.h"
#include "foundation/UKScreen.h"
#include "model/UKProject.h"
#include "platform/HandOff.h"
#include "uikit/UKPageViewer.h"

bool TEditor::eventFilter(QObject* AWatched, QEvent* AEvent) {
  // Messages posted from other threads pass here before their receivers.
  HandOffAcquire(AEvent);
  if (AWatched == FClient && AEvent->type() == QEvent::Resize) {
    FormResize();
    return false;
  }
  if (AWatched == this && AEvent->type() == QEvent::Resize && FDimmer) FDimmer->setGeometry(rect());
  if (AWatched == panelsplitter && AEvent->type() == QEvent::MouseMove) {
    auto* e = static_cast<QMouseEvent*>(AEvent);
    panelsplitterMouseMove(e->buttons(), int(e->position().y()));
    return true;
  }
  if (AEvent->type() == QEvent::ShortcutOverride) {
    // the focused control, or the window itself when nothing has the focus
    auto* w = qobject_cast<QWidget*>(AWatched);
    QWidget* focused = QApplication::focusWidget();
    if (w && w->window() == this && (w == focused || (!focused && w == this)))
      return FormShortCut(static_cast<QKeyEvent*>(AEvent));
  }
  return QMainWindow::eventFilter(AWatched, AEvent);
}

void TEditor::FormResize() {
  if (!FClient || !panelIntro) return;
  setUpdatesEnabled(false);
  const int W = FClient->width(), H = FClient->height();
  const int M = ActionMainMenuBar->sizeHint().height();
  const int I = ObjectInspector->width(), O = panelObjects->width();
  // The save and export buttons and the inspector stand at the right of the menu row: the menu bar
  // ends where they begin, so that no menu lies under them (menus that do not fit fold into the
  // bar's extension).
  panelBtnSaveExport->resize(panelBtnSaveExport->sizeHint().width(), M);
  panelBtnSaveExport->move(W - panelBtnSaveExport->width() - I, 0);
  ActionMainMenuBar->setGeometry(0, 0, ActiveProject ? std::max(0, panelBtnSaveExport->x()) : W, M);
  ObjectInspector->setGeometry(W - I - 1, 0, I, H);
  panelObjects->setGeometry(1, M + 1, O, std::max(0, H - M - 2));
  panelObjects->btnChat->move(panelObjects->btnChat->x(), H - M - panelObjects->btnChat->height() - 12);
  const int left = O + 2, width = std::max(0, W - I - O - 4);
  panelTimeline->setGeometry(left, H - panelTimeline->height() - 1, width, panelTimeline->height());
  panelsplitter->setGeometry(left, panelTimeline->y() - panelsplitter->height(), width, panelsplitter->height());
  panelPlayer->setGeometry(left, panelsplitter->y() - 2 - panelPlayer->height(), width, panelPlayer->height());
  sbScene->setGeometry(left, M + 2, width, std::max(0, panelPlayer->y() - M - 3));
  // The start page is centred; it never covers the menu row and shrinks to a small window.
  const QSize design = panelIntro->DesignSize();
  const QSize intro(std::min(design.width(), W), std::min(design.height(), std::max(0, H - M - 2)));
  panelIntro->resize(intro);
  panelIntro->move((W - intro.width()) / 2, std::max(M + 2, (H - M - intro.height()) / 2));
  lbnewversion->adjustSize();
  lbnewversion->move(W - lbnewversion->width() - 5, H - lbnewversion->height() - 5);
  panelIntro->setVisible(ActiveProject == nullptr);
  // Only the layout follows the window: the zoom is re-applied without touching the project, so a
  // resize never marks it modified.
  SetPSceneSize();
  setUpdatesEnabled(true);
}

void TEditor::panelsplitterMouseMove(Qt::MouseButtons AButtons, int Y) {
  if (!AButtons.testFlag(Qt::LeftButton)) return;
  const int R = Timeline->TrackHeight + Timeline->TrackSpace;
  const int height = panelTimeline->height() - Y;
  // room for 2 to 11 tracks
  if (height < 2 * R + Timeline->TopSpace + Timeline->TrackSpace ||
      height > 11 * R + Timeline->TopSpace + Timeline->TrackSpace)
    return;
  panelTimeline->resize(panelTimeline->width(), height);
  FormResize();
  RepaintScene();
}
