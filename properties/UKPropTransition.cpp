/*
 * Computes how a picture looks at one moment of its transition, as a transform, an opacity, a
 * rotation and an output image. Draw turns the position into e, the share of the picture that has
 * arrived, and k, the rest; GroupOf then maps the stored name to the branch that does the work.
 * Most branches set up a Direct2D effect, which Made creates on first need and keeps in its slot
 * for later calls. Some slots serve several branches, so a branch must set every value that
 * another may have left behind. Where an effect can't be made, the picture goes on without it.
 */
#include "properties/UKPropTransition.h"

#include <algorithm>
#include <cmath>

#include "foundation/UKCECircular.h"
#include "foundation/UKCEDissolve.h"
#include "foundation/UKCEFisheyelens.h"
#include "foundation/UKCEGenie.h"
#include "foundation/UKCEMagnify.h"
#include "foundation/UKCEPixelate.h"
#include "foundation/UKCEPush.h"
#include "foundation/UKCERadialblur.h"
#include "foundation/UKCESpinBlur.h"
#include "foundation/UKCESwirl.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKEasing.h"
#include "foundation/UKSettings.h"
#include "platform/d2d/D2DEffect.h"

// clang-format off
const std::array<TKTransitionInfo, TransitionCount> TransitionCatalogue = {{
    {QLatin1String("Zoom In"),         true,  false, false},
    {QLatin1String("Zoom Out"),        false, true,  false},
    {QLatin1String("Custom"),          true,  true,  false},
    {QLatin1String("Custom In"),       false, false, true},
    {QLatin1String("Custom Out"),      false, false, true},
    {QLatin1String("Circle Open"),     true,  true,  true},
    {QLatin1String("Circle Close"),    true,  true,  true},
    {QLatin1String("Rectangle Open"),  true,  true,  true},
    {QLatin1String("Rectangle Close"), true,  true,  true},
    {QLatin1String("Reveal"),          true,  false, true},
    {QLatin1String("Wipe"),            false, true,  false},
    {QLatin1String("Slide"),           true,  true,  true},
    {QLatin1String("Flip"),            true,  true,  true},
    {QLatin1String("Radial Blur"),     true,  true,  true},
    {QLatin1String("Spin Blur"),       true,  true,  true},
    {QLatin1String("Pixelate"),        true,  true,  true},
    {QLatin1String("Dissolve"),        true,  true,  true},
    {QLatin1String("Genie"),           true,  true,  true},
    {QLatin1String("Swirl"),           true,  true,  true},
    {QLatin1String("Magnify"),         true,  true,  true},
    {QLatin1String("Fisheye Lens"),    true,  true,  true},
}};
// clang-format on

namespace {

// What a name does; the zooms belong to the zoom-area objects and change no picture here.
enum TGroup {
  // Must stay first: with the value 0 it is also what a row missing at the end of Groups would
  // get.
  tgNone,
  tgCustom,
  tgCircle,
  tgRectangle,
  tgRevealWipe,
  tgSlide,
  tgFlip,
  tgRadialBlur,
  tgSpinBlur,
  tgPixelate,
  tgDissolve,
  tgGenie,
  tgSwirl,
  tgMagnify,
  tgFisheyeLens
};

// By catalogue row.
constexpr std::array<TGroup, TransitionCount> Groups = {
    tgNone,      tgNone,      tgCustom,     tgCustom,     tgCustom, tgCircle,  tgCircle,
    tgRectangle, tgRectangle, tgRevealWipe, tgRevealWipe, tgSlide,  tgFlip,    tgRadialBlur,
    tgSpinBlur,  tgPixelate,  tgDissolve,   tgGenie,      tgSwirl,  tgMagnify, tgFisheyeLens};

// The name compared exactly, letter case included.
TGroup GroupOf(const QString& AName) {
  // The row index links the two tables, so a new transition needs its entry at the same place in
  // both TransitionCatalogue and Groups.
  for (size_t i = 0; i < TransitionCatalogue.size(); ++i)
    if (AName == TransitionCatalogue[i].Name) return Groups[i];
  // An unknown name, perhaps from a file, ends in the branch that changes nothing.
  return tgNone;
}

// Going out runs the way back: left and right swap, and so do down and up.
int Mirrored(int ADirection, bool AOut) {
  // Coming in keeps the direction as set.
  if (!AOut) return ADirection;
  switch (ADirection) {
    case 1:
      return 4;
    case 4:
      return 1;
    case 2:
      return 3;
    case 3:
      return 2;
    default:
      return ADirection;
  }
}

// Property indexes of the program's own effects.
namespace circular {
// These numbers must equal the indexes under which the effects register their properties. A
// property moved there has to be moved here too.
constexpr uint32_t Type = 0, Center = 2, Radius = 3, BorderWidth = 4, Invert = 5, Rectangle = 6, BorderType = 7,
                   Red = 8, Green = 9, Blue = 10;
}
namespace push {
constexpr uint32_t Type = 0, Size = 1, Masked = 2, BlurSize = 3, Progress = 4;
}
constexpr uint32_t SizeProp = 0;                    // every custom effect but circular and push
// The same index means something else to other effects: pixelate takes its greatest width and
// height at 1 and 2, so these constants can't be mixed.
constexpr uint32_t CenterProp = 1, RadiusProp = 2;  // magnify, swirl, fisheye, radial and spin blur
constexpr uint32_t PixelateMaxWidth = 1, PixelateMaxHeight = 2;
constexpr uint32_t SwirlRadiusIn = 3, SwirlMaxWidth = 4, SwirlMaxHeight = 5;
constexpr uint32_t FisheyeRadiusIn = 3;
constexpr uint32_t SpinMaxWidth = 3, SpinMaxHeight = 4;
constexpr uint32_t GenieProgress = 0, GeniePosition = 1;

// The effect in ASlot, made on the shared context when it is first needed; nil when it cannot be.
const ID2D1Effect& Made(ID2D1Effect& ASlot, const CLSID& AClassId) {
  // A slot is filled once. If there is no context yet it stays empty and the next call tries
  // again. Returning the slot itself lets callers test the result for null.
  if (!ASlot && D2DContext) ASlot = D2DContext->CreateEffect(AClassId);
  return ASlot;
}

// The reach of the centred effects: the picture's longer side. A picture of no size (callers
// always pass one) takes half the diagonal of the image's bounds, so the effect stays harmless.
float Reach(const ID2D1Image& AInput, float AWidth, float AHeight) {
  // One side other than 0 is enough: a picture of 400 by 0 reaches 400.
  if (AWidth != 0 || AHeight != 0) return std::max(AWidth, AHeight);
  const D2D1_RECT_F b = AInput->GetImageLocalBounds();
  // Calculated in double, since the squares of very large bounds would overflow a float.
  const double w = double(b.right) - b.left, h = double(b.bottom) - b.top;
  // Empty, inverted or NaN bounds fail the comparisons and give 0.
  const double r = w > 0 && h > 0 ? std::sqrt(w * w + h * h) / 2 : 0;
  return std::isfinite(r) ? float(r) : 0.f;
}

}  // namespace

TKPropTransition::TKPropTransition() {
  FPropertyType = ptTrIn;
  FChecked = true;
  // The setting is read once, here; changing it later doesn't affect transitions that already
  // exist.
  FDuration = Settings.DefaultTransitionDuration;
  // A default too short to see starts switched off, with a usable length for when it is switched on.
  if (FDuration < 100) {
    // A default of 50 gives a transition that is off and lasts 500, while a default of 300 gives
    // one that is on and lasts 300.
    FChecked = false;
    FDuration = 500;
  }
}

TKPropTransition::~TKPropTransition() = default;

// Draw doesn't take in or out from this type but from its APropertyType argument.
TKPropTransitionIn::TKPropTransitionIn() { FPropertyType = ptTrIn; }

TKPropTransitionOut::TKPropTransitionOut() { FPropertyType = ptTrOut; }

TKPropTransitionObj::TKPropTransitionObj() {
  // Runs after the base constructor and replaces the ptTrIn set there. Draw checks for this type
  // and then uses the position without easing.
  FPropertyType = ptTransitionObj;
  FName = QStringLiteral("Custom In");
  FUseCheckBox = false;
  FExpanded = true;
}

void TKPropTransition::Draw(TKPropertyType APropertyType, const ID2D1Image& AInput, float APos, float APosX,
                            float APosY, float AWidth, float AHeight, float AProjW, float AProjH,
                            TD2D_MATRIX_3X2_F& TrTransform, float& TrOpacity, float& TrRotation, ID2D1Image& TrOutput) {
  // All results are set before anything can fail, so each early return below means the unchanged
  // picture, or whatever the branch has set so far.
  TrTransform = TD2D_MATRIX_3X2_F::Identity();
  TrOpacity = 1;
  TrRotation = 0;
  TrOutput = AInput;
  if (!AInput) return;

  // Only ptTrOut counts as going out; every other type runs e upwards.
  const bool out = APropertyType == ptTrOut;
  // Before its start a transition is in its start state, past its end in its end state.
  const double pos = std::isnan(APos) ? 0.0 : std::clamp(double(APos), 0.0, 1.0);
  // e runs from 0 to 1 while the picture comes in, from 1 to 0 while it goes out.
  float e = FPropertyType == ptTransitionObj ? float(pos) : float(ApplyEasing(pos, FEase, 0, 1));
  if (out) e = 1 - e;
  // k is 0 when the picture is in place, so a strength multiplied by it fades out on arrival.
  const float k = 1 - e;
  const float W = AWidth, H = AHeight, B = FBorderSize;
  // Maps a centre from -1..1 to the picture's own coordinates: -1 is the left or top edge, 0 the
  // middle. For W 400 and FCenterX 0.5 it is 400 * 1.5 / 2 = 300.
  const D2D1_VECTOR_2F c{W * (FCenterX + 1) / 2, H * (FCenterY + 1) / 2};

  auto run = [&](const ID2D1Effect& AEffect) {
    // The input is set again on every call, because the effect is reused and may still hold an
    // earlier picture.
    AEffect->SetInput(0, AInput);
    TrOutput = AEffect->GetOutput();
  };
  // The edge of the circle, rectangle, reveal and wipe.
  auto border = [&](const ID2D1Effect& AEffect) {
    AEffect->SetValue(circular::BorderWidth, B);
    AEffect->SetValue(circular::BorderType, float(FBorderType));
    // The lowest byte is red and the third is blue, each scaled to 0..1: 0x0080FF gives red 1,
    // green about 0.5 and blue 0.
    AEffect->SetValue(circular::Red, float(FColor & 0xFF) / 255);
    AEffect->SetValue(circular::Green, float((FColor >> 8) & 0xFF) / 255);
    AEffect->SetValue(circular::Blue, float((FColor >> 16) & 0xFF) / 255);
  };
  // "Circle Close" and "Rectangle Close" coming in, and the opening ones going out, work on a hole.
  const bool close = FName.endsWith(QLatin1String(" Close")) != out;

  switch (GroupOf(FName)) {
    case tgNone:
      return;

    case tgCustom: {
      // Goes from FScale at the start to 1 in place: FScale 0.5 with k 0.5 gives 0.75.
      const float s = k * (FScale - 1) + 1;
      TrOpacity = FFade ? e : 1;
      const float angle = FSpin ? k * -360.f : 0.f;
      // TrTransform already contains this turn; the angle is reported separately as well.
      TrRotation = angle;
      // The start lies just outside the project frame (by twice the blur), or at its centre.
      const int d = Mirrored(FMoveDirection, out);
      float ox = 0, oy = 0;
      switch (d) {
        case 1:
          // Positions count from the middle of the project frame. With a frame of 1920, W 400, B
          // 10 and APosX 100 this is 960 + 200 + 20 - 100 = 1080. The picture's middle then starts
          // at 1180 and its left edge at 980, which is 20 beyond the frame's edge at 960.
          ox = AProjW / 2 + W / 2 + 2 * B - APosX;
          break;
        case 4:
          ox = -AProjW / 2 - W / 2 - 2 * B - APosX;
          break;
        case 2:
          oy = -AProjH / 2 - H / 2 - 2 * B - APosY;
          break;
        case 3:
          oy = AProjH / 2 + H / 2 + 2 * B - APosY;
          break;
        case 5:
          ox = -APosX;
          oy = -APosY;
          break;
        default:
          break;
      }
      // Turn and scale are about the origin and come first; moving before them would swing and
      // stretch the path as well.
      TrTransform = D2D1_MATRIX_3X2_F::Rotation(angle) * D2D1_MATRIX_3X2_F::Scale(s, s) *
                    D2D1_MATRIX_3X2_F::Translation(k * ox, k * oy);
      // The motion blur needs its effect; the movement itself does not.
      if (!(B > 0)) return;
      // A moving picture is smeared along a line, one that stays in its place is blurred evenly.
      // Both fade with k, and if the effect is missing the picture still moves, only sharp.
      if (d >= 1 && d <= 5) {
        if (const ID2D1Effect& blur = Made(dirblureffect, CLSID_D2D1DirectionalBlur)) {
          blur->SetValue(D2D1_DIRECTIONALBLUR_PROP_STANDARD_DEVIATION, k * B);
          blur->SetValue(D2D1_DIRECTIONALBLUR_PROP_ANGLE, angle + (d == 2 || d == 3 ? 90.f : 0.f));
          run(blur);
        }
      } else if (const ID2D1Effect& blur = Made(blureffect, CLSID_D2D1GaussianBlur)) {
        blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, k * B);
        run(blur);
      }
      return;
    }

    case tgCircle: {
      const ID2D1Effect& fx = Made(circulareffect, CLSID_CECircular);
      if (!fx) return;
      // Far enough to uncover the farthest corner.
      const D2D1_VECTOR_2F corners[] = {{0, 0}, {W, 0}, {0, H}, {W, H}};
      float rmax = 0;
      // The radius must reach the corner farthest from the centre, or a piece would stay covered
      // at the end. For 400 by 300 and a centre in the middle it is 250.
      for (const D2D1_VECTOR_2F& corner : corners)
        rmax = std::max(rmax, float(std::hypot(double(corner.x) - c.x, double(corner.y) - c.y)));
      fx->SetValue(circular::Type, 0.f);
      fx->SetValue(circular::Center, c);
      // The hole shrinks to nothing as k falls to 0, and the plain circle grows to rmax as e rises
      // to 1.
      fx->SetValue(circular::Radius, close ? rmax * k : rmax * e);
      border(fx);
      fx->SetValue(circular::Invert, close ? 1.f : 0.f);
      run(fx);
      return;
    }

    case tgRectangle: {
      const ID2D1Effect& fx = Made(circulareffect, CLSID_CECircular);
      if (!fx) return;
      // Takes the distance to the farther side on each axis. With W 400 and c.x 100, hx is 300, so
      // the full rectangle runs from -200 to 400 and covers the whole width.
      const float hx = std::max(std::fabs(W - c.x), c.x), hy = std::max(std::fabs(H - c.y), c.y);
      const float f = close ? k : e;
      fx->SetValue(circular::Type, 1.f);
      fx->SetValue(circular::Center, c);
      fx->SetValue(circular::Rectangle, D2D1_VECTOR_4F{c.x - hx * f, c.y - hy * f, c.x + hx * f, c.y + hy * f});
      border(fx);
      fx->SetValue(circular::Invert, close ? 1.f : 0.f);
      run(fx);
      return;
    }

    case tgRevealWipe: {
      float type = 0;
      D2D1_VECTOR_4F r;
      switch (Mirrored(FDirection, out)) {
        case 1:
          type = 3;
          // The visible strip starts at the right edge and widens to the left: W 400 and e 0.25
          // show 300 to 400. The other cases do the same from their own edge.
          r = {W - W * e, 0, W, H};
          break;
        case 4:
          type = 2;
          r = {0, 0, W * e, H};
          break;
        case 2:
          type = 4;
          r = {0, 0, W, H * e};
          break;
        case 3:
          type = 5;
          r = {0, H - H * e, W, H};
          break;
        default:
          return;  // no edge to move: the picture as it is
      }
      // Made only after the direction is known to be usable, so an unknown one creates no effect.
      const ID2D1Effect& fx = Made(circulareffect, CLSID_CECircular);
      if (!fx) return;
      fx->SetValue(circular::Type, type);
      fx->SetValue(circular::Rectangle, r);
      border(fx);
      // The circle and rectangle branches use the same effect and may have left Invert at 1.
      fx->SetValue(circular::Invert, 0.f);
      run(fx);
      return;
    }

    case tgSlide: {
      const ID2D1Effect& fx = Made(pusheffect, CLSID_CEPush);
      if (!fx) return;
      const int d = Mirrored(FDirection, out);
      // Direction 4 is passed as 0, and so is any value outside 1 to 3.
      fx->SetValue(push::Type, d >= 1 && d <= 3 ? float(d) : 0.f);
      fx->SetValue(push::Size, D2D1_VECTOR_2F{W, H});
      fx->SetValue(push::Masked, 1.f);
      fx->SetValue(push::BlurSize, B);
      // Slide passes e, unlike genie, which passes k: here the value grows as the picture arrives.
      fx->SetValue(push::Progress, e);
      run(fx);
      return;
    }

    case tgFlip: {
      const ID2D1Effect& fx = Made(flipeffect, CLSID_D2D13DPerspectiveTransform);
      if (!fx) return;
      // Replaced by the blurred picture if there is a blur; otherwise the flip works on the plain
      // one.
      ID2D1Image input = AInput;
      if (B > 0) {
        if (const ID2D1Effect& blur = Made(dirblureffect, CLSID_D2D1DirectionalBlur)) {
          blur->SetInput(0, AInput);
          blur->SetValue(D2D1_DIRECTIONALBLUR_PROP_STANDARD_DEVIATION, k * B);
          blur->SetValue(D2D1_DIRECTIONALBLUR_PROP_ANGLE, FDirection == 2 || FDirection == 3 ? 90.f : 0.f);
          input = blur->GetOutput();
        }
      }
      // The flip turns towards its direction coming in and the other way going out; the direction
      // itself is not mirrored.
      const bool in = APropertyType == ptTrIn;
      // At 90 degrees the picture stands edge-on and can't be seen; at k 0.5 it is turned by 45.
      const float a = 90 * k;
      D2D1_VECTOR_3F rotation;
      switch (FDirection) {
        case 1:
          rotation.y = in ? a : -a;
          break;
        case 4:
          rotation.y = in ? -a : a;
          break;
        case 2:
          rotation.x = in ? a : -a;
          break;
        case 3:
          rotation.x = in ? -a : a;
          break;
        default:
          break;
      }
      fx->SetInput(0, input);
      // This is the middle of the project frame in the picture's coordinates, so a picture off to
      // one side is seen at a slant. The turn itself is about the picture's own middle.
      fx->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_PERSPECTIVE_ORIGIN, D2D1_VECTOR_2F{W / 2 - APosX, H / 2 - APosY});
      fx->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION_ORIGIN, D2D1_VECTOR_3F{W / 2, H / 2, 0});
      fx->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_ROTATION, rotation);
      fx->SetValue(D2D1_3DPERSPECTIVETRANSFORM_PROP_INTERPOLATION_MODE,
                   int32_t(D2D1_TRANSFORM_INTERPOLATION_MODE_CUBIC));
      // The lambda run isn't used here, as it would put AInput back in place of the blurred input.
      TrOutput = fx->GetOutput();
      return;
    }

    case tgPixelate: {
      const ID2D1Effect& fx = Made(pixelateeffect, CLSID_CEPixelate);
      if (!fx) return;
      // The block size falls to 0 as the picture arrives.
      fx->SetValue(SizeProp, k * B);
      fx->SetValue(PixelateMaxWidth, W);
      fx->SetValue(PixelateMaxHeight, H);
      run(fx);
      return;
    }

    case tgGenie: {
      const ID2D1Effect& fx = Made(genieeffect, CLSID_CEGenie);
      if (!fx) return;
      fx->SetValue(GenieProgress, k);
      // The border size serves as a position in hundredths: 50 becomes 0.5.
      fx->SetValue(GeniePosition, B / 100);
      run(fx);
      return;
    }

    case tgDissolve: {
      // A border size of 0 would mean a noise frequency of 0, and so no pattern to dissolve along.
      if (B == 0) return;
      const ID2D1Effect& fx = Made(dissolveeffect, CLSID_CEDissolve);
      const ID2D1Effect& noise = Made(turbulenceeffect, CLSID_D2D1Turbulence);
      // Both effects are needed; without either one the picture is shown whole.
      if (!fx || !noise) return;
      const float m = std::max(W, H);
      // The noise area is a square of twice the longer side, so it is larger than the picture in
      // both directions.
      noise->SetValue(D2D1_TURBULENCE_PROP_SIZE, D2D1_VECTOR_2F{2 * m, 2 * m});
      noise->SetValue(D2D1_TURBULENCE_PROP_BASE_FREQUENCY, D2D1_VECTOR_2F{B / 200, B / 200});
      fx->SetValue(SizeProp, e);
      // The noise goes to input 1, because run puts the picture into input 0.
      fx->SetInputEffect(1, noise);
      run(fx);
      return;
    }

    case tgMagnify: {
      const ID2D1Effect& fx = Made(magnifyeffect, CLSID_CEMagnify);
      if (!fx) return;
      // A strength from a file can make the divisor 0: then no enlargement.
      const float divisor = 1 + k * B / 50;
      // The value is an inverse: B 50 at the start gives 1 / (1 + 1) = 0.5, and it returns to 1
      // when the picture is in place.
      fx->SetValue(SizeProp, k > 0 && divisor != 0 ? 1 / divisor : 1.f);
      fx->SetValue(CenterProp, c);
      fx->SetValue(RadiusProp, 0.f);
      run(fx);
      return;
    }

    case tgSwirl: {
      const ID2D1Effect& fx = Made(swirleffect, CLSID_CESwirl);
      if (!fx) return;
      // The divisor is 5, while both blurs and the fisheye use 100: B 50 starts here at 10, there
      // at 0.5.
      fx->SetValue(SizeProp, k * B / 5);
      fx->SetValue(CenterProp, c);
      fx->SetValue(RadiusProp, Reach(AInput, W, H));
      fx->SetValue(SwirlRadiusIn, 0.f);
      fx->SetValue(SwirlMaxWidth, W);
      fx->SetValue(SwirlMaxHeight, H);
      run(fx);
      return;
    }

    case tgRadialBlur: {
      const ID2D1Effect& fx = Made(radialblureffect, CLSID_CERadialblur);
      if (!fx) return;
      fx->SetValue(SizeProp, k * B / 100);
      fx->SetValue(CenterProp, c);
      fx->SetValue(RadiusProp, Reach(AInput, W, H));
      run(fx);
      return;
    }

    case tgSpinBlur: {
      const ID2D1Effect& fx = Made(spinblureffect, CLSID_CESpinBlur);
      if (!fx) return;
      fx->SetValue(SizeProp, k * B / 100);
      fx->SetValue(CenterProp, c);
      fx->SetValue(RadiusProp, Reach(AInput, W, H));
      fx->SetValue(SpinMaxWidth, W);
      fx->SetValue(SpinMaxHeight, H);
      run(fx);
      return;
    }

    case tgFisheyeLens: {
      const ID2D1Effect& fx = Made(fisheyelensffect, CLSID_CEFisheyelens);
      if (!fx) return;
      fx->SetValue(SizeProp, k * B / 100);
      fx->SetValue(CenterProp, c);
      fx->SetValue(RadiusProp, Reach(AInput, W, H));
      fx->SetValue(FisheyeRadiusIn, 0.f);
      run(fx);
      return;
    }
  }
}

TXmlNode TKPropTransition::SaveToXML(TXmlNode AXMLNode) const {
  // These names are the file format, and OpenFromXML reads the same ones. Some differ from their
  // fields, such as "Background" for FIncludeBack.
  TXmlNode node = TKPropBase::SaveToXML(AXMLNode);
  node.SetAttribute(QStringLiteral("TType"), FType);
  node.SetAttribute(QStringLiteral("Name"), FName);
  node.SetAttribute(QStringLiteral("Duration"), FDuration);
  node.SetAttribute(QStringLiteral("Ease"), FEase);
  node.SetAttribute(QStringLiteral("CenterX"), FCenterX);
  node.SetAttribute(QStringLiteral("CenterY"), FCenterY);
  node.SetAttribute(QStringLiteral("BorderSize"), FBorderSize);
  node.SetAttribute(QStringLiteral("BorderType"), FBorderType);
  node.SetAttribute(QStringLiteral("Background"), FIncludeBack);
  node.SetAttribute(QStringLiteral("Color"), uint32_t(FColor));
  node.SetAttribute(QStringLiteral("Direction"), FDirection);
  node.SetAttribute(QStringLiteral("MoveDirection"), FMoveDirection);
  node.SetAttribute(QStringLiteral("Scale"), FScale);
  node.SetAttribute(QStringLiteral("Fade"), FFade);
  node.SetAttribute(QStringLiteral("Spin"), FSpin);
  return node;
}

void TKPropTransition::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  TKPropBase::OpenFromXML(AXMLNode, APaste);
  // A null node has nothing to read, so the settings keep their values.
  if (AXMLNode.IsNull()) return;
  AXMLNode.ReadAttribute(QStringLiteral("TType"), FType);
  // The name isn't checked against the catalogue; GroupOf sorts out unknown ones when drawing.
  AXMLNode.ReadAttribute(QStringLiteral("Name"), FName);
  AXMLNode.ReadAttribute(QStringLiteral("Duration"), FDuration);
  AXMLNode.ReadAttribute(QStringLiteral("Ease"), FEase);
  AXMLNode.ReadAttribute(QStringLiteral("CenterX"), FCenterX);
  AXMLNode.ReadAttribute(QStringLiteral("CenterY"), FCenterY);
  AXMLNode.ReadAttribute(QStringLiteral("BorderSize"), FBorderSize);
  AXMLNode.ReadAttribute(QStringLiteral("BorderType"), FBorderType);
  AXMLNode.ReadAttribute(QStringLiteral("Background"), FIncludeBack);
  AXMLNode.ReadAttribute(QStringLiteral("Color"), FColor);
  AXMLNode.ReadAttribute(QStringLiteral("Direction"), FDirection);
  AXMLNode.ReadAttribute(QStringLiteral("MoveDirection"), FMoveDirection);
  AXMLNode.ReadAttribute(QStringLiteral("Scale"), FScale);
  AXMLNode.ReadAttribute(QStringLiteral("Fade"), FFade);
  AXMLNode.ReadAttribute(QStringLiteral("Spin"), FSpin);
}

void TKPropTransition::CopyValuesFrom(const TKPropBase& ASource) {
  // Accepts any transition derived from this class. FPropertyType isn't copied, so an outgoing
  // transition that takes over an incoming one's settings stays outgoing.
  const auto* source = dynamic_cast<const TKPropTransition*>(&ASource);
  if (!source) return;
  FType = source->FType;
  FName = source->FName;
  FDuration = source->FDuration;
  FEase = source->FEase;
  FCenterX = source->FCenterX;
  FCenterY = source->FCenterY;
  FBorderSize = source->FBorderSize;
  FBorderType = source->FBorderType;
  FColor = source->FColor;
  FDirection = source->FDirection;
  FMoveDirection = source->FMoveDirection;
  FScale = source->FScale;
  FFade = source->FFade;
  FSpin = source->FSpin;
  FIncludeBack = source->FIncludeBack;
}
