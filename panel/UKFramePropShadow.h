#pragma once
// The drop-shadow frame: colour, blur, distance, direction and opacity of the shadow. Every
// control and the group panel itself run one handler that writes all fields, so expanding the
// panel is a step too.

#include "panel/UKFrameProp.h"

class TKColorButton;
class TKColorSwatch;
class TKGPEditEx;
class TKLabel;
class TKPaintButton;
class TKPropShadow;

class TFramePropShadow : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropShadow(QWidget* AParent = nullptr);

  TKGPPanelEx* panelShadow;
  TKLabel* lbColor;
  TKPaintButton* btnColor;
  TKColorButton* edShadowColor;
  TKGPEditEx* edShadowBlur;
  TKGPEditEx* edShadowOffset;
  TKGPEditEx* edShadowAngle;
  TKGPEditEx* edShadowOpacity;

  void Init();
  void ShowProperties(TKObject* AObject, TKPropBase* AProperty) override;
  void panelShadowChange();

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoShadow; }
  void RepaintOwnerDrawn() override;

private:
  TKPropShadow* Shadow() const;
  TKPanel* FContainer = nullptr;
  TKColorSwatch* FSwatch = nullptr;
};
