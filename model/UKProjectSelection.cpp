// The selection of a project: the multi-selection by rubber band or Select All, aligning, moving,
// copying and deleting it, the paint order of the selected object, and the guides the scene and
// the timeline show while the user drags.

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundation/UKClipboard.h"
#include "foundation/UKMath.h"
#include "model/UKEditorHooks.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"

// The hooks used in this file are tested before they are called, so the selection also works when
// no editor has filled them in.
TKEditorHooks EditorHooks;

namespace {

using TKPoints = std::array<D2D1_POINT_2F, 5>;

// The edges belong to the band. Left must not exceed right, nor top bottom, or no point would
// match; ComputeMultiSelect sorts them beforehand.
bool InBand(const D2D1_POINT_2F& P, const TD2D_RECT_F& ABand) {
  return ABand.left <= P.x && P.x <= ABand.right && ABand.top <= P.y && P.y <= ABand.bottom;
}

// Whether (X, Y) lies inside the quadrilateral of corners 1 to 4: the point is on the same side of
// all four edges. Single precision, a value of 0 counting as the non-negative side.
bool InOutline(float X, float Y, const TKPoints& APoints) {
  // An outline without area (scale 0) or with a corner in the viewer's plane encloses nothing; the
  // sign test alone would find every point of the scene inside it.
  float area = 0;
  for (size_t k = 1; k <= 4; ++k) {
    const D2D1_POINT_2F a = APoints[k], b = APoints[k == 4 ? 1 : k + 1];
    // The sum becomes twice the signed area: corners (0,0), (2,0), (2,1), (0,1) give 0 + 2 + 2 + 0
    // = 4. Its sign depends on the direction of the corners, so the test below looks for 0 alone.
    area += a.x * b.y - a.y * b.x;
  }
  if (area == 0 || !std::isfinite(area)) return false;
  int negative = 0;
  for (size_t k = 1; k <= 4; ++k) {
    const D2D1_POINT_2F a = APoints[k];
    const D2D1_POINT_2F b = APoints[k == 4 ? 1 : k + 1];
    const float ay_by = a.y - b.y;
    const float ax_bx = a.x - b.x;
    const float v1 = X * ay_by;
    const float v2 = Y * ax_bx;
    const float v3 = a.x * b.y;
    const float v4 = a.y * b.x;
    // The sign tells the side of the edge from a to b: for the edge (0,0) to (2,0) the point (1,
    // 0.5) gives 0 + 1 + 0 - 0 = 1, and (1, -0.5) gives -1.
    const float v = ((v1 - v2) + v3) - v4;
    if (v < 0) ++negative;
  }
  // Inside means the same sign four times. Both counts are accepted because a mirrored outline
  // runs through its corners the other way round.
  return negative == 0 || negative == 4;
}

bool Placed(TKObject* AObject) { return AObject->HasPlacement() && AObject->GetProperty(ptPlacement, false); }

// The object's box on the scene (unturned), each coordinate truncated.
struct TKIntRect {
  int64_t left, top, right, bottom;
};
// Arrange asks for boxes of placed objects alone, so the empty box stands for missing paint
// models. Then all boxes are empty, none overlap, and the object goes all the way up or down.
TKIntRect SceneBox(TKObject* AObject) {
  IKPaintModels* m = PaintModels();
  TKPropBase* placement = AObject->GetProperty(ptPlacement, false);
  if (!m || !placement) return {0, 0, 0, 0};
  const TD2D_RECT_F r = m->BoundsRect(placement);
  const D2D1_POINT_2F p = m->Position(placement);
  // The fractions go before the comparison, so an overlap of less than one unit can vanish: a box
  // ending at 10.4 and one starting at 10.1 both have their edge at 10.
  return {Trunc(double(r.left) + p.x), Trunc(double(r.top) + p.y), Trunc(double(r.right) + p.x),
          Trunc(double(r.bottom) + p.y)};
}

// Sharing interior area; touching edges do not count.
bool Overlap(const TKIntRect& A, const TKIntRect& B) {
  return A.left < B.right && B.left < A.right && A.top < B.bottom && B.top < A.bottom;
}

}  // namespace

// A hook that returns true has done the whole selection; otherwise the project does it here.
// Having the project itself as SelectedObject means that no object is selected, which the other
// methods test for.
void TKProject::EditorSetSelectedObject(TKObject* AObject, bool AUnSelect) {
  if (EditorHooks.SetSelectedObject && EditorHooks.SetSelectedObject(this, AObject, AUnSelect)) return;
  if (AUnSelect) UnSelectAll();
  SelectedObject = AObject ? AObject : this;
}

void TKProject::RemoveObject(TKObject* AObject) {
  const auto it = std::find_if(Objects.begin(), Objects.end(), [&](const auto& o) { return o.get() == AObject; });
  if (it == Objects.end()) return;
  // The list owns its objects and erase destroys this one, so pointers to it are cleared first.
  // The clipboard's pointer is the caller's task: both delete methods remove it beforehand.
  if (MouseOverObject == AObject) MouseOverObject = nullptr;
  if (SelectedObject == AObject) SelectedObject = this;
  Objects.erase(it);
}

void TKProject::ComputeMultiSelect() {
  TD2D_RECT_F band = rectMultiSelect;
  // The user may drag in any direction. A copy is sorted, so rectMultiSelect keeps the corners as
  // they were dragged.
  if (band.left > band.right) std::swap(band.left, band.right);
  if (band.top > band.bottom) std::swap(band.top, band.bottom);
  const D2D1_POINT_2F corners[4] = {
      {band.left, band.top}, {band.right, band.top}, {band.right, band.bottom}, {band.left, band.bottom}};
  for (const auto& object : Objects) {
    object->SetMultiSelect(false);
    // Objects that cannot be placed or are not on at the playhead lose their mark; start and end
    // both still count as on.
    if (!object->HasPlacement() || object->TimeStart() > FTimePosition || FTimePosition > object->TimeEnd()) continue;
    const TKPoints points = object->GetTransformedPoints();
    bool selected = std::any_of(points.begin(), points.end(), [&](const D2D1_POINT_2F& p) { return InBand(p, band); });
    // A band wholly inside the object selects it too.
    for (const D2D1_POINT_2F& c : corners) {
      if (selected) break;
      selected = InOutline(c.x, c.y, points);
    }
    object->SetMultiSelect(selected);
  }
  UpdateMultiSelect();
}

int TKProject::UpdateMultiSelect() {
  int n = 0;
  TKObject* one = nullptr;
  for (const auto& object : Objects)
    if (object->MultiSelect()) {
      ++n;
      one = object.get();
    }
  // One hit becomes an ordinary selection and its mark is cleared. With two or more the project
  // becomes the selected object and the marks stay. The count returned is the one before clearing.
  EditorSetSelectedObject(n == 1 ? one : nullptr, n < 2);
  return n;
}

bool TKProject::UnSelectAll() {
  bool any = false;
  for (const auto& object : Objects) {
    any = any || object->MultiSelect();
    object->SetMultiSelect(false);
  }
  return any;
}

// Unlike the rubber band this does not ask for a placement, so objects without a place on the
// scene, such as sounds, are marked too.
void TKProject::SelectAll() {
  for (const auto& object : Objects)
    object->SetMultiSelect(object->TimeStart() <= FTimePosition && FTimePosition <= object->TimeEnd());
  UpdateMultiSelect();
}

// One marked object is no multi-selection, in line with UpdateMultiSelect.
bool TKProject::HasMultiSelect() const {
  return std::count_if(Objects.begin(), Objects.end(), [](const auto& o) { return o->MultiSelect(); }) > 1;
}

bool TKProject::HasObjectToSelectAll() const {
  // The same time test as in SelectAll; the two must agree, or the command would be offered with
  // nothing to select.
  return std::any_of(Objects.begin(), Objects.end(),
                     [&](const auto& o) { return o->TimeStart() <= FTimePosition && FTimePosition <= o->TimeEnd(); });
}

void TKProject::AlignMultiSelect(uint8_t AType, bool AlignToSelection) {
  History_Increment();
  std::vector<TKObject*> aligned;
  for (const auto& object : Objects)
    if (object->MultiSelect() && object->HasPlacement()) aligned.push_back(object.get());
  float minX = 4000000, minY = 4000000, maxX = -4000000, maxY = -4000000;
  for (TKObject* object : aligned) {
    const TKPoints points = object->GetTransformedPoints();
    for (size_t i = 1; i <= 4; ++i) {
      minX = std::min(minX, points[i].x);
      maxX = std::max(maxX, points[i].x);
      minY = std::min(minY, points[i].y);
      maxY = std::max(maxY, points[i].y);
    }
  }
  // No corner lowered the starting value, so there was nothing to align.
  if (minX == 4000000) return;
  int32_t W = 0, H = 0;
  GetProjectSize(W, H);
  const float w = float(W), h = float(H);
  float target = 0;
  // Types 1 to 3 set a horizontal target (left, middle, right) and 4 to 6 a vertical one. The
  // scene's origin is its centre, so a 1920 wide frame has its left edge at -960 and its middle at
  // 0; a selection from -100 to 300 has its middle at 100.
  switch (AType) {
    case 1:
      target = AlignToSelection ? minX : -w / 2;
      break;
    case 2:
      target = AlignToSelection ? (minX + maxX) / 2 : 0;
      break;
    case 3:
      target = AlignToSelection ? maxX : w / 2;
      break;
    case 4:
      target = AlignToSelection ? minY : -h / 2;
      break;
    case 5:
      target = AlignToSelection ? (minY + maxY) / 2 : 0;
      break;
    case 6:
      target = AlignToSelection ? maxY : h / 2;
      break;
    default:
      break;
  }
  for (TKObject* object : aligned) {
    object->Align(AType, target);
    History_AddModify(object, undoPlacement, undoCurrent);
  }
}

void TKProject::MoveMultiSelect(float Adx, float Ady) {
  History_Increment();
  for (const auto& object : Objects) {
    if (!object->MultiSelect()) continue;
    object->Move(Adx, Ady);
    History_AddModify(object.get(), undoPlacement, undoCurrent);
  }
}

// Adds to the clipboard's list without emptying it. StartTime becomes the earliest start, from
// which pasting measures: starts of 500 and 800 give offsets 0 and 300, so the objects keep their
// distance.
void TKProject::CopyMultiSelect() {
  constexpr int None = 100000000;
  AppClipboard.StartTime = None;
  for (const auto& object : Objects) {
    if (!object->MultiSelect()) continue;
    AppClipboard.Objects.append(object.get());
    AppClipboard.StartTime = std::min(AppClipboard.StartTime, int(object->TimeStart()));
  }
  if (AppClipboard.StartTime == None) AppClipboard.StartTime = 0;
}

void TKProject::DeleteMultiSelect() {
  History_Increment();
  // Backwards, because removing an object shifts those after it; going forwards would skip the
  // next one. The undo entry is made while the object still exists.
  for (size_t k = Objects.size(); k-- > 0;) {
    TKObject* object = Objects[k].get();
    if (!object->MultiSelect()) continue;
    History_AddInsertDelete(object, undoDelete, undoCurrent);
    AppClipboard.Objects.removeAll(object);
    RemoveObject(object);
  }
}

// Makes no undo entry; the paste of a cut object records one before calling this. It also shortens
// the clipboard's list, so a caller looping over that list needs a copy of it, as pasting has.
void TKProject::DeleteObject(TKObject* ToDeleteObject) {
  if (!ToDeleteObject || ToDeleteObject == this) return;
  EditorSetSelectedObject(nullptr, true);
  AppClipboard.Objects.removeAll(ToDeleteObject);
  RemoveObject(ToDeleteObject);
}

void TKProject::Arrange(int AType) {
  if (AType < 0 || AType > 3 || !SelectedObject || SelectedObject == this || Objects.size() == 1) return;
  const auto it =
      std::find_if(Objects.begin(), Objects.end(), [&](const auto& o) { return o.get() == SelectedObject; });
  if (it == Objects.end()) return;
  SetModified(true);
  const size_t i = size_t(it - Objects.begin());
  const size_t n = Objects.size();
  // Takes the object out at i and puts it in at ATo; the objects between shift by one.
  auto moveTo = [&](size_t ATo) {
    if (ATo == i) return;
    std::unique_ptr<TKObject> object = std::move(Objects[i]);
    // After the removal ATo is still the final index: B in A B C D moved from 1 to 3 leaves A C D,
    // and inserting at 3 gives A C D B. SelectedObject stays valid, since the object itself does
    // not move in memory.
    Objects.erase(Objects.begin() + std::ptrdiff_t(i));
    Objects.insert(Objects.begin() + std::ptrdiff_t(ATo), std::move(object));
  };
  switch (AType) {
    case 0:
      moveTo(n - 1);
      break;
    case 3:
      moveTo(0);
      break;
    case 1: {
      if (i + 1 >= n || !Placed(SelectedObject)) break;
      const TKIntRect box = SceneBox(SelectedObject);
      // Stays at the top index when nothing above overlaps.
      size_t target = n - 1;
      for (size_t j = i + 1; j < n; ++j)
        if (Placed(Objects[j].get()) && Overlap(box, SceneBox(Objects[j].get()))) {
          target = j;
          break;
        }
      // Just above the object it overlaps: that one and those between move down by one.
      moveTo(target);
      break;
    }
    case 2: {
      if (i == 0 || !Placed(SelectedObject)) break;
      const TKIntRect box = SceneBox(SelectedObject);
      // The mirror of case 1: from index 4 with an overlap at 2 the object goes to 2 and the
      // former 2 and 3 move up. Without an overlap it goes to the bottom.
      size_t target = 0;
      for (size_t j = i; j-- > 0;)
        if (Placed(Objects[j].get()) && Overlap(box, SceneBox(Objects[j].get()))) {
          target = j;
          break;
        }
      moveTo(target);
      break;
    }
    default:
      break;
  }
}

// APos counts from 1 among the objects visible in the scene, and stays -1 when the selected one is
// not among them.
void TKProject::HelperArrange(int& APos, int& ATotal) {
  APos = -1;
  ATotal = 0;
  for (const auto& object : Objects) {
    if (!object->IsVisibleInScene()) continue;
    ++ATotal;
    if (object.get() == SelectedObject) APos = ATotal;
  }
}

void TKProject::ComputeSceneHelperLines() {
  TKObject* selected = SelectedObject;
  // IsLiveObject comes before the first call on the object, as the pointer must not be used if the
  // project no longer holds it.
  if (!selected || selected == this || !IsLiveObject(selected) || !selected->HasPlacement()) return;
  IKPaintModels* m = PaintModels();
  TKPropBase* placement = selected->GetProperty(ptPlacement, false);
  const auto& add = EditorHooks.AddSceneHelperLine;
  if (!m || !placement || !add) return;
  const D2D1_POINT_2F P = m->Position(placement);
  D2D1_POINT_2F Q;
  if (selected->GetPreviousPosition(Q))
    add(Q.x, Q.y, P.x, P.y, float(Round(double(P.x) - Q.x)), float(Round(double(P.y) - Q.y)), true);
  if (selected->GetNextPosition(Q))
    add(P.x, P.y, Q.x, Q.y, float(Round(double(P.x) - Q.x)), float(Round(double(P.y) - Q.y)), true);
  for (const auto& object : Objects) {
    if (!object->IsVisibleInScene()) continue;
    TKPropBase* other = object->GetProperty(ptPlacement, false);
    if (!other) continue;
    const D2D1_POINT_2F O = m->Position(other);
    const int64_t dx = Round(double(P.x) - O.x), dy = Round(double(P.y) - O.y);
    // Being close on one axis is enough: (100, 50) and (115, 400) differ by -15 and -350 and get a
    // line. The distances are rounded first, so 20.4 still counts.
    if (std::llabs(dx) <= 20 || std::llabs(dy) <= 20) add(P.x, P.y, O.x, O.y, float(dx), float(dy), false);
  }
}

void TKProject::ComputeTimeLineHelperLines(int32_t ATime) {
  const auto& add = EditorHooks.AddTimelineHelperLine;
  if (!add) return;
  IKPaintModels* m = PaintModels();
  auto duration = [&](TKPropBase* ATransition) -> int64_t {
    return ATransition && m ? m->TransitionDuration(ATransition) : 0;
  };
  for (const auto& object : Objects) {
    TKObject* o = object.get();
    // The selected object would match its own edges.
    if (o == SelectedObject) continue;
    const int64_t start = o->TimeStart(), end = o->TimeEnd(), t = ATime;
    const bool trIn = o->TrIn() && o->TrIn()->GetChecked();
    const bool trOut = o->TrOut() && o->TrOut()->GetChecked();
    // The inner ends of the transitions count as well: an object from 1000 to 5000 with 500 at
    // both sides answers to 1000, 1500, 4500 and 5000. One match is enough, so an object adds one
    // guide at most.
    if (t == start || t == end || (trIn && t == start + duration(o->TrIn())) ||
        (trOut && t == end - duration(o->TrOut()))) {
      add(ATime);
      continue;
    }
    const TKTransformations& keyframes = std::as_const(*o).Transformations();  // read only: no change
    for (size_t k = 1; k < keyframes.size(); ++k) {
      // Keyframe times count from the object's start: start 1000, Time 800 and AnimateDuration 300
      // give guides at 1500, where the movement begins, and 1800, where it ends.
      const int64_t T = start + keyframes[k].Time;
      if (t == T - keyframes[k].AnimateDuration || t == T) {
        add(ATime);
        break;
      }
    }
  }
}
