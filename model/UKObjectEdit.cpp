// The edits of one object: the split and trim tests and the cut, moves in time, the drags of its
// timeline bar, and the moves, alignments and resizes of its placement on the scene.

#include <algorithm>
#include <limits>

#include "foundation/UKMath.h"
#include "model/UKEditModels.h"
#include "model/UKObject.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"

namespace {

// Edits one object in place: its time span, keyframes, media range and placement. The tests tell
// whether a cut at the current position leaves long enough parts, and the cut shortens span,
// keyframes and media together. The keyframe drags work on the index in hitTransfIndex, which the
// timeline hit test sets, so that test must run first; a drag that breaks a limit returns false
// and leaves the times as they were. Scene edits read the placement through the paint models and
// write it through the interface held here, which SetEditModels must install first.
IKEditModels* InstalledEditModels = nullptr;

// The shortest part a cut may leave, the shortest transition or animation, and the least gap kept
// between an animation and its neighbours.
constexpr int64_t MinCutPart = 500;
constexpr int64_t MinDuration = 100;
constexpr int64_t MinGap = 30;

// Times are summed in 64 bits and brought back here, so a sum past the 32-bit range stops at the
// limit instead of wrapping to the other sign.
int32_t Clamp32(int64_t AValue) {
  return int32_t(std::clamp<int64_t>(AValue, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t DurationOf(TKPropBase* ATransition) {
  IKPaintModels* m = PaintModels();
  return ATransition && m ? m->TransitionDuration(ATransition) : 0;
}

bool IsOn(const TKPropBase* ATransition) { return ATransition && ATransition->GetChecked(); }

// The keyframe whose span holds ARelative (ms after the start), as the position picks it.
size_t KeyframeAt(const TKTransformations& AKeyframes, int64_t ARelative) {
  // A span includes its own keyframe's time and excludes the next one's. With keyframes at 0, 1000
  // and 3000, 999 gives 0, 1000 gives 1 and 5000 gives 2.
  const int64_t r = std::max<int64_t>(ARelative, 0);
  for (size_t k = 1; k < AKeyframes.size(); ++k)
    if (AKeyframes[k - 1].Time <= r && r < AKeyframes[k].Time) return k - 1;
  return AKeyframes.empty() ? 0 : AKeyframes.size() - 1;
}

}  // namespace

// The bare pointer is kept without ownership, so the models must stay alive until another pointer
// or null is set. The edits that use them do nothing on null.
void SetEditModels(IKEditModels* AModels) { InstalledEditModels = AModels; }
IKEditModels* EditModels() { return InstalledEditModels; }

// ---- split and trim tests ----

bool TKObject::CanSplit() {
  if (!FCanSplit || FInAnimation) return false;
  const int64_t p = FTimePosition;
  // Both parts need the minimum: an object from 1000 to 5000 can be split from 1500 to 4500.
  return FTimeStart <= p && p <= FTimeEnd && p - FTimeStart >= MinCutPart && FTimeEnd - p >= MinCutPart;
}

bool TKObject::CanTrimEnd() {
  if (!FCanSplit || FInAnimation) return false;
  const int64_t p = FTimePosition;
  // Here the kept front needs the minimum, while the part cut off may be 1 ms long: 1000 to 5000
  // can be trimmed from 1500 to 4999.
  return FTimeStart <= p && p < FTimeEnd && p - FTimeStart >= MinCutPart;
}

bool TKObject::CanTrimFront() {
  if (!FCanSplit || FInAnimation) return false;
  const int64_t p = FTimePosition;
  return FTimeStart < p && p <= FTimeEnd && FTimeEnd - p >= MinCutPart;
}

// An object the position does not touch lets a command for all objects run.
bool TKObject::CanSplitAll() {
  if (FTimePosition <= FTimeStart || FTimePosition >= FTimeEnd) return true;
  return CanSplit();
}

bool TKObject::CanTrimEndAll() {
  if (FTimePosition <= FTimeStart || FTimePosition >= FTimeEnd) return true;
  return CanTrimEnd();
}

bool TKObject::CanTrimFrontAll() {
  if (FTimePosition <= FTimeStart || FTimePosition > FTimeEnd) return true;
  return CanTrimFront();
}

// ---- the cut ----

void TKObject::TrimWithDeleteObject(int32_t APosition, bool AEnd) {
  Changed();
  // APosition counts from the object's start: 2000 in an object that starts at 3000 cuts at 5000.
  const int32_t cut = Clamp32(int64_t(FTimeStart) + APosition);
  if (AEnd) {
    FTimeEnd = cut;
    if (FTrOut) FTrOut->SetChecked(false);
    // The keyframe in force at the cut stays as the last one. With keyframes at 0, 1000 and 3000,
    // a cut at 2000 keeps two.
    const size_t keep = KeyframeAt(FTransformations, APosition) + 1;
    if (FTransformations.size() > keep)
      FTransformations.erase(FTransformations.begin() + std::ptrdiff_t(keep), FTransformations.end());
    // FMediaOffset is the time the object runs before its media begins. With FMediaStart 2000 and
    // an offset of 500, a cut at 3000 ends the media at 4500, or at the old FMediaEnd if that is
    // earlier.
    const int64_t end = std::min<int64_t>(FMediaEnd, int64_t(APosition) + FMediaStart - FMediaOffset);
    // A cut before the media begins gives an end below FMediaStart; raising it leaves an empty
    // range instead of a negative one.
    FMediaEnd = Clamp32(std::max<int64_t>(end, FMediaStart));
    return;
  }
  // This must come before FTimeStart changes: the keyframe times still count from the old start,
  // and the index read next has to belong to the cut.
  SetTimePosition(cut);
  const size_t k = std::min<size_t>(size_t(std::max(FTransformationsIndex, 0)),
                                    FTransformations.empty() ? 0 : FTransformations.size() - 1);
  FTimeStart = cut;
  if (FTrIn) FTrIn->SetChecked(false);
  if (!FTransformations.empty()) {
    FTransformations[k].AnimateDuration = 0;
    FTransformations.erase(FTransformations.begin(), FTransformations.begin() + std::ptrdiff_t(k));
    // Times count from the start, so they drop by as much as the start advances. With keyframes at
    // 0, 1000 and 3000 and a cut at 2000, the two kept ones get -1000 and 1000, and the first is
    // then set to 0.
    for (TKTransformation& t : FTransformations) t.Time = Clamp32(int64_t(t.Time) - APosition);
    FTransformations.front().Time = 0;
  }
  if (FMediaOffset > 0 && APosition < FMediaOffset) {
    // The cut falls before the media begins.
    FMediaOffset -= APosition;
  } else {
    // The media skips what was cut beyond the offset: FMediaStart 2000, offset 500 and a cut at
    // 800 give 2300.
    FMediaStart = Clamp32(std::min<int64_t>(int64_t(APosition) + FMediaStart - FMediaOffset, FMediaEnd));
    FMediaOffset = 0;
  }
}

// ---- moves in time ----

void TKObject::OffsetTime(int32_t AValue) {
  Changed();
  int64_t start = int64_t(FTimeStart) + AValue;
  int64_t end = int64_t(FTimeEnd) + AValue;
  // A move past 0 stops there and keeps the length: 300 to 2300 moved by -500 becomes 0 to 2000.
  if (start < 0) {
    end -= start;
    start = 0;
  }
  FTimeStart = Clamp32(start);
  FTimeEnd = Clamp32(end);
  if (FProject && FProject != this) FProject->UpdateTimeEnd();
}

// ---- timeline drags ----

bool TKObject::TestAndSetTrInEndTime(int32_t AEndTime) {
  Changed();
  if (!IsOn(FTrIn.get())) return false;
  const int64_t d = int64_t(AEndTime) - FTimeStart;
  if (d < MinDuration || AEndTime > FTimeEnd) return false;
  // The two transitions may not meet: in an object from 1000 to 5000 with an out transition of
  // 800, the in transition has to end before 4200.
  if (IsOn(FTrOut.get()) && !(AEndTime < int64_t(FTimeEnd) - DurationOf(FTrOut.get()))) return false;
  IKEditModels* e = EditModels();
  if (!e) return false;
  e->SetTransitionDuration(FTrIn.get(), Clamp32(d));
  return true;
}

bool TKObject::TestAndSetTrOutStartTime(int32_t AStartTime) {
  Changed();
  if (!IsOn(FTrOut.get())) return false;
  const int64_t d = int64_t(FTimeEnd) - AStartTime;
  if (d < MinDuration || AStartTime < FTimeStart) return false;
  if (IsOn(FTrIn.get()) && !(AStartTime > int64_t(FTimeStart) + DurationOf(FTrIn.get()))) return false;
  IKEditModels* e = EditModels();
  if (!e) return false;
  e->SetTransitionDuration(FTrOut.get(), Clamp32(d));
  return true;
}

// Keyframe 0 holds no animation: the drags take keyframes 1 to the last.
bool TKObject::TestAndSetTransfLeft(int32_t ALeftTime) {
  Changed();
  // The index dates from an earlier hit test and the list may have shrunk since, so it is checked
  // before use.
  const int k = hitTransfIndex;
  if (k < 1 || size_t(k) >= FTransformations.size()) return false;
  const int64_t start = FTimeStart;
  // Time marks the animation's end and stays put here. In an object at 1000 with Time 2000, a left
  // edge at 2400 gives a duration of 600.
  const int64_t d = start + FTransformations[size_t(k)].Time - ALeftTime;
  if (d < MinDuration || ALeftTime <= start) return false;
  if (!(ALeftTime > start + FTransformations[size_t(k) - 1].Time + MinGap)) return false;
  FTransformations[size_t(k)].AnimateDuration = Clamp32(d);
  return true;
}

bool TKObject::TestAndSetTransfRight(int32_t ARightTime) {
  Changed();
  const int k = hitTransfIndex;
  if (k < 1 || size_t(k) >= FTransformations.size()) return false;
  const int64_t start = FTimeStart;
  const TKTransformation& t = FTransformations[size_t(k)];
  // The animation's start stays fixed, so Time and AnimateDuration change together. In an object
  // at 1000 with Time 2000 and duration 500 the animation starts at 2500; a right edge at 3200
  // gives duration 700 and Time 2200.
  const int64_t d = int64_t(ARightTime) - (start + t.Time - t.AnimateDuration);
  if (d < MinDuration || ARightTime >= FTimeEnd) return false;
  if (size_t(k) + 1 < FTransformations.size()) {
    const TKTransformation& next = FTransformations[size_t(k) + 1];
    if (!(ARightTime < start + next.Time - next.AnimateDuration - MinGap)) return false;
  }
  FTransformations[size_t(k)].Time = Clamp32(int64_t(ARightTime) - start);
  FTransformations[size_t(k)].AnimateDuration = Clamp32(d);
  return true;
}

bool TKObject::TestAndMoveTransf(int32_t AOffsetTime) {
  Changed();
  const int k = hitTransfIndex;
  if (k < 1 || size_t(k) >= FTransformations.size()) return false;
  const int64_t start = FTimeStart;
  const TKTransformation& t = FTransformations[size_t(k)];
  const int64_t time = start + t.Time + AOffsetTime;
  // The duration is kept, so both ends of the shifted animation are tested, the front against the
  // keyframe before and the back against the object's end and the next animation.
  const int64_t animationStart = time - t.AnimateDuration;
  if (!(animationStart > start + MinGap)) return false;
  if (!(animationStart > start + FTransformations[size_t(k) - 1].Time + MinGap)) return false;
  if (!(time < int64_t(FTimeEnd) - MinGap)) return false;
  if (size_t(k) + 1 < FTransformations.size()) {
    const TKTransformation& next = FTransformations[size_t(k) + 1];
    if (!(time < start + next.Time - next.AnimateDuration - MinGap)) return false;
  }
  FTransformations[size_t(k)].Time = Clamp32(int64_t(t.Time) + AOffsetTime);
  return true;
}

// ---- scene edits ----

void TKObject::Move(float Adx, float Ady) {
  Changed();
  if (FInAnimation || !FHasPlacement) return;
  IKPaintModels* m = PaintModels();
  IKEditModels* e = EditModels();
  TKPropBase* placement = GetProperty(ptPlacement, true);
  if (!m || !e || !placement || m->Locked(placement)) return;
  const D2D1_POINT_2F p = m->Position(placement);
  e->SetPosition(placement, {p.x + Adx, p.y + Ady});
}

void TKObject::Align(uint8_t AType, float Target) {
  Changed();
  if (!FHasPlacement) return;
  IKPaintModels* m = PaintModels();
  IKEditModels* e = EditModels();
  TKPropBase* placement = GetProperty(ptPlacement, false);
  if (!m || !e || !placement || m->Locked(placement)) return;
  D2D1_POINT_2F p = m->Position(placement);
  // Types 2 and 5 put the position itself on the target, so they need no search.
  if (AType == 2 || AType == 5) {
    (AType == 2 ? p.x : p.y) = Target;
    e->SetPosition(placement, p);
    return;
  }
  if (AType != 1 && AType != 3 && AType != 4 && AType != 6) return;

  // The outline depends on rotation, scale and border: the position that puts the edge on the
  // target is searched over whole pixels.
  int32_t W = 0, H = 0;
  if (FProject) FProject->GetProjectSize(W, H);
  const bool horizontal = AType == 1 || AType == 3;
  // Left and top: the object lies at or beyond the target; right and bottom: at or before it.
  const bool fromLow = AType == 1 || AType == 4;
  const double extent = 10.0 * double(horizontal ? W : H);
  double low = fromLow ? double(Target) : -extent;
  double high = fromLow ? extent : double(Target);
  for (int step = 0; step < 51; ++step) {
    // With a left target of 0, a project 1920 wide and an edge 100 left of the position, v starts
    // at 9600 and settles at 100. The step limit ends a search that finds no such pixel.
    const float v = float(Trunc((low + high) / 2));
    (horizontal ? p.x : p.y) = v;
    // The position must be written before the outline is read, because GetTransformedPoints takes
    // it from the placement. The last position tried stays as the result.
    e->SetPosition(placement, p);
    const std::array<D2D1_POINT_2F, 5> points = GetTransformedPoints();
    float edge = horizontal ? points[1].x : points[1].y;
    for (int i = 2; i <= 4; ++i) {
      const float c = horizontal ? points[size_t(i)].x : points[size_t(i)].y;
      edge = fromLow ? std::min(edge, c) : std::max(edge, c);
    }
    if (fromLow) {
      if (edge >= Target) {
        if (edge - Target < 1) break;
        high = double(v) - 1;
      } else {
        low = double(v) + 1;
      }
    } else {
      if (edge <= Target) {
        if (Target - edge < 1) break;
        low = double(v) + 1;
      } else {
        high = double(v) - 1;
      }
    }
  }
}

void TKObject::Resize(uint8_t AType, float Adx, float Ady, Qt::KeyboardModifiers Shift) {
  Changed();
  if (!FHasPlacement || AType > 7) return;
  IKPaintModels* m = PaintModels();
  IKEditModels* e = EditModels();
  TKPropBase* placement = GetProperty(ptPlacement, true);
  if (!m || !e || !placement) return;
  const D2D1_POINT_2F old = m->Position(placement);
  const D2D1_SIZE_F size = m->ScaledSize(placement);
  // Which way each handle grows the width and the height: -1 left or top, 1 right or bottom.
  static constexpr int GrowX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
  // Handles run clockwise from the top left corner: 3 is the right side, 4 the bottom right
  // corner, 7 the left side.
  static constexpr int GrowY[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
  const float gx = float(GrowX[AType]), gy = float(GrowY[AType]);
  const bool symmetric = Shift.testFlag(Qt::ControlModifier);
  const float f = symmetric ? 2 : 1;
  // Dragging the right side by 10 adds 10 to the width and moves the position by 5, so the left
  // side stays. With Ctrl the width grows by 20 and the position stays.
  float w = size.width + gx * f * Adx;
  float h = size.height + gy * f * Ady;
  float x = old.x, y = old.y;
  if (!symmetric) {
    if (gx != 0) x += Adx / 2;
    if (gy != 0) y += Ady / 2;
  }
  if ((AType == 3 || AType == 7) && e->AspectRatio(placement)) {
    const D2D1_SIZE_F original = e->OriginalSize(placement);
    // An original of 400 by 200 dragged to a width of 300 gets a height of 150.
    if (original.width != 0) h = w * original.height / original.width;
  }
  if (FObjectType == otZoomArea && FProject) {
    TKPropBase* source = GetProperty(ptZoomSource, true);
    float zoom = 0;
    D2D1_POINT_2F centre{0, 0};
    int32_t W = 0, H = 0;
    FProject->GetProjectSize(W, H);
    if (source && e->ZoomSource(source, zoom, centre) && zoom != 0 && W > 0 && H > 0) {
      // The centre counts in half project sizes divided by the zoom: a move of 96 in a project
      // 1920 wide at zoom 2 shifts it by 96 / 960 / 2 = 0.05.
      centre.x += (x - old.x) / (float(W) / 2) / zoom;
      centre.y += (y - old.y) / (float(H) / 2) / zoom;
      e->SetZoomSourceCenter(source, centre);
    }
  }
  e->SetPosition(placement, {x, y});
  e->SetScaledSize(placement, {w, h});
}
