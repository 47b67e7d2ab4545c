/*
 * Keeps one timeline object: its span in project time, a list of keyframes with a property set
 * each, and the transition and audio properties that belong to the object as a whole. Keyframe
 * times count from FTimeStart and mark where an animation ends. SetTimePosition turns a project
 * time into the current keyframe index and FInAnimation; GetProperty, the ease methods and the
 * deletion work from these two, so the position has to be set again after the keyframes change.
 * Saving and loading carry the same data through an "Object" element, with the keyframes handled
 * one at a time.
 */
#include "model/UKObject.h"

#include "foundation/UKClipboard.h"
#include "foundation/UKEasing.h"
#include "foundation/UKMath.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTimeTexts.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"

#include <algorithm>
#include <limits>

int32_t TKObject::NextUniqueID = 1;

namespace {

// Sums of times are formed in 64 bits and held at the int32 limits here, so a start near the upper
// limit plus a duration cannot wrap to a negative time.
int32_t ClampToInt32(int64_t AValue) {
  return int32_t(std::clamp<int64_t>(AValue, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

const QString sObject = QStringLiteral("Object");
const QString sTransitions = QStringLiteral("Transitions");
const QString sAudio = QStringLiteral("Audio");
const QString sTransformations = QStringLiteral("Transformations");
const QString sTransformation = QStringLiteral("Transformation");
const QString sType = QStringLiteral("Type");

}  // namespace

TKObject::TKObject(TKProject* AProject, TKObjectType AObjectType) : FObjectType(AObjectType), FProject(AProject) {
  UniqueID = NextUniqueID++;
  // A project is a TKObject too and may be passed as its own AProject. It is then still under
  // construction, so the id, the position and the track must not be asked of it.
  const bool isProjectItself = AProject == nullptr || AObjectType == otProject || static_cast<TKObject*>(AProject) == this;
  if (!isProjectItself) FObjectId = AProject->GetNextId(AObjectType);

  // This can run before the times below are set, because a first keyframe is put at 0 whatever the
  // span is. FObjectType must already hold, as it selects the property set.
  AddNewTransformation(0);
  FTransformationsIndex = 0;

  const int32_t start = isProjectItself ? 0 : AProject->TimePosition();
  FTimeStart = start;
  // The default duration is in seconds: a start of 2000 and a duration of 5 give an end of 7000.
  FTimeEnd = ClampToInt32(int64_t(start) + int64_t(Settings.DefaultObjectDuration) * 1000);
  FTrack = 0;
  // The track is chosen for a span, so both times have to be set first.
  if (!isProjectItself) FTrack = AProject->GetNextTrack(FTimeStart, FTimeEnd);

  FTimePosition = start;
  FTransformationsIndex = 0;
  FInAnimation = false;

  FTrIn = NewPropertyOfType(ptTrIn);
  FTrOut = NewPropertyOfType(ptTrOut);
  FAudioV = NewPropertyOfType(ptAudioV);
  // A scratch set that GetProperty blends into, kept apart from the keyframes so that an animation
  // does not overwrite their stored values.
  m_animation_prop = NewPropertySet();
}

TKObject::~TKObject() = default;

std::unique_ptr<TKPropList> TKObject::NewPropertySet() const {
  auto set = std::make_unique<TKPropList>();
  // A kind outside the known ones uses the base's row, which keeps the table index in range.
  const TKObjectType kind = IsObjectType(FObjectType) ? FObjectType : otBase;
  set->CreateObjectProperties(ObjectPropertyTable[kind], kind);
  return set;
}

// Null for an index outside the list, so callers may pass the current index plus or minus one
// without a check of their own.
TKPropList* TKObject::KeyframeProperties(int AIndex) const {
  if (AIndex < 0 || size_t(AIndex) >= FTransformations.size()) return nullptr;
  return FTransformations[size_t(AIndex)].Properties.get();
}

// Keyframes are left alone, since their times count from the start and not from the end.
void TKObject::SetTimeEnd(int32_t AValue) {
  FTimeEnd = SnapToFrame(AValue);
  Changed();
}

// ---- virtual operations of the base ----

void TKObject::ApplyInOutTransition(ID2D1Image AInput, float APosX, float APosY, float AWidth, float AHeight,
                                    TD2D_MATRIX_3X2_F& TrTransform, float& TrOpacity, float& TrRotation,
                                    ID2D1Image& TrOutput) {
  // The neutral answer comes first: without paint models, or outside both ranges, the input passes
  // through unchanged.
  TrTransform = TD2D_MATRIX_3X2_F::Identity();
  TrOpacity = 1;
  TrRotation = 0;
  TrOutput = AInput;
  IKPaintModels* m = PaintModels();
  if (!m) return;
  int32_t projW = 0, projH = 0;
  if (FProject) FProject->GetProjectSize(projW, projH);
  // Held in 64 bits so that the sums and differences with the durations below cannot overflow.
  const int64_t p = FTimePosition;
  // Where both ranges hold (a short object), only the in transition runs.
  TKPropBase* in = FTrIn.get();
  const int64_t inDuration = in ? m->TransitionDuration(in) : 0;
  // Progress runs from 0 at the start towards 1: with a start of 1000 and a duration of 500,
  // position 1250 gives 0.5. The test for a positive duration also keeps the division valid.
  if (in && p < FTimeStart + inDuration && in->GetChecked() && inDuration > 0) {
    m->TransitionDraw(in, ptTrIn, AInput, float(double(p - FTimeStart) / double(inDuration)), APosX, APosY, AWidth,
                      AHeight, float(projW), float(projH), TrTransform, TrOpacity, TrRotation, TrOutput);
    return;
  }
  TKPropBase* out = FTrOut.get();
  // The out range is counted back from the end: with an end of 5000 and a duration of 500,
  // position 4750 gives 0.5. Position 4500 itself is still outside, 5000 gives 1.
  const int64_t outDuration = out ? m->TransitionDuration(out) : 0;
  if (out && p > FTimeEnd - outDuration && out->GetChecked() && outDuration > 0)
    m->TransitionDraw(out, ptTrOut, AInput, float(double(p - (FTimeEnd - outDuration)) / double(outDuration)), APosX,
                      APosY, AWidth, AHeight, float(projW), float(projH), TrTransform, TrOpacity, TrRotation, TrOutput);
}

// The base has nothing to load and answers true; the operations below it do nothing or return an
// empty value until a kind overrides them.
bool TKObject::LoadMedia(const QString&, int&, int&, const QString&) { return true; }
void TKObject::PaintOnScene(bool, bool) {}
void TKObject::CreateCursorBitmap(int, int) {}
QString TKObject::SaveToFile(const QString&) { return QString(); }
QString TKObject::OpenFromFile(const QString&) { return QString(); }
void TKObject::SplitObject(TKObject*, bool) {}
void TKObject::TrimObject(TKObject*, bool) {}
void TKObject::TrimProject(bool) {}
void TKObject::MoveZoomSource(float, float) {}
void TKObject::PrepareAudioToPlay(int) {}
void TKObject::AddAudioToVideoExporter(TKAudioExporter*) {}
int TKObject::GetMediaTime(int) { return 0; }

// Both ends belong to the span, so the object still shows at exactly FTimeEnd.
bool TKObject::IsVisibleInScene() {
  return FTimeStart <= FTimePosition && FTimePosition <= FTimeEnd && FHasPlacement && FVisibility;
}

QString TKObject::GetText() {
  for (const TKPropertyType kind : {ptText, ptCaption})
    if (const auto* text = dynamic_cast<const IKTextModel*>(GetProperty(kind, true))) return text->GetText();
  return QString();
}

// ---- times and keyframes ----

void TKObject::SetTimeStart(int32_t AStartTime) {
  // An unchanged start returns before Changed() and before any keyframe is snapped again.
  if (AStartTime == FTimeStart) return;
  Changed();
  const int64_t oldStart = FTimeStart;
  FTimeStart = SnapToFrame(AStartTime);
  // Keyframes keep their place in project time, so their relative times shift against the start.
  // Moving the start from 1000 to 1500 turns a keyframe at 2000 into one at 1500, at project time
  // 3000 both before and after. Keyframe 0 is skipped because it stays at the object's start.
  for (size_t k = 1; k < FTransformations.size(); ++k) {
    TKTransformation& t = FTransformations[k];
    t.Time = SnapToFrame(ClampToInt32(oldStart + t.Time - AStartTime));
  }
}

// Inserts a keyframe at ATime, counted from the object's start and limited to its length, with the
// properties of the keyframe before it. With keyframes at 0, 1000 and 3000, a time of 2000 gives
// index 2. Nothing is ever inserted before keyframe 0. The current index and FInAnimation stay as
// they were until SetTimePosition runs.
void TKObject::AddNewTransformation(int32_t ATime) {
  Changed();
  const size_t n = FTransformations.size();
  int64_t t = std::max<int64_t>(ATime, 0);
  t = std::min<int64_t>(t, int64_t(FTimeEnd) - FTimeStart);
  size_t index = 0;
  if (n == 0) {
    t = 0;
  } else if (n == 1) {
    index = 1;
  } else {
    // After the last keyframe at or before t: a newer keyframe at an equal time goes after the older.
    index = n;
    while (index > 1 && FTransformations[index - 1].Time > t) --index;
  }
  TKTransformation keyframe;
  keyframe.Properties = NewPropertySet();
  keyframe.Time = ClampToInt32(t);
  keyframe.AnimateDuration = Settings.DefaultAnimationDuration;
  keyframe.Ease = 0;
  // The insertion may move the list, so references to its elements do not survive it; the property
  // sets are separate allocations and keep their addresses.
  auto it = FTransformations.insert(FTransformations.begin() + std::ptrdiff_t(index), std::move(keyframe));
  if (index > 0) it->Properties->CopyFrom(FTransformations[index - 1].Properties.get());
}

bool TKObject::CanAddTransformation() const {
  if (!FCanAddAnimation || FInAnimation || FTransformations.empty()) return false;
  // The index can be out of date after a deletion or a clearing, hence the clamp.
  const size_t index = size_t(std::clamp<int64_t>(FTransformationsIndex, 0, int64_t(FTransformations.size()) - 1));
  // The new animation has to fit between the current keyframe and the position with 33 ms to
  // spare: a default duration of 500 needs a distance of at least 533.
  return int64_t(FTimePosition) - FTimeStart - FTransformations[index].Time >=
         int64_t(Settings.DefaultAnimationDuration) + 33;
}

// Removes the keyframe the running animation leads to, which is the one after the current index.
// Outside an animation it does nothing, and keyframe 0 cannot be removed this way.
void TKObject::DeleteCurrentTransformation() {
  if (!FInAnimation || FTransformationsIndex < 0) return;
  const size_t next = size_t(FTransformationsIndex) + 1;
  if (next >= FTransformations.size()) return;
  Changed();
  FTransformations.erase(FTransformations.begin() + std::ptrdiff_t(next));
  // Finds the index and FInAnimation again for the shortened list.
  SetTimePosition(FTimePosition);
}

// Leaves the object without keyframes, where GetProperty returns null. The caller has to add one
// afterwards, as OpenFromXMLParts does.
void TKObject::ClearTransformations() {
  Changed();
  FTransformations.clear();
}

// An animation's ease is stored with the keyframe it leads to, so the next keyframe is read.
// Outside an animation the answer is 0.
int32_t TKObject::GetCurrentTransformationEase() const {
  if (FInAnimation && FTransformationsIndex >= 0 && size_t(FTransformationsIndex) + 1 < FTransformations.size())
    return FTransformations[size_t(FTransformationsIndex) + 1].Ease;
  return 0;
}

// Writes the value GetCurrentTransformationEase reads, in the keyframe after the current one;
// outside an animation no ease is stored.
void TKObject::SetCurrentTransformationEase(int32_t AEase) {
  Changed();
  if (FInAnimation && FTransformationsIndex >= 0 && size_t(FTransformationsIndex) + 1 < FTransformations.size())
    FTransformations[size_t(FTransformationsIndex) + 1].Ease = AEase;
}

// In project time, unlike the two methods below, which count from the object's start. An index
// without a keyframe gives the object's start.
int32_t TKObject::GetCurrentTransfTimeStart() const {
  if (!KeyframeProperties(FTransformationsIndex)) return FTimeStart;
  return ClampToInt32(int64_t(FTimeStart) + FTransformations[size_t(FTransformationsIndex)].Time);
}

// Where the first animation begins: a keyframe 1 at 2000 with a duration of 500 gives 1500. The
// result is negative when the duration exceeds the keyframe's time.
int32_t TKObject::GetFirstTransfStartTime() const {
  if (FTransformations.size() < 2) return 0;
  return ClampToInt32(int64_t(FTransformations[1].Time) - FTransformations[1].AnimateDuration);
}

int32_t TKObject::GetLastTransfEndTime() const { return FTransformations.empty() ? 0 : FTransformations.back().Time; }

// ---- values at the position ----

void TKObject::SetTimePosition(int32_t Value) {
  // The index and FInAnimation are reset first, then derived from the new position, so nothing of
  // the previous position remains.
  FTimePosition = Value;
  FTransformationsIndex = 0;
  FInAnimation = false;
  // A position before the object counts as its first moment.
  const int64_t r = std::max<int64_t>(int64_t(Value) - FTimeStart, 0);
  const size_t count = FTransformations.size();
  for (size_t k = 1; k < count; ++k) {
    const TKTransformation& t = FTransformations[k];
    // A keyframe holds from its own time up to, but not including, the next one's. Of two
    // keyframes at an equal time the earlier has an empty range, so the later one is chosen.
    if (FTransformations[k - 1].Time <= r && r < t.Time) {
      FTransformationsIndex = int32_t(k - 1);
      // The running animation's length on the frame grid, rounded down to whole frames.
      const int64_t frames = Trunc(double(t.AnimateDuration) * 30 / 1000);
      // A duration of 550 makes 16.5 frames, cut to 16, which is 533 ms. For a keyframe at 2000
      // the animation then runs from 1467 up to, but not including, 2000.
      const int64_t d = Trunc(double(frames) * 1000 / 30);
      if (t.Time - d <= r && r < t.Time) FInAnimation = true;
      return;
    }
  }
  // From the last keyframe's time on, that keyframe holds and no animation runs.
  FTransformationsIndex = count > 0 ? int32_t(count - 1) : 0;
}

// Returns the property at the current position: the keyframe's own one, or during an animation a
// blend with the next keyframe's. The object owns both. The blend lives in m_animation_prop and is
// overwritten by the next blend of the same type, so it should not be held on to or edited. With
// ForShowProperties the keyframe's own property is returned even during an animation.
TKPropBase* TKObject::GetProperty(TKPropertyType APropertyType, bool ForShowProperties) {
  const int count = int(FTransformations.size());
  if (count == 0) return nullptr;
  // Keyframes may have been removed since the index was last set.
  FTransformationsIndex = std::clamp(FTransformationsIndex, 0, count - 1);
  const int index = FTransformationsIndex;
  // the keyframe's own property is handed out to be written
  if (ForShowProperties) Changed();
  TKPropBase* p = FTransformations[size_t(index)].Properties->GetProperty(APropertyType);
  if (!FInAnimation || ForShowProperties || index == count - 1 || !p) return p;

  const TKTransformation& next = FTransformations[size_t(index) + 1];
  TKPropBase* n = next.Properties->GetProperty(APropertyType);
  TKPropBase* s = m_animation_prop->GetProperty(APropertyType);
  if (!n || !s) return p;

  const int64_t d = next.AnimateDuration;
  float f = 0;
  // With a start of 1000, the next keyframe at 2000 and a duration of 500, position 2750 gives
  // (1750 - 1500) / 500 = 0.5. The full duration is used here, not the one cut to whole frames, so
  // f can begin slightly above 0. A zero duration leaves f at 0 and avoids the division.
  if (d != 0) f = float(double(int64_t(FTimePosition) - FTimeStart - (int64_t(next.Time) - d)) / double(d));
  const float e = float(ApplyEasing(f, next.Ease, 0, 1));
  // One switched-on side is enough to blend, so a property can ease in from, or out to, a keyframe
  // where it is off.
  if (p->GetChecked() || n->GetChecked()) {
    s->SetChecked(true);
    p->EaseTo(e, n, s);
  } else {
    s->SetChecked(false);
    // A model without interpolation shows the earlier keyframe's values, switched off or not.
    if (!p->HasEaseTo()) p->EaseTo(e, n, s);
  }
  return s;
}

// The span ends where the next animation begins, not at the next keyframe. With a start of 1000
// and the next keyframe at 2000 lasting 500, keyframe 0 covers 1000 to 2500. The last keyframe
// lasts until FTimeEnd.
QString TKObject::GetCurrentIndexTimeSpan() const {
  const int count = int(FTransformations.size());
  if (count == 0) return FormatTimeFrames(FTimeStart) + QStringLiteral(" - ") + FormatTimeFrames(FTimeEnd);
  const int index = std::clamp(FTransformationsIndex, 0, count - 1);
  const int32_t start = ClampToInt32(int64_t(FTimeStart) + FTransformations[size_t(index)].Time);
  int32_t end = FTimeEnd;
  if (index < count - 1) {
    const TKTransformation& next = FTransformations[size_t(index) + 1];
    end = ClampToInt32(int64_t(FTimeStart) + next.Time - next.AnimateDuration);
  }
  return FormatTimeFrames(start) + QStringLiteral(" - ") + FormatTimeFrames(end);
}

// ATime counts from the object's start. The lookup leaves the current position and index untouched
// and returns the keyframe's own property without blending; a negative time uses keyframe 0.
TKPropBase* TKObject::GetCursorPropertyAtTime(int32_t ATime) const {
  const size_t count = FTransformations.size();
  if (count == 0) return nullptr;
  size_t index = 0;
  if (ATime >= 0) {
    if (ATime >= FTransformations.back().Time) {
      index = count - 1;
    } else {
      for (size_t k = 0; k + 1 < count; ++k)
        if (FTransformations[k].Time <= ATime && ATime < FTransformations[k + 1].Time) {
          index = k;
          break;
        }
    }
  }
  return FTransformations[index].Properties->GetProperty(ptCursor);
}

namespace {
// Answers false, with APosition left as it was, when there is no set or its placement property is
// missing or does not implement IKPlacementModel.
bool PlacementPosition(const TKPropList* ASet, D2D1_POINT_2F& APosition) {
  if (!ASet) return false;
  const auto* placement = dynamic_cast<const IKPlacementModel*>(ASet->GetProperty(ptPlacement));
  if (!placement) return false;
  APosition = placement->GetPosition();
  return true;
}
}  // namespace

bool TKObject::GetPreviousPosition(D2D1_POINT_2F& APosition) const {
  if (FTransformationsIndex <= 0) return false;
  return PlacementPosition(KeyframeProperties(FTransformationsIndex - 1), APosition);
}

// After the last keyframe KeyframeProperties gives null, which ends as false here.
bool TKObject::GetNextPosition(D2D1_POINT_2F& APosition) const {
  if (FTransformationsIndex < 0) return false;
  return PlacementPosition(KeyframeProperties(FTransformationsIndex + 1), APosition);
}

// ---- properties through the in-application clipboard ----

void TKObject::CopyCurrentPropertiesToClipBoard() {
  TKClipboardCopy<TKPropList>::Deleter = [](TKPropList* AList) { delete AList; };
  const auto clipboardProperty = PropertyModels().ClipboardProperty;
  try {
    // A failure while the old contents are replaced is swallowed, and the copying below still goes
    // ahead.
    AppClipboard.PropList.reset();
    if (clipboardProperty)
      for (const TKPropertyType kind : {ptTrIn, ptTrOut, ptAudioV}) clipboardProperty(kind, true);
  } catch (const std::exception&) {
  }

  auto set = NewPropertySet();
  // Copies the keyframe's own values, not the blend that an animation shows at this position.
  set->CopyFrom(KeyframeProperties(std::clamp(FTransformationsIndex, 0, int(FTransformations.size()) - 1)));
  // The clipboard takes ownership of the new set.
  AppClipboard.PropList.reset(set.release());

  if (clipboardProperty) {
    try {
      // The first list holds the sources, the second the targets in the same order; pasting runs
      // the same call the other way round.
      RoundTripProperties({FTrIn.get(), FTrOut.get(), FAudioV.get()},
                          {clipboardProperty(ptTrIn, false), clipboardProperty(ptTrOut, false),
                           clipboardProperty(ptAudioV, false)});
    } catch (const std::exception&) {
    }
  }
  AppClipboard.Marker = FMarker;
}

// Pastes the chosen kinds into the current keyframe and the object's own properties. When the
// clipboard lacks the list or one of its three properties, it returns before anything is changed.
void TKObject::PastePropertiesFromClipboard(const TKPropertiesChecked& AProps) {
  const auto clipboardProperty = PropertyModels().ClipboardProperty;
  if (!clipboardProperty || !AppClipboard.PropList) return;
  TKPropBase* trIn = clipboardProperty(ptTrIn, false);
  TKPropBase* trOut = clipboardProperty(ptTrOut, false);
  TKPropBase* audioV = clipboardProperty(ptAudioV, false);
  if (!trIn || !trOut || !audioV) return;
  Changed();
  try {
    if (TKPropList* current = KeyframeProperties(std::clamp(FTransformationsIndex, 0, int(FTransformations.size()) - 1)))
      current->PasteFrom(AppClipboard.PropList.get(), AProps);
    // A null target marks a kind that was not chosen and keeps the two lists aligned.
    RoundTripProperties({trIn, trOut, audioV}, {AProps[ptTrIn] ? FTrIn.get() : nullptr,
                                               AProps[ptTrOut] ? FTrOut.get() : nullptr,
                                               AProps[ptAudioV] ? FAudioV.get() : nullptr});
    if (AProps[ptHTMLMarker]) FMarker = AppClipboard.Marker;
    LastIndexShowProperties = -1;
  } catch (const std::exception&) {
    // The paste ends here; what was pasted stays.
  }
}

// ---- the "Object" element ----

TXmlNode TKObject::SaveToXML(TXmlNode AXMLNode) {
  TXmlNode node = SaveHeadToXML(AXMLNode);
  TXmlNode transformations = node.ChildNode(sTransformations);
  for (const TKTransformation& t : FTransformations) SaveKeyframeToXML(t, transformations.AddChild(sTransformation));
  return node;
}

TXmlNode TKObject::SaveStreamedToXML(TXmlNode AXMLNode) const {
  TXmlNode node = SaveHeadToXML(AXMLNode);
  // The callback reads FTransformations whenever an element is asked for, so the object must live,
  // and its keyframes stay unchanged, until the last one has been written.
  node.ChildNode(sTransformations)
      .SetStreamedChildren(sTransformation, FTransformations.size(),
                           [this](size_t i, TXmlNode AElement) { SaveKeyframeToXML(FTransformations[i], AElement); });
  return node;
}

// Writes everything except the keyframes, so both ways of saving produce the same head and differ
// only in how they fill "Transformations".
TXmlNode TKObject::SaveHeadToXML(TXmlNode AXMLNode) const {
  TXmlNode node = AXMLNode.AddChild(sObject);
  node.SetAttribute(QStringLiteral("Version"), int32_t(1));
  node.SetAttribute(sType, int32_t(FObjectType));
  node.SetAttribute(QStringLiteral("Id"), FObjectId);
  node.SetAttribute(QStringLiteral("Name"), FObjectName);
  node.SetAttribute(QStringLiteral("Marker"), FMarker);
  node.SetAttribute(QStringLiteral("Visibility"), FVisibility);
  node.SetAttribute(QStringLiteral("TimeStart"), FTimeStart);
  node.SetAttribute(QStringLiteral("TimeEnd"), FTimeEnd);
  node.SetAttribute(QStringLiteral("Track"), FTrack);
  node.SetAttribute(QStringLiteral("MediaName"), FMediaName);
  node.SetAttribute(QStringLiteral("MediaOffset"), FMediaOffset);
  node.SetAttribute(QStringLiteral("MediaStart"), FMediaStart);
  node.SetAttribute(QStringLiteral("MediaEnd"), FMediaEnd);
  node.SetAttribute(QStringLiteral("MediaSpeed"), FMediaSpeed);
  node.SetAttribute(QStringLiteral("CursorName"), FCursorName);
  node.SetAttribute(QStringLiteral("AudioName"), FAudioName);

  TXmlNode transitions = node.AddChild(sTransitions);
  if (FTrIn) FTrIn->SaveToXML(transitions);
  if (FTrOut) FTrOut->SaveToXML(transitions);
  TXmlNode audio = node.AddChild(sAudio);
  if (FAudioV) FAudioV->SaveToXML(audio);
  // This must stay the last child: TKDescriptionReader builds keyframes straight from the document
  // only when nothing follows them in the element, and otherwise keeps their texts in memory.
  node.AddChild(sTransformations);
  return node;
}

void TKObject::SaveKeyframeToXML(const TKTransformation& AKeyframe, TXmlNode AElement) const {
  AElement.SetAttribute(QStringLiteral("Time"), AKeyframe.Time);
  AElement.SetAttribute(QStringLiteral("Duration"), AKeyframe.AnimateDuration);
  AElement.SetAttribute(QStringLiteral("Ease"), AKeyframe.Ease);
  if (AKeyframe.Properties) AKeyframe.Properties->SaveToXML(AElement);
}

void TKObject::OpenFromXML(TXmlNode AXMLNode) {
  const QList<TXmlNode> keyframes = AXMLNode.ChildNode(sTransformations).ChildElements();
  // The lambda refers to the local list, which lives until the call returns.
  OpenFromXMLParts(AXMLNode, keyframes.size(), [&keyframes](qsizetype i) { return keyframes[i]; });
}

// Loads the object from its head and a source of keyframes. AKeyframe is called once per index in
// rising order, and each node is used up before the next call, as TKElementParts::Keyframe
// requires.
void TKObject::OpenFromXMLParts(TXmlNode AXMLNode, qsizetype AKeyframes,
                                const std::function<TXmlNode(qsizetype)>& AKeyframe) {
  if (AXMLNode.IsNull()) return;
  Changed();
  // The kind is settled before any keyframe is read, because NewPropertySet chooses its properties
  // by it.
  int32_t type = 0;
  // A kind the program does not know is not taken over; the object stays of its class's kind.
  if (AXMLNode.ReadAttribute(sType, type) && IsObjectType(type)) FObjectType = TKObjectType(type);
  AXMLNode.ReadAttribute(QStringLiteral("Id"), FObjectId);
  AXMLNode.ReadAttribute(QStringLiteral("Name"), FObjectName);
  AXMLNode.ReadAttribute(QStringLiteral("Marker"), FMarker);
  AXMLNode.ReadAttribute(QStringLiteral("Visibility"), FVisibility);
  // The times go straight into the fields, since SetTimeStart would snap the value and shift the
  // keyframes.
  AXMLNode.ReadAttribute(QStringLiteral("TimeStart"), FTimeStart);
  AXMLNode.ReadAttribute(QStringLiteral("TimeEnd"), FTimeEnd);
  AXMLNode.ReadAttribute(QStringLiteral("Track"), FTrack);
  AXMLNode.ReadAttribute(QStringLiteral("MediaName"), FMediaName);
  AXMLNode.ReadAttribute(QStringLiteral("MediaOffset"), FMediaOffset);
  AXMLNode.ReadAttribute(QStringLiteral("MediaStart"), FMediaStart);
  AXMLNode.ReadAttribute(QStringLiteral("MediaEnd"), FMediaEnd);
  AXMLNode.ReadAttribute(QStringLiteral("MediaSpeed"), FMediaSpeed);
  AXMLNode.ReadAttribute(QStringLiteral("CursorName"), FCursorName);
  AXMLNode.ReadAttribute(QStringLiteral("AudioName"), FAudioName);

  for (const TXmlNode& child : AXMLNode.ChildNode(sTransitions).ChildElements()) {
    int32_t kind = 0;
    if (!child.ReadAttribute(sType, kind)) continue;
    // Each transition is matched by its type and not by its place among the children; other types
    // are ignored.
    if (kind == ptTrIn && FTrIn) FTrIn->OpenFromXML(child, false);
    else if (kind == ptTrOut && FTrOut) FTrOut->OpenFromXML(child, false);
  }
  const QList<TXmlNode> audio = AXMLNode.ChildNode(sAudio).ChildElements();
  if (!audio.isEmpty() && FAudioV) FAudioV->OpenFromXML(audio.first(), false);

  // Drops the keyframes held so far, including the one the constructor made, so that the
  // document's are not appended to them.
  ClearTransformations();
  if (AKeyframes == 0) {
    AddNewTransformation(0);
    return;
  }
  try {
    for (qsizetype i = 0; i < AKeyframes; ++i) {
      const TXmlNode element = AKeyframe(i);
      TKTransformation keyframe;
      element.ReadAttribute(QStringLiteral("Time"), keyframe.Time);
      element.ReadAttribute(QStringLiteral("Duration"), keyframe.AnimateDuration);
      element.ReadAttribute(QStringLiteral("Ease"), keyframe.Ease);
      keyframe.Properties = NewPropertySet();
      keyframe.Properties->OpenFromXML(element);
      // Keyframes are kept in document order with their times as read.
      FTransformations.push_back(std::move(keyframe));
    }
  } catch (...) {
    // Every object keeps at least one keyframe, also when its element stops being readable.
    if (FTransformations.empty()) AddNewTransformation(0);
    throw;
  }
  // Comes last, when the media attributes and all keyframes are in place; an exception while
  // reading keyframes skips it.
  OpenMedia();
}
