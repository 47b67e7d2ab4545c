#pragma once
// The frames of an export that are one video clip and nothing else: the clip untouched, as large
// as the output and covering it, with nothing drawn over or under it that shows. Such a frame is
// the clip's decoded picture itself, which goes to the encoder's planar input as it is, without
// being composed into a 32-bit picture and converted back. A frame of such clips only, each
// further one moved and scaled to a box of its own over the first, is composed in the encoder's
// 4:2:0 planes from the decoded pictures (UKClipLayers.h).

#include <memory>
#include <vector>

class TKProject;
class TKVideo;
class TMFSourceSample;

// A clip drawn as its decoded picture, scaled to its box in the output (pixels, top-left corner).
struct TKClipLayer {
  TKVideo* Clip = nullptr;
  int X = 0, Y = 0, Width = 0, Height = 0;
};

// The clips, bottom first, that make up the whole frame of AProject at its current time position,
// for an output of AWidth x AHeight that draws the project at its own size; false (and no layers)
// when the frame must be painted. The first is a clip as PlainClipAt asks; each one above it is
// opaque, unturned and untouched but for its placement, which puts it on a box of even pixels
// within the frame, and shows no shadow. Any other object that paints then refuses the frame.
bool ClipLayersAt(TKProject& AProject, int AWidth, int AHeight, std::vector<TKClipLayer>& ALayers);

// The clip whose decoded picture is the whole frame of AProject at its current time position
// (TKProject::SetTimePosition), for an output of AWidth x AHeight that draws the project at its
// own size; nullptr when the frame must be painted. Anything that may change the picture there
// sends the frame down the painted path: another object that paints at that time, a transition
// of the clip running then, a keyframe, a property switched on other than the placement, a
// placement that moves, turns, scales or fades, the progress bar, a clip of another size.
TKVideo* PlainClipAt(TKProject& AProject, int AWidth, int AHeight);

// The clip's decoded picture at its current time, when it is what the encoder's planar input
// takes as it is (I420 of AWidth x AHeight, BT.709 at video levels, as the program converts its
// own pictures); nullptr otherwise. It shares the decoder's buffers and stays valid on its own.
std::unique_ptr<TMFSourceSample> PlainClipPicture(TKVideo& AClip, int AWidth, int AHeight);
// The same for a picture of the clip's own size, whatever the output's.
std::unique_ptr<TMFSourceSample> ClipPicture(TKVideo& AClip);
