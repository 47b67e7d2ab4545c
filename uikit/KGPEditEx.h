#pragma once
// The numeric editor of the property frames and several dialogs: a caption, a track bar and a
// spin edit with a unit text in one row, a menu of preset values the track bar snaps to while the
// user drags, and a glide of the track bar to a value set by code.

#include <memory>
#include <vector>

#include "uikit/IKAnimation.h"
#include "uikit/UKWidgets.h"

class QAction;
class QMenu;

class TKGPEditEx : public TKPanel {
  Q_OBJECT
  Q_PROPERTY(double Value READ Value WRITE SetValue)
public:
  explicit TKGPEditEx(QWidget* AParent = nullptr);
  ~TKGPEditEx() override;

  TKSpinEdit* KEdit() const { return FEdit; }
  TKTrackBar* KTrackBar() const { return FTrackBar; }
  TKLabel* KCaption() const { return FCaption; }

  double MinValue() const { return FMinValue; }
  double MaxValue() const { return FMaxValue; }
  // The bounds go to the edit and (truncated) to the track bar.
  void SetMinValue(double AValue);
  void SetMaxValue(double AValue);
  double Value() const { return FValue; }
  // A value set by code: no snapping, no OnChange; the track bar glides there while Animate.
  void SetValue(double V);

  bool Animate = true;
  // Only for the user's changes: dragging, clicking the track, typing, choosing a preset.
  TNotifyEvent OnChange;
  int SnapDelta = 5;
  double DefaultValue = 0;
  QString UM() const { return FUM; }
  void SetUM(const QString& S);
  // After SetUM and DefaultValue: the menu captions and its default item are built from them.
  void SetSnapValues(const std::vector<int>& AValues);
  const std::vector<int>& SnapValues() const { return FSnapValues; }
  QMenu* PopupMenu() const { return FPopupMenu; }

  void Resize() override;
  void ChangeScale(int M, int D);

  // ASender is the edit for its own change notices, nullptr for Enter and leaving the edit.
  void EditChange(QObject* ASender);
  void EditExit();
  void EditKeyDown(int AKey);
  void TrackBarChange();
  void PopupMenuClick(QAction* ASender);
  void PropAnimationFinish();

  TIKPropertyAnimation* PropAnimation() const { return FPropAnimation.get(); }

private:
  void Loaded();
  void ShowPopupMenu(QWidget* AWidget, const QPoint& APos);

  double FMinValue = 0;
  double FMaxValue = 100;
  double FValue = 50;
  TKSpinEdit* FEdit = nullptr;
  TKTrackBar* FTrackBar = nullptr;
  TKLabel* FCaption = nullptr;
  std::unique_ptr<TIKPropertyAnimation> FPropAnimation;
  QString FUM;
  std::vector<int> FSnapValues;
  QMenu* FPopupMenu = nullptr;
  int FScaleM = 96;
  int FScaleD = 96;
  bool FBlocked = false;
  // The track bar's change handler is detached while it glides.
  bool FTrackBarHandler = true;
};
