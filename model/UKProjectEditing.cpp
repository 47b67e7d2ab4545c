// The project's time axis edited over many objects: the project end, free tracks, the tests the
// timeline runs before a drag, inserting and removing time, splitting and trimming at the playhead,
// deleting a time range and separating a clip's sound.

#include <algorithm>
#include <array>
#include <limits>

#include "foundation/UKClipboard.h"
#include "foundation/UKSettings.h"
#include "model/UKEditorHooks.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "platform/Xml.h"

namespace {

// Tracks run from 0 to 100; TrackOf counts an object with any other track number as being on track
// 0.
constexpr int TrackCount = 101;

// Callers add and subtract in 64 bits and narrow the result here, so a sum past the range stops at
// its bound: 2147483000 + 1000 gives 2147483647 instead of wrapping to a negative time.
int32_t Clamp32(int64_t AValue) {
  return int32_t(std::clamp<int64_t>(AValue, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t TrackOf(const TKObject* AObject) {
  const int32_t t = AObject->Track();
  return t >= 0 && t < TrackCount ? t : 0;
}

// Covers the span, or starts or ends inside it (bounds included).
bool TakesSpan(const TKObject* AObject, int64_t AStart, int64_t AEnd) {
  // Touching is enough here: an object at 0 to 1000 takes the span 1000 to 2000.
  // CheckAndResolveOverlap and the move and extend tests are looser and let neighbours share a
  // bound.
  const int64_t s = AObject->TimeStart(), e = AObject->TimeEnd();
  return (s <= AStart && e >= AEnd) || (s >= AStart && s <= AEnd) || (e >= AStart && e <= AEnd);
}

// The lengths of the object's transitions that are on.
int64_t TransitionsLength(TKObject* AObject) {
  IKPaintModels* m = PaintModels();
  // Without paint models the transitions count as 0 long, so they do not limit how far an object
  // can be shortened.
  if (!m) return 0;
  int64_t sum = 0;
  for (TKPropBase* t : {AObject->TrIn(), AObject->TrOut()})
    if (t && t->GetChecked()) sum += m->TransitionDuration(t);
  return sum;
}

// The setting is in seconds and the timeline in milliseconds, so 5 gives 5000. It is widened
// before multiplying so that a large setting cannot overflow.
int64_t DefaultDuration() { return int64_t(Settings.DefaultObjectDuration) * 1000; }

}  // namespace

void TKProject::TimeEndChanged() {
  if (EditorHooks.TimeEndChanged) EditorHooks.TimeEndChanged(this);
}

int32_t TKProject::GetMaxMediaTime() const {
  int32_t end = 0;
  bool any = false;
  for (const auto& object : Objects) {
    // The first object's end replaces the initial 0 instead of competing with it, so 0 stands for
    // an empty project and not for a lower bound.
    end = any ? std::max(end, object->TimeEnd()) : object->TimeEnd();
    any = true;
  }
  return end;
}

// Only lengthens the project. The stored end is one less than the last object's end: with objects
// up to 5000 and an end of 3000 it becomes 4999.
void TKProject::UpdateTimeEnd() {
  const int32_t last = GetMaxMediaTime();
  if (last <= FTimeEnd) return;
  FTimeEnd = last - 1;
  TimeEndChanged();
}

void TKProject::ShrinkTimeEnd() {
  const int64_t last = GetMaxMediaTime();
  if (last >= int64_t(FTimeEnd) - 1) return;
  // The playhead holds the end back, so shrinking does not leave it outside the project. With
  // objects up to 2000, the playhead at 3000 and an end of 5000, max(2000, 3001) - 1 gives 3000.
  FTimeEnd = Clamp32(std::max(last, int64_t(FTimePosition) + 1) - 1);
  TimeEndChanged();
}

// Settles at most one overlap per call: the object later in the list moves to a free track, and
// true tells the caller that something moved. Further overlaps need further calls.
bool TKProject::CheckAndResolveOverlap() {
  for (size_t i = Objects.size(); i-- > 1;) {
    TKObject* a = Objects[i].get();
    for (size_t j = i; j-- > 0;) {
      const TKObject* b = Objects[j].get();
      if (a->Track() != b->Track()) continue;
      // The common part runs from the later start to the earlier end. For 0 to 1000 and 1000 to
      // 2000 both are 1000, so objects that merely touch do not overlap.
      if (std::max(a->TimeStart(), b->TimeStart()) >= std::min(a->TimeEnd(), b->TimeEnd())) continue;
      a->SetTrack(GetNextTrack(a->TimeStart(), a->TimeEnd()));
      // So that a Redo of the step that caused the overlap lands on the free track too.
      History_AddModify(a, undohtObject, undoCurrent);
      return true;
    }
  }
  return false;
}

bool TKProject::TestChangeObjectTrack(TKObject* AObject, int32_t ANewTrack) const {
  if (!AObject) return false;
  // The object itself is not left out, so asking for the track it is already on gives false.
  return std::none_of(Objects.begin(), Objects.end(), [&](const auto& o) {
    return TrackOf(o.get()) == ANewTrack && TakesSpan(o.get(), AObject->TimeStart(), AObject->TimeEnd());
  });
}

bool TKProject::TestMoveObjectTimeline(TKObject* AObject, int32_t AOffsetTime) const {
  if (!AObject || AOffsetTime == 0) return false;
  const int64_t start = AObject->TimeStart(), end = AObject->TimeEnd();
  const int64_t s = start + AOffsetTime;
  // A move past the beginning is shortened, not refused: from start 300 an offset of -500 counts
  // as -300, and the end is taken to move by the same amount.
  const int64_t offset = s < 0 ? -start : int64_t(AOffsetTime);
  for (const auto& other : Objects) {
    const TKObject* o = other.get();
    if (o == AObject || o->Track() != AObject->Track()) continue;
    // Looks at the whole stretch the end sweeps over, so an object cannot jump across a neighbour.
    // The next test does the same for the start on a move to the left. Objects that already
    // overlap this one block neither way.
    if (o->TimeStart() >= end && o->TimeStart() < end + offset) return false;
    if (start >= o->TimeEnd() && std::max<int64_t>(s, 0) < o->TimeEnd()) return false;
  }
  return true;
}

bool TKProject::TestExtendLeftObjectTimeline(TKObject* AObject, int32_t AOffsetTime) const {
  if (!AObject || AOffsetTime == 0) return false;
  const int64_t start = AObject->TimeStart(), end = AObject->TimeEnd();
  const int64_t s = start + AOffsetTime;
  if (s < 0) return false;
  const int64_t first = AObject->GetFirstTransfStartTime();
  // The first transformation's time counts from the object's start, and the new start must stay at
  // least 100 ms before it. With start 1000, first 400 and offset 350, 1400 - 1350 leaves 50, so
  // the change is refused. Without such a time the object's end is the limit.
  const int64_t limit = first > 0 ? start + first : end;
  if (limit - s < 100) return false;
  // What remains must be long enough for both switched-on transitions together.
  if (end - s < TransitionsLength(AObject)) return false;
  for (const auto& other : Objects) {
    const TKObject* o = other.get();
    if (o == AObject || o->Track() != AObject->Track()) continue;
    if (start >= o->TimeEnd() && s < o->TimeEnd()) return false;
  }
  return true;
}

bool TKProject::TestExtendRightObjectTimeline(TKObject* AObject, int32_t AOffsetTime) const {
  if (!AObject || AOffsetTime == 0) return false;
  const int64_t start = AObject->TimeStart(), end = AObject->TimeEnd();
  const int64_t e = end + AOffsetTime;
  // The last transformation's end also counts from the object's start. With start 1000, that end
  // at 800 and a new end of 1850, only 50 ms would follow it, so the change is refused.
  if (e - (start + AObject->GetLastTransfEndTime()) < 100) return false;
  if (e - start < TransitionsLength(AObject)) return false;
  for (const auto& other : Objects) {
    const TKObject* o = other.get();
    if (o == AObject || o->Track() != AObject->Track()) continue;
    if (o->TimeStart() >= end && o->TimeStart() < e) return false;
  }
  return true;
}

void TKProject::InsertTime(int32_t APlayHead, int32_t AOffset) {
  History_Increment();
  for (const auto& object : Objects) {
    // An object that began before the playhead stays as it is, even if it reaches across it; one
    // starting exactly there moves.
    if (object->TimeStart() < APlayHead) continue;
    object->SetTimeStartField(Clamp32(int64_t(object->TimeStart()) + AOffset));
    // The end is read after the start was set, so this relies on SetTimeStartField leaving the end
    // alone.
    object->SetTimeEnd(Clamp32(int64_t(object->TimeEnd()) + AOffset));
    History_AddModify(object.get(), undoInsertTime, undoCurrent);
  }
  SetTimeEnd(Clamp32(int64_t(FTimeEnd) + AOffset));
  TimeEndChanged();
  UpdateTimeEnd();
}

bool TKProject::CanSplitAll() {
  if (Objects.empty()) return false;
  bool under = false;
  for (const auto& object : Objects) {
    if (!object->CanSplitAll()) return false;
    // Both bounds count as under the playhead. One such object is enough, but a single object that
    // refuses blocks the whole command.
    under = under || (object->TimeStart() <= FTimePosition && FTimePosition <= object->TimeEnd());
  }
  return under;
}

bool TKProject::CanTrimEndAll() {
  for (const auto& object : Objects)
    if (!object->CanTrimEndAll()) return false;
  // Trimming the end keeps what lies before the playhead, so at least 500 ms must be there.
  // CanTrimFrontAll asks the same of the part after it.
  return FTimePosition != FTimeEnd && FTimePosition >= 500;
}

bool TKProject::CanTrimFrontAll() {
  for (const auto& object : Objects)
    if (!object->CanTrimFrontAll()) return false;
  return FTimePosition != 0 && int64_t(FTimeEnd) - FTimePosition >= 500;
}

// The object itself becomes the front part, and a copy rebuilt from its saved XML becomes the back
// part. No history step is opened here, so the caller has to do it, as DeleteSelection does; many
// splits then share one step.
void TKProject::SplitObject(TKObject* AObject, bool AFreeze) {
  if (!AObject || AObject == this || !IsLiveObject(AObject)) return;
  const int32_t p = FTimePosition;
  if (AObject->TimeStart() > p || p > AObject->TimeEnd()) return;
  try {
    // Must be taken before the trim below, which removes the part that the copy needs.
    TXmlDocument snapshot;
    AObject->SaveToXML(snapshot.CreateRoot(QStringLiteral("Objects")));
    const int32_t cut = Clamp32(int64_t(p) - AObject->TimeStart());
    AObject->TrimWithDeleteObject(cut, true);
    // A freeze lengthens the front part by the default duration, and the back part later moves by
    // the same amount. That can push it into the next object, hence the overlap check at the end.
    if (AFreeze) AObject->SetTimeEnd(Clamp32(AObject->TimeEnd() + DefaultDuration()));
    History_AddModify(AObject, undoSplit, undoCurrent);

    const TXmlNode node = snapshot.DocumentElement().ChildNode(QStringLiteral("Object"));
    int32_t type = 0;
    node.ReadAttribute(QStringLiteral("Type"), type);
    if (!IsObjectType(type)) return;
    std::unique_ptr<TKObject> back = CreateObjectOfType(this, TKObjectType(type));
    if (!back) return;
    // Reading the XML would give the copy the original's id and name, so its own are kept here and
    // put back afterwards.
    const int32_t id = back->ObjectId();
    const QString name = back->ObjectName();
    back->OpenFromXML(node);
    TKObject* added = back.get();
    Objects.push_back(std::move(back));
    added->SetObjectId(id);
    added->SetObjectName(name);
    added->TrimWithDeleteObject(cut, false);
    if (AFreeze) {
      added->SetTimeStartField(Clamp32(added->TimeStart() + DefaultDuration()));
      added->SetTimeEnd(Clamp32(added->TimeEnd() + DefaultDuration()));
    }
    History_AddInsertDelete(added, undoInsert, undoCurrent);
    if (AFreeze) CheckAndResolveOverlap();
  } catch (const std::exception&) {
    // The split ends here; the records already made stay.
  }
}

void TKProject::SplitAllObjects() {
  // Splits append their back parts to the list. The count is fixed beforehand because those parts
  // start at the playhead and could be split again, and indexes are used because appending may
  // move the list's storage.
  const size_t count = Objects.size();
  for (size_t i = 0; i < count && i < Objects.size(); ++i)
    if (Objects[i]->CanSplit()) SplitObject(Objects[i].get(), false);
}

void TKProject::TrimObject(TKObject* AObject, bool AEnd) {
  if (!AObject || AObject == this || !IsLiveObject(AObject)) return;
  const int32_t p = FTimePosition;
  // The playhead may stand on the object's start but not on its end.
  if (AObject->TimeStart() > p || p >= AObject->TimeEnd()) return;
  try {
    AObject->TrimWithDeleteObject(Clamp32(int64_t(p) - AObject->TimeStart()), AEnd);
    History_AddModify(AObject, AEnd ? undoTrimEnd : undoTrimFront, undoIncrement);
  } catch (const std::exception&) {
  }
}

// First cuts the objects that allow it, then deletes those wholly on the removed side. Trimming
// the end then shrinks the project; trimming the front shifts what is left so that the playhead's
// time becomes 0.
void TKProject::TrimProject(bool AEnd) {
  History_Increment();
  const int32_t p = FTimePosition;
  try {
    for (const auto& object : Objects) {
      TKObject* o = object.get();
      if (!(AEnd ? o->CanTrimEnd() : o->CanTrimFront())) continue;
      o->TrimWithDeleteObject(Clamp32(int64_t(p) - o->TimeStart()), AEnd);
      History_AddModify(o, AEnd ? undoTrimEnd : undoTrimFront, undoCurrent);
    }
    // Runs backwards because DeleteObject takes entries out of the list; the indexes still to come
    // stay valid.
    for (size_t k = Objects.size(); k-- > 0;) {
      TKObject* o = Objects[k].get();
      if (AEnd ? o->TimeStart() < p : o->TimeEnd() > p) continue;
      History_AddInsertDelete(o, undoDelete, undoCurrent);
      DeleteObject(o);
    }
    if (AEnd) {
      ShrinkTimeEnd();
      return;
    }
    for (const auto& object : Objects) {
      TKObject* o = object.get();
      const int64_t start = int64_t(o->TimeStart()) - p;
      o->SetTimeStartField(Clamp32(start));
      o->SetTimeEnd(Clamp32(int64_t(o->TimeEnd()) - p));
      // An object at 1000 to 5000 that could not be cut at 3000 now has start -2000 and end 2000.
      // Subtracting the start moves the end to 4000, so with the start at 0 its length of 4000 is
      // kept.
      if (start < 0) {
        // An object that was not cut keeps its length and starts at 0.
        o->SetTimeEnd(Clamp32(int64_t(o->TimeEnd()) - start));
        o->SetTimeStartField(0);
      }
      History_AddModify(o, undohtObject, undoCurrent);
    }
    FTimeEnd = Clamp32(int64_t(FTimeEnd) - p);
    TimeEndChanged();
  } catch (const std::exception&) {
  }
}

void TKProject::DeleteSelection(bool ARipple) {
  int32_t s = -1, e = -1;
  if (!EditorHooks.TimelineSelection || !EditorHooks.TimelineSelection(this, s, e)) return;
  DeleteSelection(ARipple, s, e);
}

void TKProject::DeleteSelection(bool ARipple, int32_t ASelectionStart, int32_t ASelectionEnd) {
  const int32_t s = std::min(ASelectionStart, ASelectionEnd);
  const int32_t e = std::max(ASelectionStart, ASelectionEnd);
  // The range may be given in either order, but a negative bound or one past the project's end
  // does nothing. This also catches the -1 values of the other overload if the hook leaves them.
  if (s < 0 || e < 0 || e > FTimeEnd) return;
  SetModified(true);
  History_Increment();
  try {
    // SplitAllObjects cuts at the playhead, so it is moved to each bound in turn. For the range
    // 2000 to 6000 an object at 0 to 10000 becomes 0 to 2000, 2000 to 6000 and 6000 to 10000. A
    // bound at the project's own start or end needs no cut.
    if (e < FTimeEnd) {
      SetTimePosition(e);
      SplitAllObjects();
    }
    if (s > 0) {
      SetTimePosition(s);
      SplitAllObjects();
    }
    for (size_t k = Objects.size(); k-- > 0;) {
      TKObject* o = Objects[k].get();
      // Only objects wholly inside the range go; one that could not be split and sticks out stays.
      if (o->TimeStart() < s || o->TimeEnd() > e) continue;
      History_AddInsertDelete(o, undoDelete, undoCurrent);
      DeleteObject(o);
    }
    if (!ARipple) {
      SetTimePosition(s);
      return;
    }
    // Negative or zero: for 2000 to 6000 it is -4000, which brings an object starting at 6000 to
    // 2000 and closes the gap.
    const int64_t shift = int64_t(s) - e;
    for (const auto& object : Objects) {
      TKObject* o = object.get();
      if (o->TimeStart() >= e) {
        const int64_t start = o->TimeStart() + shift;
        o->SetTimeStartField(Clamp32(start));
        o->SetTimeEnd(Clamp32(o->TimeEnd() + shift));
        if (start < 0) {
          o->SetTimeEnd(Clamp32(int64_t(o->TimeEnd()) - start));
          o->SetTimeStartField(0);
        }
      }
      History_AddModify(o, undohtObject, undoCurrent);
    }
    FTimeEnd = Clamp32(int64_t(FTimeEnd) + shift);
    TimeEndChanged();
    // An unsplit object may still reach past the shortened end, so the end is raised again if
    // needed.
    UpdateTimeEnd();
    // The editor's hook moves the playhead if it can; if it is not installed or returns false, the
    // project sets the position itself.
    if (!EditorHooks.SetPlayHead || !EditorHooks.SetPlayHead(this, s)) SetTimePosition(s);
  } catch (const std::exception&) {
    // What was done stays done.
  }
}

// The sound object is built and its media opened before the project or the clip is touched, so an
// early return leaves both unchanged.
void TKProject::SeparateAudioVideo() {
  TKObject* clip = SelectedObject;
  if (!clip || clip == this || !IsLiveObject(clip)) return;
  if (clip->ObjectType() != otVideo && clip->ObjectType() != otScreenRecorder) return;
  if (clip->AudioName().isEmpty()) return;
  std::unique_ptr<TKObject> audio = CreateObjectOfType(this, otAudio);
  if (!audio) return;
  audio->SetMediaName(clip->AudioName());
  if (!audio->OpenMedia()) return;
  audio->SetTimeStartField(clip->TimeStart());
  audio->SetMediaOffset(clip->MediaOffset());
  audio->SetMediaStart(clip->MediaStart());
  audio->SetMediaEnd(clip->MediaEnd());
  // The length comes from the media range, not from the clip's end: start 2000 with media 500 to
  // 4500 ends at 6000.
  audio->SetTimeEnd(Clamp32(int64_t(audio->TimeStart()) + clip->MediaEnd() - clip->MediaStart()));
  if (TKPropBase* volume = audio->GetProperty(ptAudio, true); volume && clip->AudioV())
    volume->CopyValuesFrom(*clip->AudioV());
  TKObject* added = audio.get();
  Objects.push_back(std::move(audio));
  // Opened only now, so a failed attempt adds no step. The new object and the changed clip share
  // it, and one undo takes back both.
  History_Increment();
  History_AddInsertDelete(added, undoInsert, undoCurrent);
  // With the name empty, a second call on this clip stops at the check above.
  clip->SetAudioName(QString());
  clip->CloseAndFreeMediaAudio();
  History_AddModify(clip, undoSeparate, undoCurrent);
  EditorSetSelectedObject(added, true);
  SetModified(true);
}

// Objects starting exactly at the playhead are passed over, so repeated jumps move on. Among equal
// starts the first in the list wins, and null means nothing starts later.
TKObject* TKProject::GetNextObject() const {
  TKObject* found = nullptr;
  for (const auto& object : Objects)
    if (object->TimeStart() > FTimePosition && (!found || object->TimeStart() < found->TimeStart()))
      found = object.get();
  return found;
}

// The mirror of GetNextObject: the latest start strictly before the playhead, or null.
TKObject* TKProject::GetPreviousObject() const {
  TKObject* found = nullptr;
  for (const auto& object : Objects)
    if (object->TimeStart() < FTimePosition && (!found || object->TimeStart() > found->TimeStart()))
      found = object.get();
  return found;
}
