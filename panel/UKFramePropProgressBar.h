#pragma once
// The project's progress bar: the bar's shape (the catalogue's progress-bar shapes), its brush,
// thickness and opacity. Every change of the panel, expanding included, is an undo step.

#include "panel/UKFrameProp.h"
#include "properties/UKShapeCatalogue.h"

class TKBrushEditor;
class TKGPEditEx;
class TKGalleryMenu;
class TKLabel;
class TKPaintButton;
class TKPropProgressBar;

class TFramePropProgressBar : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropProgressBar(QWidget* AParent = nullptr);

  TKGPPanelEx* panelProgressBar;
  TKLabel* lbType;
  TKPaintButton* btnShape;
  TKGalleryMenu* gmShape;
  TKLabel* lbcolor;
  TKBrushEditor* Brush;
  TKGPEditEx* edBackgroundBorderThickness;
  TKGPEditEx* edOpacity;

  void Init(TKObjectType AObjectType);
  void edOpacityChange() { WriteProperties(); }
  void panelProgressBarChange() { WriteProperties(); }

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoProgressBar; }
  void RepaintOwnerDrawn() override;

private:
  TKPropProgressBar* Bar() const;
  void ShowShape(TKShapeRow ARow);

  int FImageIndex = -1;
};
