#pragma once
// The text animation frame: which letter or line animation a text plays, its timing, direction,
// movement, scale, fading, spinning, when the outline is drawn and its easing. Play previews the
// current keyframe's animation on the timeline. The page enables the frame with the text frames.

#include <vector>

#include "panel/UKFramePropMotion.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QMenu;
class TKCheckBox;
class TKGlyphButton;
class TKGPEditEx;
class TKLabel;
class TKPanel;
class TKPropTextAnimation;

class TFramePropTextAnimation : public TFramePropMotion {
  Q_OBJECT
public:
  explicit TFramePropTextAnimation(QWidget* AParent = nullptr);

  TKGPPanelEx* panelTextAnimation;
  TKPanel* pName;
  QComboBox* cbName;
  TKGlyphButton* btnPlay;
  TKGlyphButton* btnEase;
  TKPanel* pDirection;
  TKGlyphButton* btnLeft;
  TKGlyphButton* btnDown;
  TKGlyphButton* btnUp;
  TKGlyphButton* btnRight;
  TKGlyphButton* btnCenter;
  TKGlyphButton* btnCenterC;
  QButtonGroup* DirectionGroup;
  TKPanel* pMovement;
  TKGlyphButton* btnMoveLeft;
  TKGlyphButton* btnMoveDown;
  TKGlyphButton* btnMoveUp;
  TKGlyphButton* btnMoveRight;
  TKGlyphButton* btnMoveCenter;
  TKPanel* poutline;
  QComboBox* cboutline;
  TKGPEditEx* edInterval;
  TKGPEditEx* edDuration;
  TKGPEditEx* edScale;
  TKPanel* pfade;
  TKCheckBox* edfade;
  TKCheckBox* edspin;

  void Init();
  void ShowProperties(TKObject* AObject, TKPropBase* AProperty) override;
  void UpdateEnabled(bool AEnabled) override;

  void panelTextAnimationChange() { WriteProperties(); }
  void cbNameChange(QObject* ASender);

  std::vector<TKGlyphButton*> DirectionButtons() const {
    return {btnLeft, btnDown, btnUp, btnRight, btnCenter, btnCenterC};
  }
  std::vector<TKGlyphButton*> MovementButtons() const {
    return {btnMoveLeft, btnMoveDown, btnMoveUp, btnMoveRight, btnMoveCenter};
  }

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoTextAnimation; }
  bool StoreEase(int AEase) override;
  bool PlayRange(int& AStart, int& AEnd) const override;

private:
  TKPropTextAnimation* Animation() const;
  void ApplyNameLayout();

  TKPanel* FContainer = nullptr;
};
