#pragma once
// Coverage of kept geometries (letter outlines), rasterised once for each placement on the device
// and reused: a text drawn again, or drawn the same way every frame, is blended from its letters'
// coverage instead of being filled as paths. A placement is the device transform's linear part
// (to 1/65536) and the fraction of its translation in 64ths of a pixel, the rasteriser's own
// precision; the letter is rasterised at exactly that placement.

#include "platform/d2d/D2DGeometry.h"

#include <QImage>
#include <QPoint>
#include <QTransform>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

struct TD2DCoverage {
  QImage Alpha;  // Format_Alpha8
  QPoint Origin; // its top-left corner, from the whole pixel the placement's translation falls in
};

class TD2DCoverageCache {
public:
  explicit TD2DCoverageCache(size_t AByteBudget = size_t(32) << 20) : FBudget(AByteBudget) {}
  // AGeometry's coverage under ADevice, whose top-left lies at AShift + Origin on the device; nil
  // when it would be larger than a letter can sensibly be (then the caller fills the path).
  std::shared_ptr<const TD2DCoverage> Coverage(const ID2D1Geometry& AGeometry, const QTransform& ADevice,
                                               QPoint& AShift);
  size_t Bytes() const { return FBytes; }

private:
  struct TKey {
    const TD2DGeometry* Geometry;
    int32_t A, B, C, D;
    int32_t X, Y; // fraction of the translation, in 64ths of a pixel
    bool operator==(const TKey&) const = default;
  };
  struct THash {
    size_t operator()(const TKey& K) const;
  };
  struct TEntry {
    TKey Key;
    ID2D1Geometry Geometry; // holds the address the key names
    std::shared_ptr<const TD2DCoverage> Coverage;
  };
  std::mutex FLock;
  std::list<TEntry> FOrder; // most recently used first
  std::unordered_map<TKey, std::list<TEntry>::iterator, THash> FIndex;
  size_t FBudget;
  size_t FBytes = 0;
};

// Adds ASource onto ACanvas (Alpha8, whose top-left is device pixel ACanvasOrigin), saturating:
// letters that touch leave no seam, as in one fill of their union.
void D2DAddCoverage(QImage& ACanvas, QPoint ACanvasOrigin, const TD2DCoverage& ASource);
// The coverage coloured with a premultiplied colour, as a premultiplied ARGB32 image.
QImage D2DColouredCoverage(const QImage& AAlpha, uint32_t APremultiplied);
