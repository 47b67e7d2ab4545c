#pragma once
// The collapsible group panel that frames every property editor: a header with caption, on/off
// check box, expand glyph and reset glyph above the panel's content. Expanding and collapsing are
// animated; the panel only shows and reports its state.

#include <memory>

#include "uikit/IKAnimation.h"
#include "uikit/UKWidgets.h"

class TKGPPanelEx : public TKPanel {
  Q_OBJECT
public:
  explicit TKGPPanelEx(QWidget* AParent = nullptr);
  ~TKGPPanelEx() override;

  TKPanel* KHeader() const { return FHeader; }
  TKCharImage* KExpandButton() const { return FExpandButton; }
  TKLabel* KCaption() const { return FCaption; }
  TKCheckBox* KCheckBox() const { return FCheckBox; }
  TKCharImage* KRefreshButton() const { return FRefreshButton; }

  bool Expanded() const { return FExpanded; }
  // Immediate, without animation or OnChange; a panel that is not Checked stays collapsed.
  void SetExpanded(bool AValue);
  // The check box's state, or true without a check box.
  bool Checked() const;
  // Without animation or OnChange.
  void SetChecked(bool AValue);

  int HeightCompact = 25;
  int HeightExpanded = 100;
  bool UseCheckBox = true;
  // After the user toggled the check box or the expand glyph.
  TNotifyEvent OnChange;
  // After the user clicked the reset glyph.
  TNotifyEvent OnRefresh;

  void Resize() override;
  void ChangeScale(int M, int D);

  void CheckboxBoxClick();
  void ExpandButtonClick();
  void RefreshButtonClick();
  void PropAnimationFinish();
  void RefreshAnimationFinish();
  void OnProcessAnimation();
  void StartAnimationExpand();
  void StartAnimationCompact();

  TIKPropertyAnimation* PropAnimation() const { return FPropAnimation.get(); }
  TIKPropertyAnimation* ButtonAnimation() const { return FButtonAnimation.get(); }
  TIKPropertyAnimation* RefreshAnimation() const { return FRefreshAnimation.get(); }

private:
  void Loaded();

  TKPanel* FHeader = nullptr;
  TKCharImage* FExpandButton = nullptr;
  TKLabel* FCaption = nullptr;
  TKCheckBox* FCheckBox = nullptr;
  TKCharImage* FRefreshButton = nullptr;
  bool FExpanded = false;
  std::unique_ptr<TIKPropertyAnimation> FPropAnimation;
  std::unique_ptr<TIKPropertyAnimation> FButtonAnimation;
  std::unique_ptr<TIKPropertyAnimation> FRefreshAnimation;
};
