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

  // The play button's glyph (play or stop) in AColor: drawn at ANormalAlpha (0 to 255) while the
  // button rests, opaque while it is hovered or pressed.
  void SetPlayGlyph(int AGlyph, TColor AColor, int ANormalAlpha);
  int PlayGlyphAlpha() const { return FPlayGlyphAlpha; }
  // The voice-over's microphone level 0 to 100 as the play glyph's colour: green at 0, red at 100.
  static TColor MicLevelColor(int ALevel);

  void panelPlayerResize();
  void Resize() override { panelPlayerResize(); }

private:
  int FPlayGlyphAlpha = 255;
};
