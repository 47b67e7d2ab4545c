#pragma once
// The key combination, key-cap style and key sound of a keystroke object.

#include "foundation/UKTypes.h"
#include "model/UKPropBase.h"

class TKPropKeystroke : public TKPropBase {
public:
  TKPropKeystroke();

  const TKHotkey& Keys() const { return FKeys; }
  void SetKeys(const TKHotkey& AValue) { FKeys = AValue; }
  // One of "Classic", "Dark", "Outline", "Transparent".
  QString Style() const { return FStyle; }
  void SetStyle(const QString& AValue) { FStyle = AValue; }
  bool SoundEffect() const { return FSoundEffect; }
  void SetSoundEffect(bool AValue) { FSoundEffect = AValue; }
  float SoundVolume() const { return FSoundVolume; }  // per cent
  void SetSoundVolume(float AValue) { FSoundVolume = AValue; }

  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  // When pasting, the keys are kept: a pasted keystroke changes the look, not the combination.
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

private:
  TKHotkey FKeys{2, 75};  // Ctrl + K
  QString FStyle = QStringLiteral("Outline");
  bool FSoundEffect = false;
  float FSoundVolume = 100;
};
