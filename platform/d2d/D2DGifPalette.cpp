/*
 * Reduces 32-bit pixels to a palette of at most 256 colours and then turns pixels into palette
 * indices. A region with few enough colours keeps them exactly. Otherwise its pixels are gathered
 * into a coarse histogram, the bins are cut into boxes, and the box means are refined by
 * nearest-colour rounds. The same green-sorted search serves the refinement and the final mapping,
 * so both measure distance alike. The two steps share no state: the caller passes the palette from
 * one to the other.
 */
#include "platform/d2d/D2DGifPalette.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Drops the fourth byte, so a result never exceeds 0xFFFFFF and 0xFFFFFFFF is free to mean "no
// colour" in the tables below.
inline uint32_t Rgb(const uint8_t* APixel) {
  return uint32_t(APixel[0]) | (uint32_t(APixel[1]) << 8) | (uint32_t(APixel[2]) << 16);
}

// The region's distinct colours, or an empty list when it has more than AMax of them.
std::vector<uint32_t> DistinctColors(const uint8_t* APixels, int AStride, int AWidth, int AHeight, int AMax) {
  constexpr uint32_t kEmpty = 0xFFFFFFFFu;
  // The caller caps AMax at 256, so at least three quarters of the slots stay empty and the
  // probing loop always meets a free one.
  constexpr size_t kSlots = 1024;  // four times the largest palette
  std::array<uint32_t, kSlots> slots;
  slots.fill(kEmpty);
  std::vector<uint32_t> colors;
  uint32_t last = kEmpty;
  for (int y = 0; y < AHeight; ++y) {
    const uint8_t* p = APixels + ptrdiff_t(y) * AStride;
    for (int x = 0; x < AWidth; ++x, p += 4) {
      const uint32_t c = Rgb(p);
      if (c == last) continue;  // runs of one colour are the rule on screens
      last = c;
      // The product wraps at 32 bits and its top 10 bits pick one of the 1024 slots: colour 1
      // gives 2654435761 >> 22 = 632.
      size_t i = (c * 2654435761u) >> 22;
      while (slots[i] != kEmpty && slots[i] != c) i = (i + 1) & (kSlots - 1);
      if (slots[i] == c) continue;
      // Tested before the insertion, so exactly AMax colours still pass and the next new one gives
      // up without reading the remaining pixels.
      if (int(colors.size()) >= AMax) return {};
      slots[i] = c;
      colors.push_back(c | 0xFF000000u);
    }
  }
  return colors;
}

struct TBin {
  float C[3] = {0, 0, 0};  // mean blue, green, red
  uint32_t Count = 0;
};

struct TBox {
  size_t Begin = 0, End = 0;
  double Error = 0;  // weighted squared distance of the bins from the box mean
  int Axis = 0;      // channel of the largest spread
};

// Uses sum(w·x²) - (sum(w·x))² / n for each channel, which needs a single pass over the bins.
// Counts 1 and 3 at blue 10 and 20 give 1300 - 70² / 4 = 75. Error adds up the three channels,
// while Axis is the channel with the largest share; on a tie the earlier channel stays.
void Measure(TBox& ABox, const std::vector<TBin>& ABins) {
  double n = 0, s[3] = {0, 0, 0}, q[3] = {0, 0, 0};
  for (size_t i = ABox.Begin; i < ABox.End; ++i) {
    const TBin& b = ABins[i];
    n += b.Count;
    for (int c = 0; c < 3; ++c) {
      s[c] += double(b.C[c]) * b.Count;
      q[c] += double(b.C[c]) * b.C[c] * b.Count;
    }
  }
  double best = -1;
  ABox.Error = 0;
  for (int c = 0; c < 3; ++c) {
    const double var = n > 0 ? q[c] - s[c] * s[c] / n : 0;
    ABox.Error += var;
    if (var > best) {
      best = var;
      ABox.Axis = c;
    }
  }
  if (ABox.End - ABox.Begin < 2) ABox.Error = 0;  // one bin cannot be split
}

// Nearest colour among a palette sorted by green, searched outwards from the green of the colour.
class TNearest {
public:
  // Each entry carries its index in APalette, so sorting does not change what Find returns. The
  // index is one byte, which limits the usable palette to 256 entries.
  void Set(const std::vector<uint32_t>& APalette, int ACandidates, int ASkip) {
    FEntries.clear();
    for (int i = 0; i < ACandidates && i < int(APalette.size()); ++i) {
      if (i == ASkip) continue;
      const uint32_t c = APalette[size_t(i)];
      FEntries.push_back({int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF), uint8_t(i)});
    }
    std::sort(FEntries.begin(), FEntries.end(), [](const TEntry& a, const TEntry& b) { return a.G < b.G; });
  }
  bool Empty() const { return FEntries.empty(); }
  // Squared distance over the three channels, without weights. With no entries it returns 0, which
  // callers can tell from a real match only through Empty().
  int Find(int B, int G, int R) const {
    const int n = int(FEntries.size());
    int lo = 0, hi = n;
    // Binary search for the first entry whose green is not below G; the walk starts there and goes
    // both ways.
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      if (FEntries[size_t(mid)].G < G)
        lo = mid + 1;
      else
        hi = mid;
    }
    int best = 0x7FFFFFFF, index = 0;
    for (int up = lo, down = lo - 1; up < n || down >= 0;) {
      if (up < n) {
        const TEntry& e = FEntries[size_t(up)];
        const int dg = e.G - G;
        // Green alone is already as far as the best match, and entries further out differ in green
        // at least as much, so this whole side is finished. With a best of 25, an entry 5 greens
        // away ends it.
        if (dg * dg >= best) {
          up = n;
        } else {
          const int d = dg * dg + (e.B - B) * (e.B - B) + (e.R - R) * (e.R - R);
          if (d < best) best = d, index = e.Index;
          ++up;
        }
      }
      if (down >= 0) {
        const TEntry& e = FEntries[size_t(down)];
        const int dg = G - e.G;
        if (dg * dg >= best) {
          down = -1;
        } else {
          const int d = dg * dg + (e.B - B) * (e.B - B) + (e.R - R) * (e.R - R);
          if (d < best) best = d, index = e.Index;
          --down;
        }
      }
    }
    return index;
  }

private:
  struct TEntry {
    int B, G, R;
    uint8_t Index;
  };
  std::vector<TEntry> FEntries;
};

}  // namespace

std::vector<uint32_t> BuildGifPalette(const uint8_t* APixels, int AStride, int AWidth, int AHeight, int AMaxColors) {
  // The upper bound keeps the indices within a byte and the table of DistinctColors sparse.
  AMaxColors = std::clamp(AMaxColors, 1, 256);
  // One opaque black for an empty region, so callers still get a colour. It also leaves "too many
  // colours" as the sole meaning of an empty list below.
  if (AWidth <= 0 || AHeight <= 0) return {0xFF000000u};
  std::vector<uint32_t> exact = DistinctColors(APixels, AStride, AWidth, AHeight, AMaxColors);
  if (!exact.empty()) return exact;

  // Histogram over 5 bits per channel, with the true mean colour of every bin.
  constexpr int kBins = 32 * 32 * 32;
  std::vector<uint32_t> count(kBins, 0);
  std::vector<std::array<uint64_t, 3>> sum(kBins, {0, 0, 0});
  for (int y = 0; y < AHeight; ++y) {
    const uint8_t* p = APixels + ptrdiff_t(y) * AStride;
    for (int x = 0; x < AWidth; ++x, p += 4) {
      // Red, green and blue take 5 bits each, from the top: red 255, green 128, blue 8 give 31 <<
      // 10 | 16 << 5 | 1 = 32257.
      const int i = ((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3);
      ++count[size_t(i)];
      sum[size_t(i)][0] += p[0];
      sum[size_t(i)][1] += p[1];
      sum[size_t(i)][2] += p[2];
    }
  }
  std::vector<TBin> bins;
  // Bins without pixels are left out, so each Count below is above zero.
  for (int i = 0; i < kBins; ++i)
    if (count[size_t(i)]) {
      TBin b;
      b.Count = count[size_t(i)];
      for (int c = 0; c < 3; ++c) b.C[c] = float(double(sum[size_t(i)][size_t(c)]) / b.Count);
      bins.push_back(b);
    }

  // Median cut: split the box of the largest error along its widest channel at the weighted median.
  std::vector<TBox> boxes(1);
  // Boxes are half-open ranges that together cover bins without overlap. Sorting inside one box
  // therefore leaves the others intact.
  boxes[0].End = bins.size();
  Measure(boxes[0], bins);
  while (int(boxes.size()) < AMaxColors) {
    auto worst = std::max_element(boxes.begin(), boxes.end(),
                                  [](const TBox& a, const TBox& b) { return a.Error < b.Error; });
    // No box has anything left to split, so the palette may end up shorter than AMaxColors.
    if (worst->Error <= 0) break;
    TBox box = *worst;
    const int axis = box.Axis;
    std::sort(bins.begin() + ptrdiff_t(box.Begin), bins.begin() + ptrdiff_t(box.End),
              [axis](const TBin& a, const TBin& b) { return a.C[axis] < b.C[axis]; });
    uint64_t total = 0;
    for (size_t i = box.Begin; i < box.End; ++i) total += bins[i].Count;
    uint64_t running = 0;
    // The split stays between Begin + 1 and End - 1, so neither half is empty. Counts 1, 1, 6, 2
    // total 10; the running sum reaches half at the third bin, which puts three bins in the low
    // half and one in the high.
    size_t split = box.Begin + 1;
    for (size_t i = box.Begin; i < box.End - 1; ++i) {
      running += bins[i].Count;
      split = i + 1;
      if (running * 2 >= total) break;
    }
    TBox low = box, high = box;
    low.End = split;
    high.Begin = split;
    Measure(low, bins);
    Measure(high, bins);
    *worst = low;
    // Appended after worst has been overwritten, because growing the vector can invalidate that
    // iterator.
    boxes.push_back(high);
  }

  std::vector<std::array<double, 3>> means(boxes.size());
  for (size_t k = 0; k < boxes.size(); ++k) {
    double n = 0, s[3] = {0, 0, 0};
    for (size_t i = boxes[k].Begin; i < boxes[k].End; ++i) {
      n += bins[i].Count;
      for (int c = 0; c < 3; ++c) s[c] += double(bins[i].C[c]) * bins[i].Count;
    }
    for (int c = 0; c < 3; ++c) means[k][size_t(c)] = n > 0 ? s[c] / n : 0;
  }
  auto pack = [](const std::array<double, 3>& m) {
    // Rounds to the nearest whole value, so 127.6 becomes 128 instead of being cut to 127.
    auto ch = [](double v) { return uint32_t(std::clamp(int(v + 0.5), 0, 255)); };
    return ch(m[0]) | (ch(m[1]) << 8) | (ch(m[2]) << 16) | 0xFF000000u;
  };
  std::vector<uint32_t> palette(boxes.size());
  for (size_t k = 0; k < boxes.size(); ++k) palette[k] = pack(means[k]);

  // Two rounds of k-means over the bins move each colour to the centre of what it stands for.
  TNearest nearest;
  for (int round = 0; round < 2; ++round) {
    // Set again in each round, since the colours moved at the end of the previous one.
    nearest.Set(palette, int(palette.size()), -1);
    // Three weighted channel sums and, in the fourth place, the pixel count they are divided by. A
    // colour that attracted no bin keeps its value, which avoids a division by zero.
    std::vector<std::array<double, 4>> acc(palette.size(), {0, 0, 0, 0});
    for (const TBin& b : bins) {
      const int k = nearest.Find(int(b.C[0] + 0.5f), int(b.C[1] + 0.5f), int(b.C[2] + 0.5f));
      for (int c = 0; c < 3; ++c) acc[size_t(k)][size_t(c)] += double(b.C[c]) * b.Count;
      acc[size_t(k)][3] += b.Count;
    }
    for (size_t k = 0; k < palette.size(); ++k)
      if (acc[k][3] > 0) palette[k] = pack({acc[k][0] / acc[k][3], acc[k][1] / acc[k][3], acc[k][2] / acc[k][3]});
  }
  return palette;
}

void MapToGifPalette(const uint8_t* APixels, int AStride, int AWidth, int AHeight, const std::vector<uint32_t>& APalette,
                     int ACandidates, int ASkipIndex, uint32_t ATransparent, int ATransparentIndex, uint8_t* AIndices) {
  TNearest nearest;
  nearest.Set(APalette, ACandidates, ASkipIndex);
  // The alpha byte is removed because the pixels are compared without theirs.
  const uint32_t transparent = ATransparent & 0xFFFFFFu;
  // A direct-mapped cache of colours already looked up.
  constexpr size_t kCache = 1 << 15;
  // The marker is no 24-bit colour, so an unused slot never looks like a hit.
  std::vector<uint32_t> keys(kCache, 0xFFFFFFFFu);
  std::vector<uint8_t> values(kCache, 0);
  for (int y = 0; y < AHeight; ++y) {
    const uint8_t* p = APixels + ptrdiff_t(y) * AStride;
    // The output rows are packed at AWidth bytes, whatever padding AStride gives the input rows.
    uint8_t* out = AIndices + size_t(y) * size_t(AWidth);
    uint32_t last = 0xFFFFFFFFu;
    uint8_t lastIndex = 0;
    for (int x = 0; x < AWidth; ++x, p += 4) {
      const uint32_t c = Rgb(p);
      if (c != last) {
        last = c;
        // Tested before the palette, so the transparent colour gets its own index even when a
        // candidate matches it exactly.
        if (ATransparentIndex >= 0 && c == transparent) {
          lastIndex = uint8_t(ATransparentIndex);
        } else if (nearest.Empty()) {
          // With no candidate left after the skip, pixels fall back to index 0.
          lastIndex = 0;
        } else {
          // The top 15 bits pick one of 32768 slots. Colours that share a slot replace each other,
          // which costs a repeated search but never a wrong index, as the full colour is compared.
          const size_t slot = (c * 2654435761u) >> 17;
          if (keys[slot] == c) {
            lastIndex = values[slot];
          } else {
            lastIndex = uint8_t(nearest.Find(int(c & 0xFF), int((c >> 8) & 0xFF), int(c >> 16)));
            keys[slot] = c;
            values[slot] = lastIndex;
          }
        }
      }
      out[x] = lastIndex;
    }
  }
}
