#pragma once
// The frames of an export that are one video clip and nothing else: the clip untouched, as large
// as the output and covering it, with nothing drawn over or under it that shows. Such a frame is
// the clip's decoded picture itself, which goes to the encoder's planar input as it is, without
// being composed into a 32-bit picture and converted back.

#include <memory>

class TKProject;
class TKVideo;
class TMFSourceSample;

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
