#pragma once
// A flat button whose face its owner paints: the kit draws the button's frame for its state, then
// hands the content rectangle to OnPaintContent. The swatches and glyph buttons of the property
// frames are such buttons.

#include <QToolButton>
#include <functional>

class QPainter;

enum TKPaintButtonState { pbsNormal, pbsHot, pbsPressed, pbsFocused, pbsDisabled };

class TKPaintButton : public QToolButton {
  Q_OBJECT
public:
  explicit TKPaintButton(QWidget* AParent = nullptr);

  int Tag = 0;
  std::function<void(QPainter* ACanvas, const QRect& ARect, TKPaintButtonState AState)> OnPaintContent;
  // The rectangle the owner paints in: the face inside the frame.
  QRect ContentRect() const;
  TKPaintButtonState State() const;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void enterEvent(QEnterEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;

private:
  bool FHot = false;
};
