#pragma once
// Geometries and stroke styles of the drawing layer.
//
// A geometry keeps its own list of figures and segments (lines and cubic Béziers; arcs become
// Béziers as they are added). Segments can be marked "not stroked", which a QPainterPath cannot
// say, so the fill path and the stroke path are built from that list. Geometries are immutable
// once built (a path geometry once its sink is closed) and may be read from several threads.

#include "platform/d2d/D2DTypes.h"

#include <QPainterPath>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class TD2DGeometry;
class TD2DPathGeometry;
class TD2DGeometrySink;
class TD2DStrokeStyle;
using ID2D1Geometry = std::shared_ptr<TD2DGeometry>;
using ID2D1PathGeometry = std::shared_ptr<TD2DPathGeometry>;
using ID2D1PathGeometry1 = ID2D1PathGeometry;
using ID2D1RectangleGeometry = ID2D1Geometry;
using ID2D1RoundedRectangleGeometry = ID2D1Geometry;
using ID2D1EllipseGeometry = ID2D1Geometry;
using ID2D1TransformedGeometry = ID2D1Geometry;
using ID2D1GeometrySink = std::shared_ptr<TD2DGeometrySink>;
using ID2D1StrokeStyle = std::shared_ptr<TD2DStrokeStyle>;
using ID2D1StrokeStyle1 = ID2D1StrokeStyle;

struct TD2DSegment {
  bool Cubic = false;
  bool Unstroked = false;
  bool RoundJoin = false;
  D2D1_POINT_2F C1, C2; // control points of a cubic
  D2D1_POINT_2F P;      // end point
};

struct TD2DFigure {
  D2D1_POINT_2F Start;
  std::vector<TD2DSegment> Segments;
  bool Filled = true;
  bool Closed = false;
  bool CloseUnstroked = false; // the closing edge of a closed figure is not stroked
};

struct TD2DFigureList {
  std::vector<TD2DFigure> Figures;
  D2D1_FILL_MODE FillMode = D2D1_FILL_MODE_ALTERNATE;
};

// Dash pattern, caps, joins: what a stroke looks like beyond its width.
class TD2DStrokeStyle {
public:
  TD2DStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES1& AProps, const float* ADashes, uint32_t ACount);
  D2D1_CAP_STYLE GetStartCap() const { return FProps.startCap; }
  D2D1_CAP_STYLE GetEndCap() const { return FProps.endCap; }
  D2D1_CAP_STYLE GetDashCap() const { return FProps.dashCap; }
  D2D1_LINE_JOIN GetLineJoin() const { return FProps.lineJoin; }
  float GetMiterLimit() const { return FProps.miterLimit; }
  D2D1_DASH_STYLE GetDashStyle() const { return FProps.dashStyle; }
  float GetDashOffset() const { return FProps.dashOffset; }
  D2D1_STROKE_TRANSFORM_TYPE GetStrokeTransformType() const { return FProps.transformType; }
  uint32_t GetDashesCount() const { return uint32_t(FDashes.size()); }
  // The dash pattern in units of the stroke width (empty for a solid line).
  const std::vector<float>& Dashes() const { return FDashes; }
  const D2D1_STROKE_STYLE_PROPERTIES1& Properties() const { return FProps; }

private:
  D2D1_STROKE_STYLE_PROPERTIES1 FProps;
  std::vector<float> FDashes;
};

class TD2DGeometry : public std::enable_shared_from_this<TD2DGeometry> {
public:
  virtual ~TD2DGeometry() = default;

  const TD2DFigureList& Figures() const { return Ready().FList; }
  // The area (fill rule applied, hollow figures left out) and the stroked segments alone.
  const QPainterPath& FillPath() const { return Ready().FFillPath; }
  const QPainterPath& StrokePath() const { return Ready().FStrokePath; }
  // True when every stroked segment can go to one QPainterPath stroke (no unstroked pieces).
  bool SimpleStroke() const { return Ready().FSimpleStroke; }
  // Set on a geometry that is kept and filled again and again (a letter's outline): the drawing
  // context keeps the coverage of its fills. Set before the geometry is shared.
  void SetCoverageKept(bool AKept) { FCoverageKept = AKept; }
  bool CoverageKept() const { return FCoverageKept; }

  D2D1_RECT_F GetBounds(const D2D1_MATRIX_3X2_F* AWorld = nullptr) const;
  // A dash pattern too fine to lay along the whole geometry gives the undashed stroke's bounds.
  D2D1_RECT_F GetWidenedBounds(float AStrokeWidth, const TD2DStrokeStyle* AStyle = nullptr,
                               const D2D1_MATRIX_3X2_F* AWorld = nullptr) const;
  bool FillContainsPoint(D2D1_POINT_2F APoint, const D2D1_MATRIX_3X2_F* AWorld = nullptr,
                         float ATolerance = D2D1_DEFAULT_FLATTENING_TOLERANCE) const;
  bool StrokeContainsPoint(D2D1_POINT_2F APoint, float AStrokeWidth, const TD2DStrokeStyle* AStyle = nullptr,
                           const D2D1_MATRIX_3X2_F* AWorld = nullptr,
                           float ATolerance = D2D1_DEFAULT_FLATTENING_TOLERANCE) const;
  // Length of all segments (closing edges included), as if unrolled into a line.
  float ComputeLength(const D2D1_MATRIX_3X2_F* AWorld = nullptr,
                      float ATolerance = D2D1_DEFAULT_FLATTENING_TOLERANCE) const;
  float ComputeArea(const D2D1_MATRIX_3X2_F* AWorld = nullptr,
                    float ATolerance = D2D1_DEFAULT_FLATTENING_TOLERANCE) const;
  // The point and unit tangent at a distance along the geometry; lengths outside the geometry
  // are clamped to its start or end. E_FAIL for a geometry without any segment.
  HRESULT ComputePointAtLength(float ALength, const D2D1_MATRIX_3X2_F* AWorld, float ATolerance,
                               D2D1_POINT_2F* APoint, D2D1_POINT_2F* AUnitTangent) const;
  // Writes this geometry combined with AInput (optionally transformed) into ASink.
  HRESULT CombineWithGeometry(const TD2DGeometry* AInput, D2D1_COMBINE_MODE AMode,
                              const D2D1_MATRIX_3X2_F* AInputTransform, float ATolerance,
                              TD2DGeometrySink* ASink) const;
  // Writes the figures (optionally transformed) into ASink.
  HRESULT Stream(TD2DGeometrySink* ASink, const D2D1_MATRIX_3X2_F* AWorld = nullptr) const;
  // The area that a stroke covers, written as closed filled figures into ASink. E_OUTOFMEMORY,
  // with nothing written, for a dash pattern too fine to lay along the whole geometry.
  HRESULT Widen(float AStrokeWidth, const TD2DStrokeStyle* AStyle, const D2D1_MATRIX_3X2_F* AWorld,
                float ATolerance, TD2DGeometrySink* ASink) const;

protected:
  TD2DGeometry() = default;
  // Subclasses call this once their figures are final.
  void Build(TD2DFigureList AList);
  // Or this, for figures made on first use: a geometry made per letter and per frame is mostly
  // filled as a whole and never asked for its figures.
  void BuildLater(std::function<TD2DFigureList()> AMake);

private:
  const TD2DGeometry& Ready() const {
    if (FLazy) std::call_once(FOnce, [this] { const_cast<TD2DGeometry*>(this)->Build(FMake()); });
    return *this;
  }
  bool FLazy = false;
  bool FCoverageKept = false;
  mutable std::once_flag FOnce;
  std::function<TD2DFigureList()> FMake;
  TD2DFigureList FList;
  QPainterPath FFillPath;
  QPainterPath FStrokePath;
  bool FSimpleStroke = true;
};

class TD2DRectangleGeometry final : public TD2DGeometry {
public:
  explicit TD2DRectangleGeometry(const D2D1_RECT_F& ARect);
  D2D1_RECT_F GetRect() const { return FRect; }

private:
  D2D1_RECT_F FRect;
};

class TD2DRoundedRectangleGeometry final : public TD2DGeometry {
public:
  explicit TD2DRoundedRectangleGeometry(const D2D1_ROUNDED_RECT& ARect);
  D2D1_ROUNDED_RECT GetRoundedRect() const { return FRect; }

private:
  D2D1_ROUNDED_RECT FRect;
};

class TD2DEllipseGeometry final : public TD2DGeometry {
public:
  explicit TD2DEllipseGeometry(const D2D1_ELLIPSE& AEllipse);
  D2D1_ELLIPSE GetEllipse() const { return FEllipse; }

private:
  D2D1_ELLIPSE FEllipse;
};

class TD2DTransformedGeometry final : public TD2DGeometry {
public:
  TD2DTransformedGeometry(ID2D1Geometry ASource, const D2D1_MATRIX_3X2_F& ATransform);
  ID2D1Geometry GetSourceGeometry() const { return FSource; }
  D2D1_MATRIX_3X2_F GetTransform() const { return FTransform; }
  const ID2D1Geometry& Source() const { return FSource; }

private:
  ID2D1Geometry FSource;
  D2D1_MATRIX_3X2_F FTransform;
};

// A group of geometries filled together with one fill rule.
class TD2DGeometryGroup final : public TD2DGeometry {
public:
  TD2DGeometryGroup(D2D1_FILL_MODE AFillMode, const std::vector<ID2D1Geometry>& AGeometries);
  D2D1_FILL_MODE GetFillMode() const { return FFillMode; }
  const std::vector<ID2D1Geometry>& Parts() const { return FParts; }

private:
  D2D1_FILL_MODE FFillMode;
  std::vector<ID2D1Geometry> FParts;
};

class TD2DPathGeometry final : public TD2DGeometry {
public:
  TD2DPathGeometry() = default;
  // The sink that fills this geometry; a geometry can be opened once.
  HRESULT Open(ID2D1GeometrySink* ASink);
  ID2D1GeometrySink Open();
  uint32_t GetFigureCount() const { return uint32_t(Figures().Figures.size()); }
  uint32_t GetSegmentCount() const;
  bool IsClosed() const { return FClosed; }

private:
  friend class TD2DGeometrySink;
  void Finish(TD2DFigureList AList);
  bool FOpened = false;
  bool FClosed = false;
};

// Collects figures. A sink opened from a path geometry hands them over on Close; a free sink
// (Create) just keeps them, for callers that want the figures themselves.
class TD2DGeometrySink {
public:
  TD2DGeometrySink() = default;
  explicit TD2DGeometrySink(TD2DPathGeometry* AOwner) : FOwner(AOwner) {}
  virtual ~TD2DGeometrySink() = default;

  void SetFillMode(D2D1_FILL_MODE AMode) { FList.FillMode = AMode; }
  // Flags for all following segments, and for the closing edge of the figure that is open.
  void SetSegmentFlags(D2D1_PATH_SEGMENT AFlags) { FFlags = AFlags; }
  void BeginFigure(D2D1_POINT_2F AStart, D2D1_FIGURE_BEGIN ABegin = D2D1_FIGURE_BEGIN_FILLED);
  void AddLine(D2D1_POINT_2F APoint);
  void AddLines(const D2D1_POINT_2F* APoints, uint32_t ACount);
  void AddBezier(const D2D1_BEZIER_SEGMENT& ABezier);
  void AddBeziers(const D2D1_BEZIER_SEGMENT* ABeziers, uint32_t ACount);
  void AddQuadraticBezier(const D2D1_QUADRATIC_BEZIER_SEGMENT& ABezier);
  void AddArc(const D2D1_ARC_SEGMENT& AArc);
  void EndFigure(D2D1_FIGURE_END AEnd);
  // E_FAIL (D2DERR_WRONG_STATE) when a figure is still open or the sink was closed.
  HRESULT Close();

  const TD2DFigureList& Result() const { return FList; }
  bool InFigure() const { return FInFigure; }

private:
  void Add(TD2DSegment S);
  TD2DPathGeometry* FOwner = nullptr;
  TD2DFigureList FList;
  D2D1_PATH_SEGMENT FFlags = D2D1_PATH_SEGMENT_NONE;
  bool FInFigure = false;
  bool FClosed = false;
  bool FFailed = false;
  D2D1_POINT_2F FCurrent;
};

// ----- helpers shared with the context -------------------------------------------------------

QPainterPath D2DFiguresToFillPath(const TD2DFigureList& AList);
// Converts a QPainterPath into closed filled figures.
TD2DFigureList D2DPathToFigures(const QPainterPath& APath);
// The dash pieces of the stroked parts of AList; every piece is an open or closed subpath whose
// ends carry the cap kinds to draw. Used by the context and by the stroke hit test.
struct TD2DStrokePiece {
  QPainterPath Path; // one subpath
  bool Closed = false;
  D2D1_CAP_STYLE StartCap = D2D1_CAP_STYLE_FLAT, EndCap = D2D1_CAP_STYLE_FLAT;
  D2D1_POINT_2F StartPoint, StartDir, EndPoint, EndDir;
};
// True and APieces/ASimple filled when the stroke draws something. ASimple is set when one
// QPen stroke with cap ACap over the returned path gives the right result.
struct TD2DStrokePlan {
  QPainterPath Path;       // all pieces as subpaths
  bool Simple = true;      // one QPen stroke of Path is exact
  Qt::PenCapStyle Cap = Qt::FlatCap;
  std::vector<TD2DStrokePiece> Pieces; // filled only when not simple
  // Set when a dashed stroke without a view would need more than kMaxUnviewedDashes pieces; the
  // plan is then empty and the caller reports the refusal.
  bool Refused = false;
  // Below 1 when the dashes are not laid but the stroke is drawn whole at this share of the brush's
  // opacity, the pattern's average coverage (D2DDashCoverage).
  float Coverage = 1;
};
// What of a stroke can be seen: a rectangle in the geometry's coordinates that already holds
// everything the stroke can paint on the target (grown by D2DStrokeReach), and how many device
// pixels one unit of the geometry spans. Dashes are laid only where the centre line crosses it,
// so the work follows the visible length and not the length of the whole geometry.
// For drawing, MinPieceSpacing bounds the pieces per visible length: a pattern whose dashes would
// lie closer on average (in device pixels) is not laid but drawn at its average coverage, which is
// what the rasteriser makes of such dashes anyway. MaxPieces bounds them in all, for a geometry
// whose visible length is itself out of proportion; beyond it, the same.
struct TD2DStrokeView {
  D2D1_RECT_F Visible;
  float DeviceScale = 1;
  float MinPieceSpacing = 0;  // 0: every pattern of 0.1 device pixels and more is laid
  size_t MaxPieces = 0;       // 0: no bound
};
constexpr size_t kMaxUnviewedDashes = size_t(1) << 21;
// What the context draws with: dashes at least two device pixels apart on average, and at most
// 65,536 of them in one stroke.
constexpr float kD2DMinDashSpacing = 2;
constexpr size_t kD2DMaxDashPieces = size_t(1) << 16;
// The share of its length that a dash pattern covers with its dashes and their caps, at most 1.
float D2DDashCoverage(const TD2DStrokeStyle& AStyle);
bool D2DPlanStroke(const TD2DGeometry& AGeometry, float AWidth, const TD2DStrokeStyle* AStyle,
                   TD2DStrokePlan& APlan, const TD2DStrokeView* AView = nullptr);
// How far from its centre line a stroke of this width and style can paint (caps and miter joins).
float D2DStrokeReach(float AWidth, const TD2DStrokeStyle* AStyle);
// The area covered by a stroke, as one path to fill with the winding rule.
QPainterPath D2DStrokeOutline(const TD2DStrokePlan& APlan, float AWidth, const TD2DStrokeStyle* AStyle);
Qt::PenJoinStyle D2DQtJoin(D2D1_LINE_JOIN AJoin);

QTransform D2DToQTransform(const D2D1_MATRIX_3X2_F& M);
D2D1_MATRIX_3X2_F D2DFromQTransform(const QTransform& T);
