#pragma once
// Palettes for GIF images: the colours that represent a picture best, and the picture mapped onto them.
// Colours are 32-bit values as the pixels read in memory order B, G, R, A (0xAARRGGBB).

#include <cstdint>
#include <vector>

// At most AMaxColors opaque colours for the region: its own colours when it has no more than that,
// else a median cut of its colour histogram refined by a few rounds of k-means.
std::vector<uint32_t> BuildGifPalette(const uint8_t* APixels, int AStride, int AWidth, int AHeight, int AMaxColors);

// Maps every pixel to the index of the nearest colour among APalette's first ACandidates entries,
// leaving out ASkipIndex (-1 for none). With ATransparentIndex >= 0, pixels of the same red, green
// and blue as ATransparent map to ATransparentIndex instead. AIndices gets AWidth x AHeight bytes.
void MapToGifPalette(const uint8_t* APixels, int AStride, int AWidth, int AHeight, const std::vector<uint32_t>& APalette,
                     int ACandidates, int ASkipIndex, uint32_t ATransparent, int ATransparentIndex, uint8_t* AIndices);
