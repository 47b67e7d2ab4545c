#pragma once
// Where an object stands on the canvas, how large it is, how it is turned about its three axes, how
// opaque and how scaled it is, and whether it is locked. The geometry core of every placed object:
// bounds, transforms, the turned outline and the hit test; it also draws the turn in perspective
// and the opacity of the object image.

#include <array>
#include <memory>

#include "foundation/UKTypes.h"
#include "model/UKPropBase.h"
#include "platform/d2d/D2DResources.h"
#include "platform/d2d/D2DTypes.h"
#include "properties/UKLazyEffect.h"

class TD2DEffect;

// The centre and the corners top-left, top-right, bottom-right, bottom-left of a placed outline.
using TKTransformedPoints = std::array<D2D1_POINT_2F, 5>;

// The viewpoint of every 3D turn stands this many scene pixels in front of the canvas centre.
constexpr float PlacementPerspectiveDepth = 1000;

class TKPropPlacement : public TKPropBase, public IKPlacementModel {
public:
  TKPropPlacement();
  ~TKPropPlacement() override;

  D2D1_POINT_2F GetPosition() const override { return FPosition; }
  D2D1_POINT_2F Position() const { return FPosition; }
  void SetPosition(D2D1_POINT_2F AValue) { FPosition = AValue; }
  D2D1_SIZE_F Size() const { return FSize; }
  void SetSize(D2D1_SIZE_F AValue) { FSize = AValue; }
  float RotationX() const { return FRotationX; }
  void SetRotationX(float AValue) { FRotationX = AValue; }
  float RotationY() const { return FRotationY; }
  void SetRotationY(float AValue) { FRotationY = AValue; }
  float RotationZ() const { return FRotationZ; }
  void SetRotationZ(float AValue) { FRotationZ = AValue; }
  bool IntrinsicRotations() const { return FIntrinsicRotations; }
  void SetIntrinsicRotations(bool AValue) { FIntrinsicRotations = AValue; }  // the panel's switch
  float Opacity() const { return FOpacity; }
  void SetOpacity(float AValue) { FOpacity = AValue; }
  float Scale() const { return FScale; }
  void SetScale(float AValue) { FScale = AValue; }
  bool AspectRatio() const { return FAspectRatio; }
  void SetAspectRatio(bool AValue) { FAspectRatio = AValue; }
  D2D1_SIZE_F OriginalSize() const { return FOriginalSize; }
  void SetOriginalSize(D2D1_SIZE_F AValue) { FOriginalSize = AValue; }
  bool Locked() const { return FLocked; }
  void SetLocked(bool AValue) { FLocked = AValue; }

  // Size × Scale. Setting divides by Scale; at Scale 0 nothing changes.
  D2D1_SIZE_F GetScaledSize() const { return {FSize.width * FScale, FSize.height * FScale}; }
  void SetScaledSize(D2D1_SIZE_F Value);

  // The scaled box centred on the origin, and the same box with its top-left corner there.
  TD2D_RECT_F GetBoundsRect() const;
  TD2D_RECT_F GetZeroBoundsRect() const;
  // Object space (centred on the origin) to scene space: the translation by Position.
  TD2D_MATRIX_3X2_F GetTransformMatrix() const;
  // The turn by RotationZ about the origin, then the translation by Position.
  TD2D_MATRIX_3X2_F GetTransformMatrixWithRZ() const;
  bool HasRotations() const { return FRotationX != 0 || FRotationY != 0 || FRotationZ != 0; }
  // RX · RY · RZ: turned first about X, then about Y, then in the plane. Clears IntrinsicRotations.
  D2D1_MATRIX_4X4_F GetRotationsMatrix();
  // The outline of the scaled box grown by DeltaBorder on every side, turned in perspective,
  // relative to Position.
  TKTransformedPoints GetTransformedPoints(float DeltaBorder);
  // hsObject when (X, Y), in the coordinates AMatrix maps the scene to, lies inside the outline.
  TKHitScene TestHitOnScene(int X, int Y, const D2D1_MATRIX_3X2_F* AMatrix, float DeltaBorder);

  // The object image of AWidth × AHeight pixels turned in perspective; the input itself when there
  // is no turn or no effect to turn it with.
  ID2D1Image DrawRotations(const ID2D1Image& AInput, int AWidth, int AHeight);
  // The input at Opacity × trOpacity (trOpacity: a running transition's factor, else 1); the input
  // itself when there is no opacity effect.
  ID2D1Image DrawOpacity(const ID2D1Image& AInput, float trOpacity);
  // The matrix DrawRotations gives the 3D transform effect.
  D2D1_MATRIX_4X4_F GetDrawRotationsMatrix(int AWidth, int AHeight);

  void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination) override;
  bool HasEaseTo() const override { return true; }
  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

protected:
  D2D1_POINT_2F FPosition{0, 0};
  D2D1_SIZE_F FSize{240, 135};
  float FRotationX = 0;
  float FRotationY = 0;
  float FRotationZ = 0;
  bool FIntrinsicRotations = false;
  float FOpacity = 1;
  float FScale = 1;
  bool FAspectRatio = false;
  D2D1_SIZE_F FOriginalSize{240, 135};
  bool FLocked = false;

  // Made on the shared drawing context when first drawn and reconfigured for every call; nil when
  // the effect is not available.
  TKLazyEffect opacityeffect;
  TKLazyEffect m_3drotations;
};
