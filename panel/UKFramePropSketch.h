#pragma once
// The sketch frame: the shape a sketch draws stroke by stroke, the stroke's brush, thickness, blur
// and mirroring, and the drawing animation (draw time, pause, easing, segments in parallel, loop,
// alternating direction). Play previews the drawing on the scene. A new roundness glides the
// track there and is not written back while it glides.

#include <memory>

#include "panel/UKFrameProp.h"
#include "properties/UKShapeCatalogue.h"

class QMenu;
class TIKPropertyAnimation;
class TKBrushEditor;
class TKGalleryMenu;
class TKGearDial;
class TKGlyphButton;
class TKGPEditEx;
class TKLabel;
class TKPaintButton;
class TKPropSketch;
class TKTrackBar;

class TFramePropSketch : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropSketch(QWidget* AParent = nullptr);
  ~TFramePropSketch() override;

  TKGPPanelEx* panelBackgroundBorder;
  TKLabel* lbType;
  TKPaintButton* btnShape;
  TKGalleryMenu* gmShape;
  TKTrackBar* roundness;
  QMenu* pmadjust = nullptr;
  TKGearDial* edShapeAngle;
  TKLabel* lbcolor;
  TKBrushEditor* Brush;
  TKGPEditEx* edBackgroundBorderThickness;
  TKGPEditEx* edBlur;
  TKLabel* lbFlip;
  TKPaintButton* btnFlipH;
  TKPaintButton* btnFlipV;
  TKGPEditEx* edDrawTime;
  TKGlyphButton* btnParallel;
  TKGlyphButton* btnLoop;
  TKGlyphButton* btnRevert;
  TKGlyphButton* btnEase;
  QMenu* pmEase;
  TKGlyphButton* btnPlay;
  TKGPEditEx* edPauseTime;

  void Init(TKObjectType AObjectType);
  void ShowProperties(TKObject* AObject, TKPropBase* AProperty) override;

  void edDrawTimeChange() { WriteProperties(); }
  void roundnessChange();
  void btnLoopClick();
  void btnPlayClick();
  // An easing item: the property's Ease, which marks the project modified but is no undo step.
  void Linear1Click(QAction* ASender);
  void panelBackgroundBorderChange();
  void PropAnimationFinish();
  void SetCheckMenuItem(int AValue);

  TIKPropertyAnimation* Animation() const { return FAnimation.get(); }

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoSketch; }
  void RepaintOwnerDrawn() override;

private:
  TKPropSketch* Sketch() const;
  void ShowShape(TKShapeRow ARow);
  void UpdateParallel();

  std::unique_ptr<TIKPropertyAnimation> FAnimation;
  int FImageIndex = -1;
};
