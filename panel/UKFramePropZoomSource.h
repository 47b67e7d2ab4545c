#pragma once
// The source frame of a zoom area: how far the source is zoomed, its centre and its rotation. A
// drag of the source on the scene refreshes only the two centre edits, at once and without writing.

#include "panel/UKFrameProp.h"

class TKGPEditEx;
class TKPropZoomSource;

class TFramePropZoomSource : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropZoomSource(QWidget* AParent = nullptr);

  TKGPPanelEx* panelZoomSource;
  TKGPEditEx* edZoom;
  TKGPEditEx* edZoomCenterX;
  TKGPEditEx* edZoomCenterY;
  TKGPEditEx* edRotation;

  void Init();
  void UpdateProperties(TKObject* AObject, TKPropBase* AProperty) override;
  void panelZoomSourceChange() { WriteProperties(); }

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoZoomSource; }

private:
  TKPropZoomSource* ZoomSource() const;
};
