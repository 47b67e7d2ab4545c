/*
 * Replaces the scene painted so far by two pictures of the project while the time is inside the
 * transition's span. PaintOnScene chooses the outgoing and the incoming picture, obtains them,
 * clears the target, repaints the background and draws both in the way the transition's name asks
 * for. The current picture is made anew in each frame and may be copied from the target, so it has
 * to be taken before the clear. Those of the start and the end go through KeepProjectAt, which
 * compares a PictureKey to decide whether RenderProjectAt must paint again.
 */
#include "objects/UKTransition.h"

#include <QSet>
#include <algorithm>

#include "foundation/UKCEOpacity.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKEasing.h"
#include "foundation/UKMath.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "objects/UKComposition.h"
#include "objects/UKTargetBitmap.h"
#include "properties/UKPropTransition.h"

namespace {

// Names whose outgoing and incoming pictures are both drawn over the whole span.
bool IsTwoPictureName(const QString& AName) {
  static const QSet<QString> names{QStringLiteral("Circle Open"),  QStringLiteral("Rectangle Open"),
                                   QStringLiteral("Circle Close"), QStringLiteral("Rectangle Close"),
                                   QStringLiteral("Reveal"),       QStringLiteral("Slide"),
                                   QStringLiteral("Dissolve")};
  return names.contains(AName);
}

// Names that run the outgoing picture in the first half and the incoming one in the second.
bool IsHalvesName(const QString& AName) {
  // A name listed here must not stand in the set above as well: that one is tested first and would
  // win.
  static const QSet<QString> names{QStringLiteral("Pixelate"),  QStringLiteral("Magnify"),
                                   QStringLiteral("Swirl"),     QStringLiteral("Radial Blur"),
                                   QStringLiteral("Spin Blur"), QStringLiteral("Fisheye Lens"),
                                   QStringLiteral("Genie"),     QStringLiteral("Flip")};
  return names.contains(AName);
}

}  // namespace

double TransitionProgress(int32_t APosition, int32_t AStart, int32_t AEnd) {
  // A span of no length has nothing to divide by: it shows where it ends.
  const int64_t span = int64_t(AEnd) - AStart;
  // The differences are taken in 64 bits so that they cannot overflow. From 1000 to 3000, position
  // 1500 gives 500 / 2000 = 0.25. Nothing is clamped: the caller has to keep the position inside
  // the span.
  return span > 0 ? double(int64_t(APosition) - AStart) / double(span) : 1.0;
}

TKTransition::TKTransition(TKProject* AProject, TKObjectType AObjectType) : TKObject(AProject, AObjectType) {
  FObjectName = QStringLiteral("Video Transition ") + QString::number(FObjectId);
  FHasPlacement = false;
  FCanAddAnimation = false;
  FCanSplit = false;
  if (FTrIn) FTrIn->SetChecked(false);
  if (FTrOut) FTrOut->SetChecked(false);
  // Stays nil without a context; the opacity step of the paint is then skipped.
  if (D2DContext) opacityeffect = D2DContext->CreateEffect(CLSID_CEOpacity);
}

TKTransition::~TKTransition() = default;

void TKTransition::EnsureTransitionBitmap(ID2D1Bitmap1& ABitmap, int64_t AWidth, int64_t AHeight) {
  EnsureTargetBitmap(ABitmap, AWidth, AHeight);
}

void TKTransition::RenderProjectAt(const ID2D1Bitmap1& ABitmap, int AWidth, int AHeight, int32_t APosition,
                                   bool ADrawBackground) {
  if (!ABitmap || !FProject) return;
  int32_t pw = 0, ph = 0;
  FProject->GetProjectSize(pw, ph);
  // Both sizes are divisors in the scale below.
  if (pw <= 0 || ph <= 0) return;
  const ID2D1Image savedTarget = D2DContext->GetTarget();
  const D2D1_MATRIX_3X2_F savedTransform = D2DContext->GetTransform();
  const bool drawing = D2DContext->Drawing();
  // The caller may be in the middle of its own drawing, which has to end before the target
  // changes; it is opened again once the old target is back.
  if (drawing) D2DContext->EndDraw();
  D2DContext->SetTarget(ABitmap);
  D2DContext->BeginDraw();
  // The project's origin is the middle of its canvas. For 1920 × 1080 painted into 960 × 540 the
  // scale is 0.5 and the origin goes to (480, 270), so the corner (960, 540) lands at (960, 540),
  // the bitmap's far corner.
  D2DContext->SetTransform(
      D2D1_MATRIX_3X2_F::Scale(float(double(AWidth) / pw), float(double(AHeight) / ph)) *
      D2D1_MATRIX_3X2_F::Translation(float(Trunc(double(AWidth) / 2)), float(Trunc(double(AHeight) / 2))));
  {
    const TKTransitionPictureScope picture;
    FProject->PaintOnTransition(APosition, ADrawBackground);
  }
  D2DContext->EndDraw();
  D2DContext->SetTarget(savedTarget);
  if (drawing) D2DContext->BeginDraw();
  D2DContext->SetTransform(savedTransform);
}

TKTransition::TPictureKey TKTransition::PictureKey(int64_t AWidth, int64_t AHeight, int32_t APosition,
                                                   bool AIncludeBack) const {
  TPictureKey key;
  // Sets a real key apart from an emptied one, so a kept key reset to {} matches nothing and
  // forces a repaint.
  key.Valid = true;
  key.Width = AWidth;
  key.Height = AHeight;
  FProject->GetProjectSize(key.ProjectWidth, key.ProjectHeight);
  key.Position = APosition;
  key.IncludeBack = AIncludeBack;
  key.Exporting = FProject->Exporting;
  key.Modified = FProject->Modified();
  // Objects added, removed, moved on the timeline or hidden change the picture of another time.
  size_t h = FProject->Objects.size();
  for (const auto& object : FProject->Objects) {
    // The object's address stands for its identity, and since the values are folded in one after
    // another, the order of the objects counts too.
    for (const size_t v : {size_t(object.get()), size_t(uint32_t(object->TimeStart())),
                           size_t(uint32_t(object->TimeEnd())), size_t(object->Visibility())})
      h = (h ^ v) * 0x100000001B3ull;
  }
  key.Timeline = h;
  return key;
}

void TKTransition::KeepProjectAt(ID2D1Bitmap1& ABitmap, TPictureKey& AKept, const TPictureKey& AKey) {
  // Holding the old bitmap keeps it alive, so a replacement cannot turn up at the same address and
  // pass for it.
  const ID2D1Bitmap1 before = ABitmap;
  EnsureTransitionBitmap(ABitmap, AKey.Width, AKey.Height);
  if (!ABitmap) {
    AKept = {};
    return;
  }
  // A bitmap just remade has no content yet, so it is painted even when the key is equal.
  if (ABitmap == before && AKept == AKey) return;
  RenderProjectAt(ABitmap, int(AKey.Width), int(AKey.Height), AKey.Position, AKey.IncludeBack);
  AKept = AKey;
}

void TKTransition::PaintOnScene(bool, bool) {
  if (!D2DContext || !FProject) return;
  auto* tr = GetPropertyAs<TKPropTransition>(ptTransitionObj, false);
  if (FTimePosition < FTimeStart || FTimePosition > FTimeEnd || !TransitionsShown(FProject) || !tr) {
    // The pictures of the start and the end are kept only while the transition is shown without a
    // break: whatever was edited in between is painted anew the next time.
    firstKept = {};
    lastKept = {};
    return;
  }

  // A kind outside the four (only a damaged file has one) takes the first and the last picture,
  // as the choice of the pictures below does for it.
  const int32_t kind = tr->TType();
  // Kind 0 goes from the first picture to the last, 1 from the first to the current, 2 from the
  // current to the last, and 3 uses the current one on both sides. Only the pictures a kind needs
  // are made.
  const bool outIsCurrent = kind == 2 || kind == 3;
  const bool inIsCurrent = kind == 1 || kind == 3;
  const bool needCurrent = outIsCurrent || inIsCurrent;
  const bool needFirst = !outIsCurrent;
  const bool needLast = !inIsCurrent;

  const D2D1_MATRIX_3X2_F S = D2DContext->GetTransform();
  const D2D1_SIZE_U target = D2DContext->GetPixelSize();
  int32_t pw = 0, ph = 0;
  FProject->GetProjectSize(pw, ph);
  const D2D1_POINT_2F A = S.TransformPoint({-float(pw) / 2, -float(ph) / 2});
  const D2D1_POINT_2F B = S.TransformPoint({float(pw) / 2, -float(ph) / 2});
  const D2D1_POINT_2F C = S.TransformPoint({float(pw) / 2, float(ph) / 2});
  // The pictures get the size the canvas has on the target: a project 1920 wide shown at scale 0.5
  // gives W = 960. Measuring between corners this way relies on S only scaling and shifting.
  const int64_t W = Trunc(double(B.x) - A.x), H = Trunc(double(C.y) - B.y);

  if (needCurrent) {
    EnsureTransitionBitmap(currentImage, W, H);
    if (currentImage) {
      if (tr->IncludeBack()) {
        // The frame as painted so far; where the canvas reaches beyond the target, the picture
        // keeps only what the target holds.
        currentImage->Image().fill(Qt::transparent);
        // Nil when the target is not a bitmap of this type; the picture then stays transparent.
        const auto source = std::dynamic_pointer_cast<TD2DBitmap>(D2DContext->GetTarget());
        const int64_t x0 = Trunc(A.x), y0 = Trunc(A.y);
        // Clips the canvas to the target. With x0 = -20, W = 100 and a target 60 wide, l = 0 and r
        // = 60, and those columns go to column 20 of the picture, so each pixel keeps its place on
        // the canvas.
        const int64_t l = std::max<int64_t>(x0, 0), t = std::max<int64_t>(y0, 0);
        const int64_t r = std::min<int64_t>(x0 + W, target.width), b = std::min<int64_t>(y0 + H, target.height);
        if (source && l < r && t < b) {
          const D2D1_POINT_2U at{uint32_t(l - x0), uint32_t(t - y0)};
          const D2D1_RECT_U from{uint32_t(l), uint32_t(t), uint32_t(r), uint32_t(b)};
          currentImage->CopyFromBitmap(&at, source.get(), &from);
        }
      } else {
        RenderProjectAt(currentImage, int(W), int(H), FTimePosition, false);
      }
    }
  }
  // The start and the end look the same in every frame of the span: they are painted again only
  // when what they show or their size changed.
  if (needFirst) KeepProjectAt(firstImage, firstKept, PictureKey(W, H, FTimeStart, tr->IncludeBack()));
  if (needLast) KeepProjectAt(lastImage, lastKept, PictureKey(W, H, FTimeEnd, tr->IncludeBack()));

  // Both halves are truncated to whole pixels so that the pictures fall on the pixel grid: in a
  // target 1280 wide a picture of W = 961 starts at 640 - 480 = 160.
  D2D1_MATRIX_3X2_F M =
      D2D1_MATRIX_3X2_F::Translation(float(Trunc(double(target.width) / 2)), float(Trunc(double(target.height) / 2)));
  const D2D1_POINT_2F O{-float(Trunc(double(W) / 2)), -float(Trunc(double(H) / 2))};

  D2DContext->SetTransform(D2D1_MATRIX_3X2_F::Identity());
  D2DContext->Clear({0, 0, 0, 0});
  D2DContext->SetTransform(S);
  FProject->PaintBackGroundOnTransition();

  const double p = TransitionProgress(FTimePosition, FTimeStart, FTimeEnd);
  const ID2D1Bitmap1& Out = outIsCurrent ? currentImage : firstImage;
  const ID2D1Bitmap1& In = inIsCurrent ? currentImage : lastImage;

  const float fw = float(W), fh = float(H);
  auto draw = [&](TKPropertyType AKind, const ID2D1Bitmap1& APicture, double q, TD2D_MATRIX_3X2_F& T,
                  bool AOpacity) -> ID2D1Image {
    // A picture that could not be made, for instance because its size is beyond the limit, is left
    // out and the other one is still drawn.
    if (!APicture) return nullptr;
    float op = 1, rot = 0;
    T = TD2D_MATRIX_3X2_F::Identity();
    ID2D1Image result;
    tr->Draw(AKind, APicture, float(q), 0, 0, fw, fh, fw, fh, T, op, rot, result);
    if (AOpacity && op != 1 && opacityeffect && result) {
      // One effect object serves both pictures, so the first has to be put on the target before
      // the second is prepared.
      opacityeffect->SetValue(opacityeffect->GetPropertyIndex(QStringLiteral("Opacity")), op);
      opacityeffect->SetInput(0, result);
      result = opacityeffect->GetOutput();
    }
    return result;
  };
  auto put = [&](const ID2D1Image& AImage, const D2D1_MATRIX_3X2_F& AAt, D2D1_INTERPOLATION_MODE AMode) {
    if (!AImage) return;
    D2DContext->SetTransform(AAt);
    D2DContext->DrawImage(AImage, &O, nullptr, AMode, D2D1_COMPOSITE_MODE_SOURCE_OVER);
  };

  const QString name = tr->Name();
  TD2D_MATRIX_3X2_F T;
  // A name that matches none of the branches draws no picture and leaves only the background.
  if (name == QLatin1String("Custom In")) {
    const double q = ApplyEasing(p, tr->Ease(), 0, 1);
    // The outgoing picture lies still underneath: its T is not used and the next draw overwrites
    // it. Only the incoming one on top moves by T.
    put(draw(ptTrOut, Out, q, T, true), M, D2D1_INTERPOLATION_MODE_CUBIC);
    const ID2D1Image in = draw(ptTrIn, In, q, T, true);
    M = T * M;
    put(in, M, D2D1_INTERPOLATION_MODE_CUBIC);
  } else if (name == QLatin1String("Custom Out")) {
    const double q = ApplyEasing(p, tr->Ease(), 0, 1);
    // The reverse of the branch above: the incoming picture lies still underneath and the outgoing
    // one moves away on top of it.
    put(draw(ptTrIn, In, q, T, true), M, D2D1_INTERPOLATION_MODE_CUBIC);
    const ID2D1Image out = draw(ptTrOut, Out, q, T, true);
    M = T * M;
    put(out, M, D2D1_INTERPOLATION_MODE_LINEAR);
  } else if (IsTwoPictureName(name)) {
    const double q = ApplyEasing(p, tr->Ease(), 0, 1);
    put(draw(ptTrOut, Out, q, T, false), M, D2D1_INTERPOLATION_MODE_CUBIC);
    put(draw(ptTrIn, In, q, T, false), M, D2D1_INTERPOLATION_MODE_CUBIC);
  } else if (IsHalvesName(name)) {
    // Each half runs its own eased course from 0 to 1: p = 0.25 shows the outgoing picture at 0.5
    // before easing, p = 0.75 the incoming one at 0.5. The exact middle still belongs to the
    // outgoing picture, at 1.
    if (p <= 0.5)
      put(draw(ptTrOut, Out, ApplyEasing(2 * p, tr->Ease(), 0, 1), T, false), M, D2D1_INTERPOLATION_MODE_CUBIC);
    else
      put(draw(ptTrIn, In, ApplyEasing(2 * p - 1, tr->Ease(), 0, 1), T, false), M, D2D1_INTERPOLATION_MODE_CUBIC);
  }
  D2DContext->SetTransform(S);
}
