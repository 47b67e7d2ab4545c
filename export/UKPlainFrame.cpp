#include "export/UKPlainFrame.h"

#include <cmath>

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

// Where the clip lies on the frame: its decoded picture, unturned and opaque, moved and scaled to a
// box of whole output pixels. ABase: the clip at the bottom, which must cover the frame at its own
// size; above it, a clip's box must lie within the frame on even pixels (the 4:2:0 planes' grid),
// and its shadow, which would show around it, must be off.
bool RestingBox(TKVideo& AClip, int AWidth, int AHeight, bool ABase, TKClipLayer& ALayer) {
  if (AClip.Transformations().size() != 1 || AClip.InAnimation() || TransitionRuns(AClip)) return false;
  const TVideoReaderEx* reader = AClip.Reader();
  // Decoded pictures only: an animation or a recording has its own reader.
  if (!reader || !reader->IsValid() || !dynamic_cast<TVideoReaderMF*>(reader->Reader())) return false;
  const int pictureW = reader->GetWidth(), pictureH = reader->GetHeight();
  if (pictureW < 1 || pictureH < 1) return false;
  ALayer = {&AClip, 0, 0, 0, 0};
  bool scaled = false;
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
      // Only lays out the clip's text, which must be off.
      case ptTextPath:
        continue;
      case ptShadow:
        // Drawn under the picture: hidden whole by a clip that covers the frame.
        if (!ABase && p->GetChecked()) return false;
        continue;
      case ptPlacement: {
        auto* placement = dynamic_cast<TKPropPlacement*>(p);
        if (!placement || placement->HasRotations() || placement->Opacity() != 1) return false;
        // The picture's box is centred on the position, the scene's centre at the frame's.
        const D2D1_POINT_2F at = placement->Position();
        const D2D1_SIZE_F size = placement->GetScaledSize();
        const double left = std::trunc(AWidth / 2.0) + double(at.x) - double(size.width) / 2;
        const double top = std::trunc(AHeight / 2.0) + double(at.y) - double(size.height) / 2;
        if (!(size.width >= 2 && size.height >= 2 && size.width <= float(AWidth) && size.height <= float(AHeight)))
          return false;
        ALayer.Width = int(size.width);
        ALayer.Height = int(size.height);
        if (float(ALayer.Width) != size.width || float(ALayer.Height) != size.height) return false;
        if (ABase) {
          if (at.x != 0 || at.y != 0 || ALayer.Width != AWidth || ALayer.Height != AHeight) return false;
        } else {
          if (!(left >= 0 && top >= 0 && left + ALayer.Width <= AWidth && top + ALayer.Height <= AHeight))
            return false;
          ALayer.X = int(left);
          ALayer.Y = int(top);
          if (double(ALayer.X) != left || double(ALayer.Y) != top ||
              ((ALayer.X | ALayer.Y | ALayer.Width | ALayer.Height) & 1) != 0)
            return false;
        }
        scaled = ALayer.Width != pictureW || ALayer.Height != pictureH;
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
  if (ALayer.Width == 0) return false;  // no placement
  if (!scaled) return true;
  // A picture of another size than its box is scaled to it only while the flip's scaling is on
  // (off, it is centred at its own size); the base must be its own size.
  auto* flip = dynamic_cast<TKPropFlipOpacity*>(AClip.GetProperty(ptFlipOpacity, false));
  return !ABase && flip && flip->Scale() && flip->ScaleProcAnimation == 0;
}

}  // namespace

bool ClipLayersAt(TKProject& AProject, int AWidth, int AHeight, std::vector<TKClipLayer>& ALayers) {
  ALayers.clear();
  int32_t w = 0, h = 0;
  AProject.GetProjectSize(w, h);
  if (w != AWidth || h != AHeight || AWidth < 1 || AHeight < 1) return false;
  if (TKPropBase* bar = AProject.GetProperty(ptProgressBar, false); bar && bar->GetChecked()) return false;
  // The objects in the order the scene paints them, the first at the bottom.
  for (const auto& object : AProject.Objects) {
    if (PaintsNothing(object->ObjectType()) || !SpansNow(*object)) continue;
    // Transitions and captions are painted whether visible or not.
    const bool painted =
        object->Visibility() || object->ObjectType() == otTransition || object->ObjectType() == otCaption;
    if (!painted) continue;
    auto* clip = object->ObjectType() == otVideo ? dynamic_cast<TKVideo*>(object.get()) : nullptr;
    TKClipLayer layer;
    if (!clip || !RestingBox(*clip, AWidth, AHeight, ALayers.empty(), layer)) {
      ALayers.clear();
      return false;
    }
    ALayers.push_back(layer);
  }
  return !ALayers.empty();
}

TKVideo* PlainClipAt(TKProject& AProject, int AWidth, int AHeight) {
  std::vector<TKClipLayer> layers;
  return ClipLayersAt(AProject, AWidth, AHeight, layers) && layers.size() == 1 ? layers[0].Clip : nullptr;
}

std::unique_ptr<TMFSourceSample> ClipPicture(TKVideo& AClip) {
  const TVideoReaderEx* reader = AClip.Reader();
  auto* decoder = reader ? dynamic_cast<TVideoReaderMF*>(reader->Reader()) : nullptr;
  if (!decoder) return nullptr;
  const TMFSourceSample* picture =
      decoder->GetPicture(MF_SOURCE_READER_FIRST_VIDEO_STREAM, AClip.GetMediaTime(AClip.TimePosition()));
  if (!picture || !picture->IsVideo() || picture->Format() != MFVideoFormat_I420 ||
      picture->Width() != reader->GetWidth() || picture->Height() != reader->GetHeight() ||
      picture->Matrix() != mxBT709 || picture->FullRange())
    return nullptr;
  return picture->Clone();
}

std::unique_ptr<TMFSourceSample> PlainClipPicture(TKVideo& AClip, int AWidth, int AHeight) {
  std::unique_ptr<TMFSourceSample> picture = ClipPicture(AClip);
  return picture && picture->Width() == AWidth && picture->Height() == AHeight ? std::move(picture) : nullptr;
}
