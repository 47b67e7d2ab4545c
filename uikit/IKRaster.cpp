// The device's draw: vertex stage, triangle set-up with vertices snapped to 1/256 pixel, the
// top-left fill rule at pixel centres, spans of rows handed to the pixel kernel, and the store
// with premultiplied source-over blending. Work is split into strips of columns and bands of
// rows; each span's pixels depend only on its own row, so every split gives the same bytes.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d2d/D2DEffectKernels.h"
#include "uikit/IKRender.h"

namespace {

constexpr int kSub = 256;            // sub-pixel steps
// The limit keeps Setup's integer products in range: 262144 pixels are 2^26 sub-pixel steps, so a
// difference is at most 2^27, a product 2^54 and the area 2^55, which fits in int64_t.
constexpr double kGuard = 262144.0;  // triangles reaching beyond this many pixels are clipped first
constexpr int kStripWidth = 512;     // columns of one piece of work (keeps a tall kernel's rows in cache)
constexpr int kBandHeight = 16;

struct TVertex {
  double X = 0, Y = 0;     // pixels
  double U = 0, V = 0, Z = 0;
};

// An attribute as a plane over the target: value at (x, y) = A0 + AX (x − X0) + AY (y − Y0).
struct TPlane {
  double A0 = 0, AX = 0, AY = 0;
  double At(double x, double y, double x0, double y0) const { return A0 + AX * (x - x0) + AY * (y - y0); }
};

// A directed edge in 1/256 pixel steps, starting at (AX, AY). Once Setup has fixed the winding, DX
// (y − AY) − DY (x − AX) is positive inside the triangle. The value is an integer, so a Bias of 1
// means strictly inside and 0 also admits points on the edge.
struct TEdge {
  int64_t DX = 0, DY = 0, AX = 0, AY = 0;
  int64_t Bias = 0;  // 0 on top and left edges, which own the pixel centres they pass through
};

struct TTriangle {
  TEdge E[3];
  int Y0 = 0, Y1 = 0;  // first and last row
  int X0 = 0, X1 = 0;  // columns it may touch
  double OX = 0, OY = 0;
  TPlane U, V, Z;
};

// Integer division in C++ truncates towards zero, which would round the wrong way for positions
// left of or above the target: −1 / 256 gives 0, while the floor needed here is −1.
inline int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}
inline int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Turns three vertices into edges, loose bounds and attribute planes. It returns false when the
// snapped corners have no area, so slivers that collapse on the 1/256 grid leave no triangle.
bool Setup(const TVertex* AV, TTriangle& T) {
  int64_t x[3], y[3];
  for (int i = 0; i < 3; ++i) {
    x[i] = std::llround(AV[i].X * kSub);
    y[i] = std::llround(AV[i].Y * kSub);
  }
  int64_t area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
  if (area == 0) return false;
  int o[3] = {0, 1, 2};
  // Both windings are drawn: a negative area only reorders the corners for the edges, so that
  // inside is positive for RowSpan. The planes below keep the original order.
  if (area < 0) {
    std::swap(o[1], o[2]);
    area = -area;
  }
  for (int i = 0; i < 3; ++i) {
    const int a = o[i], b = o[(i + 1) % 3];
    TEdge& e = T.E[i];
    e.DX = x[b] - x[a];
    e.DY = y[b] - y[a];
    e.AX = x[a];
    e.AY = y[a];
    // With y running down and this winding, an edge going up (DY < 0) is a left edge, and a level
    // one going right is a top edge. Two triangles that share an edge run it in opposite
    // directions, so just one of them owns the centres on it and no pixel is blended twice or
    // missed.
    e.Bias = (e.DY < 0 || (e.DY == 0 && e.DX > 0)) ? 0 : 1;
  }
  const int64_t minY = std::min({y[0], y[1], y[2]}), maxY = std::max({y[0], y[1], y[2]});
  const int64_t minX = std::min({x[0], x[1], x[2]}), maxX = std::max({x[0], x[1], x[2]});
  // A row counts when its centre, 256 Y + 128, lies between the extremes. A top at 128 steps gives
  // row 0 and one at 129 gives row 1; a bottom at 2560 gives row 9.
  T.Y0 = int(CeilDiv(minY - kSub / 2, kSub));
  T.Y1 = int(FloorDiv(maxY - kSub / 2, kSub));
  // Columns are only bounded loosely, with one spare on each side; RowSpan finds the exact ends
  // from the edges.
  T.X0 = int(FloorDiv(minX, kSub)) - 1;
  T.X1 = int(FloorDiv(maxX, kSub)) + 1;
  // attribute planes from the snapped positions
  const double px[3] = {double(x[0]) / kSub, double(x[1]) / kSub, double(x[2]) / kSub};
  const double py[3] = {double(y[0]) / kSub, double(y[1]) / kSub, double(y[2]) / kSub};
  // Twice the signed area in pixels, in the original vertex order. Its sign follows the winding,
  // as do the numerators in plane, so the slopes come out right for either winding.
  const double det = (px[1] - px[0]) * (py[2] - py[0]) - (px[2] - px[0]) * (py[1] - py[0]);
  T.OX = px[0];
  T.OY = py[0];
  auto plane = [&](double a0, double a1, double a2) {
    TPlane p;
    p.A0 = a0;
    p.AX = ((a1 - a0) * (py[2] - py[0]) - (a2 - a0) * (py[1] - py[0])) / det;
    p.AY = ((px[1] - px[0]) * (a2 - a0) - (px[2] - px[0]) * (a1 - a0)) / det;
    return p;
  };
  T.U = plane(AV[0].U, AV[1].U, AV[2].U);
  T.V = plane(AV[0].V, AV[1].V, AV[2].V);
  T.Z = plane(AV[0].Z, AV[1].Z, AV[2].Z);
  return true;
}

// The columns [AFrom, ATo) of row Y that the triangle covers.
bool RowSpan(const TTriangle& T, int Y, int& AFrom, int& ATo) {
  int64_t lo = T.X0, hi = T.X1;  // inclusive
  // The row's centre line in sub-pixel steps, where coverage is decided.
  const int64_t cy = int64_t(Y) * kSub + kSub / 2;
  for (const TEdge& e : T.E) {
    // E(x) = DX (cy − AY) − DY (256 x + 128 − AX) must reach Bias
    const int64_t c = e.DX * (cy - e.AY) - e.DY * (kSub / 2 - e.AX);
    // E is now c + a x, so each sloping or vertical edge limits x from one side, and a level one
    // accepts or rejects the whole row. Take a vertical edge at 10.5 pixels, 10 pixels tall, where
    // |a| is 655360 and |c| is 6553600. As a left edge (Bias 0) it gives lo = 10; as a right edge
    // (Bias 1) it gives hi = 9. Column 10, whose centre lies on the edge, goes to the right-hand
    // triangle alone.
    const int64_t a = -e.DY * kSub;
    if (a > 0)
      lo = std::max(lo, CeilDiv(e.Bias - c, a));
    else if (a < 0)
      hi = std::min(hi, FloorDiv(c - e.Bias, -a));
    else if (c < e.Bias)
      return false;
  }
  if (lo > hi) return false;
  AFrom = int(lo);
  ATo = int(hi + 1);
  return true;
}

// Sutherland–Hodgman against the guard rectangle; attributes follow linearly.
std::vector<TVertex> ClipToGuard(const std::vector<TVertex>& AIn) {
  std::vector<TVertex> poly = AIn;
  // Each pass cuts the polygon by one side (left, right, top, bottom) and feeds the next. A
  // triangle can gain one corner per side, so at most seven come out, or none if it lies wholly
  // outside.
  for (int side = 0; side < 4 && !poly.empty(); ++side) {
    auto inside = [&](const TVertex& v) {
      switch (side) {
        case 0: return v.X >= -kGuard;
        case 1: return v.X <= kGuard;
        case 2: return v.Y >= -kGuard;
        default: return v.Y <= kGuard;
      }
    };
    auto cut = [&](const TVertex& a, const TVertex& b) {
      // cut is called only for ends on opposite sides of the limit, so the two coordinates differ
      // and the divisor is not zero.
      const double t = side < 2 ? ((side == 0 ? -kGuard : kGuard) - a.X) / (b.X - a.X)
                                : ((side == 2 ? -kGuard : kGuard) - a.Y) / (b.Y - a.Y);
      TVertex r;
      r.X = a.X + (b.X - a.X) * t;
      r.Y = a.Y + (b.Y - a.Y) * t;
      r.U = a.U + (b.U - a.U) * t;
      r.V = a.V + (b.V - a.V) * t;
      r.Z = a.Z + (b.Z - a.Z) * t;
      return r;
    };
    std::vector<TVertex> out;
    for (size_t i = 0; i < poly.size(); ++i) {
      const TVertex& a = poly[i];
      const TVertex& b = poly[(i + 1) % poly.size()];
      const bool ia = inside(a), ib = inside(b);
      if (ia) out.push_back(a);
      if (ia != ib) out.push_back(cut(a, b));
    }
    poly.swap(out);
  }
  return poly;
}

// Columns [X0, X1) of one row. T points into the draw's triangle list, so that list must not grow
// or move while spans are in use.
struct TSpanRec {
  int X0, X1;
  const TTriangle* T;
};

// The triangles measure their planes from different origins, so A0 cannot be compared directly.
// Equal slopes in x and equal values at one pixel centre of the row are enough, because a span
// never leaves its row. The tolerances absorb rounding between the two halves of a quad.
bool SamePlanes(const TSpanRec& A, const TSpanRec& B, int Y) {
  auto same = [&](const TPlane& p, const TPlane& q) {
    const double x = B.X0 + 0.5, y = Y + 0.5;
    const double a = p.At(x, y, A.T->OX, A.T->OY), b = q.At(x, y, B.T->OX, B.T->OY);
    return std::fabs(p.AX - q.AX) <= 1e-12 * (1 + std::fabs(p.AX)) && std::fabs(a - b) <= 1e-9 * (1 + std::fabs(a));
  };
  return same(A.T->U, B.T->U) && same(A.T->V, B.T->V) && same(A.T->Z, B.T->Z);
}

// The spans of row Y within columns [ASx0, ASx1); spans of one plane that meet become one (the
// two halves of a quad).
void RowSpans(const std::vector<TTriangle>& ATris, int Y, int ASx0, int ASx1, std::vector<TSpanRec>& ASpans) {
  ASpans.clear();
  for (const TTriangle& t : ATris) {
    if (Y < t.Y0 || Y > t.Y1 || t.X1 < ASx0 || t.X0 >= ASx1) continue;
    int a, b;
    if (!RowSpan(t, Y, a, b)) continue;
    a = std::max(a, ASx0);
    b = std::min(b, ASx1);
    if (a < b) ASpans.push_back({a, b, &t});
  }
  // The merge below takes the first span as already kept, so it needs at least one.
  if (ASpans.empty()) return;
  size_t n = 1;
  for (size_t i = 1; i < ASpans.size(); ++i) {
    TSpanRec& last = ASpans[n - 1];
    // Merging compacts the list in place and looks only at the last span kept, so the spans stay
    // in triangle order, which is the order they must blend in. Halves [0, 4) and [4, 10) become
    // [0, 10), whichever comes first.
    if ((ASpans[i].X0 == last.X1 || ASpans[i].X1 == last.X0) && SamePlanes(last, ASpans[i], Y)) {
      if (ASpans[i].X0 == last.X1)
        last.X1 = ASpans[i].X1;
      else {
        // the plane of the earlier triangle is kept, evaluated from the new left end
        last.X0 = ASpans[i].X0;
      }
    } else {
      ASpans[n++] = ASpans[i];
    }
  }
  ASpans.resize(n);
}

// Texture coordinates are taken from the plane at the centre of the first pixel, and DU and DV are
// the steps per column. The span may therefore start anywhere on the plane, also at a strip edge
// or on the other half of a merged quad.
TDXSpan MakeSpan(const TSpanRec& ASpan, int Y) {
  const TTriangle& t = *ASpan.T;
  TDXSpan span;
  span.Y = Y;
  const double px = ASpan.X0 + 0.5, py = Y + 0.5;
  span.U = t.U.At(px, py, t.OX, t.OY);
  span.V = t.V.At(px, py, t.OX, t.OY);
  span.DU = t.U.AX;
  span.DV = t.V.AX;
  span.X0 = ASpan.X0;
  span.X1 = ASpan.X1;
  return span;
}

// Whether the draw's spans within the clip make one rectangle, each row a single span.
bool OneRectangle(const std::vector<TTriangle>& ATris, int ACx0, int ACy0, int ACx1, int ACy1, TDXRectDraw& ARect) {
  std::vector<TSpanRec> spans;
  ARect.Rows.clear();
  for (int y = ACy0; y < ACy1; ++y) {
    RowSpans(ATris, y, ACx0, ACx1, spans);
    if (spans.empty()) {
      // The first empty row after the rectangle fixes its end, and any covered row from there on
      // is refused above as a second piece. With rows 2 to 5 covered, Y1 becomes 6, and a span in
      // row 8 makes the result false. Rows thus holds one entry per row from Y0 without gaps.
      if (!ARect.Rows.empty()) ARect.Y1 = std::min(ARect.Y1, y);
      continue;
    }
    if (spans.size() != 1) return false;
    if (ARect.Rows.empty()) {
      ARect.X0 = spans[0].X0;
      ARect.X1 = spans[0].X1;
      ARect.Y0 = y;
      ARect.Y1 = ACy1;
    } else if (y >= ARect.Y1 || spans[0].X0 != ARect.X0 || spans[0].X1 != ARect.X1) {
      return false;  // a second piece, or another width
    }
    ARect.Rows.push_back(MakeSpan(spans[0], y));
  }
  if (ARect.Rows.empty()) return false;
  ARect.Y1 = ARect.Y0 + int(ARect.Rows.size());
  return true;
}

}  // namespace

// Draws a triangle list; one or two indices left over at the end are ignored. The early returns
// all come before any pixel is written and leave Cleared and PendingClear alone, so a clear still
// pending is carried to a later draw.
void TDXDevice::DrawIndexed(const uint8_t* AVertices, int AStride, const uint16_t* AIndices, int AIndexCount) {
  if (!FShader || !FRenderTarget || AIndexCount < 3) return;
  TDXSurface* target = FRenderTarget;
  const int cx0 = std::max(FViewport.TopLeftX, 0), cy0 = std::max(FViewport.TopLeftY, 0);
  // The sum is made in 64 bits so that a large viewport offset and width cannot overflow before
  // the target's size limits them.
  const int cx1 = int(std::min<int64_t>(int64_t(FViewport.TopLeftX) + FViewport.Width, target->Width()));
  const int cy1 = int(std::min<int64_t>(int64_t(FViewport.TopLeftY) + FViewport.Height, target->Height()));
  if (cx0 >= cx1 || cy0 >= cy1) return;

  // vertex stage
  int posOffset = 0, uvOffset = 8;
  for (const TDXInputElement& e : FShader->InputLayout()) {
    if (e.Semantic.compare(QLatin1String("POSITION"), Qt::CaseInsensitive) == 0) posOffset = e.Offset;
    if (e.Semantic.compare(QLatin1String("TEXCOORD"), Qt::CaseInsensitive) == 0) uvOffset = e.Offset;
  }
  const TDXConstantBuffer* vsb = FConstants[int(TIKProgramType::ptVertex)];
  const uint8_t* vsConstants = vsb ? vsb->Bytes() : nullptr;
  const int vsBytes = vsb ? vsb->Size() : 0;
  auto vertex = [&](int AIndex, TVertex& AOut) {
    float pos[2], uv[2];
    std::memcpy(pos, AVertices + ptrdiff_t(AIndex) * AStride + posOffset, 8);
    std::memcpy(uv, AVertices + ptrdiff_t(AIndex) * AStride + uvOffset, 8);
    TDXVertexOut o;
    FShader->VertexKernel().Run(pos, uv, vsConstants, vsBytes, o);
    // Written as !(W > 0) so that a NaN is rejected too. One rejected vertex drops its whole
    // triangle in the loop below.
    if (!(o.W > 0) || !std::isfinite(o.X) || !std::isfinite(o.Y) || !std::isfinite(o.Z) || !std::isfinite(o.W))
      return false;
    const double x = double(o.X) / o.W, y = double(o.Y) / o.W;
    // Clip space −1 to 1 maps to the viewport, with y flipped: in a viewport 600 high at the top
    // of the target, y = 0.5 lands on row position 150.
    AOut.X = (x + 1) * 0.5 * FViewport.Width + FViewport.TopLeftX;
    AOut.Y = (1 - y) * 0.5 * FViewport.Height + FViewport.TopLeftY;
    AOut.Z = FViewport.MinDepth + double(o.Z) / o.W * (FViewport.MaxDepth - FViewport.MinDepth);
    AOut.U = o.U;
    AOut.V = o.V;
    return std::isfinite(AOut.X) && std::isfinite(AOut.Y);
  };

  std::vector<TTriangle> tris;
  tris.reserve(size_t(AIndexCount / 3));
  for (int i = 0; i + 2 < AIndexCount; i += 3) {
    TVertex v[3];
    if (!vertex(AIndices[i], v[0]) || !vertex(AIndices[i + 1], v[1]) || !vertex(AIndices[i + 2], v[2])) continue;
    const bool far = std::any_of(v, v + 3, [](const TVertex& p) { return std::fabs(p.X) > kGuard || std::fabs(p.Y) > kGuard; });
    if (!far) {
      TTriangle t;
      if (Setup(v, t)) tris.push_back(t);
      continue;
    }
    const std::vector<TVertex> poly = ClipToGuard({v[0], v[1], v[2]});
    // The clipped polygon is convex, so a fan from its first corner covers it: five corners give
    // three triangles, and an empty polygon gives none.
    for (size_t k = 1; k + 1 < poly.size(); ++k) {
      const TVertex f[3] = {poly[0], poly[k], poly[k + 1]};
      TTriangle t;
      if (Setup(f, t)) tris.push_back(t);
    }
  }
  if (tris.empty()) return;

  // pixel stage inputs; a texture bound as the target reads as unbound
  TDXDrawInputs inputs;
  const TDXConstantBuffer* psb = FConstants[int(TIKProgramType::ptPixel)];
  if (psb) {
    inputs.Constants = psb->Bytes();
    inputs.ConstantBytes = psb->Size();
  }
  for (int s = 0; s < kDXTextureSlots; ++s) {
    const TBinding& b = FTextures[s];
    TIKTexelView& v = inputs.Textures[s];
    if (!b.Surface || b.Surface == target) continue;
    const_cast<TDXSurface*>(b.Surface)->Materialise();
    v.Bits = b.Surface->Bits();
    v.Width = b.Surface->Width();
    v.Height = b.Surface->Height();
    v.Pitch = b.Surface->Pitch();
    v.Linear = b.Attrs.Contains(TIKTextureAttr::taAntialias);
    // Repeat wins over border when both attributes are set; with neither, the edge is clamped.
    v.Address = b.Attrs.Contains(TIKTextureAttr::taTileRepeat)    ? TIKAddress::Wrap
                : b.Attrs.Contains(TIKTextureAttr::taClampBorder) ? TIKAddress::Border
                                                                   : TIKAddress::Clamp;
  }
  const std::unique_ptr<TDXPixelJob> job = FShader->PixelKernel().Prepare(inputs);
  if (!job) return;

  // The depth rows are indexed with the target's own columns and rows, so a buffer of another size
  // turns the test off.
  const bool depth = FDepthTest && FDepthStencil && FDepthStencil->Width == target->Width() &&
                     FDepthStencil->Height == target->Height();
  const TDXDepthSurface* ds = FDepthStencil;
  if (depth) target->Materialise();
  // Premultiplied source-over onto zeros gives the source itself, so on a cleared target pixels
  // may be written straight to the row without blending.
  const bool fresh = target->Cleared && !depth;
  // a target cleared without writing gets each pixel written once: by the spans, or zero
  const bool pending = target->PendingClear;
  {
    // a job may write a whole rectangle of a cleared target itself
    TDXRectDraw rect;
    // The row stride is passed on in whole pixels, hence the test that the pitch divides by 4.
    const bool one = fresh && target->Pitch() % 4 == 0 && OneRectangle(tris, cx0, cy0, cx1, cy1, rect);
    if (one) {
      // Bits is the start of the target's row 0, not the rectangle's corner; X0 and Y0 remain
      // target coordinates.
      rect.Bits = target->Row(0);
      rect.Stride = target->Pitch() / 4;
    }
    // Begin is called for every draw that gets here, with null when no rectangle was found. If it
    // returns true the draw ends here and Shade is not called.
    if (job->Begin(one ? &rect : nullptr)) {
      if (pending) {
        for (int y = 0; y < target->Height(); ++y) {
          uint32_t* row = target->Row(y);
          if (y < rect.Y0 || y >= rect.Y1) {
            std::memset(row, 0, size_t(target->Width()) * 4);
            continue;
          }
          std::memset(row, 0, size_t(rect.X0) * 4);
          std::memset(row + rect.X1, 0, size_t(target->Width() - rect.X1) * 4);
        }
        target->PendingClear = false;
      }
      target->Cleared = false;
      return;
    }
  }
  // A job that reads in place gets one strip as wide as the clipped viewport, so its spans are not
  // cut every 512 columns.
  const int stripWidth = job->ReadsInPlace() ? std::max(cx1 - cx0, 1) : kStripWidth;
  const int strips = (cx1 - cx0 + stripWidth - 1) / stripWidth;
  const int bands = (cy1 - cy0 + kBandHeight - 1) / kBandHeight;
  // Units per 65536 pixels: a strip of 512 by 16 is 8192 pixels, which gives 8, and very wide
  // strips fall back to 1.
  const int grain = std::max(1, (1 << 16) / (stripWidth * kBandHeight));

  D2DParallelFor(strips * bands, grain, [&](int ABegin, int AEnd) {
    thread_local std::vector<TSpanRec> spans;
    thread_local std::vector<uint32_t> temp;
    for (int unit = ABegin; unit < AEnd; ++unit) {
      // Units count down one strip before moving to the next. With 7 bands of full strips, unit 9
      // is strip 1, band 2: columns from cx0 + 512, rows from cy0 + 32. No two units share a
      // pixel, so they write to the target without locks.
      const int sx0 = cx0 + (unit / bands) * stripWidth, sx1 = std::min(cx1, sx0 + stripWidth);
      const int by0 = cy0 + (unit % bands) * kBandHeight, by1 = std::min(cy1, by0 + kBandHeight);
      for (int y = by0; y < by1; ++y) {
        RowSpans(tris, y, sx0, sx1, spans);
        uint32_t* row = target->Row(y);
        if (spans.empty()) {
          if (pending) std::memset(row + sx0, 0, size_t(sx1 - sx0) * 4);
          continue;
        }
        bool overlap = false;
        if (fresh) {
          thread_local std::vector<std::pair<int, int>> r;
          r.clear();
          for (const TSpanRec& s : spans) r.emplace_back(s.X0, s.X1);
          std::sort(r.begin(), r.end());
          // After sorting by left end, comparing neighbours is enough to find any overlap. The
          // sorted list is a copy, since the spans themselves must keep their drawing order. One
          // overlap sends the whole row through blending.
          for (size_t i = 1; i < r.size(); ++i) overlap |= r[i].first < r[i - 1].second;
          if (pending) {
            // what no span writes is zero; where spans overlap they blend onto zeros
            if (overlap) {
              std::memset(row + sx0, 0, size_t(sx1 - sx0) * 4);
            } else {
              // Only the gaps are zeroed, as Shade fills the rest: with spans [10, 20) and [30,
              // 40) in a strip from 0 to 512, that is 0 to 9, 20 to 29 and 40 to 511.
              int x = sx0;
              for (const auto& [a, b] : r) {
                if (a > x) std::memset(row + x, 0, size_t(a - x) * 4);
                x = std::max(x, b);
              }
              if (x < sx1) std::memset(row + x, 0, size_t(sx1 - x) * 4);
            }
          }
        }
        for (const TSpanRec& s : spans) {
          const TTriangle& t = *s.T;
          TDXSpan span = MakeSpan(s, y);
          const double py = y + 0.5;
          if (!depth) {
            if (fresh && !overlap) {
              job->Shade(span, row + s.X0);
              continue;
            }
            // The scratch buffer only grows, and each thread keeps its own across units. Shading
            // goes there first because the row still holds the pixels to blend with.
            if (temp.size() < size_t(s.X1 - s.X0)) temp.resize(size_t(s.X1 - s.X0));
            job->Shade(span, temp.data());
            IKKernels().SourceOver(temp.data(), row + s.X0, s.X1 - s.X0, row + s.X0);
            continue;
          }
          // depth test GREATER_EQUAL, without writes: runs of pixels that pass
          const float* dRow = ds->Depth.data() + size_t(y) * ds->Width;
          int x = s.X0;
          while (x < s.X1) {
            auto pass = [&](int AX) { return t.Z.At(AX + 0.5, py, t.OX, t.OY) >= double(dRow[AX]); };
            if (!pass(x)) {
              ++x;
              continue;
            }
            int e = x + 1;
            while (e < s.X1 && pass(e)) ++e;
            // The run is a narrower span of the same plane, so its coordinates must move with its
            // left end. If pixels 3 to 6 of a span starting at 0 pass, X0 is 3, X1 is 7 and U
            // advances by 3 DU.
            TDXSpan run = span;
            run.X0 = x;
            run.X1 = e;
            run.U = span.U + span.DU * (x - s.X0);
            run.V = span.V + span.DV * (x - s.X0);
            if (temp.size() < size_t(e - x)) temp.resize(size_t(e - x));
            job->Shade(run, temp.data());
            IKKernels().SourceOver(temp.data(), row + x, e - x, row + x);
            x = e;
          }
        }
      }
    }
  });
  if (pending) {
    // the rows and columns outside the viewport
    for (int y = 0; y < target->Height(); ++y) {
      uint32_t* row = target->Row(y);
      if (y < cy0 || y >= cy1) {
        std::memset(row, 0, size_t(target->Width()) * 4);
        continue;
      }
      std::memset(row, 0, size_t(cx0) * 4);
      std::memset(row + cx1, 0, size_t(target->Width() - cx1) * 4);
    }
    target->PendingClear = false;
  }
  // From here on the pixels may be other than zero, so the next draw has to blend.
  target->Cleared = false;
}
