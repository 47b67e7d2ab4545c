#pragma once
// Where an object stands on the canvas, how large it is, how it is turned about its three axes, how
// opaque and how scaled it is, and whether it is locked. Geometry and drawing come with the model.

#include "model/UKPropBase.h"
#include "platform/d2d/D2DTypes.h"

class TKPropPlacement : public TKPropBase, public IKPlacementModel {
public:
  TKPropPlacement();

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
  float Opacity() const { return FOpacity; }
  void SetOpacity(float AValue) { FOpacity = AValue; }
  float Scale() const { return FScale; }
  void SetScale(float AValue) { FScale = AValue; }
  bool AspectRatio() const { return FAspectRatio; }
  void SetAspectRatio(bool AValue) { FAspectRatio = AValue; }
  D2D1_SIZE_F OriginalSize() const { return FOriginalSize; }
  void SetOriginalSize(D2D1_SIZE_F AValue) { FOriginalSize = AValue; }
  bool Locked() const { return FLocked; }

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
};
