#pragma once
// What the picture and shape kinds share of composing their bitmap on the scene: the effect, the
// border, the running transition, the 3D rotations, the drop shadow and the opacity, then the
// bitmap centred on the placement position; in the hover pass only the outline.

#include "model/UKObject.h"

class TKProject;
class TKPropEffect;

enum class TKCompositionKind {
  Picture,  // scene effects without the picture input; drawn at whole pixels
  Shape     // scene effects with the picture input; drawn at the exact half size
};

// Whether an effect belongs to the bitmap stage: on, and inverted or "Colorize". Every other
// effect that is on is applied on the scene, so each is applied once.
bool IsBitmapStageEffect(const TKPropEffect* AEffect);
// Whether objects show their in and out transitions: while the preview plays, the playhead is
// dragged or the project exports; the idle editor shows every object at rest.
bool TransitionsShown(const TKProject* AProject);
// How long the bitmap of an object whose only moving parts are its text and its keyframe
// animations may be kept: until a change, or also until the time moves while the text animates or a
// keyframe animation runs; never with a text brush from the media library.
TKObject::TKBitmapReuse TextBitmapReuse(TKObject& AObject);
// Refreshes AObject's bitmap through UpdateBitmap, unless it was made from what it would be made
// from now (AObject.BitmapReuse and its change count), and composes it on the shared context's
// current target (between a begin and an end of drawing there). Nothing is done while a transition shown
// at the time clears the frame afterwards without reading it.
void ComposeOnScene(TKObject& AObject, bool AMouseOver, TKCompositionKind AKind);

// While one lives on a thread, the project is painted for a transition's own picture of it: a
// transition shown at that time does not hide what lies below it there.
class TKTransitionPictureScope {
public:
  TKTransitionPictureScope();
  ~TKTransitionPictureScope();
  TKTransitionPictureScope(const TKTransitionPictureScope&) = delete;
  TKTransitionPictureScope& operator=(const TKTransitionPictureScope&) = delete;
};

// While one lives on a thread, ComposeOnScene composes the bitmaps as they are, without remaking
// them: for a zoom area painting again what lies below it, whose objects were all refreshed for
// the same time earlier in the same pass.
class TKKeptBitmapsScope {
public:
  TKKeptBitmapsScope();
  ~TKKeptBitmapsScope();
  TKKeptBitmapsScope(const TKKeptBitmapsScope&) = delete;
  TKKeptBitmapsScope& operator=(const TKKeptBitmapsScope&) = delete;
};
