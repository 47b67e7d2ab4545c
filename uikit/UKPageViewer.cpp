/*
 * Stacks scrolling pages and keeps the widgets of each page in one gapless column. Event filters
 * on the viewport, the content widget and the column's widgets all lead to Realign, which sorts by
 * top, places the widgets and then sizes the content. FAlignDisabled and FAligning hold that work
 * back during batches of changes and during the placing itself. Wheel turns are offered to the
 * page's handlers before the scroll area gets them.
 */
#include "uikit/UKPageViewer.h"

#include <QChildEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <vector>

namespace {

// The column's parent, painted in the page's fill colour.
class TKPageContent final : public QWidget {
public:
  TKPageContent(TKPageViewerPage* APage, QWidget* AParent) : QWidget(AParent), FPage(APage) {}

protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), TColorToQColor(FPage->FillColor)); }

private:
  TKPageViewerPage* FPage;
};

}  // namespace

// Qt also reports a child that was never shown as hidden; the attribute tells an explicit call
// apart. A new widget nobody has shown yet therefore already gets its place in the column.
bool ExplicitlyHidden(const QWidget* AWidget) {
  return AWidget && AWidget->isHidden() && AWidget->testAttribute(Qt::WA_WState_ExplicitShowHide);
}

TKPageViewerPage::TKPageViewerPage(QWidget* AParent) : QScrollArea(AParent) {
  setFrameShape(QFrame::NoFrame);
  // Realign sizes the content itself, so the scroll area must not do it too.
  setWidgetResizable(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FContent = new TKPageContent(this, nullptr);
  FContent->setObjectName(QStringLiteral("Content"));
  setWidget(FContent);
  FContent->installEventFilter(this);
  viewport()->installEventFilter(this);
}

void TKPageViewerPage::SetAutoScroll(bool AValue) {
  if (FAutoScroll == AValue) return;
  FAutoScroll = AValue;
  setVerticalScrollBarPolicy(AValue ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  Realign();
}

void TKPageViewerPage::DisableAlign() { ++FAlignDisabled; }

void TKPageViewerPage::EnableAlign() {
  // A surplus call is ignored, and after two DisableAlign calls only the second EnableAlign places
  // the column.
  if (FAlignDisabled > 0 && --FAlignDisabled == 0) Realign();
}

void TKPageViewerPage::Watch(QObject* AChild) {
  if (AChild && AChild->isWidgetType()) AChild->installEventFilter(this);
}

void TKPageViewerPage::Realign() {
  // Resizing a child below sends its Resize event back through eventFilter; FAligning stops that
  // from starting a second pass inside the first.
  if (FAlignDisabled > 0 || FAligning) return;
  FAligning = true;
  // The widgets in the order of their tops; equal tops keep the order in which they came.
  std::vector<QWidget*> column;
  for (QObject* o : FContent->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !ExplicitlyHidden(w) && !w->isWindow()) column.push_back(w);
  // Only the order of the old tops counts, not their gaps: widgets at 0 and 50 with heights 20 and
  // 30 end up at 0 and 20.
  std::stable_sort(column.begin(), column.end(), [](const QWidget* A, const QWidget* B) { return A->y() < B->y(); });
  const int width = viewport()->width();
  int y = 0;
  for (QWidget* w : column) {
    w->setGeometry(0, y, width, w->height());
    y += w->height();
  }
  // The content fills at least the viewport; without auto-scroll it is exactly as high, which
  // leaves nothing to scroll.
  const int height = FAutoScroll ? std::max(y, viewport()->height()) : viewport()->height();
  FContent->resize(width, height);
  if (!FAutoScroll) verticalScrollBar()->setValue(0);
  FAligning = false;
}

int TKPageViewerPage::VertScrollPosition() const { return verticalScrollBar()->value(); }

void TKPageViewerPage::SetVertScrollPosition(int AValue) { verticalScrollBar()->setValue(AValue); }

bool TKPageViewerPage::eventFilter(QObject* AWatched, QEvent* AEvent) {
  if (AWatched == viewport()) {
    if (AEvent->type() == QEvent::Resize) Realign();
    return QScrollArea::eventFilter(AWatched, AEvent);
  }
  if (AWatched == FContent) {
    if (AEvent->type() == QEvent::ChildAdded) {
      Watch(static_cast<QChildEvent*>(AEvent)->child());
      Realign();
    } else if (AEvent->type() == QEvent::ChildRemoved) {
      Realign();
    }
    // The scroll area follows the content's resizing to update its scroll range, so the event has
    // to go on to it.
    return QScrollArea::eventFilter(AWatched, AEvent);
  }
  // a widget of the column
  if (AWatched->parent() == FContent) switch (AEvent->type()) {
      // Moves are not among these events: a changed top takes effect at the next Realign.
      case QEvent::Resize:
      case QEvent::Show:
      case QEvent::Hide:
        Realign();
        break;
      default:
        break;
    }
  return QScrollArea::eventFilter(AWatched, AEvent);
}

void TKPageViewerPage::wheelEvent(QWheelEvent* AEvent) {
  if (!OnMouseWheelDown && !OnMouseWheelUp) {
    QScrollArea::wheelEvent(AEvent);
    return;
  }
  // Whole notches go to the handlers; a fine wheel gathers its steps into notches.
  FWheelRest += AEvent->angleDelta().y();
  bool declined = false;
  // A delta of 180 calls the up handler once and keeps 60, so a further 60 completes the next
  // notch. One declined notch sends the whole event on to normal scrolling.
  while (FWheelRest >= 120 || FWheelRest <= -120) {
    const bool down = FWheelRest < 0;
    FWheelRest += down ? 120 : -120;
    const std::function<bool()>& handler = down ? OnMouseWheelDown : OnMouseWheelUp;
    if (!handler || !handler()) declined = true;
  }
  if (declined) {
    QScrollArea::wheelEvent(AEvent);
    return;
  }
  AEvent->accept();
}

// ---------------------------------------------------------------------------------------------

TKPageViewer::TKPageViewer(QWidget* AParent) : QStackedWidget(AParent) { setFrameShape(QFrame::NoFrame); }

TKPageViewerPage* TKPageViewer::AddPage() {
  auto* page = new TKPageViewerPage(this);
  // The colour is copied once; a later change of the viewer's FillColor does not reach existing
  // pages.
  page->FillColor = FillColor;
  addWidget(page);
  return page;
}

TKPageViewerPage* TKPageViewer::Page(int AIndex) const { return qobject_cast<TKPageViewerPage*>(widget(AIndex)); }

TKPageViewerPage* TKPageViewer::ActivePage() const { return qobject_cast<TKPageViewerPage*>(currentWidget()); }

void TKPageViewer::SetActivePage(TKPageViewerPage* APage) {
  if (APage && indexOf(APage) >= 0) setCurrentWidget(APage);
}

void TKPageViewer::SetFrameLeft(bool AValue) {
  FFrameLeft = AValue;
  // The margin keeps the pages off the pixel column where paintEvent draws the line.
  setContentsMargins(AValue ? 1 : 0, 0, 0, 0);
  update();
}

void TKPageViewer::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), TColorToQColor(FillColor));
  if (FFrameLeft) p.fillRect(0, 0, 1, height(), TColorToQColor(FrameColor));
}

void TKPageViewer::resizeEvent(QResizeEvent* AEvent) {
  QStackedWidget::resizeEvent(AEvent);
  if (OnResize) OnResize(this);
}
