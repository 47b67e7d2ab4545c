/*
 * Builds the bar with the animation tools, the playback buttons with the time label, and the zoom
 * edit, and arranges them. The constructor creates the controls in two transparent groups plus the
 * zoom edit, then calls panelPlayerResize for the first layout. That method sizes each group
 * through Row and only then places it, because the middle group's position depends on the widths
 * of all three parts. SetPlayGlyph changes the look of the play button and remembers its alpha.
 */
#include "editor/UKPlayerBar.h"

#include <QPainter>
#include <algorithm>

#include "foundation/UKScreen.h"
#include "foundation/UKStyle.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKIcons.h"

namespace {

// Lays the buttons of a group out in a row from the left; the group takes their width.
void Row(TKPanel* AGroup, const QList<QWidget*>& AItems, int AHeight) {
  // Buttons are at least 30 wide, while those with text, and the time label, take their size hint.
  // Three items of 30 stand at 0, 32 and 64 before scaling, and the group is 94 wide, as the gap
  // after the last item is taken off again. An empty list gives width 0.
  int x = 0;
  for (QWidget* w : AItems) {
    const int width = std::max(w->sizeHint().width(), ScalePPI(30));
    w->setGeometry(x, 0, width, AHeight);
    x += width + ScalePPI(2);
  }
  AGroup->resize(std::max(0, x - ScalePPI(2)), AHeight);
}

}  // namespace

TColor TKPlayerBar::MicLevelColor(int ALevel) {
  const int level = std::clamp(ALevel, 0, 100);
  // Runs in a straight line between two colour numbers, computed on the whole value and not per
  // channel: level 0 gives 32768 (0x008000), 50 gives 16511 and 100 gives 255 (0x0000FF). Levels
  // outside 0 to 100 are clamped first.
  return TColor(int(double(level) * -32513 / 100 + 32768));
}

void TKPlayerBar::SetPlayGlyph(int AGlyph, TColor AColor, int ANormalAlpha) {
  FPlayGlyphAlpha = std::clamp(ANormalAlpha, 0, 255);
  btnPlay->GlyphColor = AColor;
  btnPlay->SetGlyphIndex(AGlyph);
  // Set last, so that the icon drawn with the requested alpha is the one the button keeps.
  btnPlay->setIcon(GlyphIcon(AGlyph, TColorToQColor(AColor), FPlayGlyphAlpha));
}

TKPlayerBar::TKPlayerBar(QWidget* AParent) : TKPanel(AParent) {
  setObjectName(QStringLiteral("panelPlayer"));
  FrameSides = 0;
  FillColor = clBtnFace;
  resize(600, ScalePPI(44));
  auto group = [this](const char* AName) {
    auto* g = new TKPanel(this);
    g->setObjectName(QLatin1String(AName));
    g->FrameSides = 0;
    g->Transparent = true;
    return g;
  };
  auto button = [](TKPanel* AGroup, const char* AName, int AGlyph, const char* AHint = "") {
    auto* b = new TKGlyphButton(AGroup);
    b->setObjectName(QLatin1String(AName));
    b->SetGlyphIndex(AGlyph);
    b->setToolTip(QLatin1String(AHint));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setIconSize(QSize(ScalePPI(20), ScalePPI(20)));
    return b;
  };
  pAnimation = group("pAnimation");
  btnAnimationAdd = button(pAnimation, "btnAnimationAdd", giAnimationAdd, "Add Animation");
  btnAnimationDel = button(pAnimation, "btnAnimationDel", giAnimationDelete, "Delete Animation");
  btnAnimationEase = button(pAnimation, "btnAnimationEase", giEase, "Easing Function");
  // InstantPopup opens the button's menu on press, without triggering an action of the button
  // itself.
  btnAnimationEase->setPopupMode(QToolButton::InstantPopup);
  btnTimelineTools = button(pAnimation, "btnTimelineTools", giTimelineTools, "Timeline Tools");
  btnTimelineTools->setText(QStringLiteral("Timeline"));
  btnTimelineTools->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  btnTimelineTools->setPopupMode(QToolButton::InstantPopup);
  btnDelete = button(pAnimation, "btnDelete", giDelete, "Delete");
  btnTrimFront = button(pAnimation, "btnTrimFront", giTrimFront, "Trim Front");
  btnTrimEnd = button(pAnimation, "btnTrimEnd", giTrimEnd, "Trim End");

  pButtonsPlayer = group("pButtonsPlayer");
  btnReset = button(pButtonsPlayer, "btnReset", giSkipToBeginning);
  btnPreviousFrame = button(pButtonsPlayer, "btnPreviousFrame", giPreviousFrame);
  btnPlay = button(pButtonsPlayer, "btnPlay", giPlay);
  btnNextFrame = button(pButtonsPlayer, "btnNextFrame", giNextFrame);
  btnEnd = button(pButtonsPlayer, "btnEnd", giSkipToEnd);
  btnReplay = button(pButtonsPlayer, "btnReplay", giReplay);
  SetPlayGlyph(giPlay, clBtnText, 50);
  btnMuteSound = button(pButtonsPlayer, "btnMuteSound", giSound);
  btnMuteSound->setCheckable(true);
  ltime = new TKLabel(pButtonsPlayer);
  ltime->setObjectName(QStringLiteral("ltime"));
  ltime->SetCaption(QStringLiteral("00:00.00 / 00:00.00"));
  ltime->setAlignment(Qt::AlignCenter);
  ltime->setContentsMargins(ScalePPI(8), 0, ScalePPI(4), 0);

  EdZoom = new TKGPEditEx(this);
  EdZoom->setObjectName(QStringLiteral("EdZoom"));
  EdZoom->KCaption()->SetCaption(QStringLiteral("Zoom"));
  EdZoom->SetMinValue(10);
  EdZoom->SetMaxValue(200);
  EdZoom->SetUM(QStringLiteral("%"));
  EdZoom->DefaultValue = 100;
  EdZoom->SnapDelta = 5;
  EdZoom->SetSnapValues({10, 50, 80, 90, 100, 125, 150, 175, 200});
  // Animation is off just for the starting value, so the edit stands at 100 from the beginning.
  EdZoom->Animate = false;
  EdZoom->SetValue(100);
  EdZoom->Animate = true;
  EdZoom->Margins = QMargins(ScalePPI(4), 2, ScalePPI(4), 2);
  EdZoom->resize(ScalePPI(240), EdZoom->height());
  panelPlayerResize();
}

void TKPlayerBar::panelPlayerResize() {
  // The zoom edit is created after all the buttons, so once it exists everything used below does
  // too. This relies on the pointer being null until then.
  if (!EdZoom) return;
  const int h = std::max(ScalePPI(24), height() - 2);
  Row(pAnimation,
      {btnAnimationAdd, btnAnimationDel, btnAnimationEase, btnTimelineTools, btnDelete, btnTrimFront, btnTrimEnd}, h);
  // Row reads the size hints only when it runs, so a longer time caption gets more room only after
  // another layout.
  Row(pButtonsPlayer, {btnReset, btnPreviousFrame, btnPlay, btnNextFrame, btnEnd, btnReplay, btnMuteSound, ltime}, h);
  // the zoom at the right edge, vertically centred; the animation buttons at the left
  EdZoom->move(width() - EdZoom->width(), (height() - EdZoom->height()) / 2);
  pAnimation->move(0, 1);
  // the player buttons in the middle of the space between the two
  const int a = pAnimation->x() + pAnimation->width();
  // With a bar 1000 wide, a zoom edit of 240, an animation group of 300 and player buttons of 260,
  // this gives 300 + (760 - 300 - 260) / 2 = 400. When the space is too narrow the difference
  // turns negative and the group overlaps both neighbours about equally.
  pButtonsPlayer->move(a + (EdZoom->x() - a - pButtonsPlayer->width()) / 2, 0);
}
