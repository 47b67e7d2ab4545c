#pragma once
// The largest things the program handles from outside data (projects, media, pictures, tracks).
// Every reader checks its counts and sizes against these and against the real length of what it
// reads before it allocates, and refuses beyond them with a clear message. Real projects stay far
// below every figure here; a crafted file of a few kilobytes must not take gigabytes or minutes.

#include <cstdint>

namespace limits {

// Pictures and video frames read from files: a side and the whole area (4 bytes a pixel).
constexpr int kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = int64_t(8192) * 8192;

// The canvas of a project: what the encoders can still export.
constexpr int kMaxCanvasSide = 8192;

// ---- Projects and caption files ----
// A project description is refused when it holds more objects or keyframes (all objects together,
// the project's own included) than this, a gradient when it holds more colour stops, and a caption
// file when it holds more blocks or bytes. Real projects hold hundreds of objects and keyframes, a
// gradient a handful of stops, and a feature film's captions some two thousand blocks.
constexpr int kMaxObjects = 100000;
constexpr int kMaxKeyframes = 200000;
constexpr int kMaxColorStops = 256;
constexpr int kMaxCaptionBlocks = 100000;
constexpr int64_t kMaxCaptionFileBytes = int64_t(64) << 20;

}  // namespace limits
