#pragma once
// A frame made of decoded clips only (ClipLayersAt), composed in I420 as the encoder's planar input
// takes it: the bottom clip's planes copied, each clip above scaled into its box plane by plane,
// with the bilinear filter the painted path scales pictures with. No 32-bit picture is made.

#include <cstdint>
#include <vector>

#include "export/UKPlainFrame.h"

class TMFSourceSample;

class TKClipLayerFrame {
public:
  // Composes the frame of AWidth x AHeight (even) from APictures, I420 pictures bottom first, each
  // into the box of its layer. False, with nothing composed, when the counts differ, the bottom
  // picture is not the frame's size or a box leaves the frame or its grid of even pixels.
  bool Compose(int AWidth, int AHeight, const std::vector<const TMFSourceSample*>& APictures,
               const std::vector<TKClipLayer>& ALayers);
  const uint8_t* Plane(int AIndex) const { return FPlanes[AIndex]; }
  int Stride(int AIndex) const { return FStrides[AIndex]; }

private:
  std::vector<uint8_t> FBuffer;
  std::vector<uint16_t> FRow;  // a source row pair blended vertically
  std::vector<int> FXs;        // per output column: source column and its weight
  uint8_t* FPlanes[3] = {};
  int FStrides[3] = {};
};

// Scales a plane of ASourceWidth x ASourceHeight into one of AWidth x AHeight bilinearly, sampling
// at the pixels' centres and holding the edge pixels beyond the border; equal sizes are copied.
// ARow and AXs are the caller's scratch space.
void ScalePlaneBilinear(const uint8_t* ASource, int ASourceStride, int ASourceWidth, int ASourceHeight,
                        uint8_t* ADest, int ADestStride, int AWidth, int AHeight, std::vector<uint16_t>& ARow,
                        std::vector<int>& AXs);
