#pragma once
// What the HTML5 player does at the middle of a video-action object: stop, jump to a marker or
// open a URL. A plain value holder: nothing is eased or drawn.

#include "model/UKInteractivityModels.h"
#include "model/UKPropBase.h"

class TKPropVideoAction : public TKPropBase, public IKActionModel {
public:
  TKPropVideoAction();

  int32_t Action() const override { return FAction; }  // 0 none, 1 stop, 2 marker, 3 URL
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
  int32_t FAction = 0;
  QString FURL = QStringLiteral("https://");
  int32_t FWindow = 1;
  int32_t FMarkerCode = 0;
};
