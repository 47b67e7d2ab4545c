#pragma once
// The bar under the scene: the animation and editing buttons at its left, the player buttons with
// the time in the middle of the free space, and the canvas zoom at its right.

#include "uikit/UKWidgets.h"

class TKGPEditEx;

class TKPlayerBar : public TKPanel {
  Q_OBJECT
public:
  explicit TKPlayerBar(QWidget* AParent = nullptr);

  TKPanel* pAnimation;
  TKGlyphButton* btnAnimationAdd;
  TKGlyphButton* btnAnimationDel;
  TKGlyphButton* btnAnimationEase;  // drop-down: the easing menu
  TKGlyphButton* btnTimelineTools;  // drop-down: the timeline's menu
  TKGlyphButton* btnDelete;
  TKGlyphButton* btnTrimFront;
  TKGlyphButton* btnTrimEnd;

  TKPanel* pButtonsPlayer;
  TKGlyphButton* btnReset;
  TKGlyphButton* btnPreviousFrame;
  TKGlyphButton* btnPlay;
  TKGlyphButton* btnNextFrame;
  TKGlyphButton* btnEnd;
  TKGlyphButton* btnReplay;
  TKGlyphButton* btnMuteSound;
  TKLabel* ltime;

  TKGPEditEx* EdZoom;

  void panelPlayerResize();
  void Resize() override { panelPlayerResize(); }
};
