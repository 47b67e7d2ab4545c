#pragma once
// The brush row that the text, fill, border, sketch and progress-bar frames share: a button that
// picks the brush style, a dial for the linear gradient's angle, and either a swatch of colour A
// (solid) or a track whose two thumbs are the gradient's two stops. The stops' colours live in two
// hidden colour buttons whose galleries drop down from the swatch or from a thumb clicked without
// moving; a right click on a thumb picks that stop's opacity from a menu of presets.
//
// The row shows exactly two stops and writes exactly two: a brush that holds one or three is
// rebuilt with two at the first change. Fractions are shown as whole percentages, rounded, so a
// stored whole percentage shows as itself and is written back unchanged.

#include <QWidget>

#include "uikit/UKWidgets.h"

class QAction;
class QColorDialog;
class QMenu;
class QPainter;
class TKColorButton;
class TKGearDial;
class TKPaintButton;
class TKStopsBrush;
class TKTwoThumbTrackBar;

// The glyph of the brush-style button for style ATag (0 solid, 1 linear, 2 radial, 3 picture of
// another object, 4 erase) on the content rectangle ARect.
void PaintBrushTypeGlyph(QPainter& APainter, int ATag, const QRect& ARect);
// A TColor (0x00BBGGRR) as an opaque colour; the top byte plays no part.
QColor OpaqueColor(uint32_t AColor);
// A fraction shown as a whole percentage (rounded half to even).
int ShownPercent(double AFraction);

class TKBrushEditor : public QWidget {
  Q_OBJECT
public:
  // AWithTextStyles: the text frame's two more styles ("Media Library", "Erase Background").
  explicit TKBrushEditor(QWidget* AParent, bool AWithTextStyles = false);

  TKPaintButton* btnType;
  QMenu* pmType;
  QAction* Solid1;
  QAction* LinearGradient1;
  QAction* RadialGradient1;
  QAction* MediaBitmap1 = nullptr;
  QAction* EraseBackground1 = nullptr;
  TKGearDial* edAngle;
  QMenu* pmAngle;
  TKPanel* panelColor;
  TKTwoThumbTrackBar* trackGA;
  TKPaintButton* btnColor;
  TKColorButton* edColorA;
  TKColorButton* edColorB;
  QMenu* pmColorA;
  QMenu* pmColorB;

  int FStartDragValueA = 0;
  int FStartDragValueB = 0;
  // 1 while the carrying frame fills the row.
  int Tag = 0;

  // The carrying frame's change handler.
  TNotifyEvent OnChange;
  // Runs after UpdateInterface, for the styles the carrying frame adds.
  std::function<void()> OnUpdateInterface;

  // The set-up of the frame's Init: the shared colour dialog behind "More colors...".
  void Init(QColorDialog* AColorDialog);

  // Showing, step 1 and 2: the style and the angle.
  void ShowStyle(const TKStopsBrush& ABrush);
  // Showing, step 3 and 4: the two stops.
  void ShowStops(const TKStopsBrush& ABrush);
  // Applying, step 1 and 2: style, angle and exactly two stops.
  void ApplyStyle(TKStopsBrush& ABrush) const;
  void ApplyStops(TKStopsBrush& ABrush) const;
  // Thumb colours := colour A.
  void SetThumbColors();
  // Repaints the style button, the track and (ASwatch) the solid swatch.
  void Refresh(bool ASwatch = true);
  // The style shown (btnType's Tag).
  int BrushStyle() const;
  void SetBrushStyle(int AStyle);

  void UpdateInterface();

  // Handlers.
  void Solid1Click(QObject* ASender);
  void N01Click(QObject* ASender);
  void Opacity01Click(QObject* ASender);
  void MenuItem1Click(QObject* ASender);
  void trackGAMouseDown(Qt::MouseButton AButton, const QPoint& APos);
  void trackGAStartDragButton();
  void trackGALastChange();
  void TrackGradientPaintTrack(QPainter* G, const QRect& ARect, const QRect& AThumb2R);
  void btnTypePaintContent(QPainter* ACanvas, const QRect& ARect);
  void btnColorPaintContent(QPainter* ACanvas, const QRect& ARect);

private:
  void Changed(QObject* ASender);
  static void CheckOpacityItem(QMenu* AMenu, int ATag);
};
