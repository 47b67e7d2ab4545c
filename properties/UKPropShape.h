#pragma once
// The outline of an object: a shape of the catalogue by name and one adjustment value whose
// meaning depends on the shape (corner radius, notch depth, tail direction, progress along the
// border ...). Gives the outline's geometry for any rectangle and the box for the object's text.

#include <QImage>
#include <QList>

#include "foundation/UKTypes.h"
#include "model/UKPropBase.h"
#include "platform/d2d/D2DGeometry.h"

class TKPropShape : public TKPropBase {
public:
  TKPropShape();

  QString ShapeName() const { return FShapeName; }
  void SetShapeName(const QString& AValue) { FShapeName = AValue; }
  float Roundness() const { return FRoundness; }
  void SetRoundness(float AValue) { FRoundness = AValue; }

  // Only meaningful while ShapeName is "Animation" (the result of an ease): the shapes the ease
  // runs from and to, and where it stands (0 at the start shape, 1 at the end shape).
  QString AShapeName;
  QString BShapeName;
  float APos = 0;

  // Writes "Animation" with the eased Roundness, the two shape names and the position into
  // ADestination; the destination's base fields stay as they are.
  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  bool HasEaseTo() const override { return true; }
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

  // The current shape inside ARect: ANrSegment -1 for the whole outline, 0 .. GetNrSegments-1 for
  // one drawing segment. A new geometry on every call. An unknown name draws as "Rectangle". While
  // easing from "Rectangle" to another shape this raises Roundness to the ease position.
  virtual ID2D1Geometry GetGeometry(const TD2D_RECT_F& ARect, int ANrSegment);
  // The box inside ARect in which the object's text is laid out.
  virtual TD2D_RECT_F GetTextRectangle(const TD2D_RECT_F& ARect) const;

  int GetNrSegments() const;
  // The longest segment's path length, at least 1.
  float GetMaxSegmentLength(const TD2D_RECT_F& ARect);
  // The sum of the segments' path lengths.
  float GetTotalLength(const TD2D_RECT_F& ARect);

protected:
  QString FShapeName = QStringLiteral("Rectangle");
  float FRoundness = 0.25f;

private:
  ID2D1Geometry MorphGeometry(const TD2D_RECT_F& ARect);
};

// Appends one thumbnail of AWidth x AHeight pixels per catalogue row, in catalogue order: white
// line drawings on ABackColor (a system-colour constant goes through the application's look),
// filled when AFilled (never "Line" and "Arrow"). Adds nothing when the pictures cannot be made.
void BuildShapeImageList(QList<QImage>& AImageList, int AWidth, int AHeight, bool AFilled, TColor ABackColor);
