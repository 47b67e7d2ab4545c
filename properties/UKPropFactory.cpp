/*
 * Connects property kinds to their classes and hands that knowledge to the document model as
 * function pointers, so the model can make properties without including their headers. Create
 * makes a new object for a kind, while ClipboardProperty reaches into the application clipboard
 * for the few kinds that have a typed copy there. RegisterPropertyModels installs both and then
 * runs the other registrations.
 */
#include "properties/UKPropFactory.h"

#include "foundation/UKClipboard.h"
#include "properties/UCursorReader.h"
#include "properties/UKPropAudio.h"
#include "properties/UKPropAudioTTS.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropBackgroundFill.h"
#include "properties/UKPropBlur.h"
#include "properties/UKPropCaption.h"
#include "properties/UKPropChromaKey.h"
#include "properties/UKPropClosedCaptioning.h"
#include "properties/UKPropColorAdjust.h"
#include "properties/UKPropCursor.h"
#include "properties/UKPropEffect.h"
#include "properties/UKPropFlipOpacity.h"
#include "properties/UKPropInteractivity.h"
#include "properties/UKPropKeystroke.h"
#include "properties/UKPropMask.h"
#include "properties/UKPropMultiSelect.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropProgressBar.h"
#include "properties/UKPropProjectSize.h"
#include "properties/UKPropShadow.h"
#include "properties/UKPropShape.h"
#include "properties/UKPropSketch.h"
#include "properties/UKPropText.h"
#include "properties/UKPropTextAnimation.h"
#include "properties/UKPropTextPath.h"
#include "properties/UKPropTransition.h"
#include "properties/UKPropVideoAction.h"
#include "properties/UKPropZoomAndPan.h"
#include "properties/UKPropZoomSource.h"

namespace {

// Each call makes a fresh object with its constructor's defaults, and the caller owns it. A new
// property kind needs a case here, otherwise it falls to the default and no object is made.
std::unique_ptr<TKPropBase> Create(TKPropertyType APropertyType) {
  switch (APropertyType) {
    case ptProjectSize: return std::make_unique<TKPropProjectSize>();
    case ptPlacement: return std::make_unique<TKPropPlacement>();
    case ptShape: return std::make_unique<TKPropShape>();
    case ptBackgroundFill: return std::make_unique<TKPropBackgroundFill>();
    case ptBackgroundBorder: return std::make_unique<TKPropBackgroundBorder>();
    case ptShadow: return std::make_unique<TKPropShadow>();
    case ptZoomAndPan: return std::make_unique<TKPropZoomAndPan>();
    case ptColorAdjust: return std::make_unique<TKPropColorAdjust>();
    // The incoming and outgoing transitions have a class each, as do ptAudio and ptAudioV, so the
    // kinds must not be swapped or merged.
    case ptTrIn: return std::make_unique<TKPropTransitionIn>();
    case ptTrOut: return std::make_unique<TKPropTransitionOut>();
    case ptMask: return std::make_unique<TKPropMask>();
    case ptChromaKey: return std::make_unique<TKPropChromaKey>();
    case ptEffect: return std::make_unique<TKPropEffect>();
    case ptFlipOpacity: return std::make_unique<TKPropFlipOpacity>();
    case ptCursor: return std::make_unique<TKPropCursor>();
    case ptAudio: return std::make_unique<TKPropAudio>();
    case ptText: return std::make_unique<TKPropText>();
    case ptSketch: return std::make_unique<TKPropSketch>();
    case ptZoomSource: return std::make_unique<TKPropZoomSource>();
    case ptTextPath: return std::make_unique<TKPropTextPath>();
    case ptTransitionObj: return std::make_unique<TKPropTransitionObj>();
    case ptAudioTTS: return std::make_unique<TKPropAudioTTS>();
    case ptTextAnimation: return std::make_unique<TKPropTextAnimation>();
    case ptInteractivity: return std::make_unique<TKPropInteractivity>();
    case ptVideoAction: return std::make_unique<TKPropVideoAction>();
    case ptMultiSelect: return std::make_unique<TKPropMultiSelect>();
    case ptAudioV: return std::make_unique<TKPropAudioV>();
    case ptKeystroke: return std::make_unique<TKPropKeystroke>();
    case ptClosedCaptioning: return std::make_unique<TKPropClosedCaptioning>();
    case ptCaption: return std::make_unique<TKPropCaption>();
    case ptProgressBar: return std::make_unique<TKPropProgressBar>();
    case ptBlur: return std::make_unique<TKPropBlur>();
    // Callers have to expect null for these kinds.
    default: return nullptr;  // the name header, the canvas background, the marker, the end mark
  }
}

// Returns the clipboard's copy as a base pointer, making a default one first if the slot is empty
// and ACreate is set. With ACreate false an empty slot gives null, so a caller can test for a copy
// without making one. The clipboard keeps ownership, so the pointer must not be deleted and lasts
// only as long as the slot holds that object.
template <class T>
TKPropBase* ClipboardCopy(TKClipboardCopy<T>& ACopy, bool ACreate) {
  if (!ACopy && ACreate) ACopy.reset(new T);
  return ACopy.get();
}

// Picks the clipboard slot that belongs to a kind. A kind without a slot gives null even when
// ACreate is true.
TKPropBase* ClipboardProperty(TKPropertyType APropertyType, bool ACreate) {
  switch (APropertyType) {
    case ptTrIn: return ClipboardCopy(AppClipboard.TrIn, ACreate);
    case ptTrOut: return ClipboardCopy(AppClipboard.TrOut, ACreate);
    case ptAudioV: return ClipboardCopy(AppClipboard.AudioV, ACreate);
    default: return nullptr;
  }
}

}  // namespace

void RegisterPropertyModels() {
  // Deleting needs the complete class, and the headers of these three are included here. The
  // deleters are set before the model gets ClipboardProperty, because a copy made through it must
  // be destroyed through them later. A new typed slot needs a deleter here and a case in
  // ClipboardProperty.
  TKClipboardCopy<TKPropTransitionIn>::Deleter = [](TKPropTransitionIn* AProp) { delete AProp; };
  TKClipboardCopy<TKPropTransitionOut>::Deleter = [](TKPropTransitionOut* AProp) { delete AProp; };
  TKClipboardCopy<TKPropAudioV>::Deleter = [](TKPropAudioV* AProp) { delete AProp; };
  TKPropertyModels models;
  models.Create = &Create;
  models.ClipboardProperty = &ClipboardProperty;
  // From here on the document model can make properties through the two functions.
  SetPropertyModels(models);
  RegisterPaintModels();
  RegisterEditModels();
  RegisterCursorClicks();
}
