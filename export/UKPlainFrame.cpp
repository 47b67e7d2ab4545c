#include "export/UKPlainFrame.h"

#include "media/UVideoReader.h"
#include "media/UVideoReaderMF.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "objects/UKVideo.h"
#include "properties/UKPropFlipOpacity.h"
#include "properties/UKPropMask.h"
#include "properties/UKPropPlacement.h"

namespace {

// Objects that paint nothing on the scene, whatever their time.
bool PaintsNothing(TKObjectType AType) { return AType == otAudio || AType == otAudioTTS || AType == otVideoAction; }

bool SpansNow(const TKObject& AObject) {
  return AObject.TimePosition() >= AObject.TimeStart() && AObject.TimePosition() <= AObject.TimeEnd();
}

// The clip's own in or out transition running now, by the same test the composition makes.
bool TransitionRuns(const TKObject& AClip) {
  IKPaintModels* models = PaintModels();
  const int64_t p = AClip.TimePosition();
  if (TKPropBase* in = AClip.TrIn(); in && in->GetChecked()) {
    if (!models) return true;
    if (p < int64_t(AClip.TimeStart()) + models->TransitionDuration(in)) return true;
  }
  if (TKPropBase* out = AClip.TrOut(); out && out->GetChecked()) {
    if (!models) return true;
    if (p > int64_t(AClip.TimeEnd()) - models->TransitionDuration(out)) return true;
  }
  return false;
}

// Whether every property of the clip leaves its picture as decoded and puts it at the frame's
// top-left corner at its own size. Properties that only speak to the page or the sound pass, and
// the shadow, which lies under the opaque picture, and the text's path without the text; the placement and the flip (which have no check
// box) and the mask pass at rest; every other kind must be off.
bool PropertiesAtRest(TKVideo& AClip, int AWidth, int AHeight) {
  for (int kind = ptBase + 1; kind < ptEnd; ++kind) {
    const auto type = TKPropertyType(kind);
    TKPropBase* p = AClip.GetProperty(type, false);
    if (!p) continue;
    switch (type) {
      case ptName:
      case ptAudio:
      case ptAudioV:
      case ptHTMLMarker:
      case ptInteractivity:
      // Drawn under the picture, which covers it whole and is opaque.
      case ptShadow:
      // Only lays out the clip's text, which must be off.
      case ptTextPath:
        continue;
      case ptPlacement: {
        auto* placement = dynamic_cast<TKPropPlacement*>(p);
        if (!placement) return false;
        const D2D1_POINT_2F at = placement->Position();
        const D2D1_SIZE_F size = placement->GetScaledSize();
        if (at.x != 0 || at.y != 0 || placement->HasRotations() || placement->Opacity() != 1 ||
            size.width != float(AWidth) || size.height != float(AHeight))
          return false;
        continue;
      }
      case ptMask: {
        // A new clip's mask is on: a square-cornered rectangle of the picture's own box cuts nothing.
        auto* mask = dynamic_cast<TKPropMask*>(p);
        if (!mask || (mask->GetChecked() && (mask->ShapeName() != QLatin1String("Rectangle") || mask->Roundness() != 0)))
          return false;
        continue;
      }
      case ptFlipOpacity: {
        auto* flip = dynamic_cast<TKPropFlipOpacity*>(p);
        if (!flip || flip->FlipH() || flip->FlipV() || flip->Opacity() != 1) return false;
        continue;
      }
      default:
        if (p->GetChecked()) return false;
    }
  }
  return true;
}

}  // namespace

TKVideo* PlainClipAt(TKProject& AProject, int AWidth, int AHeight) {
  int32_t w = 0, h = 0;
  AProject.GetProjectSize(w, h);
  if (w != AWidth || h != AHeight || AWidth < 1 || AHeight < 1) return nullptr;
  if (TKPropBase* bar = AProject.GetProperty(ptProgressBar, false); bar && bar->GetChecked()) return nullptr;
  TKVideo* clip = nullptr;
  for (const auto& object : AProject.Objects) {
    if (PaintsNothing(object->ObjectType()) || !SpansNow(*object)) continue;
    // Transitions and captions are painted whether visible or not.
    const bool painted =
        object->Visibility() || object->ObjectType() == otTransition || object->ObjectType() == otCaption;
    if (!painted) continue;
    if (clip || object->ObjectType() != otVideo) return nullptr;
    clip = dynamic_cast<TKVideo*>(object.get());
    if (!clip) return nullptr;
  }
  if (!clip || clip->Transformations().size() != 1 || clip->InAnimation() || TransitionRuns(*clip)) return nullptr;
  const TVideoReaderEx* reader = clip->Reader();
  // Decoded pictures of the clip's own size only: an animation or a recording has its own reader.
  if (!reader || !reader->IsValid() || !dynamic_cast<TVideoReaderMF*>(reader->Reader()) ||
      reader->GetWidth() != AWidth || reader->GetHeight() != AHeight)
    return nullptr;
  return PropertiesAtRest(*clip, AWidth, AHeight) ? clip : nullptr;
}

std::unique_ptr<TMFSourceSample> PlainClipPicture(TKVideo& AClip, int AWidth, int AHeight) {
  const TVideoReaderEx* reader = AClip.Reader();
  auto* decoder = reader ? dynamic_cast<TVideoReaderMF*>(reader->Reader()) : nullptr;
  if (!decoder) return nullptr;
  const TMFSourceSample* picture =
      decoder->GetPicture(MF_SOURCE_READER_FIRST_VIDEO_STREAM, AClip.GetMediaTime(AClip.TimePosition()));
  if (!picture || !picture->IsVideo() || picture->Format() != MFVideoFormat_I420 || picture->Width() != AWidth ||
      picture->Height() != AHeight || picture->Matrix() != mxBT709 || picture->FullRange())
    return nullptr;
  return picture->Clone();
}
