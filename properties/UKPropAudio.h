#pragma once
// Volume and fade lengths of an audio or spoken-text object (ptAudio), and of the sound track of a
// video or screen recording, which the object holds outside its keyframes (ptAudioV). They do not
// change between keyframes.

#include "model/UKPropBase.h"

class TKPropAudio : public TKPropBase {
public:
  TKPropAudio();

  float FadeIN() const { return FFadeIN; }
  void SetFadeIN(float AValue) { FFadeIN = AValue; }
  float Volume() const { return FVolume; }
  void SetVolume(float AValue) { FVolume = AValue; }
  float FadeOUT() const { return FFadeOUT; }
  void SetFadeOUT(float AValue) { FFadeOUT = AValue; }

  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

protected:
  float FFadeIN = 0;  // ms from the object's start
  float FVolume = 1.0f;
  float FFadeOUT = 0;  // ms before the object's end
};

class TKPropAudioV : public TKPropAudio {
public:
  TKPropAudioV();
};
