/*
 * Drives a panel that opens and closes by animating its own height while the expand glyph turns
 * along. FExpanded is the shared state: SetExpanded sets it at once, CheckboxBoxClick and
 * ExpandButtonClick set it and start the animations, and PropAnimationFinish reads it back from
 * the height reached. Resize turns that state into layout, colours and visible glyphs. A Tag of 1
 * on the check box marks a change made by code, which CheckboxBoxClick ignores.
 */
#include "uikit/KGPPanelEx.h"

#include "foundation/UKMath.h"
#include "uikit/UKIcons.h"

namespace {
constexpr int HeaderHeight = 24;
constexpr TColor GlyphLight = 0x00E8EAEC;
}  // namespace

TKGPPanelEx::TKGPPanelEx(QWidget* AParent) : TKPanel(AParent) {
  FrameWidth = 1;
  FrameSides = fsBottom;
  resize(100, 25);
  setFixedHeight(25);
  QFont f = font();
  f.setPointSize(9);
  setFont(f);
  Margins = QMargins(20, 2, 20, 2);

  FHeader = new TKPanel(this);
  FHeader->setObjectName(QStringLiteral("Header"));
  FHeader->setGeometry(0, 0, 100, HeaderHeight);
  FHeader->FrameSides = 0;
  FHeader->FrameWidth = 0;

  FExpandButton = new TKCharImage(FHeader);
  FExpandButton->setObjectName(QStringLiteral("ExpandButton"));
  FExpandButton->setGeometry(0, 4, 20, 20);
  FExpandButton->SetImageIndex(giExpand);
  FExpandButton->setCursor(Qt::PointingHandCursor);
  connect(FExpandButton, &TKCharImage::Click, this, [this] { ExpandButtonClick(); });

  FCaption = new TKLabel(FHeader);
  FCaption->setObjectName(QStringLiteral("Caption"));
  FCaption->setContentsMargins(0, 0, 0, 0);
  FCaption->move(Margins.left(), 0);

  FCheckBox = new TKCheckBox(FHeader);
  FCheckBox->setObjectName(QStringLiteral("CheckBox"));
  FCheckBox->resize(12, 12);
  FCheckBox->ShapeSize = 12;
  FCheckBox->CheckMarkColor = clHighlightText;
  FCheckBox->CheckedFill = {clHighlight, clHighlight, clHighlight};
  FCheckBox->CheckedFrame = {clHighlight, clHighlight, clHighlight};
  connect(FCheckBox, &TKCheckBox::Click, this, [this] { CheckboxBoxClick(); });

  FRefreshButton = new TKCharImage(FHeader);
  FRefreshButton->setObjectName(QStringLiteral("RefreshButton"));
  FRefreshButton->setGeometry(0, 6, 14, 14);
  FRefreshButton->SetImageIndex(giReset);
  FRefreshButton->setCursor(Qt::PointingHandCursor);
  FRefreshButton->hide();
  connect(FRefreshButton, &TKCharImage::Click, this, [this] { RefreshButtonClick(); });

  // StartAnimationExpand and StartAnimationCompact give this animation and the button's a new
  // target before each start; the refresh turn keeps its 360.
  FPropAnimation = std::make_unique<TIKPropertyAnimation>(this, QStringLiteral("Height"), TIKValue(HeightExpanded));
  FPropAnimation->FreeOnFinished = false;
  FPropAnimation->Duration = 0.25;
  FPropAnimation->TimingFunction = TimingFunctionEaseOut;
  FPropAnimation->OnFinish = [this](TIKAnimation*) { PropAnimationFinish(); };
  FPropAnimation->OnProcess = [this](TIKAnimation*, double) { OnProcessAnimation(); };

  FButtonAnimation =
      std::make_unique<TIKPropertyAnimation>(FExpandButton, QStringLiteral("RotationAngle"), TIKValue(90));
  FButtonAnimation->FreeOnFinished = false;
  FButtonAnimation->Duration = 0.25;
  FButtonAnimation->TimingFunction = TimingFunctionLinear;

  FRefreshAnimation =
      std::make_unique<TIKPropertyAnimation>(FRefreshButton, QStringLiteral("RotationAngle"), TIKValue(360));
  FRefreshAnimation->FreeOnFinished = false;
  FRefreshAnimation->Duration = 0.15;
  FRefreshAnimation->TimingFunction = TimingFunctionLinear;
  FRefreshAnimation->OnFinish = [this](TIKAnimation*) { RefreshAnimationFinish(); };

  FHeader->raise();
  Loaded();
}

TKGPPanelEx::~TKGPPanelEx() {
  // Stopped before the widgets they write go away.
  FButtonAnimation->Stop();
  FButtonAnimation.reset();
  // Stop calls OnFinish, so it is cleared first to keep PropAnimationFinish from laying out the
  // panel during destruction.
  FPropAnimation->OnFinish = nullptr;
  FPropAnimation->Stop();
  FPropAnimation.reset();
  FRefreshAnimation->OnFinish = nullptr;
  FRefreshAnimation->Stop();
  FRefreshAnimation.reset();
}

// Runs at the end of the constructor and overrides parts of the look set there, such as the check
// box size of 12, which becomes 16. Resize comes last because it places the controls by their
// final sizes.
void TKGPPanelEx::Loaded() {
  FrameColor = clBtnText;
  FrameColorAlpha = 50;
  Transparent = false;
  FHeader->Transparent = false;
  FExpandButton->move(FExpandButton->x(), 4);
  FExpandButton->ImageColor = GlyphLight;
  FRefreshButton->resize(14, 14);
  FRefreshButton->SetImageIndex(giReset);
  FRefreshButton->ImageColorAlpha = 150;
  FRefreshButton->setToolTip(QStringLiteral("Reset"));
  FRefreshButton->hide();
  FCheckBox->resize(16, 16);
  FCheckBox->ShapeSize = 16;
  FCheckBox->setCursor(Qt::PointingHandCursor);
  FCheckBox->CheckedFill = {clWindow, clHighlight, clHighlight};
  FCheckBox->CheckedFrame = {clBtnText, clBtnText, clBtnText, 50, 150, 255};
  FCheckBox->UncheckedFrame = FCheckBox->CheckedFrame;
  FCheckBox->CheckMarkColor = GlyphLight;
  FHeader->raise();
  Resize();
}

void TKGPPanelEx::Resize() {
  if (!FHeader) return;
  FHeader->setGeometry(0, 0, width(), HeaderHeight);
  FCaption->adjustSize();
  // The caption is sized first because its position depends on its height: 14 high gives (24 - 14)
  // / 2 + 2 = 7.
  FCaption->move(Margins.left(), (HeaderHeight - FCaption->height()) / 2 + 2);
  const int cbLeft = width() - Margins.right() - FCheckBox->width();
  FCheckBox->move(cbLeft, (HeaderHeight - FCheckBox->height()) / 2);
  if (UseCheckBox) {
    FCheckBox->show();
    FExpandButton->setVisible(FCheckBox->isChecked());
  } else {
    // Forced on without raising the owner's handler: only the user's toggles count.
    FCheckBox->hide();
    FCheckBox->Tag = 1;
    FCheckBox->setChecked(true);
    FCheckBox->Tag = 0;
    FExpandButton->show();
  }
  FHeader->FillColor = FExpanded ? clWindow : clBtnFace;
  FrameColor = clBtnText;
  FrameColorAlpha = FExpanded ? 50 : 30;
  FrameWidth = 1;
  // Assigning OnRefresh does not show the glyph by itself; it appears the next time this runs on
  // an expanded panel.
  if (OnRefresh && FExpanded) {
    FRefreshButton->move(width() - Margins.right() - FRefreshButton->width(), FRefreshButton->y());
    FRefreshButton->show();
  } else {
    FRefreshButton->hide();
  }
  FHeader->update();
  update();
}

void TKGPPanelEx::ChangeScale(int M, int D) {
  if (D == 0) return;
  // Scales the stored heights in place, so calls compound: 100 by 3/2 gives 150, and once more
  // 225. The panel's present height stays until the next SetExpanded or animation.
  HeightCompact = MulDiv(HeightCompact, M, D);
  HeightExpanded = MulDiv(HeightExpanded, M, D);
}

bool TKGPPanelEx::Checked() const { return UseCheckBox ? FCheckBox->isChecked() : true; }

// Leaves FExpanded and the height alone. SetExpanded reads Checked, so opening an unchecked panel
// from code takes SetChecked(true) first. Without a check box in use, AValue has no effect.
void TKGPPanelEx::SetChecked(bool AValue) {
  FCheckBox->Tag = 1;
  if (UseCheckBox) FCheckBox->setChecked(AValue);
  FExpandButton->setVisible(Checked());
  FCheckBox->Tag = 0;
}

void TKGPPanelEx::SetExpanded(bool AValue) {
  FExpanded = AValue && Checked();
  FExpandButton->SetRotationAngle(FExpanded ? 90 : 0);
  SetHeight(FExpanded ? HeightExpanded : HeightCompact);
  Resize();
}

void TKGPPanelEx::CheckboxBoxClick() {
  if (FCheckBox->Tag == 1) return;
  if (UseCheckBox) {
    // The check box decides the expansion too. OnChange runs before the animation starts, so a
    // HeightExpanded set by the handler is already used as the target.
    FExpanded = FCheckBox->isChecked();
    FExpandButton->setVisible(FExpanded);
    if (OnChange) OnChange(this);
  }
  if (FExpanded)
    StartAnimationExpand();
  else
    StartAnimationCompact();
}

void TKGPPanelEx::ExpandButtonClick() {
  // The new state is decided before the running animation is stopped: stopping it re-reads the
  // state from the height it reached, which may still be on its way.
  const bool expand = !FExpanded;
  if (expand)
    StartAnimationExpand();
  else
    StartAnimationCompact();
  // Put back because stopping a running animation lets PropAnimationFinish overwrite it: a click
  // at height 60, on the way from 25 to 100, means collapse, yet 60 != 25 reads as expanded.
  FExpanded = expand;
  if (OnChange) OnChange(this);
}

void TKGPPanelEx::RefreshButtonClick() {
  if (OnRefresh) OnRefresh(this);
  // Stopping a running turn puts the angle back to 0 through RefreshAnimationFinish; left at 360,
  // the next turn would already stand at its target.
  FRefreshAnimation->Stop();
  FRefreshAnimation->Start();
}

void TKGPPanelEx::PropAnimationFinish() {
  // Any height other than HeightCompact counts as expanded, so a stop halfway, at 60, gives true.
  FExpanded = height() != HeightCompact;
  Resize();
}

void TKGPPanelEx::RefreshAnimationFinish() { FRefreshButton->SetRotationAngle(0); }

void TKGPPanelEx::OnProcessAnimation() {}

void TKGPPanelEx::StartAnimationExpand() {
  FHeader->raise();
  FPropAnimation->ToValue = TIKValue(HeightExpanded);
  FButtonAnimation->ToValue = TIKValue(90);
  // Stop leaves the height where it is, so reversing a collapse goes on from there instead of
  // jumping.
  FPropAnimation->Stop();
  FButtonAnimation->Stop();
  FPropAnimation->Start();
  FButtonAnimation->Start();
}

void TKGPPanelEx::StartAnimationCompact() {
  FHeader->raise();
  FPropAnimation->ToValue = TIKValue(HeightCompact);
  FButtonAnimation->ToValue = TIKValue(0);
  FPropAnimation->Stop();
  FButtonAnimation->Stop();
  FPropAnimation->Start();
  FButtonAnimation->Start();
}
