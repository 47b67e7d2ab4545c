#pragma once
// The cursor frame of a screen recording: the recorded cursor's scale, an effect that follows it
// (highlight, magnifier, fisheye lens), the effects drawn at left and right clicks (rings, ripple)
// and the click sounds. One outer panel holds five smaller panels, each with its own check box and
// expand glyph, and grows and shrinks with them. Changes record no undo step; they mark the project
// modified, so that closing it asks to keep them.

#include "panel/UKFrameProp.h"

class QComboBox;
class TKColorButton;
class TKColorSwatch;
class TKGPEditEx;
class TKPaintButton;
class TKPanel;
class TKPropCursor;

class TFramePropCursor : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropCursor(QWidget* AParent = nullptr);

  TKGPPanelEx* panelCursor;
  TKGPPanelEx* panelCursorEffect = nullptr;
  TKGPPanelEx* panelLCEffect = nullptr;
  TKGPPanelEx* panelLCESound = nullptr;
  TKGPPanelEx* panelRCEffect = nullptr;
  TKGPPanelEx* panelRCESound = nullptr;
  TKPanel* panelCursor_Scale = nullptr;
  TKGPEditEx* edScaleCursor;
  QComboBox* ceffname;
  TKPaintButton* ceffColor;
  TKColorButton* edColor;
  TKGPEditEx* ceffsize;
  TKGPEditEx* ceffopacity;
  TKGPEditEx* ceffzoom;
  QComboBox* leffname;
  TKPaintButton* leffcolor;
  TKColorButton* lcolor;
  TKGPEditEx* leffopacity;
  TKGPEditEx* leffsize;
  TKGPEditEx* leffthickness;
  TKGPEditEx* leffduration;
  TKGPEditEx* lcsoundVolume;
  QComboBox* reffname;
  TKPaintButton* reffcolor;
  TKColorButton* rcolor;
  TKGPEditEx* reffopacity;
  TKGPEditEx* reffsize;
  TKGPEditEx* reffthickness;
  TKGPEditEx* reffduration;
  TKGPEditEx* rcsoundVolume;

  void Init();

  void panelCursorChange() { WriteProperties(); }
  void ceffnameChange();
  void reffnameChange();
  // Which of the effects' settings apply to the chosen effects.
  void UpdateInterface();
  // The outer panel as tall as its sub-panels' settled heights and the scale row.
  void ResizeContainer();

protected:
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;
  void FillWidgets() override;
  void StoreWidgets() override;
  void RepaintOwnerDrawn() override;

private:
  TKPropCursor* Cursor() const;
  std::vector<TKGPPanelEx*> SubPanels() const {
    return {panelCursorEffect, panelLCEffect, panelLCESound, panelRCEffect, panelRCESound};
  }
  // A sub-panel's container at its bottom, the sub-panels stacked in the outer container.
  void PlaceSubPanels();

  TKPanel* FContainer = nullptr;
  TKColorSwatch* FCeffSwatch = nullptr;
  TKColorSwatch* FLeffSwatch = nullptr;
  TKColorSwatch* FReffSwatch = nullptr;
  std::vector<TKPanel*> FSubContainers;
  bool FPlacing = false;
};
