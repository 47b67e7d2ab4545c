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

// ----- Media, drawings and tracks --------------------------------------------------------------

// A pointer shape of a cursor track: pointers are at most 256 pixels a side on any desktop.
constexpr int kMaxCursorShapeSide = 1024;

// An SVG drawing: the bytes of the file and the elements of its document. Detailed illustrations
// exported by drawing programs stay within a few megabytes and some ten thousand elements. The
// renderer's cost follows the elements (about 400 bytes and tens of microseconds each, on the
// thread that opens the picture) and the bytes of path data.
constexpr int64_t kMaxSvgFileBytes = int64_t(8) << 20;
constexpr int kMaxSvgElements = 50000;

// The index ("moov") of an exported MP4 that the fast-start rewrite holds in memory: about 20 bytes
// a video frame and 8 an audio frame, so a day of video at 30 frames a second needs about 55 MB.
constexpr int64_t kMaxFastStartIndexBytes = int64_t(64) << 20;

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
