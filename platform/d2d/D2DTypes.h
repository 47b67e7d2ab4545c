/*
 * Holds the plain data that drawing code passes around, with small helpers to build it and the
 * matrix arithmetic to transform it. Nothing here owns memory or keeps state between calls, so
 * values can be copied freely. Default member values make a fresh struct meaningful: coordinates
 * are zero, matrices are the identity, a colour is opaque black and a stroke is solid with flat
 * caps. Transforms are composed with operator*, applied with TransformPoint and undone with
 * Invert, whose result must be checked because a flattened matrix has no inverse.
 */
#pragma once
// Value types of the drawing layer: points, rectangles, colours, matrices and the enumerations
// that the drawing calls take. Matrices use the row-vector convention: a point is multiplied on
// the right, so in A * B the transform A acts first.

#include "platform/HResult.h"

#include <cmath>
#include <cstdint>

// The top bit is set, so the cast gives a negative HRESULT, which is what marks it as a failure.
constexpr HRESULT D2DERR_WRONG_STATE = int32_t(0x88990001u);
constexpr HRESULT D2DERR_NOT_INITIALIZED = int32_t(0x88990002u);

// The greatest distance allowed between a curve and the straight pieces that replace it; a smaller
// value gives more pieces.
constexpr float D2D1_DEFAULT_FLATTENING_TOLERANCE = 0.25f;

// The defaulted comparison here and in the structs below is exact, member by member: values that
// differ by a rounding step are unequal, and a NaN member makes a value unequal even to itself.
struct D2D1_POINT_2F {
  float x = 0, y = 0;
  friend bool operator==(const D2D1_POINT_2F&, const D2D1_POINT_2F&) = default;
};
struct D2D1_SIZE_F {
  float width = 0, height = 0;
  friend bool operator==(const D2D1_SIZE_F&, const D2D1_SIZE_F&) = default;
};
struct D2D1_SIZE_U {
  uint32_t width = 0, height = 0;
  friend bool operator==(const D2D1_SIZE_U&, const D2D1_SIZE_U&) = default;
};
// Stores four edges, not a position and a size: the width is right - left.
struct D2D1_RECT_F {
  float left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const D2D1_RECT_F&, const D2D1_RECT_F&) = default;
};
struct D2D1_RECT_L {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct D2D1_RECT_U {
  uint32_t left = 0, top = 0, right = 0, bottom = 0;
};
struct D2D1_POINT_2U {
  uint32_t x = 0, y = 0;
};
struct D2D1_ROUNDED_RECT {
  D2D1_RECT_F rect;
  float radiusX = 0, radiusY = 0;
};
struct D2D1_ELLIPSE {
  D2D1_POINT_2F point;
  float radiusX = 0, radiusY = 0;
};
// Straight (not premultiplied) colour, each channel 0..1.
struct D2D1_COLOR_F {
  // Alpha alone starts at 1, so a default colour is opaque black rather than transparent.
  float r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const D2D1_COLOR_F&, const D2D1_COLOR_F&) = default;
};

inline D2D1_POINT_2F Point2F(float x, float y) { return {x, y}; }
inline D2D1_SIZE_F SizeF(float w, float h) { return {w, h}; }
// Takes edges in the order left, top, right, bottom; a caller holding a width must pass l + width
// as r.
inline D2D1_RECT_F RectF(float l, float t, float r, float b) { return {l, t, r, b}; }
inline D2D1_ROUNDED_RECT RoundedRect(const D2D1_RECT_F& r, float rx, float ry) { return {r, rx, ry}; }
inline D2D1_ELLIPSE Ellipse(D2D1_POINT_2F c, float rx, float ry) { return {c, rx, ry}; }
inline D2D1_COLOR_F ColorF(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
// A colour from a 0xRRGGBB value, as the colour helpers of the drawing interfaces take it.
inline D2D1_COLOR_F ColorF(uint32_t rgb, float a = 1) {
  // 0xFF8000 gives 255 / 255 = 1, 128 / 255 = about 0.502 and 0. Bits above the lowest 24 are
  // dropped, so alpha comes only from the second argument. The number of arguments picks the
  // overload: one or two land here, three or four in the float version.
  return {((rgb >> 16) & 0xff) / 255.f, ((rgb >> 8) & 0xff) / 255.f, (rgb & 0xff) / 255.f, a};
}
// An infinite rectangle: content bounds of a layer that is not limited.
inline D2D1_RECT_F InfiniteRect() { return {-INFINITY, -INFINITY, INFINITY, INFINITY}; }

struct D2D1_MATRIX_3X2_F {
  // The first two rows are where the x and y axes land, the third is the translation. The order of
  // the members matters, as the builders fill them by position in a braced list.
  float _11 = 1, _12 = 0;
  float _21 = 0, _22 = 1;
  float _31 = 0, _32 = 0;

  static D2D1_MATRIX_3X2_F Identity() { return {}; }
  static D2D1_MATRIX_3X2_F Translation(float x, float y) { return {1, 0, 0, 1, x, y}; }
  static D2D1_MATRIX_3X2_F Scale(float sx, float sy, D2D1_POINT_2F c = {}) {
    // The translation keeps c in place: with sx = 2 and c.x = 10 it is 10 - 20 = -10, so 10 stays
    // at 10 and 13 goes to 16.
    return {sx, 0, 0, sy, c.x - sx * c.x, c.y - sy * c.y};
  }
  // Degrees, clockwise on screen (y downwards) for a positive angle.
  static D2D1_MATRIX_3X2_F Rotation(float angle, D2D1_POINT_2F c = {});
  // angleX shifts x in proportion to the distance from c in y, and angleY shifts y in proportion
  // to the distance in x. The tangent grows without bound towards 90 degrees.
  static D2D1_MATRIX_3X2_F Skew(float angleX, float angleY, D2D1_POINT_2F c = {});

  // Compares exactly, so a product that should cancel out but carries rounding error does not
  // count as the identity.
  bool IsIdentity() const { return _11 == 1 && _12 == 0 && _21 == 0 && _22 == 1 && _31 == 0 && _32 == 0; }
  float Determinant() const { return _11 * _22 - _12 * _21; }
  // Tests the determinant in float, while Invert works it out again in double; near the limit the
  // return value of Invert is the one that decides.
  bool IsInvertible() const { return std::fabs(Determinant()) > 1e-12f; }
  // Inverts in place and returns true; on false the matrix is unchanged.
  bool Invert();
  // Adds the translation too, so it suits positions. A direction or a distance needs the
  // difference of two transformed points.
  D2D1_POINT_2F TransformPoint(D2D1_POINT_2F p) const {
    return {p.x * _11 + p.y * _21 + _31, p.x * _12 + p.y * _22 + _32};
  }
  // The product is complete before it is assigned, so a or b may be this same matrix.
  void SetProduct(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) { *this = a * b; }

  // The order matters: Scale(2, 2) * Translation(10, 0) takes x = 3 to 6 + 10 = 16, while the
  // reverse order gives 13 * 2 = 26. The translation of a is therefore carried through b before
  // that of b is added.
  friend D2D1_MATRIX_3X2_F operator*(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
    return {a._11 * b._11 + a._12 * b._21,        a._11 * b._12 + a._12 * b._22,
            a._21 * b._11 + a._22 * b._21,        a._21 * b._12 + a._22 * b._22,
            a._31 * b._11 + a._32 * b._21 + b._31, a._31 * b._12 + a._32 * b._22 + b._32};
  }
  friend bool operator==(const D2D1_MATRIX_3X2_F&, const D2D1_MATRIX_3X2_F&) = default;
};

// 4x4 matrix, row-vector convention as above (_41.._43 translate).
struct D2D1_MATRIX_4X4_F {
  // Starts as the identity, which the builders rely on: they set only the entries that differ from
  // it.
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static D2D1_MATRIX_4X4_F Identity() { return {}; }
  static D2D1_MATRIX_4X4_F Translation(float x, float y, float z);
  static D2D1_MATRIX_4X4_F Scale(float x, float y, float z);
  // Degrees about each axis.
  static D2D1_MATRIX_4X4_F RotationX(float degree);
  static D2D1_MATRIX_4X4_F RotationY(float degree);
  static D2D1_MATRIX_4X4_F RotationZ(float degree);
  // The perspective projection with the viewer at distance depth in front of the z = 0 plane.
  static D2D1_MATRIX_4X4_F PerspectiveProjection(float depth);
  friend D2D1_MATRIX_4X4_F operator*(const D2D1_MATRIX_4X4_F& a, const D2D1_MATRIX_4X4_F& b);
};

using TD2D_RECT_F = D2D1_RECT_F;
using TD2D_MATRIX_3X2_F = D2D1_MATRIX_3X2_F;
using TD2D1Matrix3x2F = D2D1_MATRIX_3X2_F;
using TD2D1Matrix4x4F = D2D1_MATRIX_4X4_F;
using PD2D1_MATRIX_3X2_F = D2D1_MATRIX_3X2_F*;

// Alternate fills where a ray outwards crosses the outline an odd number of times; winding fills
// where the crossings, counted with their direction, do not cancel to zero. The two differ where
// figures overlap or nest.
enum D2D1_FILL_MODE { D2D1_FILL_MODE_ALTERNATE = 0, D2D1_FILL_MODE_WINDING = 1 };
enum D2D1_FIGURE_BEGIN { D2D1_FIGURE_BEGIN_FILLED = 0, D2D1_FIGURE_BEGIN_HOLLOW = 1 };
enum D2D1_FIGURE_END { D2D1_FIGURE_END_OPEN = 0, D2D1_FIGURE_END_CLOSED = 1 };
// These values are bits that may be combined. The enum has no fixed underlying type, so an OR of
// two of them is an integer and needs a cast to become this type again.
enum D2D1_PATH_SEGMENT {
  D2D1_PATH_SEGMENT_NONE = 0,
  D2D1_PATH_SEGMENT_FORCE_UNSTROKED = 1,
  D2D1_PATH_SEGMENT_FORCE_ROUND_LINE_JOIN = 2
};
enum D2D1_SWEEP_DIRECTION { D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE = 0, D2D1_SWEEP_DIRECTION_CLOCKWISE = 1 };
enum D2D1_ARC_SIZE { D2D1_ARC_SIZE_SMALL = 0, D2D1_ARC_SIZE_LARGE = 1 };
enum D2D1_CAP_STYLE { D2D1_CAP_STYLE_FLAT = 0, D2D1_CAP_STYLE_SQUARE = 1, D2D1_CAP_STYLE_ROUND = 2, D2D1_CAP_STYLE_TRIANGLE = 3 };
enum D2D1_LINE_JOIN {
  D2D1_LINE_JOIN_MITER = 0,
  D2D1_LINE_JOIN_BEVEL = 1,
  D2D1_LINE_JOIN_ROUND = 2,
  D2D1_LINE_JOIN_MITER_OR_BEVEL = 3
};
enum D2D1_DASH_STYLE {
  D2D1_DASH_STYLE_SOLID = 0,
  D2D1_DASH_STYLE_DASH = 1,
  D2D1_DASH_STYLE_DOT = 2,
  D2D1_DASH_STYLE_DASH_DOT = 3,
  D2D1_DASH_STYLE_DASH_DOT_DOT = 4,
  D2D1_DASH_STYLE_CUSTOM = 5
};
enum D2D1_STROKE_TRANSFORM_TYPE {
  D2D1_STROKE_TRANSFORM_TYPE_NORMAL = 0,
  D2D1_STROKE_TRANSFORM_TYPE_FIXED = 1,
  D2D1_STROKE_TRANSFORM_TYPE_HAIRLINE = 2
};
enum D2D1_COMBINE_MODE {
  D2D1_COMBINE_MODE_UNION = 0,
  D2D1_COMBINE_MODE_INTERSECT = 1,
  D2D1_COMBINE_MODE_XOR = 2,
  D2D1_COMBINE_MODE_EXCLUDE = 3
};
// Contained and contains are read from the geometry that is asked, so swapping the two geometries
// swaps these answers.
enum D2D1_GEOMETRY_RELATION {
  D2D1_GEOMETRY_RELATION_UNKNOWN = 0,
  D2D1_GEOMETRY_RELATION_DISJOINT = 1,
  D2D1_GEOMETRY_RELATION_IS_CONTAINED = 2,
  D2D1_GEOMETRY_RELATION_CONTAINS = 3,
  D2D1_GEOMETRY_RELATION_OVERLAP = 4
};
enum D2D1_EXTEND_MODE { D2D1_EXTEND_MODE_CLAMP = 0, D2D1_EXTEND_MODE_WRAP = 1, D2D1_EXTEND_MODE_MIRROR = 2 };
enum D2D1_ANTIALIAS_MODE { D2D1_ANTIALIAS_MODE_PER_PRIMITIVE = 0, D2D1_ANTIALIAS_MODE_ALIASED = 1 };
enum D2D1_INTERPOLATION_MODE {
  D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
  D2D1_INTERPOLATION_MODE_LINEAR = 1,
  D2D1_INTERPOLATION_MODE_CUBIC = 2,
  D2D1_INTERPOLATION_MODE_MULTI_SAMPLE_LINEAR = 3,
  D2D1_INTERPOLATION_MODE_ANISOTROPIC = 4,
  D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC = 5
};
// The bitmap-only names, same values as the first two interpolation modes.
enum D2D1_BITMAP_INTERPOLATION_MODE {
  D2D1_BITMAP_INTERPOLATION_MODE_NEAREST_NEIGHBOR = 0,
  D2D1_BITMAP_INTERPOLATION_MODE_LINEAR = 1
};
enum D2D1_COMPOSITE_MODE {
  D2D1_COMPOSITE_MODE_SOURCE_OVER = 0,
  D2D1_COMPOSITE_MODE_DESTINATION_OVER = 1,
  D2D1_COMPOSITE_MODE_SOURCE_IN = 2,
  D2D1_COMPOSITE_MODE_DESTINATION_IN = 3,
  D2D1_COMPOSITE_MODE_SOURCE_OUT = 4,
  D2D1_COMPOSITE_MODE_DESTINATION_OUT = 5,
  D2D1_COMPOSITE_MODE_SOURCE_ATOP = 6,
  D2D1_COMPOSITE_MODE_DESTINATION_ATOP = 7,
  D2D1_COMPOSITE_MODE_XOR = 8,
  D2D1_COMPOSITE_MODE_PLUS = 9,
  D2D1_COMPOSITE_MODE_SOURCE_COPY = 10,
  D2D1_COMPOSITE_MODE_BOUNDED_SOURCE_COPY = 11,
  D2D1_COMPOSITE_MODE_MASK_INVERT = 12
};
enum D2D1_PRIMITIVE_BLEND {
  D2D1_PRIMITIVE_BLEND_SOURCE_OVER = 0,
  D2D1_PRIMITIVE_BLEND_COPY = 1,
  D2D1_PRIMITIVE_BLEND_MIN = 2,
  D2D1_PRIMITIVE_BLEND_ADD = 3
};
enum D2D1_ALPHA_MODE {
  D2D1_ALPHA_MODE_UNKNOWN = 0,
  D2D1_ALPHA_MODE_PREMULTIPLIED = 1,
  D2D1_ALPHA_MODE_STRAIGHT = 2,
  D2D1_ALPHA_MODE_IGNORE = 3
};
// Bit flags on uint32_t: OR-ing them yields a plain uint32_t, which is why D2D1_BITMAP_PROPERTIES1
// keeps its options in that type.
enum D2D1_BITMAP_OPTIONS : uint32_t {
  D2D1_BITMAP_OPTIONS_NONE = 0,
  D2D1_BITMAP_OPTIONS_TARGET = 1,
  D2D1_BITMAP_OPTIONS_CANNOT_DRAW = 2,
  D2D1_BITMAP_OPTIONS_CPU_READ = 4
};
enum D2D1_LAYER_OPTIONS1 : uint32_t {
  D2D1_LAYER_OPTIONS1_NONE = 0,
  D2D1_LAYER_OPTIONS1_INITIALIZE_FROM_BACKGROUND = 1,
  D2D1_LAYER_OPTIONS1_IGNORE_ALPHA = 2
};
enum D2D1_MAP_OPTIONS : uint32_t { D2D1_MAP_OPTIONS_NONE = 0, D2D1_MAP_OPTIONS_READ = 1, D2D1_MAP_OPTIONS_WRITE = 2 };

struct D2D1_BEZIER_SEGMENT {
  D2D1_POINT_2F point1, point2, point3;
};
struct D2D1_QUADRATIC_BEZIER_SEGMENT {
  D2D1_POINT_2F point1, point2;
};
// The start is the current point of the figure, so only the end is stored. The size holds the two
// radii, not a diameter, and rotationAngle is in degrees. Two points and two radii generally leave
// four possible arcs; sweepDirection and arcSize choose one.
struct D2D1_ARC_SEGMENT {
  D2D1_POINT_2F point;
  D2D1_SIZE_F size;
  float rotationAngle = 0;
  D2D1_SWEEP_DIRECTION sweepDirection = D2D1_SWEEP_DIRECTION_CLOCKWISE;
  D2D1_ARC_SIZE arcSize = D2D1_ARC_SIZE_SMALL;
};
struct D2D1_TRIANGLE {
  D2D1_POINT_2F point1, point2, point3;
};

struct D2D1_GRADIENT_STOP {
  float position = 0;
  D2D1_COLOR_F color;
};

struct D2D1_STROKE_STYLE_PROPERTIES1 {
  D2D1_CAP_STYLE startCap = D2D1_CAP_STYLE_FLAT;
  D2D1_CAP_STYLE endCap = D2D1_CAP_STYLE_FLAT;
  D2D1_CAP_STYLE dashCap = D2D1_CAP_STYLE_FLAT;
  D2D1_LINE_JOIN lineJoin = D2D1_LINE_JOIN_MITER;
  float miterLimit = 10;
  D2D1_DASH_STYLE dashStyle = D2D1_DASH_STYLE_SOLID;
  float dashOffset = 0;
  D2D1_STROKE_TRANSFORM_TYPE transformType = D2D1_STROKE_TRANSFORM_TYPE_NORMAL;
};
using D2D1_STROKE_STYLE_PROPERTIES = D2D1_STROKE_STYLE_PROPERTIES1;

struct D2D1_BITMAP_PROPERTIES1 {
  // Premultiplied pixels hold colour already scaled by alpha, unlike D2D1_COLOR_F:
  // half-transparent red is (1, 0, 0, 0.5) there and (0.5, 0, 0, 0.5) in such a bitmap.
  D2D1_ALPHA_MODE alphaMode = D2D1_ALPHA_MODE_PREMULTIPLIED;
  // At 96 dpi one drawing unit is one pixel; at 192 it covers two.
  float dpiX = 96, dpiY = 96;
  uint32_t bitmapOptions = D2D1_BITMAP_OPTIONS_NONE;
};

struct D2D1_MAPPED_RECT {
  // Bytes from one row to the next, which can exceed the width times the pixel size; row y starts
  // at bits + y * pitch.
  uint32_t pitch = 0;
  uint8_t* bits = nullptr;
};

struct D2D1_LINEAR_GRADIENT_BRUSH_PROPERTIES {
  D2D1_POINT_2F startPoint, endPoint;
};
struct D2D1_RADIAL_GRADIENT_BRUSH_PROPERTIES {
  D2D1_POINT_2F center;
  // Relative to center, not a position of its own: zero puts the origin of the gradient at the
  // centre.
  D2D1_POINT_2F gradientOriginOffset;
  float radiusX = 0, radiusY = 0;
};
struct D2D1_BRUSH_PROPERTIES {
  float opacity = 1;
  D2D1_MATRIX_3X2_F transform;
};
struct D2D1_BITMAP_BRUSH_PROPERTIES1 {
  D2D1_EXTEND_MODE extendModeX = D2D1_EXTEND_MODE_CLAMP;
  D2D1_EXTEND_MODE extendModeY = D2D1_EXTEND_MODE_CLAMP;
  D2D1_INTERPOLATION_MODE interpolationMode = D2D1_INTERPOLATION_MODE_LINEAR;
};

// Radians from degrees, as the drawing layer's angle helpers use them.
inline float D2DDegToRad(float deg) { return deg * 0.017453292519943295f; }
