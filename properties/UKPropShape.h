#pragma once
// The outline of an object: a shape of the catalogue by name and the roundness of its corners.
// Geometry and interpolation come with the model.

#include "model/UKPropBase.h"

class TKPropShape : public TKPropBase {
public:
  TKPropShape();

  QString ShapeName() const { return FShapeName; }
  void SetShapeName(const QString& AValue) { FShapeName = AValue; }
  float Roundness() const { return FRoundness; }
  void SetRoundness(float AValue) { FRoundness = AValue; }

  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

protected:
  QString FShapeName = QStringLiteral("Rectangle");
  float FRoundness = 0.25f;
};
