/*
 * Draws laid-out text along a curve: each callback from the layout builds the curve for its own
 * baseline and works by distance along it. DrawGlyphRun turns letters onto the curve, applies the
 * animation for the current time, then outlines them, fills them or collects them as erase shapes.
 * It also leaves letter_height behind, which the curve and the decorations read, so a run has to
 * come before its decorations. The letter and line counters carry on from run to run, which
 * staggers the animation across them.
 */
#include "foundation/UKCustomText.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// A spiral turns at most this many half turns: a pitch that would need more is widened.
constexpr int kMaxSpiralArcs = 512;

TD2DDeviceContext* ContextOf(void* AContext) { return static_cast<TD2DDeviceContext*>(AContext); }

// The rotation about P that turns the x axis onto the unit tangent T.
D2D1_MATRIX_3X2_F RotationOnto(D2D1_POINT_2F P, D2D1_POINT_2F T) {
  // Row vectors: the last two values bring P back to itself after the turn. With P (10, 0) and T
  // (0, 1) they are 10 and -10, so (10, 0) stays put and (11, 0) goes to (10, 1). A T that is not
  // of unit length would also scale.
  return {T.x, T.y, -T.y, T.x, P.x * (1 - T.x) + P.y * T.y, P.y * (1 - T.x) - P.x * T.y};
}

ID2D1Geometry Transformed(const ID2D1Geometry& G, const D2D1_MATRIX_3X2_F& M) {
  return G ? std::make_shared<TD2DTransformedGeometry>(G, M) : nullptr;
}

bool IsLineAnimation(const QString& AName) {
  return AName == QLatin1String("Line Custom In") || AName == QLatin1String("Line Custom Out");
}

// Keeps a brush's own opacity while the renderer scales it, and gives it back afterwards.
struct TBrushOpacity {
  ID2D1Brush Brush;
  float Base = 1;
  explicit TBrushOpacity(ID2D1Brush ABrush) : Brush(std::move(ABrush)), Base(Brush ? Brush->GetOpacity() : 1) {}
  ~TBrushOpacity() {
    if (Brush) Brush->SetOpacity(Base);
  }
  TBrushOpacity(const TBrushOpacity&) = delete;
  TBrushOpacity& operator=(const TBrushOpacity&) = delete;
  // Scales from Base, not from the current value, so factors do not pile up: with Base 0.8, two
  // calls with 0.5 both give 0.4.
  void Set(float AFactor) {
    if (Brush) Brush->SetOpacity(Base * AFactor);
  }
};

} // namespace

// AY is a height for most kinds but an inset for circle, ellipse and spiral, so a lower text line
// runs on a smaller ring inside the one above. Null means a spiral without room; callers then draw
// nothing.
ID2D1Geometry TKCustomTextRenderer::BuildTextPath(float AY) const {
  const float left = PathRect.left, top = PathRect.top, right = PathRect.right, bottom = PathRect.bottom;
  const float W = right - left, H = bottom - top, L = letter_height, a = PathAdjust;
  const D2D1_POINT_2F centre{(left + right) / 2, (top + bottom) / 2};
  auto open = [](const std::function<void(TD2DGeometrySink&)>& ABuild) -> ID2D1Geometry {
    auto g = std::make_shared<TD2DPathGeometry>();
    auto sink = g->Open();
    sink->SetFillMode(D2D1_FILL_MODE_WINDING);
    ABuild(*sink);
    sink->Close();
    return g;
  };
  switch (PathType) {
  case tpBezier:
    return open([&](TD2DGeometrySink& s) {
      s.BeginFigure({left + L, AY}, D2D1_FIGURE_BEGIN_FILLED);
      // Half an ellipse, since the chord is exactly twice the horizontal radius. With y pointing
      // down, a negative a bends upwards and a positive one downwards: H 200, L 50 and a -0.5 give
      // a rise of 25.
      s.AddArc({{right - L, AY},
                {(W - 2 * L) / 2, std::fabs(a * (H - 2 * L) / 2)},
                0,
                a < 0 ? D2D1_SWEEP_DIRECTION_CLOCKWISE : D2D1_SWEEP_DIRECTION_COUNTER_CLOCKWISE,
                D2D1_ARC_SIZE_SMALL});
      s.EndFigure(D2D1_FIGURE_END_OPEN);
    });
  case tpCircle: {
    const float r = std::min(W, H) / 2;
    const float radius = r - r * (a + 0.5f) * 0.5f - AY;
    return std::make_shared<TD2DEllipseGeometry>(D2D1_ELLIPSE{centre, radius, radius});
  }
  case tpEllipse:
    return std::make_shared<TD2DEllipseGeometry>(D2D1_ELLIPSE{centre, W / 2 - (W / 2) * (a + 0.5f) * 0.5f - AY,
                                                              H / 2 - (H / 2) * (a + 0.5f) * 0.5f - AY});
  case tpSpiral: {
    float sx = W - W * (a + 0.5f) * 0.5f - 2 * AY;
    float sy = H - H * (a + 0.5f) * 0.5f - 2 * AY;
    // Written as a negation so that a NaN size is turned away as well.
    if (!(sx > 0 && sy > 0) || !std::isfinite(sx) || !std::isfinite(sy)) return nullptr;
    // The baseline is the pitch; one of 0 or less would never end, a tiny one would make
    // millions of arcs: the spiral turns at most kMaxSpiralArcs / 2 times.
    const float pitch = std::max(AY, std::min(sx, sy) / kMaxSpiralArcs);
    D2D1_POINT_2F A{left + (W - sx) / 2, centre.y}, B{right - (W - sx) / 2, centre.y};
    return open([&](TD2DGeometrySink& s) {
      s.BeginFigure(A, D2D1_FIGURE_BEGIN_FILLED);
      for (int arc = 0; sx > 0 && sy > 0 && arc < kMaxSpiralArcs + 2; ++arc) {
        const bool toB = arc % 2 == 0;
        s.AddArc({toB ? B : A, {sx / 2, sy / 2}, 0, D2D1_SWEEP_DIRECTION_CLOCKWISE, D2D1_ARC_SIZE_SMALL});
        // The end just left moves in by the pitch and sx shrinks by the same, so each half turn
        // spans exactly its two ends. W 400, a -0.5 and AY 20: the first arc covers 360, from left
        // + 20 to right - 20, the next 340, back to left + 40.
        if (toB)
          A.x += pitch;
        else
          B.x -= pitch;
        sx -= pitch;
        sy -= pitch;
      }
      s.EndFigure(D2D1_FIGURE_END_OPEN);
    });
  }
  case tpSinusoid: {
    const float mid = (left + right) / 2;
    return open([&](TD2DGeometrySink& s) {
      s.BeginFigure({left, AY}, D2D1_FIGURE_BEGIN_FILLED);
      // One wave: the first control point lies a * H below the baseline, the second as far above.
      // With a at 0 all four points share a height and the curve is a straight line.
      s.AddBezier({{mid - W / 8, AY + a * H}, {mid + W / 8, AY - a * H}, {right, AY}});
      s.EndFigure(D2D1_FIGURE_END_OPEN);
    });
  }
  default: // a line, also for any kind outside the list
    return open([&](TD2DGeometrySink& s) {
      s.BeginFigure({left, AY}, D2D1_FIGURE_BEGIN_FILLED);
      s.AddLine({right, AY});
      s.EndFigure(D2D1_FIGURE_END_OPEN);
    });
  }
}

// During a run parts are just collected and DrawGlyphRun rebuilds once at its end; rebuilding here
// would make a growing group for each letter.
void TKCustomTextRenderer::AddToEraseGeometry(const ID2D1Geometry& AGeometry) {
  if (!AGeometry) return;
  FEraseParts.push_back(AGeometry);
  if (!FInRun) UpdateEraseGeometry();
}

void TKCustomTextRenderer::UpdateEraseGeometry() {
  // One winding geometry of all letters covers their union, without a union per letter; a glyph
  // run makes it once for all its letters.
  if (FEraseParts.empty()) return;
  m_Geometry = FEraseParts.size() == 1 ? FEraseParts.front()
                                       : std::make_shared<TD2DGeometryGroup>(D2D1_FILL_MODE_WINDING, FEraseParts);
}

HRESULT TKCustomTextRenderer::DrawGlyphRun(void* AContext, float ABaselineX, float ABaselineY, DWRITE_MEASURING_MODE,
                                           const DWRITE_GLYPH_RUN* ARun,
                                           const DWRITE_GLYPH_RUN_DESCRIPTION* ADescription, void*) {
  TD2DDeviceContext* ctx = ContextOf(AContext);
  if (!FillBrush || !ctx || !ARun || !ARun->fontFace || !ARun->glyphIndices || !ARun->glyphAdvances) return S_OK;
  const uint32_t count = ARun->glyphCount;

  DWRITE_FONT_METRICS fm;
  ARun->fontFace->GetMetrics(&fm);
  // Has to precede BuildTextPath, whose tpBezier case reads letter_height. Size 20 with 1000 units
  // per em, ascent 800 and descent 200 gives 20; a face without units keeps the earlier height.
  if (fm.designUnitsPerEm > 0) {
    const float k = ARun->fontEmSize / fm.designUnitsPerEm;
    letter_height = k * fm.ascent + k * fm.descent;
  }
  const ID2D1Geometry path = BuildTextPath(ABaselineY);
  if (!path) return S_OK;

  int32_t interval = 0, duration = 0;
  bool lineMode = false, in = true;
  const bool animated = propTextAnimation && propTextAnimation->AnimationChecked();
  if (animated) {
    interval = propTextAnimation->AnimationInterval();
    duration = propTextAnimation->AnimationDuration();
    lineMode = IsLineAnimation(propTextAnimation->AnimationName());
    in = propTextAnimation->IsTranstionIn();
  }

  // The layer clips to PathRect whatever an animation moves outside it. No return may be put
  // between PushLayer and PopLayer, or the layer would stay on the context.
  const D2D1_MATRIX_3X2_F saved = ctx->GetTransform();
  D2D1_LAYER_PARAMETERS1 layer;
  layer.geometricMask = std::make_shared<TD2DRectangleGeometry>(PathRect);
  layer.maskAntialiasMode = D2D1_ANTIALIAS_MODE_ALIASED;
  ctx->PushLayer(layer);

  const float PL = path->ComputeLength(nullptr, 1.0f);
  float pos = ABaselineX + PL * OffsetOnPath;
  if (PathType == tpSinusoid) pos += letter_height;

  float lineWidth = 0;
  if (lineMode) {
    for (uint32_t i = 0; i < count; ++i) lineWidth += ARun->glyphAdvances[i];
    // Runs of one line share their baseline, so a line split into several runs counts once.
    if (ABaselineY != m_last_line_Y) {
      m_last_line_Y = ABaselineY;
      ++m_nrlines;
    }
  }
  const bool rtl = ARun->bidiLevel % 2 == 1;

  // A letter is one cluster: the glyphs from one cluster's first glyph to the next one's.
  std::vector<uint8_t> starts(size_t(count) + 1, 0);
  // The slot at count marks the end. Four glyphs with the cluster map 0, 0, 1, 3 form the letters
  // 0, 1 to 2, and 3; without a map the whole run is one letter.
  starts[0] = starts[count] = 1;
  if (ADescription && ADescription->clusterMap)
    for (uint32_t j = 0; j < ADescription->stringLength; ++j)
      if (ADescription->clusterMap[j] < count) starts[ADescription->clusterMap[j]] = 1;

  TBrushOpacity fillOpacity(FillBrush), outlineOpacity(OutlineBrush);
  const size_t collected = FEraseParts.size();
  FInRun = true;
  const float projW = destRect.right - destRect.left, projH = destRect.bottom - destRect.top;
  for (uint32_t i = 0; i < count;) {
    uint32_t n = 1;
    while (i + n < count && !starts[i + n]) ++n;
    float w = 0;
    for (uint32_t g = i; g < i + n; ++g) w += ARun->glyphAdvances[g];

    // Letters are counted before the checks below, so those off the curve or not shown still take
    // their turn in the timing. Interval 50 starts the fourth letter at 150.
    int32_t start = int32_t(int64_t(m_nrletters) * interval);
    ++m_nrletters;
    if (lineMode) start = int32_t(int64_t(m_nrlines - 1) * interval);
    const int32_t end = start + duration;
    const float s = rtl ? pos - w / 2 : pos + w / 2;
    const bool visible = in ? Current_Time >= start : Current_Time <= end;

    D2D1_POINT_2F P{}, T{1, 0};
    if (s >= 0 && s <= PL && visible && SUCCEEDED(path->ComputePointAtLength(s, nullptr, 0, &P, &T))) {
      const D2D1_MATRIX_3X2_F R = RotationOnto(P, T);
      ctx->SetTransform(saved);
      // Right-to-left letters are built leftwards from their origin, so their marks sit on them;
      // the letter is then centred on P either way. The face keeps each letter's outline.
      const ID2D1PathGeometry G = ARun->fontFace->LetterOutline(
          ARun->fontEmSize, ARun->glyphIndices + i, ARun->glyphAdvances + i,
          ARun->glyphOffsets ? ARun->glyphOffsets + i : nullptr, n, ARun->isSideways, rtl);
      const D2D1_MATRIX_3X2_F M = D2D1_MATRIX_3X2_F::Translation(rtl ? P.x + w / 2 : P.x - w / 2, P.y) * R;

      D2D1_MATRIX_3X2_F trTransform = D2D1_MATRIX_3X2_F::Identity();
      float trOpacity = 1;
      int32_t trOutlineMode = 0;
      ID2D1Geometry trGeometry = G;
      float p = 1;
      // Start 150 and duration 200 at time 200 give p 0.25. Once p passes 1 an incoming letter is
      // at rest: ComputeParams is skipped and the neutral values above apply. A duration of 0
      // would divide by zero.
      if (animated && duration != 0) {
        if (in)
          p = float(Current_Time - start) / float(duration);
        else
          p = Current_Time <= end - duration ? 0.f : float(Current_Time - (end - duration)) / float(duration);
        if (p <= 1)
          propTextAnimation->ComputeParams(G, p, P.x, P.y, lineMode ? lineWidth : w + 4, letter_height, projW, projH,
                                           trTransform, trOpacity, trOutlineMode, trGeometry);
      }
      // The letter is first placed on the curve, then moved by the animation; the other order
      // would animate it around its own origin.
      const D2D1_MATRIX_3X2_F F = M * trTransform;
      fillOpacity.Set(trOpacity);
      const ID2D1Geometry fillShape = Transformed(trGeometry, F);

      if (OutlineBrush && OutlineSize > 0) {
        // Mode 0 and a finished animation outline the plain letter, mode 1 the animated shape;
        // under other modes the outline waits until p reaches 1.
        if (trOutlineMode == 0 || p >= 1) {
          outlineOpacity.Set(trOpacity);
          ctx->DrawGeometry(Transformed(G, F), OutlineBrush, OutlineSize);
        } else if (trOutlineMode == 1) {
          ctx->DrawGeometry(fillShape, OutlineBrush, OutlineSize);
        }
      }
      // Filling and erasing belong to text without an outline; any other size leaves the inside
      // empty.
      if (OutlineSize == 0) {
        if (m_Erase)
          AddToEraseGeometry(fillShape);
        else
          ctx->FillGeometry(fillShape, FillBrush);
      }
    }
    i += n;
    pos = rtl ? pos - w : pos + w;
  }

  FInRun = false;
  if (FEraseParts.size() != collected) UpdateEraseGeometry();
  ctx->PopLayer();
  ctx->SetTransform(saved);
  return S_OK;
}

// Strokes the whole curve but lets a dash pattern show just the stretch along the text, so the
// line bends with the letters. The curve runs through the line's middle because a stroke spreads
// half its thickness to either side.
HRESULT TKCustomTextRenderer::DrawDecoration(void* AContext, float ABaselineX, float ABaselineY,
                                             const DWRITE_UNDERLINE* ALine, bool AOn, const ID2D1Brush& ABrush) {
  TD2DDeviceContext* ctx = ContextOf(AContext);
  if (!AOn || !ABrush || !ALine || !(ALine->thickness > 0) || !ctx || m_Erase) return S_OK;
  const float top = ABaselineY + ALine->offset, bottom = top + ALine->thickness;
  const ID2D1Geometry path = BuildTextPath((top + bottom) / 2);
  if (!path) return S_OK;
  const float PL = path->ComputeLength(nullptr, 1.0f);
  // a right-to-left run's origin is its right edge, and its line reaches leftwards from there
  const float x0 =
      ALine->readingDirection == DWRITE_READING_DIRECTION_RIGHT_TO_LEFT ? ABaselineX - ALine->width : ABaselineX;
  float a = x0 + PL * OffsetOnPath, b = x0 + ALine->width + PL * OffsetOnPath;
  if (PathType == tpSinusoid) {
    a += letter_height;
    b += letter_height;
  }
  // Dash lengths cannot be negative: a line that begins before the curve is cut at 0, and one that
  // ends before it shrinks to nothing.
  a = std::max(a, 0.f);
  b = std::max(b, a);
  // Dashes count in stroke widths: nothing, a gap up to a, a dash to b, then a long gap.
  const float t = ALine->thickness;
  // Thickness 2 with a 100 and b 160 gives 0, 50, 30, 5000: 100 left out, 60 drawn, then 10000
  // left out before the pattern repeats.
  const float dashes[] = {0, a / t, (b - a) / t, 10000 / t};
  D2D1_STROKE_STYLE_PROPERTIES1 props;
  props.startCap = props.endCap = props.dashCap = D2D1_CAP_STYLE_FLAT;
  props.lineJoin = D2D1_LINE_JOIN_MITER;
  props.miterLimit = 10;
  props.dashStyle = D2D1_DASH_STYLE_CUSTOM;
  props.dashOffset = 0;
  props.transformType = D2D1_STROKE_TRANSFORM_TYPE_NORMAL;
  const auto style = std::make_shared<TD2DStrokeStyle>(props, dashes, 4);
  ctx->DrawGeometry(path, ABrush, t, style);
  return S_OK;
}

HRESULT TKCustomTextRenderer::DrawUnderline(void* AContext, float ABaselineX, float ABaselineY,
                                            const DWRITE_UNDERLINE* AUnderline, void*) {
  return DrawDecoration(AContext, ABaselineX, ABaselineY, AUnderline, m_Underline, m_UnderlineBrush);
}

HRESULT TKCustomTextRenderer::DrawStrikethrough(void* AContext, float ABaselineX, float ABaselineY,
                                                const DWRITE_STRIKETHROUGH* AStrike, void*) {
  return DrawDecoration(AContext, ABaselineX, ABaselineY, AStrike, m_Strike, m_StrikeBrush);
}

// Draws a crossed 32 by 32 box in place of the object, which is not called. It uses the underline
// brush whether or not underlining is on.
HRESULT TKCustomTextRenderer::DrawInlineObject(void* AContext, float AOriginX, float AOriginY, void*, bool,
                                               bool AIsRightToLeft, void*) {
  TD2DDeviceContext* ctx = ContextOf(AContext);
  if (!m_UnderlineBrush || !ctx) return S_OK;
  const ID2D1Geometry path = BuildTextPath(AOriginY);
  if (!path) return S_OK;
  AOriginX += path->ComputeLength(nullptr, 1.0f) * OffsetOnPath;
  if (PathRect.right < 32) return S_OK;
  auto cross = std::make_shared<TD2DPathGeometry>();
  auto sink = cross->Open();
  sink->BeginFigure({0, 0}, D2D1_FIGURE_BEGIN_FILLED);
  sink->AddLine({32, 32});
  sink->EndFigure(D2D1_FIGURE_END_OPEN);
  sink->BeginFigure({32, 0}, D2D1_FIGURE_BEGIN_FILLED);
  sink->AddLine({0, 32});
  sink->AddLine({0, 0});
  sink->AddLine({32, 32});
  sink->EndFigure(D2D1_FIGURE_END_OPEN);
  sink->Close();
  D2D1_POINT_2F P{}, T{1, 0};
  if (FAILED(path->ComputePointAtLength(AIsRightToLeft ? AOriginX - 16 : AOriginX + 16, nullptr, 0, &P, &T)))
    return S_OK;
  const D2D1_MATRIX_3X2_F saved = ctx->GetTransform();
  // Applied left to right: place the box, turn it about P, then the transform already in force. In
  // left-to-right text the box reaches 16 to either side of P and stands on the curve.
  ctx->SetTransform(D2D1_MATRIX_3X2_F::Translation(AIsRightToLeft ? P.x - 48 : P.x - 16, P.y - 32) *
                    RotationOnto(P, T) * saved);
  ctx->DrawRoundedRectangle({{0, 0, 32, 32}, 2, 2}, m_UnderlineBrush, 1);
  ctx->DrawGeometry(cross, m_UnderlineBrush, 1);
  ctx->SetTransform(saved);
  return S_OK;
}

void TKCustomTextRenderer::GetCurrentTransform(void* AContext, D2D1_MATRIX_3X2_F* ATransform) {
  if (ATransform && ContextOf(AContext)) *ATransform = ContextOf(AContext)->GetTransform();
}

float TKCustomTextRenderer::GetPixelsPerDip(void* AContext) {
  if (!ContextOf(AContext)) return 1;
  float dpiX = 96, dpiY = 96;
  ContextOf(AContext)->GetDpi(&dpiX, &dpiY);
  // 96 dpi is one pixel per unit, so 144 gives 1.5.
  return dpiX / 96;
}
