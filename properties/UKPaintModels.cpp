// The property models' side of what object and project painting reads of them.
#include "model/UKPaintModels.h"

#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropBackgroundFill.h"
#include "properties/UKPropPlacement.h"
#include "properties/UKPropProgressBar.h"
#include "properties/UKPropShape.h"
#include "properties/UKPropSketch.h"
#include "properties/UKPropText.h"
#include "properties/UKPropTextAnimation.h"
#include "properties/UKPropTextPath.h"
#include "properties/UKPropTransition.h"

namespace {

// Answers painting code's questions about property models through a model-layer interface, so
// painting needs no concrete property type. Each call casts the TKPropBase pointer and forwards to
// the model found. A null pointer or a property of another type gives a neutral answer, such as a
// zero size, a nil brush or the unchanged input image, so callers need no type test of their own.
// The class has no fields, which lets one instance serve every property.
class TKPaintModelsImpl final : public IKPaintModels {
  static TKPropPlacement* P(TKPropBase* A) { return dynamic_cast<TKPropPlacement*>(A); }
  static TKPropBackgroundBorder* B(TKPropBase* A) { return dynamic_cast<TKPropBackgroundBorder*>(A); }

public:
  D2D1_SIZE_F ScaledSize(TKPropBase* A) override { return P(A) ? P(A)->GetScaledSize() : D2D1_SIZE_F{0, 0}; }
  TD2D_RECT_F BoundsRect(TKPropBase* A) override { return P(A) ? P(A)->GetBoundsRect() : TD2D_RECT_F{}; }
  TD2D_RECT_F ZeroBoundsRect(TKPropBase* A) override { return P(A) ? P(A)->GetZeroBoundsRect() : TD2D_RECT_F{}; }
  // The fallback is the identity and not a zeroed matrix, which would collapse the drawing to a
  // point.
  TD2D_MATRIX_3X2_F TransformMatrix(TKPropBase* A) override {
    return P(A) ? P(A)->GetTransformMatrix() : TD2D_MATRIX_3X2_F::Identity();
  }
  bool HasRotations(TKPropBase* A) override { return P(A) && P(A)->HasRotations(); }
  bool Locked(TKPropBase* A) override { return P(A) && P(A)->Locked(); }
  D2D1_POINT_2F Position(TKPropBase* A) override { return P(A) ? P(A)->Position() : D2D1_POINT_2F{0, 0}; }
  // The loop bound comes from TKPaintPoints, so TKTransformedPoints must hold at least as many
  // entries. Without a placement the value-initialised points are returned.
  TKPaintPoints TransformedPoints(TKPropBase* A, float ADelta) override {
    TKPaintPoints r{};
    if (P(A)) {
      const TKTransformedPoints t = P(A)->GetTransformedPoints(ADelta);
      for (size_t i = 0; i < r.size(); ++i) r[i] = t[i];
    }
    return r;
  }
  TKHitScene TestHitOnScene(TKPropBase* A, int X, int Y, const D2D1_MATRIX_3X2_F* M, float ADelta) override {
    return P(A) ? P(A)->TestHitOnScene(X, Y, M, ADelta) : hsNone;
  }
  // This is the stored thickness even while the border is unchecked; only BorderDelta takes the
  // checked state into account.
  float BorderThickness(TKPropBase* A) override { return B(A) ? B(A)->Thickness() : 0; }
  float BorderInflate(TKPropBase* A) override { return B(A) ? B(A)->Inflate() : 0; }
  float BorderDelta(TKPropBase* A) override { return B(A) ? B(A)->GetDeltaBorder() : 0; }
  // The border model makes a new brush on each call and keeps it in place of the previous one, so
  // this is not a plain read.
  ID2D1Brush BorderBrush(TKPropBase* A, float W, float H, bool T) override {
    return B(A) ? B(A)->Brush(W, H, T) : nullptr;
  }
  ID2D1StrokeStyle BorderStrokeStyle(TKPropBase* A) override { return B(A) ? B(A)->GetStrokeStyle() : nullptr; }
  // Without a border property the input passes through, so the caller can draw the result in
  // either case.
  ID2D1Image BorderComposite(TKPropBase* A, const ID2D1Image& AInput, const ID2D1Image& ABorder) override {
    return B(A) ? B(A)->DrawBlurAndComposite(AInput, ABorder) : AInput;
  }
  ID2D1Geometry ShapeGeometry(TKPropBase* A, const TD2D_RECT_F& R, int N) override {
    auto* s = dynamic_cast<TKPropShape*>(A);
    return s ? s->GetGeometry(R, N) : nullptr;
  }
  float SketchThickness(TKPropBase* A) override {
    auto* s = dynamic_cast<TKPropSketch*>(A);
    return s ? s->Thickness() : 0;
  }
  ID2D1Brush FillBrush(TKPropBase* A, float W, float H, bool T) override {
    auto* f = dynamic_cast<TKPropBackgroundFill*>(A);
    return f ? f->Brush(W, H, T) : nullptr;
  }
  // Takes the first stop in list order, whatever its position, and ignores its opacity. A newly
  // made fill gives white.
  bool FillFirstColor(TKPropBase* A, TColor& AColor) override {
    auto* f = dynamic_cast<TKPropBackgroundFill*>(A);
    // The count must be tested before front() below, which is undefined on an empty vector. AColor
    // is left untouched on false.
    if (!f || f->NrColors() == 0) return false;
    AColor = f->Colors().Colors().front().Color;
    return true;
  }
  // Writes into the model instead of reading from it; other property types ignore the call.
  void SetProgressRoundness(TKPropBase* A, float V) override {
    if (auto* b = dynamic_cast<TKPropProgressBar*>(A)) b->SetRoundness(V);
  }
  ID2D1Brush ProgressBrush(TKPropBase* A, float W, float H, bool T) override {
    auto* b = dynamic_cast<TKPropProgressBar*>(A);
    return b ? b->Brush(W, H, T) : nullptr;
  }
  float ProgressThickness(TKPropBase* A) override {
    auto* b = dynamic_cast<TKPropProgressBar*>(A);
    return b ? b->Thickness() : 0;
  }
  int32_t TransitionDuration(TKPropBase* A) override {
    auto* t = dynamic_cast<TKPropTransition*>(A);
    return t ? t->Duration() : 0;
  }
  // All four Tr outputs are set on the fallback path too, so a caller without a transition can use
  // them directly.
  void TransitionDraw(TKPropBase* A, TKPropertyType AType, const ID2D1Image& AInput, float APos, float APosX,
                      float APosY, float AWidth, float AHeight, float AProjW, float AProjH, TD2D_MATRIX_3X2_F& TrTransform,
                      float& TrOpacity, float& TrRotation, ID2D1Image& TrOutput) override {
    if (auto* t = dynamic_cast<TKPropTransition*>(A)) {
      t->Draw(AType, AInput, APos, APosX, APosY, AWidth, AHeight, AProjW, AProjH, TrTransform, TrOpacity, TrRotation,
              TrOutput);
      return;
    }
    // The neutral result: the input image unmoved, fully opaque and not turned.
    TrTransform = TD2D_MATRIX_3X2_F::Identity();
    TrOpacity = 1;
    TrRotation = 0;
    TrOutput = AInput;
  }
  // Copies the text settings into one record, so painting can work from L without the model. A
  // field added to TKTextLook must be copied here as well, or it keeps whatever the caller's
  // record held. On false L is unchanged.
  bool TextLook(TKPropBase* A, TKTextLook& L) override {
    auto* t = dynamic_cast<TKPropText*>(A);
    if (!t) return false;
    L.Text = t->Text();
    L.FontName = t->FontName();
    L.FontSize = t->FontSize();
    L.Bold = t->Bold();
    L.Italic = t->Italic();
    L.Underline = t->Underline();
    L.UnderlineTC = t->UnderlineTC();
    L.Strike = t->Strike();
    L.StrikeTC = t->StrikeTC();
    L.AlignmentH = t->AlignmentH();
    L.AlignmentV = t->AlignmentV();
    L.OutlineSize = t->OutlineSize();
    L.BrushStyle = t->BrushStyle();
    return true;
  }
  // Unlike the other brush calls this one also passes the project on to the model.
  ID2D1Brush TextBrush(TKPropBase* A, float W, float H, bool T, TKProject* AProject) override {
    auto* t = dynamic_cast<TKPropText*>(A);
    return t ? t->Brush(W, H, T, AProject) : nullptr;
  }
  ID2D1Brush TextOutlineBrush(TKPropBase* A) override {
    auto* t = dynamic_cast<TKPropText*>(A);
    return t ? t->OutlineBrush() : nullptr;
  }
  ID2D1Brush TextUnderlineBrush(TKPropBase* A) override {
    auto* t = dynamic_cast<TKPropText*>(A);
    return t ? t->UnderlineBrush() : nullptr;
  }
  ID2D1Brush TextStrikeBrush(TKPropBase* A) override {
    auto* t = dynamic_cast<TKPropText*>(A);
    return t ? t->StrikeBrush() : nullptr;
  }
  // Works as TextLook does: L is filled only when the property is a text path, and the result
  // tells whether it was.
  bool TextPathLook(TKPropBase* A, TKTextPathLook& L) override {
    auto* p = dynamic_cast<TKPropTextPath*>(A);
    if (!p) return false;
    L.Offset = p->Offset();
    L.PathType = p->PathType();
    L.PathAdjust = p->PathAdjust();
    L.MLeft = p->MLeft();
    L.MTop = p->MTop();
    L.MRight = p->MRight();
    L.MBottom = p->MBottom();
    return true;
  }
  // The result is the property itself seen through its IKTextAnimation base, not a copy. It is
  // valid only as long as the property lives, and the caller must not delete it.
  IKTextAnimation* TextAnimation(TKPropBase* A) override { return dynamic_cast<TKPropTextAnimation*>(A); }
};

}  // namespace

// The static instance outlives this call, so the registered pointer does not dangle.
void RegisterPaintModels() {
  static TKPaintModelsImpl Impl;
  SetPaintModels(&Impl);
}
