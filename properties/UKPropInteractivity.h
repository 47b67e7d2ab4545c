#pragma once
// Makes a placed object a click area of the HTML5 player: the mouse event that triggers it, the
// pointer shown over it, and what happens. A plain value holder: nothing is eased or drawn.

#include "model/UKInteractivityModels.h"
#include "model/UKPropBase.h"

class TKPropInteractivity : public TKPropBase, public IKInteractivityModel {
public:
  TKPropInteractivity();

  int32_t HandCursor() const override { return FHandCursor; }
  void SetHandCursor(int32_t AValue) { FHandCursor = AValue; }
  int32_t Event() const override { return FEvent; }
  void SetEvent(int32_t AValue) { FEvent = AValue; }
  int32_t Action() const override { return FAction; }  // 0 stop, 1 continue, 2 marker, 3 URL
  void SetAction(int32_t AValue) { FAction = AValue; }
  QString URL() const override { return FURL; }
  void SetURL(const QString& AValue) { FURL = AValue; }
  int32_t Window() const override { return FWindow; }
  void SetWindow(int32_t AValue) { FWindow = AValue; }
  int32_t MarkerCode() const override { return FMarkerCode; }
  void SetMarkerCode(int32_t AValue) { FMarkerCode = AValue; }

  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

private:
  int32_t FHandCursor = 1;
  int32_t FEvent = 0;
  int32_t FAction = 1;
  QString FURL = QStringLiteral("https://");
  int32_t FWindow = 1;
  int32_t FMarkerCode = 0;
};
