/*
 * Composes one I420 picture from a full-size base and further pictures scaled into rectangles on
 * top of it. Compose checks the whole input first, then lays out three planes in one buffer and
 * has ScalePlaneBilinear write each layer straight into its place, plane by plane. The scaler
 * works in fixed point, taking pixel positions and weights from SourceCentre and Taps. Later
 * layers overwrite earlier ones; nothing is blended between them.
 */
#include "export/UKClipLayers.h"

#include <algorithm>
#include <cstring>

#include "platform/media/MediaSourceReader.h"

namespace {

// Source position of output pixel AIndex's centre in 16.16, for AFrom pixels shown on ATo.
int64_t SourceCentre(int AIndex, int AFrom, int ATo) {
  // Going from 2 pixels to 4, index 0 gives -16384, a quarter pixel before the first centre, and
  // index 1 gives 16384, a quarter pixel after it.
  return (int64_t(2 * AIndex + 1) * AFrom * 65536) / (2 * int64_t(ATo)) - 32768;
}

// The two source pixels and the 8-bit weight of the second, edges held.
void Taps(int64_t APosition, int ASize, int& AFirst, int& ASecond, int& AWeight) {
  if (APosition < 0) {
    AFirst = ASecond = 0;
    AWeight = 0;
    return;
  }
  AFirst = int(APosition >> 16);
  AWeight = int((APosition & 0xFFFF) >> 8);
  // Keeps the second tap inside the plane; a one-pixel source always ends here or in the branch
  // above.
  if (AFirst >= ASize - 1) {
    AFirst = ASecond = ASize - 1;
    AWeight = 0;
    return;
  }
  ASecond = AFirst + 1;
}

}  // namespace

// ARow and AXs are scratch space that the caller keeps, so repeated calls can reuse their memory.
// An empty size leaves ADest untouched.
void ScalePlaneBilinear(const uint8_t* ASource, int ASourceStride, int ASourceWidth, int ASourceHeight,
                        uint8_t* ADest, int ADestStride, int AWidth, int AHeight, std::vector<uint16_t>& ARow,
                        std::vector<int>& AXs) {
  if (ASourceWidth < 1 || ASourceHeight < 1 || AWidth < 1 || AHeight < 1) return;
  if (ASourceWidth == AWidth && ASourceHeight == AHeight) {
    for (int y = 0; y < AHeight; ++y)
      std::memcpy(ADest + ptrdiff_t(y) * ADestStride, ASource + ptrdiff_t(y) * ASourceStride, size_t(AWidth));
    return;
  }
  if (ASourceWidth == 2 * AWidth && ASourceHeight == 2 * AHeight) {
    // Halved: every centre falls midway between two pixels each way, so the filter is the mean of
    // 2 x 2 pixels, rounded as the general loop below rounds it; this loop vectorises.
    for (int y = 0; y < AHeight; ++y) {
      const uint8_t* r0 = ASource + ptrdiff_t(2 * y) * ASourceStride;
      const uint8_t* r1 = r0 + ASourceStride;
      uint8_t* out = ADest + ptrdiff_t(y) * ADestStride;
      for (int x = 0; x < AWidth; ++x)
        out[x] = uint8_t((r0[2 * x] + r0[2 * x + 1] + r1[2 * x] + r1[2 * x + 1] + 2) >> 2);
    }
    return;
  }
  // Three ints per output column (first, second, weight), worked out once because they are the
  // same for every row.
  AXs.resize(size_t(AWidth) * 3);
  for (int x = 0; x < AWidth; ++x)
    Taps(SourceCentre(x, ASourceWidth, AWidth), ASourceWidth, AXs[size_t(x) * 3], AXs[size_t(x) * 3 + 1],
         AXs[size_t(x) * 3 + 2]);
  ARow.resize(size_t(ASourceWidth));
  uint16_t* row = ARow.data();
  const int* xs = AXs.data();
  for (int y = 0; y < AHeight; ++y) {
    int y0 = 0, y1 = 0, wy = 0;
    Taps(SourceCentre(y, ASourceHeight, AHeight), ASourceHeight, y0, y1, wy);
    const uint8_t* r0 = ASource + ptrdiff_t(y0) * ASourceStride;
    const uint8_t* r1 = ASource + ptrdiff_t(y1) * ASourceStride;
    // The two rows blended first, over the whole width: a loop the compiler vectorises.
    const int w0 = 256 - wy;
    // The weights add up to 256, so the largest value is 255 * 256 = 65280, which fits uint16_t.
    for (int x = 0; x < ASourceWidth; ++x) row[x] = uint16_t(r0[x] * w0 + r1[x] * wy);
    uint8_t* out = ADest + ptrdiff_t(y) * ADestStride;
    for (int x = 0; x < AWidth; ++x) {
      const int* t = xs + ptrdiff_t(x) * 3;
      // Both weightings together scale by 65536; adding 32768 rounds to nearest. A flat area of
      // 200 comes out as 200.
      out[x] = uint8_t((uint32_t(row[t[0]]) * uint32_t(256 - t[2]) + uint32_t(row[t[1]]) * uint32_t(t[2]) + 32768) >> 16);
    }
  }
}

bool TKClipLayerFrame::Compose(int AWidth, int AHeight, const std::vector<const TMFSourceSample*>& APictures,
                               const std::vector<TKClipLayer>& ALayers) {
  if (AWidth < 2 || AHeight < 2 || (AWidth | AHeight) & 1 || APictures.empty() || APictures.size() != ALayers.size())
    return false;
  // Everything is checked before the buffer is touched, so a refused call leaves the previous
  // picture intact.
  for (size_t i = 0; i < APictures.size(); ++i) {
    const TMFSourceSample* p = APictures[i];
    const TKClipLayer& l = ALayers[i];
    if (!p || p->Format() != MFVideoFormat_I420 || p->Width() < 1 || p->Height() < 1) return false;
    // The base must cover the whole canvas, which is why the buffer is never cleared. Other layers
    // need even rectangles inside it, so that halving them for chroma is exact.
    if (i == 0 ? p->Width() != AWidth || p->Height() != AHeight || l.X != 0 || l.Y != 0 || l.Width != AWidth ||
                     l.Height != AHeight
               : ((l.X | l.Y | l.Width | l.Height) & 1) != 0 || l.X < 0 || l.Y < 0 || l.Width < 2 ||
                     l.Height < 2 || l.X + l.Width > AWidth || l.Y + l.Height > AHeight)
      return false;
  }
  const size_t luma = size_t(AWidth) * size_t(AHeight);
  // At 640 x 360, luma takes 230400 bytes and each chroma plane 57600, 345600 in all. The plane
  // pointers are set after the resize because it may move the buffer.
  FBuffer.resize(luma * 3 / 2);
  FPlanes[0] = FBuffer.data();
  FPlanes[1] = FBuffer.data() + luma;
  FPlanes[2] = FBuffer.data() + luma + luma / 4;
  FStrides[0] = AWidth;
  FStrides[1] = FStrides[2] = AWidth / 2;
  for (size_t i = 0; i < APictures.size(); ++i) {
    const TMFSourceSample& p = *APictures[i];
    const TKClipLayer& l = ALayers[i];
    for (int plane = 0; plane < 3; ++plane) {
      // Chroma: half the luma's size, rounded up for an odd picture.
      const int shift = plane == 0 ? 0 : 1;
      const int sw = (p.Width() + shift) >> shift, sh = (p.Height() + shift) >> shift;
      uint8_t* dest = FPlanes[plane] + ptrdiff_t(l.Y >> shift) * FStrides[plane] + (l.X >> shift);
      ScalePlaneBilinear(p.Plane(plane), p.Stride(plane), sw, sh, dest, FStrides[plane], l.Width >> shift,
                         l.Height >> shift, FRow, FXs);
    }
  }
  return true;
}
