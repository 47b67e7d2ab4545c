/*
 * Turns a letter outline into an 8-bit coverage image once per placement and hands the same image
 * out again on later calls. Coverage splits the device translation into a whole-pixel shift and a
 * fraction, so letters that differ only by whole pixels share an entry. A list in order of use and
 * a hash index of iterators into it change together under FLock, with a byte count that drives
 * eviction. The two free functions work on the result: one sums letters into a canvas, the other
 * colours a coverage image.
 */
#include "platform/d2d/D2DCoverage.h"

#include <QPainter>
#include <cmath>

namespace {

// Larger letters are filled as paths: their coverage would cost more memory than it saves time.
constexpr int kMaxSide = 512;
// Both limits apply: a 512 by 128 box just fits, while 512 by 129 is refused.
constexpr int kMaxPixels = 256 * 256;
constexpr double kLinearSteps = 65536;
// the rasteriser itself takes coordinates in 64ths of a pixel
constexpr int kSubpixels = 64;

// Coverage refuses entries above 1e4 first, so the product stays below 655,360,001 and fits an
// int32_t.
int32_t Linear(double v) { return int32_t(std::lround(v * kLinearSteps)); }

} // namespace

size_t TD2DCoverageCache::THash::operator()(const TKey& K) const {
  size_t h = std::hash<const void*>()(K.Geometry);
  for (const int32_t v : {K.A, K.B, K.C, K.D, K.X, K.Y}) h = h * 1000003u ^ std::hash<int32_t>()(v);
  return h;
}

std::shared_ptr<const TD2DCoverage> TD2DCoverageCache::Coverage(const ID2D1Geometry& AGeometry,
                                                                const QTransform& ADevice, QPoint& AShift) {
  if (!AGeometry || !ADevice.isAffine()) return nullptr;
  const double dx = ADevice.dx(), dy = ADevice.dy();
  const double m[4] = {ADevice.m11(), ADevice.m12(), ADevice.m21(), ADevice.m22()};
  for (const double v : m)
    if (!std::isfinite(v) || std::fabs(v) > 1e4) return nullptr; // and so within the key's range
  if (!std::isfinite(dx) || !std::isfinite(dy) || std::fabs(dx) > 1e7 || std::fabs(dy) > 1e7) return nullptr;
  const int64_t ex = std::llround(dx * kSubpixels), ey = std::llround(dy * kSubpixels);
  // Division that rounds down, also below zero, so the fraction left over lies in 0..63. For dx =
  // -0.25, ex is -16, the whole pixel is -1 and the fraction is 48.
  auto whole = [](int64_t e) { return e >= 0 ? e / kSubpixels : -((-e + kSubpixels - 1) / kSubpixels); };
  const int64_t ix = whole(ex), iy = whole(ey);
  AShift = QPoint(int(ix), int(iy));
  const TKey key{AGeometry.get(), Linear(m[0]), Linear(m[1]), Linear(m[2]), Linear(m[3]),
                 int32_t(ex - ix * kSubpixels), int32_t(ey - iy * kSubpixels)};
  {
    std::lock_guard lock(FLock);
    if (const auto it = FIndex.find(key); it != FIndex.end()) {
      // Splicing moves the list node without invalidating the iterator kept in FIndex.
      FOrder.splice(FOrder.begin(), FOrder, it->second);
      return it->second->Coverage;
    }
  }

  // rasterised at the placement the key names
  const QTransform placed(key.A / kLinearSteps, key.B / kLinearSteps, key.C / kLinearSteps, key.D / kLinearSteps,
                          double(key.X) / kSubpixels, double(key.Y) / kSubpixels);
  const QPainterPath& path = AGeometry->FillPath();
  auto out = std::make_shared<TD2DCoverage>();
  // An outline without area is cached too, with a null image of zero bytes.
  if (!path.isEmpty()) {
    const QRect box = placed.mapRect(path.controlPointRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (box.width() > kMaxSide || box.height() > kMaxSide || int64_t(box.width()) * box.height() > kMaxPixels)
      return nullptr;
    out->Origin = box.topLeft();
    out->Alpha = QImage(box.size(), QImage::Format_Alpha8);
    out->Alpha.fill(0);
    QPainter p(&out->Alpha);
    p.setRenderHint(QPainter::Antialiasing);
    // the curves placed first, so that the rasteriser meets them as it meets a placed outline
    p.fillPath((placed * QTransform::fromTranslate(-box.left(), -box.top())).map(path), Qt::black);
  }
  // The lock was free during rasterising, so another thread may have stored the same key
  // meanwhile; its entry is then used and this one dropped.
  std::lock_guard lock(FLock);
  if (const auto it = FIndex.find(key); it != FIndex.end()) return it->second->Coverage;
  FOrder.push_front({key, AGeometry, out});
  FIndex.emplace(key, FOrder.begin());
  FBytes += size_t(out->Alpha.sizeInBytes()) + sizeof(TEntry);
  // The newest entry stays even if it alone exceeds the budget. Callers holding an evicted
  // coverage keep it alive through their shared_ptr.
  while (FBytes > FBudget && FOrder.size() > 1) {
    const TEntry& last = FOrder.back();
    FBytes -= size_t(last.Coverage->Alpha.sizeInBytes()) + sizeof(TEntry);
    FIndex.erase(last.Key);
    FOrder.pop_back();
  }
  return out;
}

void D2DAddCoverage(QImage& ACanvas, QPoint ACanvasOrigin, const TD2DCoverage& ASource) {
  const QImage& src = ASource.Alpha;
  const QPoint at = ASource.Origin - ACanvasOrigin;
  const QRect r = QRect(at, src.size()).intersected(ACanvas.rect());
  if (r.isEmpty()) return;
  for (int y = r.top(); y <= r.bottom(); ++y) {
    const uchar* s = src.constScanLine(y - at.y()) + (r.left() - at.x());
    uchar* d = ACanvas.scanLine(y) + r.left();
    for (int x = 0; x < r.width(); ++x) {
      const unsigned v = unsigned(d[x]) + s[x];
      d[x] = uchar(v > 255 ? 255 : v);
    }
  }
}

QImage D2DColouredCoverage(const QImage& AAlpha, uint32_t APremultiplied) {
  QImage out(AAlpha.size(), QImage::Format_ARGB32_Premultiplied);
  // channels of the colour, each scaled by the coverage as the rasteriser's own blend does
  const uint32_t rb = APremultiplied & 0x00ff00ffu, ag = (APremultiplied >> 8) & 0x00ff00ffu;
  for (int y = 0; y < AAlpha.height(); ++y) {
    const uchar* a = AAlpha.constScanLine(y);
    auto* d = reinterpret_cast<uint32_t*>(out.scanLine(y));
    for (int x = 0; x < AAlpha.width(); ++x) {
      const uint32_t m = a[x];
      if (m == 0) {
        d[x] = 0;
      } else if (m == 255) {
        d[x] = APremultiplied;
      } else {
        // Two channels at once, each divided by 255 with rounding: 255 at coverage 128 gives 32640
        // + 128 = 32768, then (32768 + 128) >> 8 = 128.
        uint32_t t = rb * m + 0x00800080u;
        t = ((t + ((t >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
        uint32_t u = ag * m + 0x00800080u;
        // Alpha and green were shifted down for the product, so here the high bytes are kept in
        // place instead of shifted.
        u = (u + ((u >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
        d[x] = t | u;
      }
    }
  }
  return out;
}
