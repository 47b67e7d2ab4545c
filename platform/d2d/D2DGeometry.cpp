/*
 * Keeps shapes as figures of lines and cubic curves, and derives from them bounds, hit tests,
 * lengths, areas, combined shapes and stroke outlines. Figures come from a constructor or through
 * a sink, and Build turns them into a fill path and a stroke path; BuildLater puts that off.
 * Measuring walks the edges made by FigureEdges with a length table for each. Stroking has two
 * steps: D2DPlanStroke decides on path, caps and dashes, then D2DStrokeOutline makes the area. A
 * sink expects BeginFigure, segments, EndFigure and Close in that order, and reports a figure or
 * segment call out of turn only at Close.
 */
#include "platform/d2d/D2DGeometry.h"

#include <QPainterPathStroker>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr double kPi = 3.14159265358979323846;

using P = D2D1_POINT_2F;

P Lerp(P a, P b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
float Dist(P a, P b) { return std::hypot(b.x - a.x, b.y - a.y); }
P Apply(const D2D1_MATRIX_3X2_F* m, P p) { return m ? m->TransformPoint(p) : p; }

// One edge of a figure: a segment or the closing line.
struct TEdge {
  bool Cubic = false;
  bool Stroked = true;
  // C1 and C2 mean something only when Cubic is set; a line uses P0 and P3 alone.
  P P0, C1, C2, P3;
};

// Replaces the contents of E with the figure's edges, each starting where the last one ended.
// Mapping the control points maps a cubic exactly, so no flattening is needed first. A closed
// figure gets an extra closing line, even one of no length: two segments and Closed give three
// edges.
void FigureEdges(const TD2DFigure& F, const D2D1_MATRIX_3X2_F* M, std::vector<TEdge>& E) {
  E.clear();
  P cur = Apply(M, F.Start);
  for (const auto& s : F.Segments) {
    TEdge e;
    e.Cubic = s.Cubic;
    e.Stroked = !s.Unstroked;
    e.P0 = cur;
    e.P3 = Apply(M, s.P);
    if (s.Cubic) {
      e.C1 = Apply(M, s.C1);
      e.C2 = Apply(M, s.C2);
    }
    E.push_back(e);
    cur = e.P3;
  }
  if (F.Closed) {
    TEdge e;
    e.Stroked = !F.CloseUnstroked;
    e.P0 = cur;
    e.P3 = Apply(M, F.Start);
    E.push_back(e);
  }
}

P CubicAt(const TEdge& e, float t) {
  const float u = 1 - t;
  const float a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
  return {a * e.P0.x + b * e.C1.x + c * e.C2.x + d * e.P3.x, a * e.P0.y + b * e.C1.y + c * e.C2.y + d * e.P3.y};
}

// Not of unit length, and zero where a control point coincides with its end; EdgeTangent deals
// with that case.
P CubicDerivative(const TEdge& e, float t) {
  const float u = 1 - t;
  const float a = 3 * u * u, b = 6 * u * t, c = 3 * t * t;
  return {a * (e.C1.x - e.P0.x) + b * (e.C2.x - e.C1.x) + c * (e.P3.x - e.C2.x),
          a * (e.C1.y - e.P0.y) + b * (e.C2.y - e.C1.y) + c * (e.P3.y - e.C2.y)};
}

// The number of equal parameter steps that keeps the chords within tol of the curve. With d as the
// bound on the second differences, the error of n steps is at most 0.75 * d / n², which is solved
// for n. For d = 10 and tol = 0.01 the root of 750 is 27.4, so 28 steps.
int CubicSteps(const TEdge& e, float tol) {
  // Keeps the division below away from zero and the step count moderate.
  tol = std::max(tol, 0.01f);
  const float dx = std::max(std::fabs(e.P0.x - 2 * e.C1.x + e.C2.x), std::fabs(e.C1.x - 2 * e.C2.x + e.P3.x));
  const float dy = std::max(std::fabs(e.P0.y - 2 * e.C1.y + e.C2.y), std::fabs(e.C1.y - 2 * e.C2.y + e.P3.y));
  const float d = std::hypot(dx, dy);
  const int n = int(std::ceil(std::sqrt(0.75f * d / tol)));
  return std::clamp(n, 1, 1000);
}

// Cumulative lengths along an edge at parameters k/n.
struct TEdgeTable {
  std::vector<float> S; // S[k] = length at t = k/n
  float Length() const { return S.empty() ? 0 : S.back(); }
};

void EdgeTable(const TEdge& e, float tol, TEdgeTable& T) {
  // lengths stay exact whatever flattening tolerance a caller names
  tol = std::min(tol, 0.01f);
  T.S.clear();
  if (!e.Cubic) {
    T.S = {0, Dist(e.P0, e.P3)};
    return;
  }
  const int n = CubicSteps(e, tol);
  T.S.reserve(n + 1);
  T.S.push_back(0);
  P prev = e.P0;
  float acc = 0;
  for (int k = 1; k <= n; ++k) {
    // The last point is taken from the edge itself, so rounding in the evaluation leaves no gap at
    // the end.
    const P p = k == n ? e.P3 : CubicAt(e, float(k) / n);
    acc += Dist(prev, p);
    T.S.push_back(acc);
    prev = p;
  }
}

// Turns a length along the edge back into a curve parameter by interpolating in the table. With S
// = {0, 2, 6} and s = 3, k is 1, f is (3 - 2) / 4 = 0.25, and the result is 1.25 / 2 = 0.625.
float ParamAt(const TEdgeTable& T, float s) {
  const int n = int(T.S.size()) - 1;
  if (n <= 0 || T.Length() <= 0) return 0;
  if (s <= 0) return 0;
  if (s >= T.Length()) return 1;
  // Finds the first entry greater than s, which exists because s is below the full length here; so
  // k + 1 stays inside the table.
  const auto it = std::upper_bound(T.S.begin(), T.S.end(), s);
  const int k = int(it - T.S.begin()) - 1;
  const float seg = T.S[k + 1] - T.S[k];
  const float f = seg > 0 ? (s - T.S[k]) / seg : 0;
  return (k + f) / n;
}

P Normalized(P v, P fallback) {
  const float l = std::hypot(v.x, v.y);
  if (l < 1e-12f) return fallback;
  return {v.x / l, v.y / l};
}

// Direction of travel as a unit vector. A cubic whose derivative vanishes falls back to its chord,
// and an edge with no length points along +x, so callers never get a zero vector.
P EdgeTangent(const TEdge& e, float t) {
  const P chord = Normalized({e.P3.x - e.P0.x, e.P3.y - e.P0.y}, {1, 0});
  if (!e.Cubic) return chord;
  P d = CubicDerivative(e, t);
  if (std::hypot(d.x, d.y) < 1e-6f) {
    // a control point sits on an end: look a little inside
    d = CubicDerivative(e, t < 0.5f ? t + 1e-3f : t - 1e-3f);
  }
  return Normalized(d, chord);
}

// The part [t0, t1] of a cubic (de Casteljau).
TEdge SubCubic(const TEdge& e, float t0, float t1) {
  // The left part is made of the first point of each interpolation round and ends in m; splitRight
  // takes the last ones and starts in m.
  auto splitLeft = [](const TEdge& c, float t) {
    const P ab = Lerp(c.P0, c.C1, t), bc = Lerp(c.C1, c.C2, t), cd = Lerp(c.C2, c.P3, t);
    const P abc = Lerp(ab, bc, t), bcd = Lerp(bc, cd, t), m = Lerp(abc, bcd, t);
    TEdge r = c;
    r.C1 = ab;
    r.C2 = abc;
    r.P3 = m;
    return r;
  };
  auto splitRight = [](const TEdge& c, float t) {
    const P ab = Lerp(c.P0, c.C1, t), bc = Lerp(c.C1, c.C2, t), cd = Lerp(c.C2, c.P3, t);
    const P abc = Lerp(ab, bc, t), bcd = Lerp(bc, cd, t), m = Lerp(abc, bcd, t);
    TEdge r = c;
    r.P0 = m;
    r.C1 = bcd;
    r.C2 = cd;
    return r;
  };
  TEdge left = t1 < 1 ? splitLeft(e, t1) : e;
  if (t0 <= 0) return left;
  // The left part already ends at t1, so t0 has to be rescaled to it: for [0.25, 0.5] the second
  // split is at 0.5.
  return splitRight(left, t1 > 0 ? t0 / t1 : 0);
}

// Adds only the points after P0, so the path must already stand at P0.
void AppendEdge(QPainterPath& path, const TEdge& e) {
  if (e.Cubic)
    path.cubicTo(e.C1.x, e.C1.y, e.C2.x, e.C2.y, e.P3.x, e.P3.y);
  else
    path.lineTo(e.P3.x, e.P3.y);
}

// Leaves the subpath open; callers close it where the figure or the use asks for it.
void AppendFigureTo(QPainterPath& path, const TD2DFigure& F) {
  path.moveTo(F.Start.x, F.Start.y);
  for (const auto& s : F.Segments) {
    if (s.Cubic)
      path.cubicTo(s.C1.x, s.C1.y, s.C2.x, s.C2.y, s.P.x, s.P.y);
    else
      path.lineTo(s.P.x, s.P.y);
  }
}

// The stroked runs of a figure as subpaths (no dashes).
void AppendStrokeRuns(QPainterPath& path, const TD2DFigure& F, bool& simple) {
  std::vector<TEdge> E;
  FigureEdges(F, nullptr, E);
  const bool allStroked = std::all_of(E.begin(), E.end(), [](const TEdge& e) { return e.Stroked; });
  // A fully stroked figure is kept whole and really closed, so that the stroker puts a join, not
  // two caps, where it began.
  if (allStroked) {
    AppendFigureTo(path, F);
    if (F.Closed) path.closeSubpath();
    return;
  }
  // Only ever cleared here, so one figure with gaps marks the whole geometry.
  simple = false;
  // Start after an unstroked edge so that a run never wraps through the figure's start.
  size_t first = 0;
  if (F.Closed) {
    for (size_t i = 0; i < E.size(); ++i)
      if (!E[i].Stroked) {
        // With four edges and edge 1 unstroked, the walk goes 2, 3, 0, 1: edges 2, 3 and 0 form
        // one run although the figure starts between 3 and 0.
        first = (i + 1) % E.size();
        break;
      }
  }
  bool open = false;
  for (size_t k = 0; k < E.size(); ++k) {
    const TEdge& e = E[(first + k) % E.size()];
    if (!e.Stroked) {
      open = false;
      continue;
    }
    if (!open) {
      path.moveTo(e.P0.x, e.P0.y);
      open = true;
    }
    AppendEdge(path, e);
  }
}

D2D1_RECT_F FromQRect(const QRectF& q) {
  // An empty path reports a null rectangle at the origin. It becomes an inverted infinite one,
  // which leaves a union with other bounds unchanged.
  if (q.isNull() && q.topLeft() == QPointF()) return {INFINITY, INFINITY, -INFINITY, -INFINITY};
  return {float(q.left()), float(q.top()), float(q.right()), float(q.bottom())};
}

} // namespace

// ----- conversions ---------------------------------------------------------------------------

QTransform D2DToQTransform(const D2D1_MATRIX_3X2_F& M) { return QTransform(M._11, M._12, M._21, M._22, M._31, M._32); }

D2D1_MATRIX_3X2_F D2DFromQTransform(const QTransform& T) {
  return {float(T.m11()), float(T.m12()), float(T.m21()), float(T.m22()), float(T.dx()), float(T.dy())};
}

// Past the miter limit SvgMiterJoin changes to a bevel, while MiterJoin cuts the corner off at the
// limit. Values not listed get MiterJoin.
Qt::PenJoinStyle D2DQtJoin(D2D1_LINE_JOIN AJoin) {
  switch (AJoin) {
  case D2D1_LINE_JOIN_BEVEL: return Qt::BevelJoin;
  case D2D1_LINE_JOIN_ROUND: return Qt::RoundJoin;
  case D2D1_LINE_JOIN_MITER_OR_BEVEL: return Qt::SvgMiterJoin;
  default: return Qt::MiterJoin;
  }
}

// Hollow figures are left out, and open ones are closed, since an area needs a full outline.
QPainterPath D2DFiguresToFillPath(const TD2DFigureList& AList) {
  QPainterPath path;
  path.setFillRule(AList.FillMode == D2D1_FILL_MODE_WINDING ? Qt::WindingFill : Qt::OddEvenFill);
  for (const auto& F : AList.Figures) {
    if (!F.Filled) continue;
    AppendFigureTo(path, F);
    path.closeSubpath();
  }
  return path;
}

// Each subpath becomes a closed figure, whether or not it was closed in the path.
TD2DFigureList D2DPathToFigures(const QPainterPath& APath) {
  TD2DFigureList L;
  L.FillMode = APath.fillRule() == Qt::WindingFill ? D2D1_FILL_MODE_WINDING : D2D1_FILL_MODE_ALTERNATE;
  TD2DFigure* F = nullptr;
  // Ends the current figure. A last line that returns to the start is removed because Closed
  // already supplies it: a square stored as a move and four lines keeps three segments. A subpath
  // with nothing left is dropped. F is cleared because adding another figure may move the vector's
  // contents.
  auto finish = [&] {
    if (!F) return;
    if (!F->Segments.empty()) {
      const auto& last = F->Segments.back();
      if (!last.Cubic && std::fabs(last.P.x - F->Start.x) < 1e-4f && std::fabs(last.P.y - F->Start.y) < 1e-4f)
        F->Segments.pop_back();
    }
    F->Closed = true;
    if (F->Segments.empty()) L.Figures.pop_back();
    F = nullptr;
  };
  for (int i = 0; i < APath.elementCount(); ++i) {
    const auto el = APath.elementAt(i);
    switch (el.type) {
    case QPainterPath::MoveToElement:
      finish();
      L.Figures.emplace_back();
      F = &L.Figures.back();
      F->Start = {float(el.x), float(el.y)};
      break;
    case QPainterPath::LineToElement:
      if (F) F->Segments.push_back({false, false, false, {}, {}, {float(el.x), float(el.y)}});
      break;
    case QPainterPath::CurveToElement:
      // Qt stores a cubic as three elements, the first control point and two data elements, so the
      // two after this one are read here and skipped.
      if (F && i + 2 < APath.elementCount()) {
        const auto c2 = APath.elementAt(i + 1), p = APath.elementAt(i + 2);
        F->Segments.push_back({true, false, false, {float(el.x), float(el.y)}, {float(c2.x), float(c2.y)},
                               {float(p.x), float(p.y)}});
        i += 2;
      }
      break;
    default: break;
    }
  }
  finish();
  return L;
}

// ----- stroke style --------------------------------------------------------------------------

TD2DStrokeStyle::TD2DStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES1& AProps, const float* ADashes, uint32_t ACount)
    : FProps(AProps) {
  // Entries alternate painted and gap lengths, in multiples of the stroke width; PiecesOfDashes
  // does the scaling. A painted length of 0 is a dot that consists only of its caps.
  switch (AProps.dashStyle) {
  case D2D1_DASH_STYLE_DASH: FDashes = {2, 2}; break;
  case D2D1_DASH_STYLE_DOT: FDashes = {0, 2}; break;
  case D2D1_DASH_STYLE_DASH_DOT: FDashes = {2, 2, 0, 2}; break;
  case D2D1_DASH_STYLE_DASH_DOT_DOT: FDashes = {2, 2, 0, 2, 0, 2}; break;
  case D2D1_DASH_STYLE_CUSTOM:
    if (ADashes)
      for (uint32_t i = 0; i < ACount; ++i) FDashes.push_back(std::max(0.f, ADashes[i]));
    // an odd count repeats, as the dash arrays of other drawing systems do
    if (FDashes.size() % 2 == 1) {
      // Inserting a vector's own range into itself would use iterators that the growth
      // invalidates, hence the copy. {3, 1, 2} becomes {3, 1, 2, 3, 1, 2}; TDashState relies on
      // the even count, as it tells paint from gap by the index alone.
      const auto copy = FDashes;
      FDashes.insert(FDashes.end(), copy.begin(), copy.end());
    }
    break;
  default: break;
  }
  FProps.miterLimit = std::max(1.f, FProps.miterLimit);
}

// ----- geometry base ---------------------------------------------------------------------------

void TD2DGeometry::Build(TD2DFigureList AList) {
  FList = std::move(AList);
  FFillPath = D2DFiguresToFillPath(FList);
  FStrokePath = QPainterPath();
  // Must be reset before the loop, as AppendStrokeRuns can only clear it.
  FSimpleStroke = true;
  for (const auto& F : FList.Figures) AppendStrokeRuns(FStrokePath, F, FSimpleStroke);
}

// Only stores the maker and sets the flag; none of the figures are computed in the constructor
// that calls it.
void TD2DGeometry::BuildLater(std::function<TD2DFigureList()> AMake) {
  FMake = std::move(AMake);
  FLazy = true;
}

D2D1_RECT_F TD2DGeometry::GetBounds(const D2D1_MATRIX_3X2_F* AWorld) const {
  // Bounds of the curves themselves, not of their control points.
  QPainterPath all;
  for (const auto& F : Figures().Figures) {
    AppendFigureTo(all, F);
    if (F.Closed) all.closeSubpath();
  }
  if (all.elementCount() == 0) return {INFINITY, INFINITY, -INFINITY, -INFINITY};
  // The path is mapped before its box is taken: the box of a rotated shape is often smaller than
  // the rotated box of the original.
  if (AWorld && !AWorld->IsIdentity()) all = D2DToQTransform(*AWorld).map(all);
  const QRectF r = all.boundingRect();
  return {float(r.left()), float(r.top()), float(r.right()), float(r.bottom())};
}

// The stroke is widened in the geometry's own space and mapped afterwards, so AWorld scales the
// pen as well.
D2D1_RECT_F TD2DGeometry::GetWidenedBounds(float AStrokeWidth, const TD2DStrokeStyle* AStyle,
                                           const D2D1_MATRIX_3X2_F* AWorld) const {
  TD2DStrokePlan plan;
  if (!D2DPlanStroke(*this, AStrokeWidth, AStyle, plan)) {
    // Nothing to stroke gives the inverted empty rectangle. A refused plan implies a dashed style,
    // so AStyle is not null beyond this line.
    if (!plan.Refused) return {INFINITY, INFINITY, -INFINITY, -INFINITY};
    // too fine a pattern to lay out: the undashed stroke's bounds hold every dash
    D2D1_STROKE_STYLE_PROPERTIES1 solid = AStyle->Properties();
    solid.dashStyle = D2D1_DASH_STYLE_SOLID;
    const TD2DStrokeStyle plain(solid, nullptr, 0);
    // Goes one level deep at most: a solid style has no dashes, and only dashed strokes can be
    // refused.
    return GetWidenedBounds(AStrokeWidth, &plain, AWorld);
  }
  QPainterPath o = D2DStrokeOutline(plan, AStrokeWidth, AStyle);
  if (AWorld && !AWorld->IsIdentity()) o = D2DToQTransform(*AWorld).map(o);
  return FromQRect(o.boundingRect());
}

bool TD2DGeometry::FillContainsPoint(D2D1_POINT_2F APoint, const D2D1_MATRIX_3X2_F* AWorld, float) const {
  P p = APoint;
  // Takes the point back into the geometry's space instead of mapping the path. A matrix without
  // an inverse flattens the shape, and nothing is reported as hit.
  if (AWorld && !AWorld->IsIdentity()) {
    D2D1_MATRIX_3X2_F inv = *AWorld;
    if (!inv.Invert()) return false;
    p = inv.TransformPoint(p);
  }
  return FillPath().contains(QPointF(p.x, p.y));
}

bool TD2DGeometry::StrokeContainsPoint(D2D1_POINT_2F APoint, float AStrokeWidth, const TD2DStrokeStyle* AStyle,
                                       const D2D1_MATRIX_3X2_F* AWorld, float) const {
  P p = APoint;
  if (AWorld && !AWorld->IsIdentity()) {
    D2D1_MATRIX_3X2_F inv = *AWorld;
    if (!inv.Invert()) return false;
    p = inv.TransformPoint(p);
  }
  // only the dashes near the point matter
  const float r = D2DStrokeReach(AStrokeWidth, AStyle) + 1;
  // The window is the stroke's reach plus one unit on each side, so a dash left out cannot cover
  // the point. For a width of 4 without a style that is 4 / 2 * 10 + 1 = 21.
  const TD2DStrokeView view{{p.x - r, p.y - r, p.x + r, p.y + r}, 1};
  TD2DStrokePlan plan;
  if (!D2DPlanStroke(*this, AStrokeWidth, AStyle, plan, &view)) return false;
  const QPainterPath o = D2DStrokeOutline(plan, AStrokeWidth, AStyle);
  return o.contains(QPointF(p.x, p.y));
}

// Points are mapped before measuring, because an uneven scale changes lengths differently by
// direction. Closing lines and unstroked edges count too. The sum is kept in double so that many
// short edges do not lose precision.
float TD2DGeometry::ComputeLength(const D2D1_MATRIX_3X2_F* AWorld, float ATolerance) const {
  std::vector<TEdge> E;
  TEdgeTable T;
  double total = 0;
  for (const auto& F : Figures().Figures) {
    FigureEdges(F, AWorld, E);
    for (const auto& e : E) {
      EdgeTable(e, ATolerance, T);
      total += T.Length();
    }
  }
  return float(total);
}

float TD2DGeometry::ComputeArea(const D2D1_MATRIX_3X2_F* AWorld, float) const {
  QPainterPath p = FillPath();
  if (AWorld && !AWorld->IsIdentity()) p = D2DToQTransform(*AWorld).map(p);
  // Shoelace over the polygons of the simplified area; a polygon inside an odd number of
  // others is a hole.
  const QList<QPolygonF> polys = p.simplified().toSubpathPolygons();
  double area = 0;
  for (int k = 0; k < polys.size(); ++k) {
    const QPolygonF& poly = polys[k];
    double a = 0;
    for (int i = 0; i < poly.size(); ++i) {
      const QPointF& u = poly[i];
      const QPointF& v = poly[(i + 1) % poly.size()];
      // The sum is twice the signed area: a square of side 2 gives 8 or -8, depending on its
      // direction.
      a += u.x() * v.y() - v.x() * u.y();
    }
    int depth = 0;
    if (!poly.isEmpty())
      for (int j = 0; j < polys.size(); ++j)
        if (j != k && polys[j].containsPoint(poly.first(), Qt::OddEvenFill)) ++depth;
    // The direction is discarded and the nesting depth decides the sign. A square of side 10 with
    // a hole of side 4 gives 100 - 16 = 84, and an island inside the hole, at depth 2, is added
    // again.
    area += (depth % 2 ? -1 : 1) * std::fabs(a / 2);
  }
  return float(std::fabs(area));
}

// Uses up the length edge by edge through all figures; the jump from one figure to the next costs
// nothing. With edges of 3 and 5 units, a length of 4 lands at t = 0.2 on the second. A length
// beyond the end gives the last edge's end point and still succeeds; only a geometry without edges
// fails. Either output may be null.
HRESULT TD2DGeometry::ComputePointAtLength(float ALength, const D2D1_MATRIX_3X2_F* AWorld, float ATolerance,
                                           D2D1_POINT_2F* APoint, D2D1_POINT_2F* AUnitTangent) const {
  std::vector<TEdge> E;
  TEdgeTable T;
  bool any = false;
  TEdge lastEdge;
  float remaining = std::max(0.f, ALength);
  for (const auto& F : Figures().Figures) {
    FigureEdges(F, AWorld, E);
    for (const auto& e : E) {
      EdgeTable(e, ATolerance, T);
      const float len = T.Length();
      if (!any) {
        any = true;
        if (ALength <= 0) {
          if (APoint) *APoint = e.P0;
          if (AUnitTangent) *AUnitTangent = EdgeTangent(e, 0);
          return S_OK;
        }
      }
      lastEdge = e;
      // Edges of no length are passed over, as they would divide by zero below.
      if (remaining <= len && len > 0) {
        // On a cubic the parameter does not grow evenly with length, so the table is needed; on a
        // line it does.
        const float t = e.Cubic ? ParamAt(T, remaining) : remaining / len;
        if (APoint) *APoint = e.Cubic ? CubicAt(e, t) : Lerp(e.P0, e.P3, t);
        if (AUnitTangent) *AUnitTangent = EdgeTangent(e, t);
        return S_OK;
      }
      remaining -= len;
    }
  }
  if (!any) return E_FAIL;
  if (APoint) *APoint = lastEdge.P3;
  if (AUnitTangent) *AUnitTangent = EdgeTangent(lastEdge, 1);
  return S_OK;
}

HRESULT TD2DGeometry::Stream(TD2DGeometrySink* ASink, const D2D1_MATRIX_3X2_F* AWorld) const {
  if (!ASink) return E_INVALIDARG;
  ASink->SetFillMode(Figures().FillMode);
  for (const auto& F : Figures().Figures) {
    // Segment flags persist in the sink until changed, so leftovers from the previous figure are
    // cleared before the next begins.
    ASink->SetSegmentFlags(D2D1_PATH_SEGMENT_NONE);
    ASink->BeginFigure(Apply(AWorld, F.Start), F.Filled ? D2D1_FIGURE_BEGIN_FILLED : D2D1_FIGURE_BEGIN_HOLLOW);
    for (const auto& s : F.Segments) {
      ASink->SetSegmentFlags(s.Unstroked ? D2D1_PATH_SEGMENT_FORCE_UNSTROKED : D2D1_PATH_SEGMENT_NONE);
      if (s.Cubic)
        ASink->AddBezier({Apply(AWorld, s.C1), Apply(AWorld, s.C2), Apply(AWorld, s.P)});
      else
        ASink->AddLine(Apply(AWorld, s.P));
    }
    // EndFigure takes the closing line's flag from the sink's current state, so it has to be set
    // before that call.
    ASink->SetSegmentFlags(F.CloseUnstroked ? D2D1_PATH_SEGMENT_FORCE_UNSTROKED : D2D1_PATH_SEGMENT_NONE);
    ASink->EndFigure(F.Closed ? D2D1_FIGURE_END_CLOSED : D2D1_FIGURE_END_OPEN);
  }
  ASink->SetSegmentFlags(D2D1_PATH_SEGMENT_NONE);
  return S_OK;
}

HRESULT TD2DGeometry::CombineWithGeometry(const TD2DGeometry* AInput, D2D1_COMBINE_MODE AMode,
                                          const D2D1_MATRIX_3X2_F* AInputTransform, float,
                                          TD2DGeometrySink* ASink) const {
  if (!AInput || !ASink) return E_INVALIDARG;
  // Works on fill paths: hollow figures take no part, and open ones count as closed.
  const QPainterPath& a = FillPath();
  QPainterPath b = AInput->FillPath();
  if (AInputTransform && !AInputTransform->IsIdentity()) b = D2DToQTransform(*AInputTransform).map(b);
  QPainterPath r;
  switch (AMode) {
  case D2D1_COMBINE_MODE_UNION: r = a.united(b); break;
  case D2D1_COMBINE_MODE_INTERSECT: r = a.intersected(b); break;
  case D2D1_COMBINE_MODE_EXCLUDE: r = a.subtracted(b); break;
  case D2D1_COMBINE_MODE_XOR: {
    // The two differences do not overlap, so their union under the winding rule is exactly the
    // area covered by one shape alone.
    r = a.subtracted(b);
    r.addPath(b.subtracted(a));
    r.setFillRule(Qt::WindingFill);
    break;
  }
  default: return E_INVALIDARG;
  }
  const TD2DFigureList L = D2DPathToFigures(r);
  ASink->SetFillMode(L.FillMode);
  for (const auto& F : L.Figures) {
    ASink->BeginFigure(F.Start, D2D1_FIGURE_BEGIN_FILLED);
    for (const auto& s : F.Segments) {
      if (s.Cubic)
        ASink->AddBezier({s.C1, s.C2, s.P});
      else
        ASink->AddLine(s.P);
    }
    ASink->EndFigure(D2D1_FIGURE_END_CLOSED);
  }
  return S_OK;
}

HRESULT TD2DGeometry::Widen(float AStrokeWidth, const TD2DStrokeStyle* AStyle, const D2D1_MATRIX_3X2_F* AWorld,
                            float, TD2DGeometrySink* ASink) const {
  if (!ASink) return E_INVALIDARG;
  TD2DStrokePlan plan;
  // Nothing to stroke counts as success and leaves the sink untouched; only a dash pattern too
  // long to lay out is an error.
  if (!D2DPlanStroke(*this, AStrokeWidth, AStyle, plan)) return plan.Refused ? E_OUTOFMEMORY : S_OK;
  QPainterPath o = D2DStrokeOutline(plan, AStrokeWidth, AStyle).simplified();
  // Mapping comes after widening, so under a scale of 2 a stroke of width 3 comes out 6 wide.
  if (AWorld && !AWorld->IsIdentity()) o = D2DToQTransform(*AWorld).map(o);
  const TD2DFigureList L = D2DPathToFigures(o);
  ASink->SetFillMode(D2D1_FILL_MODE_WINDING);
  for (const auto& F : L.Figures) {
    ASink->BeginFigure(F.Start, D2D1_FIGURE_BEGIN_FILLED);
    for (const auto& s : F.Segments) {
      if (s.Cubic)
        ASink->AddBezier({s.C1, s.C2, s.P});
      else
        ASink->AddLine(s.P);
    }
    ASink->EndFigure(D2D1_FIGURE_END_CLOSED);
  }
  return S_OK;
}

// ----- simple geometries -------------------------------------------------------------------------

namespace {

// A quarter of an ellipse as one cubic, from angle a0 to a0 + 90° (clockwise on screen).
constexpr float kKappa = 0.5522847498f;

// Appends one cubic that starts at the figure's current point, which must already lie at the
// beginning of the quarter.
void AddQuarter(TD2DFigure& F, P c, float rx, float ry, int quarter) {
  // quarter 0: left -> top, 1: top -> right, 2: right -> bottom, 3: bottom -> left
  static const float dirs[5][2] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  const float* a = dirs[quarter];
  const float* b = dirs[quarter + 1];
  const P p0 = {c.x + a[0] * rx, c.y + a[1] * ry};
  const P p3 = {c.x + b[0] * rx, c.y + b[1] * ry};
  // The handles follow the tangents at both ends. For a unit circle at the origin, quarter 1 runs
  // from (0, -1) to (1, 0) with handles near (0.552, -1) and (1, -0.552).
  const P c1 = {p0.x + b[0] * rx * kKappa, p0.y + b[1] * ry * kKappa};
  const P c2 = {p3.x + a[0] * rx * kKappa, p3.y + a[1] * ry * kKappa};
  F.Segments.push_back({true, false, false, c1, c2, p3});
}

TD2DSegment Line(P p) { return {false, false, false, {}, {}, p}; }

} // namespace

TD2DRectangleGeometry::TD2DRectangleGeometry(const D2D1_RECT_F& ARect) : FRect(ARect) {
  TD2DFigureList L;
  TD2DFigure F;
  F.Start = {ARect.left, ARect.top};
  // Three lines are enough, since closing the figure draws the left side. The corners are not
  // sorted, so a rectangle with left beyond right runs the other way round.
  F.Segments = {Line({ARect.right, ARect.top}), Line({ARect.right, ARect.bottom}), Line({ARect.left, ARect.bottom})};
  F.Closed = true;
  L.Figures.push_back(std::move(F));
  Build(std::move(L));
}

TD2DRoundedRectangleGeometry::TD2DRoundedRectangleGeometry(const D2D1_ROUNDED_RECT& ARect) : FRect(ARect) {
  const D2D1_RECT_F& r = ARect.rect;
  const float w = std::fabs(r.right - r.left), h = std::fabs(r.bottom - r.top);
  // Each radius is limited to half its side separately: radii of 30 on a 100 by 20 rectangle
  // become 30 and 10.
  const float rx = std::clamp(std::fabs(ARect.radiusX), 0.f, w / 2);
  const float ry = std::clamp(std::fabs(ARect.radiusY), 0.f, h / 2);
  const float l = std::min(r.left, r.right), t = std::min(r.top, r.bottom);
  const float R = l + w, B = t + h;
  TD2DFigureList L;
  TD2DFigure F;
  F.Closed = true;
  // One radius of zero is enough to make the corners square.
  if (rx <= 0 || ry <= 0) {
    F.Start = {l, t};
    F.Segments = {Line({R, t}), Line({R, B}), Line({l, B})};
  } else {
    // Lines and quarters alternate, each starting where the one before ended, from the top edge
    // clockwise on screen. The last quarter returns to the start.
    F.Start = {l + rx, t};
    F.Segments.push_back(Line({R - rx, t}));
    AddQuarter(F, {R - rx, t + ry}, rx, ry, 1);
    F.Segments.push_back(Line({R, B - ry}));
    AddQuarter(F, {R - rx, B - ry}, rx, ry, 2);
    F.Segments.push_back(Line({l + rx, B}));
    AddQuarter(F, {l + rx, B - ry}, rx, ry, 3);
    F.Segments.push_back(Line({l, t + ry}));
    AddQuarter(F, {l + rx, t + ry}, rx, ry, 0);
  }
  L.Figures.push_back(std::move(F));
  Build(std::move(L));
}

TD2DEllipseGeometry::TD2DEllipseGeometry(const D2D1_ELLIPSE& AEllipse) : FEllipse(AEllipse) {
  const float rx = std::fabs(AEllipse.radiusX), ry = std::fabs(AEllipse.radiusY);
  TD2DFigureList L;
  TD2DFigure F;
  F.Closed = true;
  // Starts at the leftmost point and runs clockwise on screen, over the top.
  F.Start = {AEllipse.point.x - rx, AEllipse.point.y};
  for (int q = 0; q < 4; ++q) AddQuarter(F, AEllipse.point, rx, ry, q);
  L.Figures.push_back(std::move(F));
  Build(std::move(L));
}

TD2DTransformedGeometry::TD2DTransformedGeometry(ID2D1Geometry ASource, const D2D1_MATRIX_3X2_F& ATransform)
    : FSource(std::move(ASource)), FTransform(ATransform) {
  // The function captures this, so the geometry must stay at its address for as long as the
  // function may be called.
  BuildLater([this] {
    TD2DFigureList L;
    if (FSource) {
      // Works on a copy, so the source keeps its own figures; fill mode and stroke flags come
      // along unchanged.
      L = FSource->Figures();
      for (auto& F : L.Figures) {
        F.Start = FTransform.TransformPoint(F.Start);
        for (auto& s : F.Segments) {
          s.P = FTransform.TransformPoint(s.P);
          if (s.Cubic) {
            s.C1 = FTransform.TransformPoint(s.C1);
            s.C2 = FTransform.TransformPoint(s.C2);
          }
        }
      }
    }
    return L;
  });
}

TD2DGeometryGroup::TD2DGeometryGroup(D2D1_FILL_MODE AFillMode, const std::vector<ID2D1Geometry>& AGeometries)
    : FFillMode(AFillMode), FParts(AGeometries) {
  BuildLater([this] {
    TD2DFigureList L;
    L.FillMode = FFillMode;
    // The parts' figures are joined in order under the group's fill mode; the parts' own fill
    // modes are not used. Null parts are skipped.
    for (const auto& g : FParts)
      if (g) L.Figures.insert(L.Figures.end(), g->Figures().Figures.begin(), g->Figures().Figures.end());
    return L;
  });
}

// ----- path geometry and sink ------------------------------------------------------------------

HRESULT TD2DPathGeometry::Open(ID2D1GeometrySink* ASink) {
  if (!ASink) return E_INVALIDARG;
  // A geometry can be opened only once, even if its sink was never closed.
  if (FOpened) return D2DERR_WRONG_STATE;
  FOpened = true;
  *ASink = std::make_shared<TD2DGeometrySink>(this);
  return S_OK;
}

ID2D1GeometrySink TD2DPathGeometry::Open() {
  ID2D1GeometrySink s;
  // The result code is dropped, so a second call shows itself only by the empty pointer returned.
  Open(&s);
  return s;
}

uint32_t TD2DPathGeometry::GetSegmentCount() const {
  uint32_t n = 0;
  // Closing lines are not segments: a closed triangle drawn with two lines counts 2.
  for (const auto& F : Figures().Figures) n += uint32_t(F.Segments.size());
  return n;
}

void TD2DPathGeometry::Finish(TD2DFigureList AList) {
  FClosed = true;
  Build(std::move(AList));
}

void TD2DGeometrySink::BeginFigure(D2D1_POINT_2F AStart, D2D1_FIGURE_BEGIN ABegin) {
  if (FClosed || FInFigure) {
    FFailed = true;
    return;
  }
  FList.Figures.emplace_back();
  auto& F = FList.Figures.back();
  F.Start = AStart;
  F.Filled = ABegin == D2D1_FIGURE_BEGIN_FILLED;
  FInFigure = true;
  // Quadratic curves and arcs are given without a start point and take it from here; Add keeps it
  // up to date.
  FCurrent = AStart;
}

void TD2DGeometrySink::Add(TD2DSegment S) {
  if (!FInFigure) {
    FFailed = true;
    return;
  }
  // The sink's current flags replace whatever the segment came with.
  S.Unstroked = (FFlags & D2D1_PATH_SEGMENT_FORCE_UNSTROKED) != 0;
  S.RoundJoin = (FFlags & D2D1_PATH_SEGMENT_FORCE_ROUND_LINE_JOIN) != 0;
  FList.Figures.back().Segments.push_back(S);
  FCurrent = S.P;
}

void TD2DGeometrySink::AddLine(D2D1_POINT_2F APoint) { Add(Line(APoint)); }

void TD2DGeometrySink::AddLines(const D2D1_POINT_2F* APoints, uint32_t ACount) {
  for (uint32_t i = 0; APoints && i < ACount; ++i) AddLine(APoints[i]);
}

void TD2DGeometrySink::AddBezier(const D2D1_BEZIER_SEGMENT& B) { Add({true, false, false, B.point1, B.point2, B.point3}); }

void TD2DGeometrySink::AddBeziers(const D2D1_BEZIER_SEGMENT* ABeziers, uint32_t ACount) {
  for (uint32_t i = 0; ABeziers && i < ACount; ++i) AddBezier(ABeziers[i]);
}

void TD2DGeometrySink::AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT& Q) {
  const P p0 = FCurrent;
  // Raises the quadratic to an identical cubic: each handle lies two thirds of the way from an end
  // to the control point. From (0, 0) over (3, 3) to (6, 0) the handles are (2, 2) and (4, 2).
  const P c1 = {p0.x + 2.f / 3 * (Q.point1.x - p0.x), p0.y + 2.f / 3 * (Q.point1.y - p0.y)};
  const P c2 = {Q.point2.x + 2.f / 3 * (Q.point1.x - Q.point2.x), Q.point2.y + 2.f / 3 * (Q.point1.y - Q.point2.y)};
  AddBezier({c1, c2, Q.point2});
}

void TD2DGeometrySink::AddArc(const D2D1_ARC_SEGMENT& A) {
  // Endpoint arc to centre form, then at most 90° per cubic.
  const double x1 = FCurrent.x, y1 = FCurrent.y, x2 = A.point.x, y2 = A.point.y;
  // With equal end points the centre is not determined, so nothing is added.
  if (x1 == x2 && y1 == y2) return;
  double rx = std::fabs(A.size.width), ry = std::fabs(A.size.height);
  if (rx < 1e-9 || ry < 1e-9) {
    AddLine(A.point);
    return;
  }
  const double phi = A.rotationAngle * kPi / 180, cs = std::cos(phi), sn = std::sin(phi);
  const double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
  // Half the chord, turned into the frame where the ellipse's axes lie along x and y.
  const double x1p = cs * dx + sn * dy, y1p = -sn * dx + cs * dy;
  // Above 1 the ellipse is too small to reach both points, and both radii grow by the root. With
  // radii of 5 and points 20 apart, lambda is 100 / 25 = 4 and the radii become 10.
  const double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
  if (lambda > 1) {
    rx *= std::sqrt(lambda);
    ry *= std::sqrt(lambda);
  }
  const bool large = A.arcSize == D2D1_ARC_SIZE_LARGE;
  const bool sweep = A.sweepDirection == D2D1_SWEEP_DIRECTION_CLOCKWISE;
  const double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
  const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
  // After such growth the numerator should be 0 but may round to just below it; the limit keeps
  // the root valid.
  double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
  // Two ellipses pass through both points; the sign picks the centre that fits the wanted size and
  // direction.
  if (large == sweep) coef = -coef;
  const double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
  const double cx = cs * cxp - sn * cyp + (x1 + x2) / 2, cy = sn * cxp + cs * cyp + (y1 + y2) / 2;
  auto angle = [](double ux, double uy, double vx, double vy) {
    return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
  };
  const double th1 = angle(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
  double dth = angle((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
  // atan2 gives the angle between -180° and 180°, so a full turn is added or taken off when the
  // sign disagrees with the direction: -90° clockwise becomes 270°.
  if (!sweep && dth > 0) dth -= 2 * kPi;
  if (sweep && dth < 0) dth += 2 * kPi;
  // The small deduction keeps a half circle at two pieces when rounding puts it slightly above
  // 180°.
  const int n = std::max(1, int(std::ceil(std::fabs(dth) / (kPi / 2) - 1e-9)));
  const double step = dth / n;
  // Handle length on the unit circle for one step; for 90° it is about 0.5523, the same as kKappa.
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  auto map = [&](double ux, double uy) -> P {
    return {float(cx + rx * cs * ux - ry * sn * uy), float(cy + rx * sn * ux + ry * cs * uy)};
  };
  double a = th1;
  for (int i = 0; i < n; ++i) {
    const double b = a + step;
    const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b);
    const P c1 = map(ca - k * sa, sa + k * ca);
    const P c2 = map(cb + k * sb, sb - k * cb);
    // The final piece ends on the given point itself, not a computed one, so the next segment
    // joins without a gap.
    const P end = i == n - 1 ? A.point : map(cb, sb);
    AddBezier({c1, c2, end});
    a = b;
  }
}

void TD2DGeometrySink::EndFigure(D2D1_FIGURE_END AEnd) {
  if (!FInFigure) {
    FFailed = true;
    return;
  }
  auto& F = FList.Figures.back();
  F.Closed = AEnd == D2D1_FIGURE_END_CLOSED;
  // The flag in force at this moment decides whether the closing line is stroked; an open figure
  // has no such line.
  F.CloseUnstroked = F.Closed && (FFlags & D2D1_PATH_SEGMENT_FORCE_UNSTROKED) != 0;
  FInFigure = false;
}

HRESULT TD2DGeometrySink::Close() {
  if (FClosed) return D2DERR_WRONG_STATE;
  if (FInFigure) {
    // an unfinished figure is kept open, so that the geometry is still usable
    EndFigure(D2D1_FIGURE_END_OPEN);
    FFailed = true;
  }
  FClosed = true;
  // The figures are handed over even after a failure, so the owner gets what was recorded while
  // the caller gets the error.
  if (FOwner) FOwner->Finish(FList);
  return FFailed ? D2DERR_WRONG_STATE : S_OK;
}

// ----- strokes ---------------------------------------------------------------------------------

namespace {

// Collects one dash or run at a time: Start, any number of Add calls, then End, which moves the
// piece to Out. End does nothing when no piece is open, so callers may use it freely at
// boundaries.
struct TPieceBuilder {
  explicit TPieceBuilder(std::vector<TD2DStrokePiece>& AOut) : Out(AOut) {}
  std::vector<TD2DStrokePiece>& Out;
  TD2DStrokePiece Cur;
  bool Open = false;

  void Start(P p, P dir, D2D1_CAP_STYLE cap) {
    Cur = TD2DStrokePiece();
    Cur.Path.moveTo(p.x, p.y);
    Cur.StartPoint = p;
    Cur.StartDir = dir;
    Cur.StartCap = cap;
    // Preset so that a piece ended without any Add, a dot, still has an end point and direction
    // for its second cap.
    Cur.EndPoint = p;
    Cur.EndDir = dir;
    Open = true;
  }
  void Add(const TEdge& e, P endDir) {
    AppendEdge(Cur.Path, e);
    Cur.EndPoint = e.P3;
    Cur.EndDir = endDir;
  }
  void End(D2D1_CAP_STYLE cap) {
    if (!Open) return;
    // a dash of no length is a dot: give the stroker a line to put its caps on
    if (Cur.Path.elementCount() == 1) Cur.Path.lineTo(Cur.EndPoint.x, Cur.EndPoint.y);
    Cur.EndCap = cap;
    Out.push_back(std::move(Cur));
    Open = false;
  }
};

// Splits a figure into runs as AppendStrokeRuns does, but also records end points, directions and
// caps, which are needed when Qt cannot draw the caps itself.
void PiecesOfRuns(const TD2DFigure& F, D2D1_CAP_STYLE startCap, D2D1_CAP_STYLE endCap,
                  std::vector<TD2DStrokePiece>& out) {
  std::vector<TEdge> E;
  FigureEdges(F, nullptr, E);
  if (E.empty()) return;
  const bool allStroked = std::all_of(E.begin(), E.end(), [](const TEdge& e) { return e.Stroked; });
  TPieceBuilder b(out);
  if (allStroked && F.Closed) {
    b.Start(E[0].P0, EdgeTangent(E[0], 0), startCap);
    for (const auto& e : E) b.Add(e, EdgeTangent(e, 1));
    b.Cur.Path.closeSubpath();
    // A closed piece has no ends, and D2DStrokeOutline skips the caps stored with it.
    b.Cur.Closed = true;
    b.End(endCap);
    return;
  }
  size_t first = 0;
  if (F.Closed)
    for (size_t i = 0; i < E.size(); ++i)
      if (!E[i].Stroked) {
        first = (i + 1) % E.size();
        break;
      }
  for (size_t k = 0; k < E.size(); ++k) {
    const TEdge& e = E[(first + k) % E.size()];
    if (!e.Stroked) {
      b.End(endCap);
      continue;
    }
    if (!b.Open) b.Start(e.P0, EdgeTangent(e, 0), startCap);
    b.Add(e, EdgeTangent(e, 1));
  }
  b.End(endCap);
}

// Where a dash pattern stands: the entry being walked, what is left of it, and whether it paints.
struct TDashState {
  // A reference, so the vector must outlive the state. It needs an even count, or paint and gap
  // would change places on every wrap.
  const std::vector<double>& D;
  double Cycle = 0;
  size_t Idx = 0;
  double Remain = 0;
  bool On() const { return Idx % 2 == 0; }
  void Next() {
    Idx = (Idx + 1) % D.size();
    Remain = D[Idx];
  }
  // Moves the pattern on by ADist without painting; whole cycles are skipped at once.
  void Skip(double ADist) {
    if (!(ADist > 0)) return;
    if (ADist < Remain) {
      Remain -= ADist;
      return;
    }
    ADist -= Remain;
    Next();
    // With entries {4, 2}, 3 left of the first and a distance of 17: 14 remain after the first
    // entry, 2 after dropping whole cycles, the gap uses those up, and the pattern stands at the
    // start of a full dash.
    ADist = std::fmod(ADist, Cycle);
    // the entries of less than one cycle, so at most one round
    for (size_t k = 0; k <= D.size() && ADist >= Remain; ++k) {
      ADist -= Remain;
      Next();
    }
    Remain = std::max(0.0, Remain - ADist);
  }
};

// Clips the segment a-b to R; false when it misses, else the parameters of the part inside.
bool ClipSegment(P a, P b, const D2D1_RECT_F& R, double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {double(a.x) - R.left, double(R.right) - a.x, double(a.y) - R.top, double(R.bottom) - a.y};
  for (int i = 0; i < 4; ++i) {
    // The segment runs parallel to this side: it is either wholly outside or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    // A negative p means the line enters across this side, a positive one that it leaves. From (0,
    // 0) to (10, 0), with R from 2 to 6 in x, t0 becomes 0.2 and t1 becomes 0.6.
    if (p[i] < 0)
      t0 = std::max(t0, r);
    else
      t1 = std::min(t1, r);
    if (t0 > t1) return false;
  }
  return true;
}

// The stretches [from, to] of an edge's length whose centre line lies inside R.
void VisibleStretches(const TEdge& e, const TEdgeTable& T, const D2D1_RECT_F& R,
                      std::vector<std::pair<double, double>>& out) {
  out.clear();
  const double len = T.Length();
  if (!e.Cubic) {
    double t0, t1;
    if (ClipSegment(e.P0, e.P3, R, t0, t1)) out.push_back({t0 * len, t1 * len});
    return;
  }
  const float minx = std::min({e.P0.x, e.C1.x, e.C2.x, e.P3.x}), maxx = std::max({e.P0.x, e.C1.x, e.C2.x, e.P3.x});
  const float miny = std::min({e.P0.y, e.C1.y, e.C2.y, e.P3.y}), maxy = std::max({e.P0.y, e.C1.y, e.C2.y, e.P3.y});
  // A cubic stays within the box of its four points, so a box outside R rules it out, and a box
  // inside R lets the whole edge through.
  if (maxx < R.left || minx > R.right || maxy < R.top || miny > R.bottom) return;
  if (minx >= R.left && maxx <= R.right && miny >= R.top && maxy <= R.bottom) {
    out.push_back({0, len});
    return;
  }
  // the chords of the length table lie within a hundredth of a unit of the curve
  const int n = int(T.S.size()) - 1;
  P prev = e.P0;
  for (int k = 0; k < n; ++k) {
    const P next = k + 1 == n ? e.P3 : CubicAt(e, float(k + 1) / n);
    double t0, t1;
    if (ClipSegment(prev, next, R, t0, t1)) {
      const double a = T.S[k] + t0 * (T.S[k + 1] - T.S[k]), b = T.S[k] + t1 * (T.S[k + 1] - T.S[k]);
      // Neighbouring chords that are both visible are merged, or a stretch would be reported in as
      // many parts as the table has steps.
      if (!out.empty() && out.back().second >= a - 1e-6)
        out.back().second = std::max(out.back().second, b);
      else
        out.push_back({a, b});
    }
    prev = next;
  }
}

// False, part-way, once more than AMaxPieces pieces are laid.
bool PiecesOfDashes(const TD2DFigure& F, float w, const TD2DStrokeStyle& S, const D2D1_RECT_F* AVisible,
                    size_t AMaxPieces, std::vector<TD2DStrokePiece>& out) {
  std::vector<TEdge> E;
  FigureEdges(F, nullptr, E);
  if (E.empty()) return true;
  std::vector<double> d;
  for (float v : S.Dashes()) d.push_back(double(v) * w);
  TDashState st{d};
  for (double v : d) st.Cycle += v;
  const size_t n = d.size();
  // position in the pattern at the figure's start
  double phase = std::fmod(double(S.GetDashOffset()) * w, st.Cycle);
  if (phase < 0) phase += st.Cycle;
  // Stopping at phase 0 keeps a dot that stands exactly at the start; otherwise its entry of
  // length 0 would be stepped over.
  while (phase >= d[st.Idx] && phase > 0) {
    phase -= d[st.Idx];
    st.Idx = (st.Idx + 1) % n;
  }
  st.Remain = d[st.Idx] - phase;

  TPieceBuilder b(out);
  TEdgeTable T;
  std::vector<std::pair<double, double>> stretches;
  bool prevStroked = false;
  for (size_t ei = 0; ei < E.size(); ++ei) {
    const TEdge& e = E[ei];
    EdgeTable(e, 0.05f, T);
    const double len = T.Length();
    // Between two stroked edges the piece stays open, so a dash that goes round a corner is one
    // path and gets a join there.
    if (!e.Stroked || !prevStroked) b.End(S.GetEndCap());
    auto edgePoint = [&](double s) { return e.Cubic ? CubicAt(e, ParamAt(T, float(s))) : Lerp(e.P0, e.P3, float(len > 0 ? s / len : 0)); };
    auto edgeDir = [&](double s) { return EdgeTangent(e, e.Cubic ? ParamAt(T, float(s)) : 0.f); };
    if (!e.Stroked)
      stretches.clear();
    else if (AVisible)
      VisibleStretches(e, T, *AVisible, stretches);
    else
      stretches.assign(1, {0, len});
    double pos = 0;
    for (const auto& [from, to] : stretches) {
      if (to < pos) continue;
      if (from > pos) {
        // the dash that leaves the view ends out of sight (the view holds the stroke's reach)
        b.End(S.GetDashCap());
        st.Skip(from - pos);
        // The pattern and the position move together, so dashes in view stay where they would be
        // if everything had been laid.
        pos = from;
      }
      const double stop = std::min(to, len);
      for (;;) {
        const double step = std::max(0.0, std::min(st.Remain, stop - pos));
        if (st.On()) {
          // The style's start cap belongs only to the beginning of a run; a dash starting
          // elsewhere takes the dash cap.
          if (!b.Open) b.Start(edgePoint(pos), edgeDir(pos), pos == 0 && !prevStroked ? S.GetStartCap() : S.GetDashCap());
          if (step > 0) {
            TEdge part = e;
            if (e.Cubic) {
              part = SubCubic(e, ParamAt(T, float(pos)), ParamAt(T, float(pos + step)));
            } else {
              part.P0 = edgePoint(pos);
              part.P3 = edgePoint(pos + step);
            }
            b.Add(part, edgeDir(pos + step));
          }
        }
        pos += step;
        st.Remain -= step;
        if (st.Remain <= 1e-9) {
          if (st.On()) b.End(S.GetDashCap());
          st.Next();
          // Goes round once more when a dot is due exactly at the end. On a line of length 4 with
          // entries {0, 2} this paints the dots at 0, 2 and 4.
          if (pos >= stop && !(st.On() && st.Remain == 0)) break;
          continue;
        }
        if (pos >= stop) break;
      }
    }
    if (pos < len) {
      b.End(S.GetDashCap());
      // Walks the pattern over the unseen or unstroked rest, so the next edge begins in the right
      // phase.
      st.Skip(len - pos);
    }
    prevStroked = e.Stroked;
    // Tested after each edge, so out may exceed the limit by the pieces of one edge before the
    // work stops.
    if (out.size() > AMaxPieces) return false;
  }
  b.End(S.GetEndCap());
  return out.size() <= AMaxPieces;
}

// dir must be a unit vector pointing away from the stroke, so callers turn the start direction
// round. Flat caps add nothing.
void AddCap(QPainterPath& caps, P p, P dir, float w, D2D1_CAP_STYLE cap) {
  const float h = w / 2;
  const P n = {-dir.y, dir.x};
  switch (cap) {
  case D2D1_CAP_STYLE_SQUARE: {
    QPolygonF poly;
    poly << QPointF(p.x + n.x * h, p.y + n.y * h) << QPointF(p.x + n.x * h + dir.x * h, p.y + n.y * h + dir.y * h)
         << QPointF(p.x - n.x * h + dir.x * h, p.y - n.y * h + dir.y * h) << QPointF(p.x - n.x * h, p.y - n.y * h);
    caps.addPolygon(poly);
    caps.closeSubpath();
    break;
  }
  case D2D1_CAP_STYLE_TRIANGLE: {
    QPolygonF poly;
    poly << QPointF(p.x + n.x * h, p.y + n.y * h) << QPointF(p.x + dir.x * h, p.y + dir.y * h)
         << QPointF(p.x - n.x * h, p.y - n.y * h);
    caps.addPolygon(poly);
    caps.closeSubpath();
    break;
  }
  case D2D1_CAP_STYLE_ROUND: caps.addEllipse(QPointF(p.x, p.y), h, h); break;
  default: break;
  }
}

// Qt has no triangular cap, so that one maps to flat and is drawn by AddCap instead.
Qt::PenCapStyle QtCap(D2D1_CAP_STYLE c) {
  switch (c) {
  case D2D1_CAP_STYLE_SQUARE: return Qt::SquareCap;
  case D2D1_CAP_STYLE_ROUND: return Qt::RoundCap;
  default: return Qt::FlatCap;
  }
}

} // namespace

// An upper bound for how far ink lies from the centre line. Square caps reach the corner of a
// half-width square, about 1.4143 half widths, and mitres reach the miter limit: width 10 with
// limit 10 gives 50.
float D2DStrokeReach(float AWidth, const TD2DStrokeStyle* AStyle) {
  float k = 1;
  if (AStyle) {
    const auto caps = {AStyle->GetStartCap(), AStyle->GetEndCap(), AStyle->GetDashCap()};
    if (std::find(caps.begin(), caps.end(), D2D1_CAP_STYLE_SQUARE) != caps.end()) k = 1.4143f;
    if (AStyle->GetLineJoin() == D2D1_LINE_JOIN_MITER || AStyle->GetLineJoin() == D2D1_LINE_JOIN_MITER_OR_BEVEL)
      k = std::max(k, AStyle->GetMiterLimit());
  } else {
    k = 10; // the default miter limit
  }
  return std::fabs(AWidth) / 2 * k;
}

float D2DDashCoverage(const TD2DStrokeStyle& AStyle) {
  // What a dash's two caps add to its length, in stroke widths: their area over the width.
  double cap = 0;
  switch (AStyle.GetDashCap()) {
    case D2D1_CAP_STYLE_SQUARE: cap = 1; break;
    case D2D1_CAP_STYLE_ROUND: cap = M_PI / 4; break;
    case D2D1_CAP_STYLE_TRIANGLE: cap = 0.5; break;
    default: break;
  }
  const std::vector<float>& d = AStyle.Dashes();
  double cycle = 0, on = 0;
  for (size_t i = 0; i < d.size(); ++i) {
    cycle += d[i];
    if (i % 2 == 0) on += d[i] + cap;
  }
  // A pattern of no length counts as a solid line.
  if (!(cycle > 0)) return 1;
  // With entries {2, 2} and round caps this is (2 + 0.785) / 4, about 0.70. Caps that overlap
  // could push it above 1, hence the limit.
  return float(std::min(1.0, on / cycle));
}

// False means there is nothing to draw or, with Refused set, that the dashes would be too many.
// Without dashes the plan covers whole runs; with them, one piece for each dash.
bool D2DPlanStroke(const TD2DGeometry& AGeometry, float AWidth, const TD2DStrokeStyle* AStyle, TD2DStrokePlan& APlan,
                   const TD2DStrokeView* AView) {
  APlan = TD2DStrokePlan();
  // Written as a negation so that a NaN width is turned away as well.
  if (!(AWidth > 0) || !std::isfinite(AWidth)) return false;
  const auto& figs = AGeometry.Figures().Figures;
  if (figs.empty()) return false;
  const D2D1_CAP_STYLE sc = AStyle ? AStyle->GetStartCap() : D2D1_CAP_STYLE_FLAT;
  const D2D1_CAP_STYLE ec = AStyle ? AStyle->GetEndCap() : D2D1_CAP_STYLE_FLAT;
  const D2D1_CAP_STYLE dc = AStyle ? AStyle->GetDashCap() : D2D1_CAP_STYLE_FLAT;
  bool dashed = AStyle && !AStyle->Dashes().empty();
  double cycle = 0;
  // Where the dashes are not laid, the stroke is drawn whole at the pattern's average coverage.
  auto average = [&] {
    dashed = false;
    APlan.Coverage = D2DDashCoverage(*AStyle);
  };
  if (dashed) {
    for (float v : AStyle->Dashes()) cycle += v;
    const double scale = AView && std::isfinite(AView->DeviceScale) ? AView->DeviceScale : 1.0;
    const double devicePerCycle = cycle * AWidth * scale;
    if (AView && AView->MinPieceSpacing > 0) {
      // Pieces closer than the spacing cannot be told apart on the target: the rasteriser shows
      // their average. That bounds the pieces by the visible length.
      const double piecesPerCycle = double(AStyle->Dashes().size() / 2);
      // Entries {2, 2} at width 1 and scale 0.1 have a cycle of 0.4 device units; with a spacing
      // of 0.5 they are averaged. The negated test also averages a NaN.
      if (!(devicePerCycle >= piecesPerCycle * AView->MinPieceSpacing)) average();
    } else if (devicePerCycle < 0.1) {
      // A pattern of no length, or one so fine that it cannot be seen, strokes a plain line.
      dashed = false;
    }
  }
  if (dashed && !AView) {
    // Without a target nothing bounds the work but the geometry's length: refuse what would not
    // end in reasonable time rather than stop half-way.
    const double dashes = double(AGeometry.ComputeLength()) / (cycle * AWidth) * double(AStyle->Dashes().size() / 2);
    if (!(dashes <= double(kMaxUnviewedDashes))) {
      APlan.Refused = true;
      return false;
    }
  }
  if (dashed) {
    const size_t maxPieces = AView && AView->MaxPieces > 0 ? AView->MaxPieces : SIZE_MAX;
    for (const auto& F : figs)
      if (!PiecesOfDashes(F, AWidth, *AStyle, AView ? &AView->Visible : nullptr, maxPieces, APlan.Pieces)) {
        // Half-laid dashes are thrown away, and the code below then plans the whole geometry as
        // undashed.
        APlan.Pieces.clear();
        average();
        break;
      }
  }
  if (!dashed) {
    // Equal caps that Qt can draw itself allow the stored stroke path to be used without building
    // pieces.
    if (sc == ec && sc != D2D1_CAP_STYLE_TRIANGLE) {
      APlan.Path = AGeometry.StrokePath();
      APlan.Cap = QtCap(sc);
      APlan.Simple = true;
      return !APlan.Path.isEmpty();
    }
    for (const auto& F : figs) PiecesOfRuns(F, sc, ec, APlan.Pieces);
  }
  for (const auto& p : APlan.Pieces) APlan.Path.addPath(p.Path);
  const bool uniform = dashed ? (sc == ec && ec == dc) : sc == ec;
  // Qt's stroker drops pieces of no length, so dots get their caps from us.
  const bool dots = dashed && std::any_of(AStyle->Dashes().begin(), AStyle->Dashes().end(),
                                          [](float v) { return v <= 0; });
  // Only when every end has the same cap, one that Qt knows, and no dash is a dot can a single
  // stroker call do it all; the pieces are then dropped.
  APlan.Simple = uniform && sc != D2D1_CAP_STYLE_TRIANGLE && !dots;
  APlan.Cap = QtCap(sc);
  if (APlan.Simple) APlan.Pieces.clear();
  return !APlan.Path.isEmpty() || !APlan.Pieces.empty();
}

QPainterPath D2DStrokeOutline(const TD2DStrokePlan& APlan, float AWidth, const TD2DStrokeStyle* AStyle) {
  QPainterPathStroker st;
  st.setWidth(AWidth);
  st.setJoinStyle(D2DQtJoin(AStyle ? AStyle->GetLineJoin() : D2D1_LINE_JOIN_MITER));
  st.setMiterLimit(AStyle ? AStyle->GetMiterLimit() : 10);
  if (APlan.Simple) {
    st.setCapStyle(APlan.Cap);
    QPainterPath o = st.createStroke(APlan.Path);
    // A stroke outline overlaps itself at bends and crossings; under the odd-even rule those
    // places would become holes.
    o.setFillRule(Qt::WindingFill);
    return o;
  }
  // Flat here, because the caps are added one by one below, and each end may have a different one.
  st.setCapStyle(Qt::FlatCap);
  QPainterPath o = st.createStroke(APlan.Path);
  o.setFillRule(Qt::WindingFill);
  QPainterPath caps;
  caps.setFillRule(Qt::WindingFill);
  for (const auto& p : APlan.Pieces) {
    if (p.Closed) continue;
    // StartDir points into the piece, so it is reversed to make the cap face outwards.
    AddCap(caps, p.StartPoint, {-p.StartDir.x, -p.StartDir.y}, AWidth, p.StartCap);
    AddCap(caps, p.EndPoint, p.EndDir, AWidth, p.EndCap);
  }
  if (caps.isEmpty()) return o;
  // Merged into one area, so places where cap and body overlap are covered only once.
  return o.united(caps);
}
