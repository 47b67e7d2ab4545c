#pragma once
// The frame shown for several selected objects: a name field and two rows of six alignment
// buttons, one aligning the objects to the canvas and one to the selection's bounds. The project
// aligns them and records the moved objects' steps itself. The buttons paint their own glyphs.

#include "panel/UKFrameProp.h"

class QLineEdit;
class QPainter;
class TKLabel;
class TKPaintButton;

class TFramePropMultiSelect : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropMultiSelect(QWidget* AParent = nullptr);

  TKPanel* panelName;
  // The name is stored nowhere; typing it marks the project modified all the same.
  QLineEdit* edName;
  TKPanel* panelInfo;
  TKPanel* panelInfoS;
  // left, centre, right, top, middle, bottom; each button's Tag is its alignment kind 1 to 6
  TKPaintButton* Buttons[6];
  TKPaintButton* ButtonsS[6];

  void Init();
  void ShowProperties(TKObject* AObject, TKPropBase* AProperty) override;
  void btnLeftClick(int AKind) { Align(AKind, false); }
  void btnLeftSClick(int AKind) { Align(AKind, true); }
  void edNameChange();

protected:
  bool KeepsExpanded() const override { return false; }
  void resizeEvent(QResizeEvent* AEvent) override;

private:
  void Align(int AKind, bool AToSelection);
};

// The glyph of alignment kind AKind (1 left .. 6 bottom) in the content rectangle ARect: the
// alignment line, a filled short bar and an outlined long bar, white at alpha 150.
void PaintMultiAlignGlyph(QPainter& APainter, int AKind, const QRect& ARect);
