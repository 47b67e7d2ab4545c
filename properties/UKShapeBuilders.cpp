/*
 * Turns a shape kind, a rectangle and one roundness number into a Direct2D geometry.
 * BuildShapeGeometry picks a builder, which works on a TBox in double precision and either writes
 * its outline through a TPath or uses ready-made geometries, joined by CombineShapes where needed.
 * Roundness means different things to different families, such as a corner radius, the length of a
 * partial border, a tail's position or a bend, and the formulas are laid out for 0 to 0.5. Segment
 * -1 asks for the whole outline and 0 upwards for one piece of it, so ShapeSegmentCount has to
 * agree with the builders.
 */
#include "properties/UKShapeBuilders.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "foundation/UKDX12Base.h"
#include "platform/d2d/D2DContext.h"

namespace {

constexpr double Pi = std::numbers::pi;
const double Sqrt2 = std::sqrt(2.0);
const double Sqrt3 = std::sqrt(3.0);

double DegSin(double ADegrees) { return std::sin(ADegrees * Pi / 180); }
double DegCos(double ADegrees) { return std::cos(ADegrees * Pi / 180); }

// The rectangle's values in double precision.
struct TBox {
  // Members are initialised in declaration order, so the edges must stay ahead of W and H, and
  // these ahead of the centre and S, the shorter side.
  double L, T, R, B, W, H, CX, CY, S;
  explicit TBox(const D2D1_RECT_F& A)
      : L(A.left),
        T(A.top),
        R(A.right),
        B(A.bottom),
        W(R - L),
        H(B - T),
        CX(L + W / 2),
        CY(T + H / 2),
        S(std::min(W, H)) {}
};

D2D1_POINT_2F Pt(double x, double y) { return {float(x), float(y)}; }

// One figure of a path geometry, written the way the outlines are described: M starts, L is a
// stroked line, U a line left unstroked, C a stroked cubic; the flag in force when the figure ends
// also applies to a closing edge.
class TPath {
public:
  TPath() : FGeometry(ShapeFactory().CreatePathGeometry()), FSink(FGeometry->Open()) {
    FSink->SetFillMode(D2D1_FILL_MODE_WINDING);
  }
  TPath& M(double x, double y) {
    FSink->BeginFigure(Pt(x, y), D2D1_FIGURE_BEGIN_FILLED);
    return *this;
  }
  // L, U and C each set the segment flag anew, so an edge's stroke never depends on the edge
  // before it. Stroked and Unstroked called on their own just decide how the closing edge is
  // drawn.
  TPath& L(double x, double y) {
    Stroked();
    FSink->AddLine(Pt(x, y));
    return *this;
  }
  TPath& U(double x, double y) {
    Unstroked();
    FSink->AddLine(Pt(x, y));
    return *this;
  }
  TPath& C(double x1, double y1, double x2, double y2, double x3, double y3) {
    Stroked();
    FSink->AddBezier({Pt(x1, y1), Pt(x2, y2), Pt(x3, y3)});
    return *this;
  }
  TPath& Stroked() {
    FSink->SetSegmentFlags(D2D1_PATH_SEGMENT_NONE);
    return *this;
  }
  TPath& Unstroked() {
    FSink->SetSegmentFlags(D2D1_PATH_SEGMENT_FORCE_UNSTROKED);
    return *this;
  }
  ID2D1PathGeometry Closed() { return Finish(D2D1_FIGURE_END_CLOSED); }
  ID2D1PathGeometry Open() { return Finish(D2D1_FIGURE_END_OPEN); }
  // A segment that does not exist: a geometry without any figure.
  ID2D1PathGeometry Empty() {
    FSink->Close();
    return FGeometry;
  }

private:
  // Direct2D wants EndFigure before Close, and a closed sink takes no more segments, so a TPath
  // yields one geometry and is then spent.
  ID2D1PathGeometry Finish(D2D1_FIGURE_END AEnd) {
    FSink->EndFigure(AEnd);
    FSink->Close();
    return FGeometry;
  }
  // Has to stay declared ahead of FSink, which the constructor opens from it.
  ID2D1PathGeometry FGeometry;
  ID2D1GeometrySink FSink;
};

// The outlines read like their recipes, one edge of the shape per line where that helps.
// clang-format off

// ---- A. "Rectangle" ----

ID2D1Geometry Rectangle(const D2D1_RECT_F& ARect, double r) {
  if (r > 0) {
    const TBox b(ARect);
    // This is r times the shorter side: 200 x 100 at r = 0.25 gives 25, and 0.5 turns the short
    // sides into half circles.
    const float radius = float(std::min(r * b.W, r * b.H));
    return ShapeFactory().CreateRoundedRectangleGeometry(RoundedRect(ARect, radius, radius));
  }
  return ShapeFactory().CreateRectangleGeometry(ARect);
}

// ---- B. rectangles with a partial border ----

ID2D1Geometry NothingStroked(const TBox& b) {
  return TPath().M(b.L, b.T).U(b.R, b.T).U(b.R, b.B).U(b.L, b.B).Closed();
}

// The border grows clockwise from the top left corner, an eighth of r per edge. At r = 0.1875 the
// top edge is complete and h = 8 * 0.0625 * H covers half of the right one. The rest of the
// outline follows unstroked, so the fill stays a full rectangle.
ID2D1Geometry RectangleAB(const TBox& b, double r) {
  if (r == 0) return NothingStroked(b);
  TPath p;
  p.M(b.L, b.T);
  if (r <= 0.125) {
    const double a = 8 * r * b.W;
    return p.L(b.L + a, b.T).U(b.R, b.T).U(b.R, b.B).U(b.L, b.B).Closed();
  }
  if (r <= 0.25) {
    const double h = 8 * (r - 0.125) * b.H;
    return p.L(b.R, b.T).L(b.R, b.T + h).U(b.R, b.B).U(b.L, b.B).Closed();
  }
  if (r <= 0.375) {
    const double a = 8 * (r - 0.25) * b.W;
    return p.L(b.R, b.T).L(b.R, b.B).L(b.R - a, b.B).U(b.L, b.B).Closed();
  }
  if (r < 0.5) {
    const double h = 8 * (r - 0.375) * b.H;
    return p.L(b.R, b.T).L(b.R, b.B).L(b.L, b.B).L(b.L, b.B - h).U(b.L, b.B).Closed();
  }
  return p.L(b.R, b.T).L(b.R, b.B).L(b.L, b.B).Closed();
}

// Four corner brackets with arms of length a, numbered 0 to 3 clockwise from the top left. 200 x
// 100 at r = 0.25 gives arms of 25; at 0.5 they meet along the shorter sides. An index outside -1
// to 3 gives an empty geometry.
ID2D1Geometry RectangleCB(const TBox& b, double r, int seg) {
  const double a = r * b.S;
  switch (seg) {
    case -1:
      if (r == 0) return NothingStroked(b);
      return TPath()
          .M(b.L, b.T + a).L(b.L, b.T).L(b.L + a, b.T)
          .U(b.R - a, b.T).L(b.R, b.T).L(b.R, b.T + a)
          .U(b.R, b.B - a).L(b.R, b.B).L(b.R - a, b.B)
          .U(b.L + a, b.B).L(b.L, b.B).L(b.L, b.B - a)
          .U(b.L, b.T + a).Stroked()
          .Closed();
    case 0: return TPath().M(b.L, b.T + a).L(b.L, b.T).L(b.L + a, b.T).Open();
    case 1: return TPath().M(b.R - a, b.T).L(b.R, b.T).L(b.R, b.T + a).Open();
    case 2: return TPath().M(b.R, b.B - a).L(b.R, b.B).L(b.R - a, b.B).Open();
    case 3: return TPath().M(b.L + a, b.B).L(b.L, b.B).L(b.L, b.B - a).Open();
    default: return TPath().Empty();
  }
}

// Up to r = 0.25 a bar grows on each upright side from its middle, h being half its length: H =
// 100 and r = 0.125 give h = 25, a bar from 25 to 75. Beyond that the sides are complete and arms
// of length a run inwards along top and bottom, meeting at r = 0.5. Segment 0 is the right part, 1
// the left.
ID2D1Geometry RectangleLRB(const TBox& b, double r, int seg) {
  const bool bars = r <= 0.25;
  const double h = 2 * r * b.H, a = 2 * (r - 0.25) * b.W;
  switch (seg) {
    case -1:
      if (r == 0) return NothingStroked(b);
      if (bars)
        return TPath()
            .M(b.R, b.CY - h).L(b.R, b.CY + h).U(b.R, b.B).U(b.L, b.B).U(b.L, b.CY + h)
            .L(b.L, b.CY - h).U(b.L, b.T).U(b.R, b.T)
            .Closed();
      // The closing edge here is the gap in the top border, hence Unstroked before Closed;
      // otherwise the two upper arms would be joined.
      return TPath()
          .M(b.R - a, b.T).L(b.R, b.T).L(b.R, b.B).L(b.R - a, b.B).U(b.L + a, b.B)
          .L(b.L, b.B).L(b.L, b.T).L(b.L + a, b.T).Unstroked()
          .Closed();
    case 0:
      if (bars) return TPath().M(b.R, b.CY - h).L(b.R, b.CY + h).Open();
      return TPath().M(b.R - a, b.T).L(b.R, b.T).L(b.R, b.B).L(b.R - a, b.B).Open();
    case 1:
      if (bars) return TPath().M(b.L, b.CY + h).L(b.L, b.CY - h).Open();
      return TPath().M(b.L + a, b.B).L(b.L, b.B).L(b.L, b.T).L(b.L + a, b.T).Open();
    default: return TPath().Empty();
  }
}

// RectangleLRB turned by a quarter: bars about the centre of the top (segment 0) and bottom
// (segment 1), then arms of length h along the upright sides.
ID2D1Geometry RectangleTBB(const TBox& b, double r, int seg) {
  const bool bars = r <= 0.25;
  const double w = 2 * r * b.W, h = 2 * (r - 0.25) * b.H;
  switch (seg) {
    case -1:
      if (r == 0) return NothingStroked(b);
      if (bars)
        return TPath()
            .M(b.CX - w, b.T).L(b.CX + w, b.T).U(b.R, b.T).U(b.R, b.B).U(b.CX + w, b.B)
            .L(b.CX - w, b.B).U(b.L, b.B).U(b.L, b.T)
            .Closed();
      return TPath()
          .M(b.L, b.T + h).L(b.L, b.T).L(b.R, b.T).L(b.R, b.T + h).U(b.R, b.B - h)
          .L(b.R, b.B).L(b.L, b.B).L(b.L, b.B - h).Unstroked()
          .Closed();
    case 0:
      if (bars) return TPath().M(b.CX - w, b.T).L(b.CX + w, b.T).Open();
      return TPath().M(b.L, b.T + h).L(b.L, b.T).L(b.R, b.T).L(b.R, b.T + h).Open();
    case 1:
      if (bars) return TPath().M(b.CX + w, b.B).L(b.CX - w, b.B).Open();
      return TPath().M(b.R, b.B - h).L(b.R, b.B).L(b.L, b.B).L(b.L, b.B - h).Open();
    default: return TPath().Empty();
  }
}

// The left part of RectangleLRB with the same two phases. The other edges stay in the outline
// unstroked, so that the whole rectangle is filled.
ID2D1Geometry RectangleLB(const TBox& b, double r) {
  if (r == 0) return NothingStroked(b);
  if (r <= 0.25) {
    const double h = 2 * r * b.H;
    return TPath()
        .M(b.R, b.T).U(b.R, b.B).U(b.L, b.B).U(b.L, b.CY + h)
        .L(b.L, b.CY - h).U(b.L, b.T).U(b.R, b.T)
        .Closed();
  }
  const double a = 2 * (r - 0.25) * b.W;
  return TPath()
      .M(b.R, b.T).U(b.R, b.B).U(b.L + a, b.B)
      .L(b.L, b.B).L(b.L, b.T).L(b.L + a, b.T).Unstroked()
      .Closed();
}

ID2D1Geometry RectangleRB(const TBox& b, double r) {
  if (r == 0) return NothingStroked(b);
  if (r <= 0.25) {
    const double h = 2 * r * b.H;
    return TPath().M(b.R, b.CY - h).L(b.R, b.CY + h).U(b.R, b.B).U(b.L, b.B).U(b.L, b.T).U(b.R, b.T).Closed();
  }
  const double a = 2 * (r - 0.25) * b.W;
  return TPath().M(b.R - a, b.T).L(b.R, b.T).L(b.R, b.B).L(b.R - a, b.B).U(b.L, b.B).U(b.L, b.T).U(b.R - a, b.T)
      .Closed();
}

ID2D1Geometry RectangleTB(const TBox& b, double r) {
  if (r == 0) return NothingStroked(b);
  if (r <= 0.25) {
    const double w = 2 * r * b.W;
    return TPath().M(b.CX - w, b.T).L(b.CX + w, b.T).U(b.R, b.T).U(b.R, b.B).U(b.L, b.B).U(b.L, b.T).Closed();
  }
  const double h = 2 * (r - 0.25) * b.H;
  return TPath().M(b.L, b.T + h).L(b.L, b.T).L(b.R, b.T).L(b.R, b.T + h).U(b.R, b.B).U(b.L, b.B).U(b.L, b.B - h)
      .Closed();
}

ID2D1Geometry RectangleBB(const TBox& b, double r) {
  if (r == 0) return NothingStroked(b);
  if (r <= 0.25) {
    const double w = 2 * r * b.W;
    return TPath()
        .M(b.L, b.T).U(b.R, b.T).U(b.R, b.B).U(b.CX + w, b.B)
        .L(b.CX - w, b.B).U(b.L, b.B).U(b.L, b.T)
        .Closed();
  }
  const double h = 2 * (r - 0.25) * b.H;
  return TPath()
      .M(b.L, b.T + h).U(b.L, b.T).U(b.R, b.T).U(b.R, b.B - h)
      .L(b.R, b.B).L(b.L, b.B).L(b.L, b.B - h).Unstroked()
      .Closed();
}

// "Top LR", "Top RL", "Bottom LR", "Bottom RL": a line from the corner (x0, y) along its edge,
// then the rest of the rectangle unstroked.
ID2D1Geometry EdgeLine(const TBox& b, double r, bool ATop, bool ALeftToRight) {
  if (r == 0) return NothingStroked(b);
  const double a = 2 * r * b.W;
  const double y = ATop ? b.T : b.B, y2 = ATop ? b.B : b.T;
  const double x0 = ALeftToRight ? b.L : b.R, x1 = ALeftToRight ? b.R : b.L;
  const double end = ALeftToRight ? b.L + a : b.R - a;
  return TPath().M(x0, y).L(end, y).U(x1, y).U(x1, y2).U(x0, y2).U(x0, y).Closed();
}

// ---- C. "Triangle" ----

ID2D1Geometry Triangle(const TBox& b, double r) {
  const double s = std::sqrt(b.H * b.H + b.W * b.W / 4);
  // s = 0 only for an empty rectangle, which has no corner to cut.
  if (r == 0 || s == 0) return TPath().M(b.CX, b.T).L(b.R, b.B).L(b.L, b.B).L(b.CX, b.T).Closed();
  // c is the length cut from both edges at a corner, dx and dy its components along a slanted
  // side, and ex the half-width at the lower cut. W = 60, H = 40 and r = 0.2 give s = 50, c = 10,
  // dx = 6, dy = 8 and ex = 24. Taking the shorter of base and side keeps the two cuts on an edge
  // from overlapping up to r = 0.5.
  const double c = r * std::min(b.W, s);
  const double dx = (b.W / 2) * c / s, dy = b.H * c / s, ex = (b.W / 2) * (s - c) / s;
  return TPath()
      .M(b.CX - dx, b.T + dy)
      .C(b.CX - dx, b.T + dy, b.CX, b.T, b.CX + dx, b.T + dy)
      .L(b.CX + ex, b.B - dy)
      .C(b.CX + ex, b.B - dy, b.R, b.B, b.R - c, b.B)
      .L(b.L + c, b.B)
      .C(b.L + c, b.B, b.L, b.B, b.CX - ex, b.B - dy)
      .Closed();
}

// ---- D. "Star" and "Hexagram" ----

ID2D1Geometry StarPolygon(const TBox& b, double r, int n, double AInner0) {
  const double r0 = b.S / 2;
  // The inner radius grows from AInner0 at r = 0 to r0 at r = 0.5, where the star has become a
  // regular polygon with 2n corners.
  const double ri = AInner0 + (r0 - AInner0) * 2 * r;
  TPath p;
  for (int j = 0; j < 2 * n; ++j) {
    const double angle = j * (180.0 / n);
    const double rho = j % 2 == 0 ? r0 : ri;
    const double x = b.CX + rho * DegSin(angle), y = b.CY - rho * DegCos(angle);
    if (j == 0)
      p.M(x, y);
    else
      p.L(x, y);
  }
  return p.Closed();
}

ID2D1Geometry Star(const TBox& b, double r) {
  const double r0 = b.S / 2;
  const double s36 = DegSin(36);
  // 1 - 2 sin² 36° equals cos 72°, so the inner radius is about 0.382 r0, at which the edges line
  // up as in a pentagram.
  return StarPolygon(b, r, 5, r0 * (1 - 2 * s36 * s36) / DegCos(36));
}

ID2D1Geometry Hexagram(const TBox& b, double r) { return StarPolygon(b, r, 6, b.S / 2 * DegCos(30) * 2 / 3); }

// ---- E. "Circle" and "Ellipse" ----

ID2D1Geometry Ring(const TBox& b, double r, int seg, bool ACircle) {
  const double rx = ACircle ? b.S / 2 : b.W / 2, ry = ACircle ? b.S / 2 : b.H / 2;
  const D2D1_POINT_2F c = Pt(b.CX, b.CY);
  const ID2D1Geometry outer = ShapeFactory().CreateEllipseGeometry(Ellipse(c, float(rx), float(ry)));
  if (r == 0) return outer;
  // The factor 1.9 keeps the hole within the outer edge, at 95 % of its radii for r = 0.5. A
  // circle with S = 100 and r = 0.25 has an outer radius of 50 and a hole of 23.75.
  const ID2D1Geometry inner =
      ShapeFactory().CreateEllipseGeometry(Ellipse(c, float(rx * 1.9 * r), float(ry * 1.9 * r)));
  if (seg == -1) return CombineShapes(outer, inner, D2D1_COMBINE_MODE_EXCLUDE);
  return seg == 0 ? inner : outer;
}

// ---- F. "Hexagon" and "Octagon" ----

ID2D1Geometry Hexagon(const TBox& b) {
  // rh is both the side and the distance from centre to corner. The tighter limit wins: 100 x 100
  // gives min(57.7, 50) = 50 and h = 43.3.
  const double rh = std::min(b.H / Sqrt3, b.W / 2), h = rh * Sqrt3 / 2;
  return TPath()
      .M(b.CX - rh / 2, b.CY - h).L(b.CX + rh / 2, b.CY - h).L(b.CX + rh, b.CY)
      .L(b.CX + rh / 2, b.CY + h).L(b.CX - rh / 2, b.CY + h).L(b.CX - rh, b.CY)
      .Closed();
}

ID2D1Geometry Octagon(const TBox& b) {
  // One side and two corner offsets span S, as a + 2d = a(1 + √2): S = 100 gives a = 41.4 and d =
  // 29.3.
  const double a = b.S / (Sqrt2 + 1), d = a / Sqrt2;
  return TPath()
      .M(b.CX - a / 2, b.CY - a / 2 - d).L(b.CX + a / 2, b.CY - a / 2 - d)
      .L(b.CX + a / 2 + d, b.CY - a / 2).L(b.CX + a / 2 + d, b.CY + a / 2)
      .L(b.CX + a / 2, b.CY + a / 2 + d).L(b.CX - a / 2, b.CY + a / 2 + d)
      .L(b.CX - a / 2 - d, b.CY + a / 2).L(b.CX - a / 2 - d, b.CY - a / 2)
      .Closed();
}

// ---- G. block arrows ----

// The notch depth for a head of length hl on an arrow D across with the shaft inset by m.
double Notch(double hl, double D, double m, double r) { return D == 0 ? 0 : hl / (D / 2) * (D / 2 - m) * r; }

// The shaft takes the middle 60 % of the breadth and the head at most half the length, while n
// pulls the tail's centre inwards. 200 x 100 pointing right has m = 20, hl = 100 and, at r = 0.5,
// n = 100 / 50 * 30 * 0.5 = 30.
ID2D1Geometry BlockArrow(const TBox& b, double r, TKShapeRow AShape) {
  switch (AShape) {
    case srArrowR: {
      const double m = 0.2 * b.H, hl = std::min(b.H, b.W / 2), n = Notch(hl, b.H, m, r);
      return TPath()
          .M(b.L + n, b.CY).L(b.L, b.T + m).L(b.R - hl, b.T + m).L(b.R - hl, b.T).L(b.R, b.CY)
          .L(b.R - hl, b.B).L(b.R - hl, b.B - m).L(b.L, b.B - m)
          .Closed();
    }
    case srArrowL: {
      const double m = 0.2 * b.H, hl = std::min(b.H, b.W / 2), n = Notch(hl, b.H, m, r);
      return TPath()
          .M(b.R - n, b.CY).L(b.R, b.T + m).L(b.L + hl, b.T + m).L(b.L + hl, b.T).L(b.L, b.CY)
          .L(b.L + hl, b.B).L(b.L + hl, b.B - m).L(b.R, b.B - m)
          .Closed();
    }
    case srArrowB: {
      const double m = 0.2 * b.W, hl = std::min(b.W, b.H / 2), n = Notch(hl, b.W, m, r);
      return TPath()
          .M(b.CX, b.T + n).L(b.R - m, b.T).L(b.R - m, b.B - hl).L(b.R, b.B - hl).L(b.CX, b.B)
          .L(b.L, b.B - hl).L(b.L + m, b.B - hl).L(b.L + m, b.T)
          .Closed();
    }
    default: {  // srArrowT
      const double m = 0.2 * b.W, hl = std::min(b.W, b.H / 2), n = Notch(hl, b.W, m, r);
      return TPath()
          .M(b.CX, b.B - n).L(b.L + m, b.B).L(b.L + m, b.T + hl).L(b.L, b.T + hl).L(b.CX, b.T)
          .L(b.R, b.T + hl).L(b.R - m, b.T + hl).L(b.R - m, b.B)
          .Closed();
    }
  }
}

// ---- H. "Wave" ----

ID2D1Geometry Wave(const TBox& b, double r) {
  // The swing a runs from -0.2 H at r = 0 through 0, a plain rectangle, at 0.25 to 0.2 H at 0.5.
  // Insetting both edges by its size keeps the control points, and so the curves, inside the box:
  // H = 100 and r = 0.375 put the upper ones at T + 20 and T.
  const double a = 0.2 * b.H * (r - 0.25) / 0.25, e = std::fabs(a);
  return TPath()
      .M(b.L, b.T + e)
      .C(b.CX - b.W / 8, b.T + e + a, b.CX + b.W / 8, b.T + e - a, b.R, b.T + e)
      .L(b.R, b.B - e)
      .C(b.CX - b.W / 8, b.B - e - a, b.CX + b.W / 8, b.B - e + a, b.L, b.B - e)
      .Closed();
}

// ---- I. balloons ----

ID2D1PathGeometry BalloonTail(const TBox& b, double r, TKShapeRow AShape) {
  // The tail is a triangle on a base through the centre. Its tip travels clockwise round the box,
  // an eighth of r per side, starting at the bottom right corner and back there at r = 0.5; at r =
  // 0.0625 it points at the middle of the bottom edge.
  const double m = 0.2 * b.S;
  const double hb = AShape == srBalloonE ? 2 * m : m;
  TPath p;
  if (r <= 0.125)
    p.M(b.CX + hb, b.CY).L(b.R - b.W * r / 0.125, b.B).L(b.CX - hb, b.CY);
  else if (r <= 0.25)
    p.M(b.CX, b.CY + m).L(b.L, b.B - b.H * (r - 0.125) / 0.125).L(b.CX, b.CY - m);
  else if (r <= 0.375)
    p.M(b.CX - hb, b.CY).L(b.L + b.W * (r - 0.25) / 0.125, b.T).L(b.CX + hb, b.CY);
  else
    p.M(b.CX, b.CY + m).L(b.R, b.T + b.H * (r - 0.375) / 0.125).L(b.CX, b.CY - m);
  return p.Open();
}

ID2D1Geometry Balloon(const TBox& b, double r, TKShapeRow AShape) {
  const double m = 0.2 * b.S;
  ID2D1Geometry body;
  if (AShape == srBalloonE) {
    // 200 x 100 gives m = 20 and radii of 90 and 40, while the two rectangular bodies are inset by
    // the full 20 on every side.
    body = ShapeFactory().CreateEllipseGeometry(Ellipse(Pt(b.CX, b.CY), float((b.W - m) / 2), float((b.H - m) / 2)));
  } else {
    const D2D1_RECT_F inner = RectF(float(b.L + m), float(b.T + m), float(b.R - m), float(b.B - m));
    if (AShape == srBalloonR)
      body = ShapeFactory().CreateRectangleGeometry(inner);
    else
      body = ShapeFactory().CreateRoundedRectangleGeometry(RoundedRect(inner, float(m / 2), float(m / 2)));
  }
  return CombineShapes(body, BalloonTail(b, r, AShape), D2D1_COMBINE_MODE_UNION);
}

// ---- J. "Parallelogram" ----

ID2D1Geometry Parallelogram(const TBox& b, double r) {
  // s is the lean: W / 2 at r = 0, nothing at 0.25 and W / 2 the other way at 0.5. W = 200 and r =
  // 0.125 give 50.
  if (r < 0.25) {
    const double s = 2 * (0.25 - r) * b.W;
    return TPath().M(b.L, b.T).L(b.R - s, b.T).L(b.R, b.B).L(b.L + s, b.B).Closed();
  }
  const double s = 2 * (r - 0.25) * b.W;
  return TPath().M(b.L + s, b.T).L(b.R, b.T).L(b.R - s, b.B).L(b.L, b.B).Closed();
}

// ---- K. "Line" and "Arrow" ----

bool Straight(double r) { return 0.2 <= r && r <= 0.3; }

// Both control points get this offset, so the curve reaches three quarters of it: at r = 0.5 the
// offset is 0.6 H and the curve dips 0.45 H, still inside the box. Measuring from 0.2 or 0.3 lets
// the bend start from zero at either end of the straight range.
double Bend(const TBox& b, double r) { return r > 0.3 ? 3 * b.H * (r - 0.3) : 3 * b.H * (r - 0.2); }

void AddLineShape(TPath& p, const TBox& b, double r) {
  p.M(b.L, b.CY);
  if (Straight(r)) {
    p.L(b.R, b.CY);
  } else {
    const double k = Bend(b, r);
    p.C(b.L + b.W / 4, b.CY + k, b.L + 3 * b.W / 4, b.CY + k, b.R, b.CY);
  }
}

// Half an angle atan(y / x) in degrees; x = 0 (an empty rectangle) keeps it defined.
double HalfAtanDeg(double y, double x) { return (x != 0 ? std::atan(y / x) : std::atan2(y, x)) * 90 / Pi; }

ID2D1Geometry LineArrow(const TBox& b, double r, int seg, bool AHead) {
  if (!AHead || seg == 0) {
    TPath p;
    AddLineShape(p, b, r);
    return p.Open();
  }
  const double hl = std::min(0.2 * b.W, b.H / 2);
  // theta is half the head's opening angle, and phi tilts the head towards the side the curve
  // arrives from. A straight 200 x 100 arrow has hl = 40 and theta about 37.2, so the wings end
  // 31.8 behind the tip and 24.2 above and below it.
  const double theta = HalfAtanDeg(1.8 * b.H, b.W / 4);
  const double phi = Straight(r) ? 0 : HalfAtanDeg(3 * Bend(b, r), b.W / 4);
  const double pPlusX = b.R - hl * DegCos(phi + theta), pPlusY = b.CY + hl * DegSin(phi + theta);
  const double pMinusX = b.R - hl * DegCos(phi - theta), pMinusY = b.CY + hl * DegSin(phi - theta);
  if (seg == 1) return TPath().M(pMinusX, pMinusY).L(b.R, b.CY).L(pPlusX, pPlusY).Open();
  if (seg != -1) return TPath().Empty();
  TPath p;
  AddLineShape(p, b, r);
  return p.U(pMinusX, pMinusY).L(b.R, b.CY).L(pPlusX, pPlusY).U(b.R, b.CY).Open();
}

// ---- L. "Check" and "Cross" ----

ID2D1Geometry Check(const TBox& b) {
  // The corner of a centred square of side S, which keeps the tick's proportions in an oblong box.
  const double x0 = b.L + (b.W - b.S) / 2, y0 = b.T + (b.H - b.S) / 2;
  return TPath()
      .M(x0 + 0.23 * b.S, y0 + 0.55 * b.S)
      .L(x0 + 0.36 * b.S, y0 + 0.69 * b.S)
      .L(x0 + 0.83 * b.S, y0 + 0.25 * b.S)
      .Open();
}

ID2D1Geometry Cross(const TBox& b, int seg) {
  switch (seg) {
    case -1: return TPath().M(b.L, b.T).L(b.R, b.B).U(b.R, b.T).L(b.L, b.B).Open();
    case 0: return TPath().M(b.L, b.T).L(b.R, b.B).Open();
    case 1: return TPath().M(b.R, b.T).L(b.L, b.B).Open();
    default: return TPath().Empty();
  }
}

// clang-format on

}  // namespace

// D2DFactory is looked up on each call, so later geometries come from the shared factory once it
// exists. Fallback is created on the first call in either case.
const TD2DFactory& ShapeFactory() {
  // Geometries hold no device state, so a private factory serves before the shared one exists.
  static const ID2D1Factory Fallback = TD2DFactory::Create();
  return D2DFactory ? *D2DFactory : *Fallback;
}

// Both inputs have to come from one factory, as Direct2D does not mix them, and for EXCLUDE the
// order counts: AOther is taken out of AGeometry. If either is missing, the result is a closed
// geometry without figures.
ID2D1Geometry CombineShapes(const ID2D1Geometry& AGeometry, const ID2D1Geometry& AOther, D2D1_COMBINE_MODE AMode) {
  const ID2D1PathGeometry result = ShapeFactory().CreatePathGeometry();
  const ID2D1GeometrySink sink = result->Open();
  if (AGeometry && AOther) AGeometry->CombineWithGeometry(AOther.get(), AMode, nullptr, 1.0f, sink.get());
  sink->Close();
  return result;
}

// The tail by itself, the same one that Balloon unites with the body; shapes other than the three
// balloons give null.
ID2D1PathGeometry BalloonTailGeometry(TKShapeRow AShape, const D2D1_RECT_F& ARect, float ARoundness) {
  if (AShape != srBalloonE && AShape != srBalloonR && AShape != srBalloonRR) return nullptr;
  return BalloonTail(TBox(ARect), ARoundness, AShape);
}

// srNone gives null. Builders that are not handed ANrSegment return the whole outline for any
// index. The switch has no default, so a compiler can warn when a new shape lacks its case.
ID2D1Geometry BuildShapeGeometry(TKShapeRow AShape, const D2D1_RECT_F& ARect, float ARoundness, int ANrSegment) {
  const TBox b(ARect);
  const double r = ARoundness;
  switch (AShape) {
    case srRectangle:
      return Rectangle(ARect, r);
    case srRectangleAB:
      return RectangleAB(b, r);
    case srRectangleCB:
      return RectangleCB(b, r, ANrSegment);
    case srRectangleLRB:
      return RectangleLRB(b, r, ANrSegment);
    case srRectangleTBB:
      return RectangleTBB(b, r, ANrSegment);
    case srRectangleLB:
      return RectangleLB(b, r);
    case srRectangleTB:
      return RectangleTB(b, r);
    case srRectangleBB:
      return RectangleBB(b, r);
    case srRectangleRB:
      return RectangleRB(b, r);
    case srTopLR:
      return EdgeLine(b, r, true, true);
    case srTopRL:
      return EdgeLine(b, r, true, false);
    case srBottomLR:
      return EdgeLine(b, r, false, true);
    case srBottomRL:
      return EdgeLine(b, r, false, false);
    case srTriangle:
      return Triangle(b, r);
    case srStar:
      return Star(b, r);
    case srHexagram:
      return Hexagram(b, r);
    case srCircle:
      return Ring(b, r, ANrSegment, true);
    case srEllipse:
      return Ring(b, r, ANrSegment, false);
    case srHexagon:
      return Hexagon(b);
    case srOctagon:
      return Octagon(b);
    case srArrowR:
    case srArrowL:
    case srArrowB:
    case srArrowT:
      return BlockArrow(b, r, AShape);
    case srWave:
      return Wave(b, r);
    case srBalloonE:
    case srBalloonR:
    case srBalloonRR:
      return Balloon(b, r, AShape);
    case srParallelogram:
      return Parallelogram(b, r);
    case srLine:
      return LineArrow(b, r, -1, false);
    case srArrow:
      return LineArrow(b, r, ANrSegment, true);
    case srCheck:
      return Check(b);
    case srCross:
      return Cross(b, ANrSegment);
    case srNone:
      break;
  }
  return nullptr;
}

// Counts the segments that can be asked for, from 0 up, so a piece added to a builder needs its
// count raised here too. A circle or ellipse without a hole has just its outer edge.
int ShapeSegmentCount(TKShapeRow AShape, float ARoundness) {
  switch (AShape) {
    case srRectangleCB:
      return 4;
    case srRectangleLRB:
    case srRectangleTBB:
    case srArrow:
    case srCross:
      return 2;
    case srCircle:
    case srEllipse:
      return ARoundness == 0 ? 1 : 2;
    default:
      return 1;
  }
}

D2D1_RECT_F ShapeTextRectangle(TKShapeRow AShape, const D2D1_RECT_F& ARect, float ARoundness) {
  const TBox b(ARect);
  const double r = ARoundness;
  double mx = 5, my = 5;
  switch (AShape) {
    case srRectangle:
      if (r > 0) mx = my = 5 + r * b.S / 4;
      break;
    case srCircle:
      mx = 5 + (b.W - b.S) / 2;
      my = 5 + (b.H - b.S) / 2;
      break;
    case srArrowR:
    case srArrowL:
    case srWave:
      my = 5 + 0.2 * b.H;
      break;
    case srArrowB:
    case srArrowT:
      mx = 5 + 0.2 * b.W;
      break;
    case srBalloonE:
    case srBalloonR:
    case srBalloonRR:
      mx = my = 5 + 0.2 * b.H;
      break;
    case srHexagon: {
      const double rh = std::min(b.H / Sqrt3, b.W / 2);
      mx = 5 + b.W / 2 - rh;
      my = 5 + b.H / 2 - rh * Sqrt3 / 2;
      break;
    }
    case srOctagon: {
      // q works out as S / 2, half the octagon's extent, so the margin of 5 is measured from the
      // octagon and not from the box.
      const double a = b.S / (Sqrt2 + 1), q = a / 2 + a / Sqrt2;
      mx = 5 + b.W / 2 - q;
      my = 5 + b.H / 2 - q;
      break;
    }
    case srStar: {
      const double r0 = b.S / 2;
      // Bounds of the star's points, without the margin of 5: the widest lie 72° from the top and
      // the lowest at 144°, r0 * cos 36° below the centre. S = 100 gives 47.6 to each side and
      // 40.5 downwards.
      const double side = b.W / 2 - r0 * DegSin(72);
      return RectF(float(b.L + side), float(b.T + (b.H / 2 - r0)), float(b.R - side),
                   float(b.B - (b.H / 2 - r0 * DegCos(36))));
    }
    case srHexagram: {
      const double r0 = b.S / 2;
      const double side = b.W / 2 - r0 * DegSin(60), top = b.H / 2 - r0;
      return RectF(float(b.L + side), float(b.T + top), float(b.R - side), float(b.B - top));
    }
    default:
      break;
  }
  return RectF(float(b.L + mx), float(b.T + my), float(b.R - mx), float(b.B - my));
}
