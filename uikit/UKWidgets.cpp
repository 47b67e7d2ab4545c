/*
 * Implements the kit's basic controls on top of Qt widgets, with helpers for centring forms, tags
 * and captions. The setters store a value and then repaint, resize or rebuild what depends on it,
 * and the paint handlers draw from those stored values and the colour fields. User actions leave
 * the controls as signals, some of which also fire when code changes a value. Glyphs are drawn
 * through the shared glyph table, so the controls here hold only an index and a colour.
 */
#include "uikit/UKWidgets.h"

#include <QAction>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionToolButton>

#include "uikit/UKIcons.h"

// Centres on the owner's frame if the owner is visible, otherwise on the free area of the form's
// screen. The form's present size is used, so it should have its final size before the call.
void CenterOnForm(QWidget* AForm, const QWidget* AOwner) {
  if (!AForm) return;
  QRect area;
  if (AOwner && AOwner->isVisible())
    area = AOwner->frameGeometry();
  else if (const QScreen* screen = AForm->screen())
    area = screen->availableGeometry();
  if (area.isEmpty()) return;
  // For an owner of 400 by 300 at (100, 100) the centre is (299, 249), and a form of 200 by 100
  // goes to (199, 199).
  AForm->move(area.center() - QPoint(AForm->width() / 2, AForm->height() / 2));
}

// The tag lives in a dynamic property, and an object without one reads as 0. A plain Tag field,
// such as that of TKPaintButton, is separate storage that this does not see.
int TagOf(const QObject* AObject) { return AObject ? AObject->property("Tag").toInt() : 0; }

void SetTag(QObject* AObject, int ATag) {
  if (AObject) AObject->setProperty("Tag", ATag);
}

// Strips the shortcut marks: "&Save && Close" becomes "Save & Close", and a single mark at the
// very end is dropped too.
QString CaptionText(const QString& ACaption) {
  QString text;
  text.reserve(ACaption.size());
  for (qsizetype i = 0; i < ACaption.size(); ++i) {
    if (ACaption[i] == QLatin1Char('&')) {
      if (i + 1 < ACaption.size() && ACaption[i + 1] == QLatin1Char('&')) {
        text += QLatin1Char('&');
        // Steps over the second mark of the pair, which would otherwise be read as the start of a
        // new one.
        ++i;
      }
      continue;
    }
    text += ACaption[i];
  }
  return text;
}

// ---- TKLabel -------------------------------------------------------------------------------------

TKLabel::TKLabel(QWidget* AParent) : QLabel(AParent) { setTextFormat(Qt::PlainText); }

void TKLabel::SetCaption(const QString& ACaption) {
  // The caption is kept with its marks, while the label shows the text without them.
  FCaption = ACaption;
  setText(CaptionText(ACaption));
  if (AutoSize) adjustSize();
}

// ---- TKPanel -------------------------------------------------------------------------------------

TKPanel::TKPanel(QWidget* AParent) : QWidget(AParent) {}

void TKPanel::SetHeight(int AValue) {
  const int h = std::max(0, AValue);
  // The height alone is not enough to return early: a panel may have it by chance while its limits
  // still let a layout change it.
  if (h == height() && minimumHeight() == h && maximumHeight() == h) return;
  setFixedHeight(h);
  // A hidden widget gets its resize event only when it is shown.
  if (!isVisible()) Resize();
}

void TKPanel::resizeEvent(QResizeEvent* AEvent) {
  QWidget::resizeEvent(AEvent);
  Resize();
}

void TKPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  if (!Transparent) p.fillRect(rect(), TColorToQColor(FillColor, FillColorAlpha));
  // The fill is done by now, so a panel without a frame still gets its background.
  if (FrameWidth <= 0 || FrameSides == 0) return;
  const QColor frame = TColorToQColor(FrameColor, FrameColorAlpha);
  const int w = FrameWidth;
  if (FrameSides & fsLeft) p.fillRect(0, 0, w, height(), frame);
  if (FrameSides & fsTop) p.fillRect(0, 0, width(), w, frame);
  if (FrameSides & fsRight) p.fillRect(width() - w, 0, w, height(), frame);
  if (FrameSides & fsBottom) p.fillRect(0, height() - w, width(), w, frame);
}

// ---- TKCharImage ---------------------------------------------------------------------------------

TKCharImage::TKCharImage(QWidget* AParent) : QWidget(AParent) { setAttribute(Qt::WA_TranslucentBackground); }

void TKCharImage::SetImageIndex(int AIndex) {
  if (AIndex == FImageIndex) return;
  FImageIndex = AIndex;
  update();
}

void TKCharImage::SetRotationAngle(int AValue) {
  if (AValue == FRotationAngle) return;
  FRotationAngle = AValue;
  update();
}

void TKCharImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF r = rect();
  // The painter turns around its origin, so the centre is moved there first and back afterwards;
  // otherwise the glyph would swing out of the widget.
  p.translate(r.center());
  p.rotate(FRotationAngle);
  p.translate(-r.center());
  QColor c = TColorToQColor(ImageColor, ImageColorAlpha);
  // Dimming multiplies the colour's own alpha, so a glyph at 0.5 goes down to 0.2 when disabled.
  if (!isEnabled()) c.setAlphaF(c.alphaF() * 0.4);
  PaintGlyph(p, FImageIndex, r, c);
}

void TKCharImage::mousePressEvent(QMouseEvent* AEvent) {
  FPressed = AEvent->button() == Qt::LeftButton;
  AEvent->accept();
}

void TKCharImage::mouseReleaseEvent(QMouseEvent* AEvent) {
  // A click needs a left press and a left release inside the widget; dragging off before letting
  // go cancels it.
  const bool click = FPressed && AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint());
  FPressed = false;
  AEvent->accept();
  if (click) Q_EMIT Click();
}

// ---- TKCheckBox ----------------------------------------------------------------------------------

TKCheckBox::TKCheckBox(QWidget* AParent) : QAbstractButton(AParent) {
  setCheckable(true);
  setAttribute(Qt::WA_Hover);
  // Click follows the change of state, not the mouse, so setChecked from code emits it too
  // whenever the state really changes.
  connect(this, &QAbstractButton::toggled, this, [this] { Q_EMIT Click(); });
}

void TKCheckBox::enterEvent(QEnterEvent* AEvent) {
  QAbstractButton::enterEvent(AEvent);
  // The hot colours depend on underMouse at paint time, so entering and leaving must each ask for
  // a repaint.
  update();
}

void TKCheckBox::leaveEvent(QEvent* AEvent) {
  QAbstractButton::leaveEvent(AEvent);
  update();
}

QSize TKCheckBox::sizeHint() const {
  if (text().isEmpty()) return {ShapeSize, ShapeSize};
  const QFontMetrics fm(font());
  // The gap of 6 px must match the text offset in paintEvent, or the text would be cut short at
  // its preferred size.
  return {ShapeSize + 6 + fm.horizontalAdvance(text()), std::max(ShapeSize, fm.height())};
}

void TKCheckBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const bool withText = !text().isEmpty();
  if (withText) {
    QColor c = TColorToQColor(clBtnText);
    if (!isEnabled()) c = TColorToQColor(clGrayText);
    p.setPen(c);
    const QRect textRect = rect().adjusted(ShapeSize + 6, 0, 0, 0);
    p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter,
               fontMetrics().elidedText(text(), Qt::ElideRight, textRect.width()));
  }
  const TStateColors& fill = isChecked() ? CheckedFill : UncheckedFill;
  const TStateColors& frame = isChecked() ? CheckedFrame : UncheckedFrame;
  // Pressed outranks hot, and the same choice serves both the fill and the frame.
  auto pick = [&](const TStateColors& s) {
    if (isDown()) return TColorToQColor(s.Pressed, s.PressedAlpha);
    if (underMouse()) return TColorToQColor(s.Hot, s.HotAlpha);
    return TColorToQColor(s.Normal, s.NormalAlpha);
  };
  const qreal size = std::min<qreal>(ShapeSize, std::min(width(), height()));
  // The box shrinks to fit a small widget; it stands at the left edge beside a text and in the
  // middle without one.
  const QRectF box(withText ? 0.0 : (width() - size) / 2.0, (height() - size) / 2.0, size, size);
  const qreal fw = std::max(0, FrameWidth);
  // A pen paints half its width to each side of the path, so a frame of 2 px needs a path 1 px
  // inside the box.
  const QRectF inner = box.adjusted(fw / 2, fw / 2, -fw / 2, -fw / 2);
  p.setBrush(pick(fill));
  p.setPen(fw > 0 ? QPen(pick(frame), fw) : QPen(Qt::NoPen));
  p.drawRoundedRect(inner, 2, 2);
  if (!isChecked()) return;
  QColor mark = TColorToQColor(CheckMarkColor);
  if (!isEnabled()) mark.setAlphaF(0.4);
  QPen pen(mark, std::max<qreal>(1.5, size * 0.14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  QPainterPath tick;
  // The tick's points are fractions of the box: at size 20 it runs from (5, 10.4) through (8.6,
  // 14) to (15.2, 6.4).
  tick.moveTo(box.left() + size * 0.25, box.top() + size * 0.52);
  tick.lineTo(box.left() + size * 0.43, box.top() + size * 0.7);
  tick.lineTo(box.left() + size * 0.76, box.top() + size * 0.32);
  p.setBrush(Qt::NoBrush);
  p.drawPath(tick);
}

// ---- TKSpinEdit ----------------------------------------------------------------------------------

TKSpinEdit::TKSpinEdit(QWidget* AParent) : QDoubleSpinBox(AParent) {
  setDecimals(2);
  setAccelerated(true);
  connect(this, &QDoubleSpinBox::valueChanged, this, [this] {
    // Every change not made through SetValueByCode counts as an edit, including a plain setValue.
    // Change is emitted in both cases.
    if (!FByCode) Modified = true;
    Q_EMIT Change();
  });
}

void TKSpinEdit::SetUnitText(const QString& AText) {
  FUnitText = AText;
  // The unit follows the number after one blank; a unit text that brings its own blank keeps it.
  if (AText.isEmpty())
    setSuffix(QString());
  else if (AText.front().isSpace())
    setSuffix(AText);
  else
    setSuffix(QLatin1Char(' ') + AText);
}

void TKSpinEdit::SetValueByCode(double AValue) {
  // valueChanged fires inside setValue, so the flag has to be up around that call. Clearing
  // Modified afterwards makes the new value the unedited one, even if it equals the old.
  FByCode = true;
  setValue(AValue);
  FByCode = false;
  Modified = false;
}

QString TKSpinEdit::textFromValue(double AValue) const {
  // Whole numbers show no decimals; fractions show as many as they need.
  QString text = locale().toString(AValue, 'f', decimals());
  const QString point = locale().decimalPoint();
  // Zeros are cut only behind a decimal point: 2.50 becomes 2.5 and 3.00 becomes 3, but with
  // decimals set to 0 a value of 100 must not shrink to 1.
  if (text.contains(point)) {
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(point)) text.chop(point.size());
  }
  if (!isGroupSeparatorShown()) text.remove(locale().groupSeparator());
  return text;
}

void TKSpinEdit::keyPressEvent(QKeyEvent* AEvent) {
  // The spin box handles the key first, so receivers of KeyDown find its effect already in the
  // editor.
  QDoubleSpinBox::keyPressEvent(AEvent);
  Q_EMIT KeyDown(AEvent->key());
}

void TKSpinEdit::focusOutEvent(QFocusEvent* AEvent) {
  // The base class first takes over any typed text still pending, so the value is settled when
  // Exit goes out.
  QDoubleSpinBox::focusOutEvent(AEvent);
  Q_EMIT Exit();
}

// ---- TKTrackBar ----------------------------------------------------------------------------------

TKTrackBar::TKTrackBar(QWidget* AParent, Qt::Orientation AOrientation) : QSlider(AOrientation, AParent) {
  setFocusPolicy(Qt::NoFocus);
  setCursor(Qt::PointingHandCursor);
  connect(this, &QSlider::valueChanged, this, [this] { Q_EMIT Change(); });
}

void TKTrackBar::mousePressEvent(QMouseEvent* AEvent) {
  if (JumpToClick && AEvent->button() == Qt::LeftButton && maximum() > minimum()) {
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this);
    const QPoint at = AEvent->position().toPoint();
    // A press on the handle itself must not shift the value; it only starts a normal drag.
    if (!handle.contains(at)) {
      const bool horizontal = orientation() == Qt::Horizontal;
      const int span = horizontal ? width() - handle.width() : height() - handle.height();
      // The handle is centred on the mouse. With a horizontal bar 210 wide, a handle of 10 and a
      // range of 0 to 100, a press at 105 gives position 100 of 200, hence value 50.
      const int pos = horizontal ? at.x() - handle.width() / 2 : at.y() - handle.height() / 2;
      setValue(QStyle::sliderValueFromPosition(minimum(), maximum(), pos, std::max(1, span),
                                               horizontal ? opt.upsideDown : !opt.upsideDown));
    }
  }
  // The base class sees the press after the jump, when the handle is already under the mouse, so
  // the same press can go on as a drag.
  QSlider::mousePressEvent(AEvent);
}

// ---- TKCircleProgress ----------------------------------------------------------------------------

TKCircleProgress::TKCircleProgress(QWidget* AParent) : QWidget(AParent) {}

void TKCircleProgress::SetValue(int AValue) {
  const int v = std::clamp(AValue, 0, 100);
  if (v == FValue) return;
  FValue = v;
  update();
}

void TKCircleProgress::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal side = std::min(width(), height());
  // Capping the ring at a quarter of the side keeps a hole in the middle even in a tiny widget.
  const qreal rw = std::min<qreal>(RingWidth, side / 4);
  const QRectF ring((width() - side) / 2 + rw / 2, (height() - side) / 2 + rw / 2, side - rw, side - rw);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(TColorToQColor(clBtnShadow), rw));
  p.drawEllipse(ring);
  if (FValue > 0) {
    p.setPen(QPen(TColorToQColor(clHighlight), rw, Qt::SolidLine, Qt::FlatCap));
    // Arc angles are in sixteenths of a degree, counted from three o'clock. The start at 90
    // degrees is the top and a negative span runs clockwise: 25 percent gives -1440, a quarter
    // turn.
    p.drawArc(ring, 90 * 16, -FValue * 360 * 16 / 100);
  }
  QFont f = font();
  f.setPixelSize(std::max(8, int(side * 0.22)));
  f.setBold(true);
  p.setFont(f);
  p.setPen(TColorToQColor(clWindowText));
  p.drawText(rect(), Qt::AlignCenter, QString::number(FValue) + QLatin1Char('%'));
}

// ---- TKGlyphButton -------------------------------------------------------------------------------

TKGlyphButton::TKGlyphButton(QWidget* AParent) : QToolButton(AParent) {
  setAutoRaise(true);
  setCursor(Qt::PointingHandCursor);
}

void TKGlyphButton::SetGlyphIndex(int AIndex) {
  FGlyphIndex = AIndex;
  // The colour is fixed into the icon here, so after changing GlyphColor this must be called
  // again, even with the same index.
  setIcon(GlyphIcon(AIndex, TColorToQColor(GlyphColor)));
}

void TKGlyphButton::BindAction(QAction* AAction) {
  if (FAction) disconnect(FAction, nullptr, this, nullptr);
  FAction = AAction;
  if (!AAction) return;
  // A tooltip present before the binding belongs to the button and stays; otherwise ActionChanged
  // copies the action's.
  FOwnHint = !toolTip().isEmpty();
  connect(AAction, &QAction::changed, this, &TKGlyphButton::ActionChanged);
  // The button does not own the action, so the pointer is cleared when the action is destroyed.
  connect(AAction, &QObject::destroyed, this, [this] { FAction = nullptr; });
  connect(this, &QToolButton::clicked, AAction, [AAction] { AAction->trigger(); });
  // Takes over the action's present state at once instead of waiting for its next change.
  ActionChanged();
}

// Takes the button's area from the style and insets it by the style's frame width, so the meter
// stays clear of the border under whichever style is active.
QRect TKGlyphButton::ContentRect() const {
  QStyleOptionToolButton option;
  initStyleOption(&option);
  QRect r = style()->subControlRect(QStyle::CC_ToolButton, &option, QStyle::SC_ToolButton, this);
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this);
  return r.adjusted(frame, frame, -frame, -frame);
}

void TKGlyphButton::paintEvent(QPaintEvent* AEvent) {
  // The button is painted first, so the meter lies on top of the face and icon.
  QToolButton::paintEvent(AEvent);
  if (!OnDrawMeter) return;
  QPainter canvas(this);
  OnDrawMeter(canvas, ContentRect());
}

void TKGlyphButton::ActionChanged() {
  if (!FAction) return;
  setEnabled(FAction->isEnabled());
  if (!FOwnHint) setToolTip(FAction->toolTip());
}
