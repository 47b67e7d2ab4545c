#pragma once
// The shape frame: the outline of shapes, text and placed objects, or the mask of images, videos
// and screen recordings. The user picks a shape from a gallery of icons and sets its one free
// parameter: corner roundness or another adjustment on a track bar, or for the speech balloons
// the direction of the tail on a dial. Both are kept in the property's Roundness.

#include "panel/UKFrameProp.h"
#include "properties/UKShapeCatalogue.h"

class QMenu;
class TKGalleryMenu;
class TKGearDial;
class TKPaintButton;
class TKPropShape;
class TKTrackBar;

class TFramePropShape : public TFrameProp {
  Q_OBJECT
public:
  explicit TFramePropShape(QWidget* AParent = nullptr);

  TKGPPanelEx* panelShape;
  TKPaintButton* btnShape;
  TKGalleryMenu* gmShape;
  TKTrackBar* roundness;
  QMenu* pmadjust = nullptr;
  TKGearDial* edAngle;

  void Init(TKObjectType AObjectType);

  void gmShapeChange() { WriteProperties(); }
  void roundnessChange() { gmShapeChange(); }
  void edAngleDblClick();

protected:
  void FillWidgets() override;
  void StoreWidgets() override;
  TUndoType UndoType() const override { return undoShape; }
  void RepaintOwnerDrawn() override;

private:
  TKPropShape* Shape() const;
  // The button, the track's visibility and hint and the dial's visibility for a catalogue row.
  void ShowShape(TKShapeRow ARow);

  int FImageIndex = -1;
};
