#pragma once
// The transition frame: an object's entrance or exit transition, or a transition object. The names
// offered depend on the kind and the object (the zoom transitions only for zoom areas), and the
// frame shows only the rows the chosen transition uses. The easing menu stores the easing; play
// previews the transition's range on the timeline. The name row, the direction and movement button
// rows, the row stacking and the easing handler are shared with the text animation frame.

#include <functional>
#include <vector>

#include "panel/UKFramePropMotion.h"

class QAction;
class QButtonGroup;
class QComboBox;
class QMenu;
class TKCheckBox;
class TKColorSwatch;
class TKColorButton;
class TKGlyphButton;
class TKGPEditEx;
class TKLabel;
class TKPaintButton;
class TKPanel;
class TKPropTransition;
class TKTrackBar;

// Glyphs of the direction and movement buttons.
constexpr int giDirLeft = 3101;
constexpr int giDirDown = 3102;
constexpr int giDirUp = 3103;
constexpr int giDirRight = 3104;
constexpr int giDirCenter = 3105;
constexpr int giDirCenterCircle = 3106;
// Registers the glyphs above once.
void RegisterMotionGlyphs();

// A row of the frame: a plain panel as wide as AWidth, 25 px high at 96 DPI.
TKPanel* MakeFrameRow(QWidget* AParent, const char* AName, int AWidth);
// Places the rows that are not hidden one under the other from ATop; gives the top after them.
int StackFrameRows(const std::vector<QWidget*>& ARows, int ATop);
// Buttons numbered 1, 2, …: the number of the one down, 0 when none is.
int PressedButton(const std::vector<TKGlyphButton*>& AButtons);
// Releases all and presses the one numbered AValue (none for a number outside the row), also in an
// exclusive group, which does not let the user release its last button.
void PressButton(const std::vector<TKGlyphButton*>& AButtons, int AValue, QButtonGroup* AGroup = nullptr);
// A row of buttons of which at most one is down and all may be up: pressing one releases the others.
void MakeAtMostOneDown(const std::vector<TKGlyphButton*>& AButtons);
// The easing index an item of the easing menu carries.
int EaseItemTag(QAction* AItem);

// The name row both motion frames open with: the name list, play, and the easing menu. A change of
// the name runs ANameChanged, play runs APlay, an easing item runs AEase with its item.
struct TKMotionNameRow {
  TKPanel* Row;
  TKLabel* Label;
  QComboBox* Name;
  TKGlyphButton* Play;
  TKGlyphButton* Ease;
  QMenu* EaseMenu;
};
TKMotionNameRow MakeMotionNameRow(QWidget* AParent, int AWidth, const std::function<void()>& ANameChanged,
                                  const std::function<void()>& APlay, const std::function<void(QAction*)>& AEase);
// Lays AButtons side by side in a motion row's value column, in AGroup when one is given; a click
// on any runs AClick.
void PlaceMotionButtons(const std::vector<TKGlyphButton*>& AButtons, QButtonGroup* AGroup,
                        const std::function<void()>& AClick);

class TFramePropTransition : public TFramePropMotion {
  Q_OBJECT
public:
  explicit TFramePropTransition(QWidget* AParent = nullptr);

  TKGPPanelEx* panelTransition;
  TKPanel* pName;
  TKLabel* lbName;
  QComboBox* cbName;
  TKGlyphButton* btnPlay;
  TKGlyphButton* btnEase;
  TKPanel* pType;
  QComboBox* cbType;
  TKCheckBox* edincludeback;
  TKPanel* pCenter;
  TKTrackBar* trackCenterX;
  TKTrackBar* trackCenterY;
  TKGlyphButton* btnCenter;
  TKPanel* pDirection;
  TKGlyphButton* btnLeft;
  TKGlyphButton* btnDown;
  TKGlyphButton* btnUp;
  TKGlyphButton* btnRight;
  QButtonGroup* DirectionGroup;
  TKPanel* pMovement;
  TKGlyphButton* btnMoveLeft;
  TKGlyphButton* btnMoveDown;
  TKGlyphButton* btnMoveUp;
  TKGlyphButton* btnMoveRight;
  TKGlyphButton* btnMoveCenter;
  TKPanel* pborder;
  QComboBox* cbBorderType;
  TKPaintButton* btnColor;
  TKColorButton* edColor;
  TKGPEditEx* edBorderSize;
  TKGPEditEx* edScale;
  TKPanel* pfade;
  TKCheckBox* edfade;
  TKCheckBox* edspin;

  void Init(TKPropertyType APropertyType, TKObjectType AObjectType);
  void ShowProperties(TKObject* AObject, TKPropBase* AProperty) override;

  void panelTransitionChange() { WriteProperties(); }
  // The layout of the selected name; with ASender (the user's choice) the change is written.
  void cbNameChange(QObject* ASender);
  void cbBorderTypeChange();
  void btnCenterClick();

  std::vector<TKGlyphButton*> DirectionButtons() const { return {btnLeft, btnDown, btnUp, btnRight}; }
  std::vector<TKGlyphButton*> MovementButtons() const {
    return {btnMoveLeft, btnMoveDown, btnMoveUp, btnMoveRight, btnMoveCenter};
  }

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override;
  bool RepaintsScene() const override { return false; }
  bool RepaintsTimeline() const override { return true; }
  void RepaintOwnerDrawn() override;
  bool StoreEase(int AEase) override;
  bool PlayRange(int& AStart, int& AEnd) const override;

private:
  TKPropTransition* Transition() const;
  void ApplyNameLayout();

  TKColorSwatch* FSwatch = nullptr;
  TKPanel* FContainer = nullptr;
  TKPropertyType FKind = ptTrIn;
};
