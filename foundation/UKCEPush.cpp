/*
 * Slides a picture into place by steering a small transform graph instead of computing pixels.
 * Initialize builds the chain of offset, blur and this node; PrepareForRender then turns the
 * current type, size and progress into an offset and a blur strength. MapInputRectsToOutputRect
 * cuts the result to the frame or half of it. The three share Fbuffer, and PushType gives them one
 * reading of the type.
 */
#include "foundation/UKCEPush.h"

#include <cmath>

int32_t TKCEPush::R(double x) {
  if (!std::isfinite(x)) return 0;
  // Clamped before the cast, since converting a double outside the int32 range is undefined. In
  // the default rounding mode 2.5 becomes 2 and 3.5 becomes 4.
  return int32_t(std::clamp(std::nearbyint(x), -2147483648.0, 2147483647.0));
}

int TKCEPush::PushType() const {
  const double t = Fbuffer.WType;
  if (!std::isfinite(t)) return 255;
  // the lowest 8 bits of the rounded value, negative values as two's complement
  const double m = std::fmod(std::nearbyint(t), 256.0);
  // fmod keeps the sign, so 256 is added before the second remainder: -1 becomes 255, and 257
  // becomes 1.
  return (int(m) + 256) % 256;
}

HRESULT TKCEPush::Initialize(TD2DEffectContext* effectContext, TD2DTransformGraph* transformGraph) {
  Fbuffer.WType = 0;
  Fbuffer.Masked = 1;
  Fbuffer.Blursize = 0;
  // Without a context or a graph the call still succeeds, with the parameters set but no nodes
  // built.
  if (!effectContext || !transformGraph) return S_OK;
  effectContext->CreateOffsetTransform({0, 0}, &offset_transform);
  effectContext->CreateEffect(CLSID_D2D1DirectionalBlur, &blurr_effect);
  if (blurr_effect) effectContext->CreateTransformNodeFromEffect(blurr_effect, &blurr_node);
  // input → offset → directional blur → this node → output
  const ID2D1TransformNode self = SharedAs<TD2DTransformNode>(this);
  // The graph is emptied first, and both ends of a link are added before they are connected.
  transformGraph->Clear();
  transformGraph->AddNode(offset_transform);
  transformGraph->ConnectToEffectInput(0, offset_transform, 0);
  transformGraph->AddNode(blurr_node);
  transformGraph->ConnectNode(offset_transform, blurr_node, 0);
  transformGraph->AddNode(self);
  transformGraph->ConnectNode(blurr_node, self, 0);
  transformGraph->SetOutputNode(self);
  return S_OK;
}

HRESULT TKCEPush::PrepareForRender(D2D1_CHANGE_TYPE) {
  const int t = PushType();
  const double w = Fbuffer.Size.x, h = Fbuffer.Size.y, p = Fbuffer.Progress;
  if (offset_transform) {
    switch (t) {
      case 0:
        // The offset runs from a full width to the left at progress 0 to nothing at 1. With w =
        // 1000 and p = 0.25 it is -750; type 1 mirrors it, and types 2 and 3 do the same with the
        // height.
        offset_transform->SetOffset({R(w * (p - 1)), 0});
        break;
      case 1:
        offset_transform->SetOffset({R(w * (1 - p)), 0});
        break;
      case 2:
        offset_transform->SetOffset({0, R(h * (p - 1))});
        break;
      case 3:
        offset_transform->SetOffset({0, R(h * (1 - p))});
        break;
      case 4:
        // Types 4 to 7 travel half the distance: w = 1000 and p = 0.25 give -375. Together with
        // the half-frame cut, the picture seems to come out of the middle line.
        offset_transform->SetOffset({R(w * (p - 1) / 2), 0});
        break;
      case 5:
        offset_transform->SetOffset({R(w * (1 - p) / 2), 0});
        break;
      case 6:
        offset_transform->SetOffset({0, R(h * (p - 1) / 2)});
        break;
      case 7:
        offset_transform->SetOffset({0, R(h * (1 - p) / 2)});
        break;
      default:
        break;  // any other type leaves the offset as it is
    }
  }
  if (blurr_effect) {
    // The blur fades as the picture arrives: Blursize 20 at progress 0.25 gives 15, and at
    // progress 1 it is 0.
    const double dev = (1 - p) * double(Fbuffer.Blursize);
    blurr_effect->SetValue(D2D1_DIRECTIONALBLUR_PROP_STANDARD_DEVIATION, std::isfinite(dev) ? float(dev) : 0.f);
    blurr_effect->SetValue(D2D1_DIRECTIONALBLUR_PROP_ANGLE, t == 2 || t == 3 ? 90.f : 0.f);
  }
  return S_OK;
}

HRESULT TKCEPush::MapInputRectsToOutputRect(const D2D1_RECT_L* inputRects, const D2D1_RECT_L* inputOpaqueSubRects,
                                            uint32_t inputRectCount, D2D1_RECT_L* outputRect,
                                            D2D1_RECT_L* outputOpaqueSubRect) {
  const HRESULT hr = TKCustomEffect::MapInputRectsToOutputRect(inputRects, inputOpaqueSubRects, inputRectCount,
                                                               outputRect, outputOpaqueSubRect);
  // The base class's rectangle stands when it reports failure or when Masked is exactly 0.
  if (FAILED(hr) || Fbuffer.Masked == 0) return hr;
  const double w = Fbuffer.Size.x, h = Fbuffer.Size.y;
  switch (PushType()) {
    case 0:
    case 1:
    case 2:
    case 3:
      *outputRect = {0, 0, R(w), R(h)};
      break;
    // Types 4 and 5 round the same w / 2, so their halves meet without a gap or overlap: for a
    // width of 101 one starts at 50 and the other ends there.
    case 4:
      *outputRect = {R(w / 2), 0, R(w), R(h)};
      break;
    case 5:
      *outputRect = {0, 0, R(w / 2), R(h)};
      break;
    case 6:
      *outputRect = {0, R(h / 2), R(w), R(h)};
      break;
    case 7:
      *outputRect = {0, 0, R(w), R(h / 2)};
      break;
    default:
      break;  // the input's rectangle stays
  }
  return S_OK;
}

HRESULT TKCEPush::SetDrawInfo(const ID2D1DrawInfo& drawInfo) {
  // no kernel: the node passes its pixels through
  FdrawInfo = drawInfo;
  return S_OK;
}

HRESULT TKCEPush::CreateEffect(ID2D1EffectImpl* ppEffectImpl) {
  if (!ppEffectImpl) return E_POINTER;
  ppEffectImpl->reset();
  *ppEffectImpl = std::make_shared<TKCEPush>();
  return S_OK;
}

HRESULT TKCEPush::RegisterEffect(const ID2D1Factory1& pfactory) {
  if (!pfactory) return E_POINTER;
  // The public names differ from some fields: Type is stored in WType and BlurSize in Blursize.
  // Names here must match those in the XML, and the count passed below must match this array.
  const D2D1_PROPERTY_BINDING bindings[] = {{u"Type", SetWType, GetWType},
                                            {u"Size", SetSize, GetSize},
                                            {u"Masked", SetMasked, GetMasked},
                                            {u"BlurSize", SetBlurSize, GetBlurSize},
                                            {u"Progress", SetProgress, GetProgress}};
  const QString xml = BuildEffectXml(QStringLiteral("Push"), QStringLiteral("Varnholt"), {QStringLiteral("SourceOne")},
                                     {{"Type", "float", nullptr},
                                      {"Size", "vector2", nullptr},
                                      {"Masked", "float", nullptr},
                                      {"BlurSize", "float", nullptr},
                                      {"Progress", "float", nullptr}});
  return pfactory->RegisterEffectFromString(CLSID_CEPush, xml, bindings, 5, CreateEffect);
}
