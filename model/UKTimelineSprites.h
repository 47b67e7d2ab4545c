#pragma once
// Pieces of the timeline that look the same from one repaint to the next (the bars' bodies and
// names, the ruler's labels) are painted once into a small bitmap of their own and then copied into
// place. Filling their outlines again at every repaint was most of the timeline's cost: each fill of
// a few hundred antialiased spans goes through the raster engine's thread pool.
//
// A piece is kept for where its origin falls inside a pixel, so that the copy has the pixels that
// painting it in place gives (a copy lands on whole pixels only). The sprites are kept for the
// main thread; painting on another one goes straight to its target.

#include <QHash>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "platform/d2d/D2DContext.h"
#include "platform/d2d/D2DText.h"

class TKTimelineSprites {
public:
  // What tells two pieces apart besides their text: sizes, colours, modes, as the caller fills it.
  using TParams = std::array<float, 12>;
  // APaint draws the piece on the context it is given, with its origin at the point it is given;
  // the piece's ink stays within AExtent of the origin, widened by AMargin on every side. Without
  // a bitmap of its own (a target that is scaled or moved by a part of a device pixel, a pixel
  // ratio other than a power of two, a piece too large to keep, another thread) APaint paints on
  // ATarget at AOrigin.
  using TPaint = std::function<void(TD2DDeviceContext& AContext, D2D1_POINT_2F AOrigin)>;
  // A text's piece names its format, which the piece then keeps.
  void Draw(TD2DDeviceContext& ATarget, const QString& AText, const IDWriteTextFormat& AFormat, const TParams& AParams,
            D2D1_POINT_2F AOrigin, D2D1_SIZE_F AExtent, float AMargin, const TPaint& APaint);
  void Clear();

  // The colour of a solid brush with its opacity, for TParams; zeros without a brush, and NaN for
  // another kind (a piece with NaN among its parameters is painted in place).
  static std::array<float, 4> BrushKey(const ID2D1Brush& ABrush);

private:
  struct TKey {
    QString Text;
    const TDWriteTextFormat* Format;
    TParams Params;
    // the extent, the margin and where the origin falls inside its device pixel, the pixel ratio
    std::array<float, 7> Place;
    bool operator==(const TKey& AOther) const {
      return Text == AOther.Text && Format == AOther.Format && Params == AOther.Params && Place == AOther.Place;
    }
  };
  friend size_t qHash(const TKey& AKey, size_t ASeed);
  struct TSprite {
    ID2D1Bitmap Bitmap;        // nil: the piece leaves no ink
    IDWriteTextFormat Format;  // so that its address is not taken by another
    int Left = 0, Top = 0;     // of the bitmap, from the origin's whole pixel
  };
  ID2D1DeviceContext FContext;
  QHash<TKey, TSprite> FSprites;
  int64_t FPixels = 0;
};

// The sprites the timeline's painting shares.
TKTimelineSprites& TimelineSprites();
