#pragma once
// The media frame of a picture: mirrored horizontally and vertically (two independent toggle
// buttons with painted glyphs), its opacity, and whether it is scaled to the object.

#include "panel/UKFrameProp.h"
#include "uikit/UKPaintButton.h"

class QPainter;
class TKCheckBox;
class TKGPEditEx;
class TKLabel;
class TKPropFlipOpacity;

// The glyph of a flip button on its content rectangle: two mirrored right triangles in white, the
// solid one at alpha 200 in the normal state (255 in any other), the faint one at 100. AVertical
// mirrors them about the horizontal centre line.
void PaintFlipGlyph(QPainter& APainter, bool AVertical, const QRect& ARect, TKPaintButtonState AState);
// A checkable button showing the flip glyph.
TKPaintButton* MakeFlipButton(QWidget* AParent, const char* AName, const char* AHint, bool AVertical);

class TFramePropFlipOpacity : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropFlipOpacity(QWidget* AParent = nullptr);

  TKGPPanelEx* panelFlipOpacity;
  TKLabel* lbFlip;
  TKPaintButton* btnFlipH;
  TKPaintButton* btnFlipV;
  TKCheckBox* edScale;
  TKGPEditEx* edOpacity;

  void Init();
  void panelFlipOpacityChange() { WriteProperties(); }

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoFlipOpacity; }
  void RepaintOwnerDrawn() override;

private:
  TKPropFlipOpacity* FlipOpacity() const;
};
