// The capture window's drawing mode: a translucent layer over the capture area that shows the
// drawer's annotations, takes the mouse for drawing, and carries the text box of the text tool.
// The layer is rebuilt whole at every change; the window paints it as it stands.

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QWindow>
#include <algorithm>

#include "foundation/UKScreen.h"
#include "foundation/UKSettings.h"
#include "foundation/UKStyle.h"
#include "platform/screen/XCompositor.h"
#include "recorder/UKDrawer.h"
#include "recorder/UKRecordDrawer.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKRecorder.h"
#include "recorder/UKRecorderLayout.h"

namespace {

// Read from the settings at each call, so a colour changed during text entry shows at the next
// rebuild of the layer.
QColor TextColour() { return TColorToQColor(Settings.DrawColors[dtText]); }

// Dark behind light text and grey behind dark text, so typed text always reads.
QColor TextBoxFill(const QColor& AText) {
  // The average of the three channels decides: yellow (255, 255, 0) gives 170 and a black fill,
  // blue (0, 0, 255) gives 85 and a grey one.
  return (AText.red() + AText.green() + AText.blue()) / 3 > 125 ? QColor(0, 0, 0) : QColor(0x64, 0x64, 0x64);
}

QSize Measure(const QFontMetrics& AMetrics, int AWidth, const QString& AText) {
  // The height of 1 << 20 leaves wrapped text practically unlimited, so only the width shapes the
  // result. A width of zero or less, possible close to the window's right edge, counts as 1.
  const QRect r = AMetrics.boundingRect(QRect(0, 0, std::max(1, AWidth), 1 << 20), Qt::TextWordWrap, AText);
  return r.size() + QSize(2, 2);
}

// The pixels a window without a compositor shows: those the layer really paints.
QRegion PaintedRegion(const QImage& ALayer) {
  // One rectangle per run of painted pixels in a row, collected from top to bottom and left to
  // right without overlap, the order QRegion::setRects requires.
  QList<QRect> rects;
  for (int y = 0; y < ALayer.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(ALayer.constScanLine(y));
    int x = 0;
    while (x < ALayer.width()) {
      while (x < ALayer.width() && qAlpha(row[x]) <= 1) ++x;
      const int start = x;
      while (x < ALayer.width() && qAlpha(row[x]) > 1) ++x;
      // Painted pixels 3 to 5 of a row give a rectangle at x 3 with width 3. The test drops the
      // empty run left at a row's end. Alpha 1 counts as unpainted because it is the layer's base
      // fill.
      if (x > start) rects << QRect(start, y, x - start, 1);
    }
  }
  QRegion region;
  region.setRects(rects.constData(), int(rects.size()));
  return region;
}

}  // namespace

void TrecordWindow::BuildDrawMode() {
  edMemo = new QPlainTextEdit(this);
  edMemo->setObjectName(QStringLiteral("edMemo"));
  edMemo->hide();
  edMemo->setFrameShape(QFrame::NoFrame);
  edMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The margin is off so that the size Measure finds for the text is not reduced by the document's
  // own border.
  edMemo->document()->setDocumentMargin(0);
  // the layer draws the box, its fill and its caret; the box paints only into the layer
  edMemo->setCursorWidth(0);
  edMemo->setAutoFillBackground(false);
  edMemo->viewport()->setAutoFillBackground(false);
  edMemo->viewport()->setCursor(Qt::PointingHandCursor);
  // Both are watched: mouse and paint events arrive at the viewport, focus changes at the edit
  // itself.
  edMemo->installEventFilter(this);
  edMemo->viewport()->installEventFilter(this);
  connect(edMemo, &QPlainTextEdit::textChanged, this, [this] { edMemoChange(); });
  connect(edMemo, &QPlainTextEdit::cursorPositionChanged, this, [this] {
    // Outside text entry a caret movement changes nothing that is shown.
    if (TimerText->isActive()) Paint();
  });
  TimerText = new QTimer(this);
  TimerText->setInterval(50);
  connect(TimerText, &QTimer::timeout, this, [this] { TimerTextTimer(); });
}

void TrecordWindow::SetDrawMode(bool ADrawMode) {
  FDrawMode = ADrawMode;
  // At a width of 110 the panel ends before the Width label at 114, which leaves just the glyph
  // and the Screen button in view.
  panel->resize(ScalePPI(ADrawMode ? 110 : 330), panel->height());
  // The minimum follows the panel: at a scale of 1 it falls from 356 to 136 pixels in drawing
  // mode.
  setMinimumSize(std::max(50, panel->geometry().right() + 1 + 16), std::max(50, panel->geometry().bottom() + 1 + 16));
  if (ADrawMode) {
    // Sets the click-through flag and the cursor for the current tool; operation 0 runs no undo,
    // redo or clear.
    UpdateDrawerTool(0);
  } else if (windowHandle() && (windowFlags() & Qt::WindowTransparentForInput)) {
    // setWindowFlags would hide the window. Overriding the stored flags and handing them to the
    // native window changes the input behaviour while it stays on the screen.
    overrideWindowFlags(windowFlags() & ~Qt::WindowTransparentForInput);
    windowHandle()->setFlags(windowFlags());
  }
  if (!ADrawMode) unsetCursor();
  UpdateRegion();
  // Text still being typed goes to the drawer on every switch of the mode, in either direction.
  CancelEditTexttMode();
  if (panel->isVisibleTo(this)) {
    panel->hide();
    panel->show();
  }
  Paint();
}

void TrecordWindow::UpdateDrawerTool(uint8_t AspecialOperation) {
  if (!drawer) return;
  // dtNone lets every click through to the applications below
  const bool through = FDrawMode && CurrentDrawTool() == dtNone;
  // The flags are touched only when the wanted state differs from the present one, so repeated
  // calls with the same tool leave the native window alone.
  if (bool(windowFlags() & Qt::WindowTransparentForInput) != through) {
    overrideWindowFlags(through ? windowFlags() | Qt::WindowTransparentForInput
                                : windowFlags() & ~Qt::WindowTransparentForInput);
    if (windowHandle()) windowHandle()->setFlags(windowFlags());
  }
  if (FDrawMode) setCursor(CurrentDrawTool() == dtNone ? Qt::ArrowCursor : Qt::CrossCursor);
  // Typed text is handed over before the operation runs, so undo, redo or clear comes after it.
  if (AspecialOperation != 0) CancelEditTexttMode();
  drawer->DoSpecialOperation(AspecialOperation);
  Paint();
}

// The single way to bring a change onto the screen in drawing mode: rebuild the layer, fit the
// window's shape to it, then ask for a repaint. In normal mode it only asks for the repaint.
void TrecordWindow::Paint() {
  if (!FDrawMode) {
    update();
    return;
  }
  BuildLayer();
  if (!CompositorRunning()) {
    // Nothing blends the layer: only the painted pixels (and the panel) are part of the window.
    QRegion shape = PaintedRegion(FLayer);
    // The panel is a widget of its own and not part of the layer, so its area has to be added.
    if (panel->isVisibleTo(this)) shape += panel->geometry();
    if (shape.isEmpty()) shape = QRegion(-1, -1, 1, 1);
    setMask(shape);
  } else if (!mask().isEmpty()) {
    // A mask left from normal mode, or from a time without a compositor, would cut the layer down
    // to the old shape.
    clearMask();
  }
  update();
}

// Builds from the bottom up: base and annotations, then the text box, then border and handles on
// top. It changes only the image; Paint or paintEvent brings it to the window.
void TrecordWindow::BuildLayer() {
  const int W = width(), H = height();
  if (FLayer.size() != size()) FLayer = QImage(size(), QImage::Format_ARGB32_Premultiplied);
  // alpha 1: invisible, yet every pixel of the capture area takes the mouse
  if (drawer)
    drawer->DrawLayer(FLayer, 0x01000000);
  else
    FLayer.fill(0x01000000);
  QPainter p(&FLayer);
  if (edMemo->isVisibleTo(this)) RenderTextBox(p);
  // A screenshot gets the annotations without border or handles.
  if (drawer && !screenshotmode) {
    const bool recordPage = KRecorder && KRecorder->ActivePage() == 1;
    if (!(Settings.FullScreen && recordPage)) drawer->DrawBorder(&p, W - 1, H - 1);
    // With dtNone the window takes no mouse input, so there are no handles to offer.
    if (!Settings.FullScreen && CurrentDrawTool() != dtNone && !recordPage) drawer->DrawHandles(&p, W, H, 8, 1);
  }
}

void TrecordWindow::RenderTextBox(QPainter& APainter) {
  const QRect box = edMemo->geometry();
  const QColor text = TextColour();
  QImage image(box.size(), QImage::Format_ARGB32_Premultiplied);
  QColor fill = TextBoxFill(text);
  // About half opaque, so the screen below still shows through the box.
  fill.setAlpha(128);
  image.fill(fill);
  {
    QPainter p(&image);
    // TextBoxEvent swallows the box's paint events unless this flag is set, so it has to surround
    // the render call closely.
    FRenderingMemo = true;
    // DrawChildren alone leaves out the widget's own background, which keeps the fill laid down
    // above.
    edMemo->render(&p, QPoint(), QRegion(), QWidget::DrawChildren);
    FRenderingMemo = false;
    // the caret shows 250 ms and hides 250 ms
    if (TimerTextTag % 10 < 5) {
      const QFontMetrics metrics(edMemo->font());
      QPoint at(1, 0);
      if (!edMemo->toPlainText().isEmpty()) at = edMemo->cursorRect().topLeft() + QPoint(1, 0);
      p.fillRect(QRect(at.x(), at.y() + 1, 1, metrics.boundingRect(QLatin1Char('W')).height()), text);
    }
  }
  APainter.drawImage(box.topLeft(), image);
}

void TrecordWindow::StartTextEntry(int X, int Y) {
  // Updates are held back so that the half-prepared box is not painted between clearing, moving
  // and showing.
  setUpdatesEnabled(false);
  {
    // Without the blocker, clearing the old text would run edMemoChange while position and font
    // still belong to the last entry.
    const QSignalBlocker quiet(edMemo);
    edMemo->clear();
    edMemo->move(X, Y);
    const QFont font = DrawTextFont(Settings.DrawSizes[dtText], false);
    edMemo->setFont(font);
    QPalette colours = edMemo->palette();
    colours.setColor(QPalette::Text, TextColour());
    colours.setColor(QPalette::Base, Qt::transparent);
    edMemo->setPalette(colours);
    edMemo->resize(Measure(QFontMetrics(font), 1000, QStringLiteral("Wq")));
    edMemo->show();
  }
  setUpdatesEnabled(true);
  // a window the manager does not manage takes the keyboard itself
  activateWindow();
  if (windowHandle()) windowHandle()->requestActivate();
  edMemo->setFocus();
  // Starting at 0 makes the caret visible straight away.
  TimerTextTag = 0;
  // The running timer is also the mark of an open text entry; the other methods test isActive for
  // it.
  TimerText->start();
}

void TrecordWindow::edMemoChange() {
  // Changes to a hidden box do not belong to a text entry and must not resize it.
  if (!edMemo->isVisibleTo(this)) return;
  const QFont font = DrawTextFont(Settings.DrawSizes[dtText], false);
  if (edMemo->font() != font) edMemo->setFont(font);
  const QFontMetrics metrics(font);
  const QSize least = Measure(metrics, 1000, QStringLiteral("WWW"));
  // Wraps at the room left to the window's edge: at a width of 856 and a box at x 600 that is 253
  // pixels. The added W reserves space for the next letter.
  const QSize text = Measure(metrics, width() - 3 - edMemo->x(), edMemo->toPlainText() + QLatin1Char('W'));
  // the box never narrows
  edMemo->resize(std::max({text.width(), least.width(), edMemo->width()}), std::max(text.height(), least.height()));
  Paint();
}

void TrecordWindow::MoveTextBox(const QPoint& ADelta) {
  setUpdatesEnabled(false);
  QRect g = edMemo->geometry().translated(ADelta);
  // In a window 856 wide a box of 200 goes no further right than 655, which keeps the last pixel
  // column free for the border.
  if (g.left() + g.width() > width() - 1) g.moveLeft(width() - g.width() - 1);
  if (g.top() + g.height() > height() - 1) g.moveTop(height() - g.height() - 1);
  // Checked after the right and bottom limits, so a box larger than the window ends up at 1, 1
  // with its beginning in view.
  if (g.left() < 1) g.moveLeft(1);
  if (g.top() < 1) g.moveTop(1);
  edMemo->move(g.topLeft());
  setUpdatesEnabled(true);
  Paint();
}

void TrecordWindow::TimerTextTimer() {
  ++TimerTextTag;
  Paint();
}

void TrecordWindow::CancelEditTexttMode() {
  if (drawer && TimerText->isActive()) {
    // Stopped before the box is hidden: hiding takes its focus away, and the focus handler would
    // otherwise call this method again.
    TimerText->stop();
    const QRect g = edMemo->geometry();
    const QString text = edMemo->toPlainText();
    edMemo->hide();
    // The rectangle lies one pixel inside the box: one at 100, 50 of 60 × 20 passes 101, 51, 159,
    // 69. The text is passed on even when it is empty.
    drawer->UpdateLastText(text, g.left() + 1, g.top() + 1, g.left() + g.width() - 1, g.top() + g.height() - 1);
  }
  // Sent whether or not text was open, so the callers need not check first.
  if (drawer) drawer->MouseUp(Qt::LeftButton, {}, 0, 0);
  TimerText->stop();
  edMemo->hide();
}

// Returning true uses the event up, false lets the box handle it. The mouse only drags the box and
// never places its caret.
bool TrecordWindow::TextBoxEvent(QEvent* AEvent) {
  switch (AEvent->type()) {
    case QEvent::Paint: return !FRenderingMemo;
    case QEvent::MouseButtonPress: {
      auto* e = static_cast<QMouseEvent*>(AEvent);
      if (e->button() != Qt::LeftButton) return true;
      FMemoDrag = true;
      FDragPoint = e->globalPosition().toPoint();
      return true;
    }
    case QEvent::MouseMove: {
      auto* e = static_cast<QMouseEvent*>(AEvent);
      if (!FMemoDrag) return true;
      const QPoint now = e->globalPosition().toPoint();
      // Passes only the distance since the last move, in global coordinates because the box itself
      // moves under the pointer.
      MoveTextBox(now - FDragPoint);
      FDragPoint = now;
      return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      FMemoDrag = false;
      return true;
    case QEvent::FocusOut:
      // Focus lost because the whole window became inactive is left to changeEvent; other losses
      // end the entry here.
      if (TimerText->isActive() && static_cast<QFocusEvent*>(AEvent)->reason() != Qt::ActiveWindowFocusReason) {
        CancelEditTexttMode();
        Paint();
      }
      return false;
    default: return false;
  }
}

void TrecordWindow::changeEvent(QEvent* AEvent) {
  QWidget::changeEvent(AEvent);
  // Leaving for another window commits the typed text. TimerText is tested for null because change
  // events can arrive during construction.
  if (AEvent->type() == QEvent::ActivationChange && !isActiveWindow() && TimerText && TimerText->isActive()) {
    CancelEditTexttMode();
    Paint();
  }
}

// Returns true when the press is used up; false hands it to mousePressEvent, which starts a
// resize. Without a drawer nothing is used up.
bool TrecordWindow::DrawPress(QMouseEvent* AEvent) {
  if (!drawer) return false;
  // A press during text entry only ends the entry; a new shape or text needs a further press.
  if (TimerText->isActive()) {
    CancelEditTexttMode();
    Paint();
    return true;
  }
  const QPoint at = AEvent->position().toPoint();
  if (AEvent->button() == Qt::LeftButton &&
      RecordWindowHitTest(at.x(), at.y(), width(), height(), panel->isVisibleTo(this), Settings.FullScreen) != HTCLIENT)
    return false;
  // No entry is open at this point, so this only hides the box and sends the drawer a release
  // before the new press.
  CancelEditTexttMode();
  if (KRecorder) KRecorder->KeepWindowsTopMost();
  if (drawerbuttons && drawerbuttons->isVisible()) drawerbuttons->raise();
  if (drawer->MouseDown(AEvent->button(), AEvent->modifiers(), at.x(), at.y())) {
    // The text tool opens the box where the press landed, once the drawer has accepted the press.
    if (CurrentDrawTool() == dtText) {
      StartTextEntry(at.x(), at.y());
    } else {
      edMemo->hide();
      TimerText->stop();
    }
  }
  Paint();
  return true;
}

bool TrecordWindow::DrawMove(QMouseEvent* AEvent) {
  if (!drawer) return false;
  const QPoint at = AEvent->position().toPoint();
  // A running stroke gets all moves, even over the handles; the layer is rebuilt only when the
  // drawer reports a change.
  if (drawer->Dragging()) {
    if (drawer->MouseMove(AEvent->modifiers(), at.x(), at.y())) Paint();
    return true;
  }
  // Over the frame or a handle the move is declined, and mouseMoveEvent then sets the resize
  // cursor.
  if (RecordWindowHitTest(at.x(), at.y(), width(), height(), panel->isVisibleTo(this), Settings.FullScreen) != HTCLIENT)
    return false;
  setCursor(CurrentDrawTool() == dtNone ? Qt::ArrowCursor : Qt::CrossCursor);
  return true;
}

bool TrecordWindow::DrawRelease(QMouseEvent* AEvent) {
  if (!drawer) return false;
  const QPoint at = AEvent->position().toPoint();
  // Every button's release is passed on, and a repaint follows only if the drawer asks for it by
  // returning true.
  if (drawer->MouseUp(AEvent->button(), AEvent->modifiers(), at.x(), at.y())) Paint();
  return true;
}
