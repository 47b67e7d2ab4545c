/*
 * Holds two independent sizes, current and original, and lets other code reach them through
 * IKProjectSizeModel without knowing this class. The interface hands over width and height as a
 * pair, while the plain setters change one number at a time.
 */
#pragma once
// The canvas size of the project, held in the project's own keyframe, and the original size that
// the project-size panel offers as a preset.

#include "model/UKProject.h"
#include "model/UKPropBase.h"

class TKPropProjectSize : public TKPropBase, public IKProjectSizeModel {
public:
  TKPropProjectSize();

  int32_t Width() const { return FWidth; }
  void SetWidth(int32_t AValue) { FWidth = AValue; }
  int32_t Height() const { return FHeight; }
  void SetHeight(int32_t AValue) { FHeight = AValue; }
  int32_t OriginalWidth() const { return FOriginalWidth; }
  void SetOriginalWidth(int32_t AValue) { FOriginalWidth = AValue; }
  int32_t OriginalHeight() const { return FOriginalHeight; }
  void SetOriginalHeight(int32_t AValue) { FOriginalHeight = AValue; }

  void GetProjectSize(int32_t& AWidth, int32_t& AHeight) const override {
    AWidth = FWidth;
    AHeight = FHeight;
  }
  // Leaves the original size alone, so resizing the canvas does not lose it.
  void SetProjectSize(int32_t AWidth, int32_t AHeight) override {
    FWidth = AWidth;
    FHeight = AHeight;
  }
  void SetProjectOriginalSize(int32_t AWidth, int32_t AHeight) override {
    FOriginalWidth = AWidth;
    FOriginalHeight = AHeight;
  }

  TXmlNode SaveToXML(TXmlNode AXMLNode) const override;
  void OpenFromXML(TXmlNode AXMLNode, bool APaste) override;
  void CopyValuesFrom(const TKPropBase& ASource) override;

private:
  // Both sizes start equal, at 640 × 480, until one of them is set or loaded.
  int32_t FWidth = 640;
  int32_t FHeight = 480;
  int32_t FOriginalWidth = 640;
  int32_t FOriginalHeight = 480;
};
