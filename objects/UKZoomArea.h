#pragma once
// A magnified part of the project shown in a shape: the zoom area paints everything before it in
// the object list into a canvas-sized picture, cuts its zoom source out of that into its own
// bitmap and composes the bitmap like a placed object. Its "Zoom In" and "Zoom Out" transitions
// fly the view out of the source and back; its effect works on the whole canvas picture.

#include "model/UKObject.h"

class TKPropZoomSource;

class TKZoomArea : public TKObject {
public:
  TKZoomArea(TKProject* AProject, TKObjectType AObjectType);
  ~TKZoomArea() override;

  void PaintOnScene(bool AMouseOver, bool APaintAll) override;
  // hsZoomSource inside the current keyframe's source rectangle (when the object itself is missed).
  TKHitScene TestHitOnScene(int X, int Y, PD2D1_MATRIX_3X2_F AMatrix) override;
  // Moves the current keyframe's source by (Adx, Ady) canvas pixels, each axis kept in -1 … 1;
  // nothing during an animation.
  void MoveZoomSource(float Adx, float Ady) override;

  // The in or out transition at the position: "Zoom In" and "Zoom Out" build the flight between
  // the source and the placement (TrProgress 0 at the source, 1 at the placement); other names
  // draw as ordinary transitions.
  void ApplyZoomTransition(const ID2D1Image& AInput, float APosX, float APosY, float AWidth, float AHeight,
                           TD2D_MATRIX_3X2_F& TrTransform, float& TrOpacity, float& TrRotation, ID2D1Image& TrOutput,
                           float& TrProgress);
  // How far the zoom has come (1 outside a zoom transition); the effect is weakened by it.
  float GetZoomProgress();

private:
  // The source outline, rotated about its centre, on the scene's transform AM0.
  void PaintZoomSourceOutline(const D2D1_MATRIX_3X2_F& AM0);
  TKPropZoomSource* CurrentKeyframeSource() const;
};
