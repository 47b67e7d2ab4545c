#pragma once
// The outline of every catalogue shape inside a rectangle, for a roundness value and a drawing
// segment, and the box in which an object's text is laid out. Arithmetic runs in double precision;
// every coordinate is stored as a float, as the drawing layer keeps them.

#include "platform/d2d/D2DContext.h"
#include "properties/UKShapeCatalogue.h"

// ANrSegment -1 asks for the whole outline. Shapes drawn in several segments ("Rectangle CB",
// "Rectangle LRB", "Rectangle TBB", "Arrow", "Cross", "Circle", "Ellipse") give one segment for
// 0 .. ShapeSegmentCount-1; all others give their whole outline for any number. nullptr only for
// srNone.
ID2D1Geometry BuildShapeGeometry(TKShapeRow AShape, const D2D1_RECT_F& ARect, float ARoundness, int ANrSegment);

// The number of drawing segments; 1 for srNone.
int ShapeSegmentCount(TKShapeRow AShape, float ARoundness);

// The text box of a shape inside ARect; may come out inverted when the margins exceed the size.
D2D1_RECT_F ShapeTextRectangle(TKShapeRow AShape, const D2D1_RECT_F& ARect, float ARoundness);

// The tail of a balloon alone: an open triangle from its base through the centre to its tip on
// the border. nullptr for shapes other than the three balloons.
ID2D1PathGeometry BalloonTailGeometry(TKShapeRow AShape, const D2D1_RECT_F& ARect, float ARoundness);

// AGeometry combined with AOther into a new path geometry, as the composed shapes make theirs.
ID2D1Geometry CombineShapes(const ID2D1Geometry& AGeometry, const ID2D1Geometry& AOther, D2D1_COMBINE_MODE AMode);

// The factory the builders create with: the shared one once the graphics objects exist.
const TD2DFactory& ShapeFactory();
