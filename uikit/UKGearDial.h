#pragma once
// The dial that edits an angle: a knob whose pointer shows the value, turned by dragging around it
// or by the wheel, with the value written beside the knob, a menu of preset angles on the right
// button and a double-click the owner answers (the property frames reset the angle with it).

#include <QWidget>
#include <vector>

#include "uikit/UKWidgets.h"

class QAction;
class QMenu;

class TKGearDial : public QWidget {
  Q_OBJECT
public:
  explicit TKGearDial(QWidget* AParent = nullptr);

  int Tag = 0;
  // The range: 0 … 360 or −180 … 180 as the owner needs; 0 points up, values grow clockwise.
  int MinValue() const { return FMinValue; }
  int MaxValue() const { return FMaxValue; }
  void SetRange(int AMin, int AMax);
  int Step = 1;
  // The value written right of the knob (the knob alone when off).
  bool ShowValue = true;
  QString UnitText = QStringLiteral("\u00ba");

  double Value() const { return FValue; }
  // Clamped to the range; a change raises OnChange, as the user's changes do (owners that fill the
  // dial by code guard their handler with their Tag).
  void SetValue(double AValue);
  // The value the knob shows for a pointer turned ADegrees clockwise from straight up (any angle),
  // brought into the range by whole turns and rounded to Step.
  double ValueOfAngle(double ADegrees) const;

  // Builds the right-button menu: an item "Nº" for each angle, with the angle as its Tag; choosing
  // one sets the value.
  void SetPresets(const std::vector<int>& AAngles);
  QMenu* PopupMenu() const { return FPopupMenu; }
  void SetPopupMenu(QMenu* AMenu) { FPopupMenu = AMenu; }
  void PopupMenuClick(QAction* ASender);

  TNotifyEvent OnChange;
  TNotifyEvent OnDblClick;

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void mousePressEvent(QMouseEvent* AEvent) override;
  void mouseMoveEvent(QMouseEvent* AEvent) override;
  void mouseReleaseEvent(QMouseEvent* AEvent) override;
  void mouseDoubleClickEvent(QMouseEvent* AEvent) override;
  void wheelEvent(QWheelEvent* AEvent) override;
  void contextMenuEvent(QContextMenuEvent* AEvent) override;

private:
  QRectF KnobRect() const;
  void DragTo(const QPointF& APos);

  int FMinValue = 0;
  int FMaxValue = 360;
  double FValue = 0;
  bool FDragging = false;
  QMenu* FPopupMenu = nullptr;
};
