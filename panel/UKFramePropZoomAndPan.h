#pragma once
// The zoom and pan frame of a media picture: how far the picture is zoomed and where its zoomed
// part lies, left and top, as percentages.

#include "panel/UKFrameProp.h"

class TKGPEditEx;
class TKPropZoomAndPan;

class TFramePropZoomAndPan : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropZoomAndPan(QWidget* AParent = nullptr);

  TKGPPanelEx* panelZoomAndPan;
  TKGPEditEx* edZoom;
  TKGPEditEx* edZoomLeft;
  TKGPEditEx* edZoomTop;

  void Init();
  void panelZoomAndPanChange() { WriteProperties(); }

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoZoomAndPan; }

private:
  TKPropZoomAndPan* ZoomAndPan() const;
};
