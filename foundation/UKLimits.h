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

// The files of a packed project: its description, its thumbnail and the media of its objects (a
// picture, a clip, a sound, a recording with its cursor track and its sound). Real projects pack
// tens to hundreds of files.
constexpr int kMaxPackFiles = 10000;

// The most objects a project shows at one time: the timeline has 101 tracks, which hold one object
// each at a time.
constexpr int kMaxObjectsAtOnce = 1000;

// The text of one text object or caption, in characters (UTF-16 units, line breaks included). A
// caption shows two or three lines and a text object a few paragraphs; a page of text is some
// 3,000 characters. Only the lines that can show in the object's box are laid out.
constexpr int kMaxTextLength = 20000;

// ---- A project as a whole ----
// Each item within its limit, a project may still add up to more than a machine can give it. What
// a project holds in memory is budgeted as a whole: its keyframes (each a full set of properties,
// and its part of the first undo snapshot), the text of its texts and captions as laid out, the
// pictures it decodes (each picture file once, and each clip's frame; 4 bytes a pixel) and the
// bitmaps of the objects it shows at its busiest moment. A real project of an hour, 100 objects on
// 10 tracks with 25 video clips, 25 full-HD pictures and texts and shapes of a few keyframes each,
// takes some 300 MB of it; a crafted file of a few kilobytes cannot take more than the budget.
constexpr int64_t kMaxProjectBytes = int64_t(1) << 30;
constexpr int64_t kKeyframeBytes = 8 << 10;
constexpr int64_t kLaidOutCharacterBytes = 64;

}  // namespace limits
