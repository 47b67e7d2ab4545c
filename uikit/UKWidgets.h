#pragma once
// The small widget kit that stands in for the skinned controls: a painted panel, a glyph image
// that turns, a check box with per-state colours, a spin edit with a unit text, a track bar that
// jumps to the clicked place, a circular progress bar and a glyph button. Colours are TColor
// values, system colours included, resolved through the application's look when painted.

#include <QAbstractButton>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMargins>
#include <QSlider>
#include <QToolButton>
#include <QWidget>
#include <functional>

#include "foundation/UKStyle.h"

class QPainter;

// Centres a form over AOwner when that is showing, else on the screen.
void CenterOnForm(QWidget* AForm, const QWidget* AOwner);

// An event handler that receives the control that raised it.
using TNotifyEvent = std::function<void(QObject* Sender)>;

// The Tag integer of a stock widget, kept as its dynamic property "Tag" (0 when unset).
int TagOf(const QObject* AObject);
void SetTag(QObject* AObject, int ATag);

// A caption written for an accelerator-aware control ("&&" for "&", "&x" marking x) as the text a
// plain label shows.
QString CaptionText(const QString& ACaption);

// A label whose caption follows the accelerator convention ("&&" shows "&") and that sizes itself
// to its caption while AutoSize is on.
class TKLabel : public QLabel {
  Q_OBJECT
public:
  explicit TKLabel(QWidget* AParent = nullptr);
  int Tag = 0;
  bool AutoSize = true;
  QString Caption() const { return FCaption; }
  void SetCaption(const QString& ACaption);

private:
  QString FCaption;
};

// A panel painted in its fill colour with a frame on the chosen sides.
class TKPanel : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int Height READ Height WRITE SetHeight)
public:
  explicit TKPanel(QWidget* AParent = nullptr);

  enum TFrameSide { fsLeft = 1, fsTop = 2, fsRight = 4, fsBottom = 8, fsAll = 15 };
  int Tag = 0;
  int FrameSides = fsAll;
  int FrameWidth = 1;
  TColor FrameColor = clBtnShadow;
  int FrameColorAlpha = 255;
  TColor FillColor = clBtnFace;
  int FillColorAlpha = 255;
  bool Transparent = false;
  // The space the layout rules keep free around the panel's content (not applied by Qt).
  QMargins Margins{3, 3, 3, 3};

  int Height() const { return height(); }
  // Fixes the height, also inside a layout; the layout rules run at once.
  void SetHeight(int AValue);
  // The layout rules of the panel, run on every change of its size.
  virtual void Resize() {}

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void resizeEvent(QResizeEvent* AEvent) override;
};

// A glyph of the glyph collection, turned by RotationAngle degrees about its centre.
class TKCharImage : public QWidget {
  Q_OBJECT
  Q_PROPERTY(int RotationAngle READ RotationAngle WRITE SetRotationAngle)
public:
  explicit TKCharImage(QWidget* AParent = nullptr);

  int Tag = 0;
  TColor ImageColor = clBtnText;
  int ImageColorAlpha = 255;
  int ImageIndex() const { return FImageIndex; }
  void SetImageIndex(int AIndex);
  int RotationAngle() const { return FRotationAngle; }
  void SetRotationAngle(int AValue);

Q_SIGNALS:
  void Click();

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;

private:
  int FImageIndex = -1;
  int FRotationAngle = 0;
  bool FPressed = false;
};

// A painted check box, with its text (when it has one) right of the box. Click fires on every
// change of its state, also one made by code, as the skinned check box did; owners that set it by
// code guard their handler with Tag.
class TKCheckBox : public QAbstractButton {
  Q_OBJECT
public:
  explicit TKCheckBox(QWidget* AParent = nullptr);

  struct TStateColors {
    TColor Normal, Hot, Pressed;
    int NormalAlpha = 255, HotAlpha = 255, PressedAlpha = 255;
  };
  int Tag = 0;
  int ShapeSize = 12;
  int FrameWidth = 1;
  TStateColors CheckedFill{clHighlight, clHighlight, clHighlight};
  TStateColors CheckedFrame{clHighlight, clHighlight, clHighlight};
  TStateColors UncheckedFill{clWindow, clWindow, clWindow};
  TStateColors UncheckedFrame{clBtnText, clBtnText, clBtnText, 50, 150, 255};
  TColor CheckMarkColor = clHighlightText;

  QSize sizeHint() const override;

Q_SIGNALS:
  void Click();

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  bool hitButton(const QPoint& APos) const override { return rect().contains(APos); }
  void enterEvent(QEnterEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;
};

// A numeric edit showing its value followed by a unit text. Modified marks the user's edits and
// is cleared when the value is set by code.
class TKSpinEdit : public QDoubleSpinBox {
  Q_OBJECT
public:
  explicit TKSpinEdit(QWidget* AParent = nullptr);

  int Tag = 0;
  bool Modified = false;
  QString UnitText() const { return FUnitText; }
  void SetUnitText(const QString& AText);
  // Sets the value as the program, not the user.
  void SetValueByCode(double AValue);

Q_SIGNALS:
  // Every change of the value, the user's and the program's.
  void Change();
  void KeyDown(int AKey);
  void Exit();

protected:
  QString textFromValue(double AValue) const override;
  void keyPressEvent(QKeyEvent* AEvent) override;
  void focusOutEvent(QFocusEvent* AEvent) override;

private:
  QString FUnitText;
  bool FByCode = false;
};

// A track bar of integer positions; a press on the track moves the thumb there at once.
class TKTrackBar : public QSlider {
  Q_OBJECT
  Q_PROPERTY(int Value READ Value WRITE SetValue)
public:
  explicit TKTrackBar(QWidget* AParent = nullptr, Qt::Orientation AOrientation = Qt::Horizontal);

  int Tag = 0;
  bool JumpToClick = true;
  int Value() const { return value(); }
  // Clamped to the range; Change fires only when the position moves.
  void SetValue(int AValue) { setValue(AValue); }

Q_SIGNALS:
  void Change();

protected:
  void mousePressEvent(QMouseEvent* AEvent) override;
};

// A ring that fills clockwise with Value (0 to 100) and shows the percentage in its middle.
class TKCircleProgress : public QWidget {
  Q_OBJECT
public:
  explicit TKCircleProgress(QWidget* AParent = nullptr);

  int Value() const { return FValue; }
  // Clamped to 0..100.
  void SetValue(int AValue);
  int RingWidth = 6;

protected:
  void paintEvent(QPaintEvent* AEvent) override;

private:
  int FValue = 0;
};

// A flat button showing a glyph of the glyph collection.
class TKGlyphButton : public QToolButton {
  Q_OBJECT
public:
  explicit TKGlyphButton(QWidget* AParent = nullptr);

  int Tag = 0;
  TColor GlyphColor = clBtnText;
  int GlyphIndex() const { return FGlyphIndex; }
  void SetGlyphIndex(int AIndex);
  // A click runs the action, and the button is enabled exactly when the action is; it keeps its
  // own glyph and caption, and its own hint when it has one (else the action's).
  void BindAction(QAction* AAction);
  QAction* BoundAction() const { return FAction; }
  // Runs after the button has painted its glyph and caption, with the painter and the content area
  // (the button less its frame and any drop-down arrow): meters and figures drawn over the face.
  std::function<void(QPainter& ACanvas, const QRect& ARect)> OnDrawMeter;
  QRect ContentRect() const;

protected:
  void paintEvent(QPaintEvent* AEvent) override;

private:
  void ActionChanged();

  int FGlyphIndex = -1;
  QAction* FAction = nullptr;
  bool FOwnHint = false;
};
