#pragma once
// The placement frame: position, size, rotation about three axes, scale, opacity, the aspect-ratio
// lock and the lock of every object that lies on the canvas, with six buttons that run the main
// window's alignment commands. The reset glyph puts the object back as its media came.

#include <QAbstractButton>

#include "panel/UKFrameProp.h"

class QPainter;
class TKGearDial;
class TKGlyphButton;
class TKGPEditEx;
class TKGPPanelEx;
class TKLabel;
class TKPanel;
class TKPropPlacement;
class TKSpinEdit;

// The glyph of an alignment button (Tag 1 left … 6 bottom) in white at AAlpha on ARect.
void PaintAlignGlyph(QPainter& APainter, int ATag, const QRect& ARect, int AAlpha);
// The glyph's alpha: 150 at rest, 50 disabled, 255 hot, pressed or focused.
int AlignGlyphAlpha(bool AEnabled, bool AHot, bool APressed, bool AFocused);

// One segment of the alignment buttons: its glyph is painted from its Tag.
class TKAlignButton : public QAbstractButton {
  Q_OBJECT
public:
  explicit TKAlignButton(QWidget* AParent = nullptr);
  int Tag = 0;

protected:
  void paintEvent(QPaintEvent* AEvent) override;
  void enterEvent(QEnterEvent* AEvent) override;
  void leaveEvent(QEvent* AEvent) override;

private:
  bool FHot = false;
};

class TFramePropPlacement : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropPlacement(QWidget* AParent = nullptr);

  TKGPPanelEx* panelPlacement;
  TKLabel* lbPosition;
  TKSpinEdit* edX;
  TKGlyphButton* btnLocked;
  TKSpinEdit* edY;
  TKLabel* lbsize;
  TKSpinEdit* edWidth;
  TKGlyphButton* btnAspectRatio;
  TKSpinEdit* edHeight;
  TKLabel* lbRotation;
  TKGearDial* edRotationX;
  TKGearDial* edRotationY;
  TKGearDial* edRotationZ;
  TKGlyphButton* btnRotations;
  TKGPEditEx* EdScale;
  TKGPEditEx* edOpacity;
  TKAlignButton* btnLeft;
  TKAlignButton* btnCenter;
  TKAlignButton* btnRight;
  TKAlignButton* btnTop;
  TKAlignButton* btnMiddle;
  TKAlignButton* btnBottom;

  void Init(TKObjectType AObjectType);
  void ShowProperties(TKObject* AObject, TKPropBase* AProperty) override;
  // After a move, resize, turn or alignment outside the frame: position, size and turns only.
  void UpdateProperties(TKObject* AObject, TKPropBase* AProperty) override;
  // Everything but the opacity follows the lock; a blur area never turns about X or Y.
  void UpdateInterface();

  // ASender: the edit for its own change notices, nil for Enter and leaving the edit.
  void edXChange(QObject* ASender);
  void edXEnter();
  void edXExit();
  void edWidthChange(QObject* ASender);
  void edHeightChange(QObject* ASender);
  void EdScaleChange();
  void btnAspectRatioClick();
  void btnLockedClick();
  void panelPlacementReset();
  void btnLeftClick(QObject* ASender);

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoPlacement; }
  bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
  TKPropPlacement* Placement() const;
  // The size edit's own handler; AOther follows it through the original aspect when locked.
  void SizeChange(TKSpinEdit* AEdit, TKSpinEdit* AOther, QObject* ASender);
  void SetSizeEdits(double AWidth, double AHeight);
  void RefitHandles();
  void ComputeGuides();

  TKPanel* FContainer = nullptr;
  TKObjectType FObjectType = otBase;
};
