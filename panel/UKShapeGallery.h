#pragma once
// What the shape, sketch and progress-bar frames share about picking a catalogue shape: the
// gallery of the shapes an object kind may use, finding a stored name in it, the shape a
// selection stands for, the picker button that shows it, and the balloons' tail angle, which the
// dial shows and the property keeps in its Roundness (0 to 0.5, a quarter turn per 0.125).

#include <QList>
#include <QRect>
#include <functional>
#include <optional>

#include "model/UKPropBase.h"
#include "properties/UKShapeCatalogue.h"

class QImage;
class QMenu;
class QPainter;
class QWidget;
class TKGalleryMenu;
class TKGearDial;
class TKPaintButton;
class TKTrackBar;

// Refills AGallery with one item per catalogue shape available to AObjectType, in catalogue order:
// image index row − 1, the shape's name as hint.
void FillShapeGallery(TKGalleryMenu* AGallery, TKObjectType AObjectType);
// The first item whose hint is AName; the first item when none is (-1 for an empty gallery).
int ShapeGalleryIndex(const TKGalleryMenu* AGallery, const QString& AName);
// The catalogue row of the selected item, of the first item when the selection lies outside the
// list; srNone for an empty gallery.
TKShapeRow SelectedShapeRow(const TKGalleryMenu* AGallery);

// A picker button showing picture AImageIndex of AImages centred (nothing without one).
void PaintShapeButton(QPainter& APainter, const QRect& ARect, const QList<QImage>& AImages, int AImageIndex);
// The picker button "btnShape" at AGeometry and the five-column gallery "gmShape" it opens below
// itself; the button shows picture *AImageIndex of the list AImages gives (none while it gives none).
TKPaintButton* MakeShapePicker(QWidget* AParent, const QRect& AGeometry,
                               std::function<const QList<QImage>*()> AImages, const int* AImageIndex,
                               TKGalleryMenu*& AGallery);

// Whether the dial edits a shape: its track bar is hidden and its hint is "Angle".
bool ShapeUsesDial(const TKShapeInfo& AShape);
// The tail angle (0 to 360) a roundness stands for, rounded to whole degrees; none for a value
// outside 0 to 0.5, which leaves the dial as it was.
std::optional<int> DialAngleOfRoundness(float ARoundness);
// The roundness that a tail angle of 0 to 360 degrees stands for.
float RoundnessOfDialAngle(double AAngle);
// The roundness track's position (0 to 50) for a stored roundness, rounded; values beyond the
// track stop at its ends.
int RoundnessTrackValue(float ARoundness);

// The roundness track (0 to 50, jumping to a click) with its menu pmadjust: "0%" … "100%" set the
// track to the item's tag div 2 (0, 12, 25, 37, 50), which raises its change.
TKTrackBar* MakeRoundnessTrack(QWidget* AParent, QMenu*& AAdjustMenu);
// The tail-angle dial (0 to 360, whole degrees, hint "Angle") with its preset menu, "0º" … "315º"
// every 45, named AMenuName.
TKGearDial* MakeAngleDial(QWidget* AParent, const char* AName, const char* AMenuName);
