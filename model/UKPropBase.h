#pragma once
// What every property model shares: the kinds of properties and of objects (both stored in project
// files by ordinal), the table of the kinds each object kind carries, the base class of the models
// and the set of properties of one keyframe.

#include "platform/Xml.h"
#include "platform/d2d/D2DTypes.h"

#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <stdexcept>

enum TKPropertyType : uint8_t {
  ptBase, ptName, ptProjectSize, ptProjectBackground, ptPlacement, ptShape, ptBackgroundFill,
  ptBackgroundBorder, ptShadow, ptZoomAndPan, ptColorAdjust, ptTrIn, ptTrOut, ptMask, ptChromaKey,
  ptEffect, ptFlipOpacity, ptCursor, ptAudio, ptText, ptSketch, ptZoomSource, ptTextPath,
  ptTransitionObj, ptAudioTTS, ptTextAnimation, ptInteractivity, ptVideoAction, ptMultiSelect,
  ptHTMLMarker, ptAudioV, ptKeystroke, ptClosedCaptioning, ptCaption, ptProgressBar, ptBlur, ptEnd
};
constexpr int PropertyTypeCount = ptEnd + 1;  // 37, ptBase to ptEnd

enum TKObjectType : uint8_t {
  otBase, otProject, otShape, otImage, otVideo, otScreenRecorder, otBlur, otText, otAudio, otSketch,
  otZoomArea, otAudioTTS, otTransition, otVideoAction, otKeystroke, otCaption, otEnd
};
constexpr int ObjectTypeCount = otEnd + 1;  // 17

enum TKBrushStyle : uint8_t { brsSolid, brsGradientLinear, brsGradientRadial, brsMediaLibrary, brsEraseBackGround };

// The kinds of one object kind in property-page order; ptBase marks an unused entry.
using TKPropertiesObject = std::array<TKPropertyType, 20>;
// Which kinds a paste takes over, indexed by kind.
using TKPropertiesChecked = std::array<bool, PropertyTypeCount>;

extern const std::array<TKPropertiesObject, ObjectTypeCount> ObjectPropertyTable;

// A stored ordinal that names a kind (0 to 36) or an object kind (0 to 16).
constexpr bool IsPropertyType(int AValue) { return AValue >= ptBase && AValue <= ptEnd; }
constexpr bool IsObjectType(int AValue) { return AValue >= otBase && AValue <= otEnd; }

// Outside data past one of the limits of foundation/UKLimits.h; the text says which, for the user.
class ELimitError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The caption of a kind; "&&" is part of the text.
QString GetPropertyCaption(TKPropertyType APropertyType);

class TKPropBase {
public:
  TKPropBase() = default;
  virtual ~TKPropBase() = default;
  TKPropBase(const TKPropBase&) = delete;
  TKPropBase& operator=(const TKPropBase&) = delete;

  TKPropertyType PropType() const { return FPropertyType; }
  void SetPropType(TKPropertyType AValue) { FPropertyType = AValue; }
  int32_t Version() const { return FVersion; }
  bool UseCheckBox() const { return FUseCheckBox; }
  void SetUseCheckBox(bool AValue) { FUseCheckBox = AValue; }
  // A property without a check box always counts as switched on.
  bool GetChecked() const { return FUseCheckBox ? FChecked : true; }
  void SetChecked(bool AValue) {
    if (FUseCheckBox) FChecked = AValue;
  }
  bool StoredChecked() const { return FChecked; }
  bool Expanded() const { return FExpanded; }
  void SetExpanded(bool AValue) { FExpanded = AValue; }

  // Writes into ADestination the values at APos between this property (0) and ATo (1). Models
  // that animate override it; for all others the values of this property hold until ATo's
  // keyframe, so the base copies them.
  virtual void EaseTo(float APos, TKPropBase* ATo, TKPropBase* ADestination);
  // Whether EaseTo interpolates (a model's own); false for the models whose values hold.
  virtual bool HasEaseTo() const { return false; }
  // Appends a "Property" element with the base attributes and returns it for the model's own.
  virtual TXmlNode SaveToXML(TXmlNode AXMLNode) const;
  // Reads the base attributes that are present; "UseCheckBox" only when not pasting. A value
  // that does not convert throws EConvertError.
  virtual void OpenFromXML(TXmlNode AXMLNode, bool APaste);
  // Copies the model's own values (not the kind, check box, check state or expanded state) from a
  // property of the same class. The base has no values of its own.
  virtual void CopyValuesFrom(const TKPropBase& ASource);

protected:
  TKPropertyType FPropertyType = ptBase;
  int32_t FVersion = 1;
  bool FUseCheckBox = true;
  bool FChecked = false;
  bool FExpanded = false;
};

// What the document model reads of property models that live above it: each model that has such
// a value implements the interface, so the model never names the models' classes.
class IKPlacementModel {
public:
  virtual ~IKPlacementModel() = default;
  // The scene point of the object's centre.
  virtual D2D1_POINT_2F GetPosition() const = 0;
};

class IKTextModel {
public:
  virtual ~IKTextModel() = default;
  // The text the property holds (the text of a text property, the caption of a caption).
  virtual QString GetText() const = 0;
};

// The property models live above this folder and install how each is made, and where the
// in-application clipboard keeps its copies of an object's own transitions and volume (typed by the
// models, so only they can make and free them).
struct TKPropertyModels {
  std::unique_ptr<TKPropBase> (*Create)(TKPropertyType APropertyType) = nullptr;
  // The clipboard's copy of ptTrIn, ptTrOut or ptAudioV; made first when ACreate is set and there
  // is none. nullptr when there is none (or for another kind).
  TKPropBase* (*ClipboardProperty)(TKPropertyType APropertyType, bool ACreate) = nullptr;
};
void SetPropertyModels(const TKPropertyModels& AModels);
const TKPropertyModels& PropertyModels();
// Any kind with a model class, also the ones an object holds outside its keyframes (ptTrIn,
// ptTrOut, ptAudioV); nullptr for the others.
std::unique_ptr<TKPropBase> NewPropertyOfType(TKPropertyType APropertyType);

class TKPropList {
public:
  static constexpr int SlotCount = 38;

  TKPropList() = default;
  virtual ~TKPropList() = default;
  TKPropList(const TKPropList&) = delete;
  TKPropList& operator=(const TKPropList&) = delete;

  TKObjectType ObjectType() const { return FObjectType; }

  void CreateObjectProperties(const TKPropertiesObject& AObjectProperties, TKObjectType AObjectType);
  // Replaces the property of a kind with a new one with the model's defaults. Kinds that no
  // keyframe holds (the name header, the object's own transitions and volume, the marker and
  // every value from ptEnd up) leave the slot as it is.
  void CreatePropertyOfType(TKPropertyType APropertyType);
  TKPropBase* GetProperty(TKPropertyType APropertyType) const;
  template <class T>
  T* Get(TKPropertyType APropertyType) const {
    return dynamic_cast<T*>(GetProperty(APropertyType));
  }

  // Sets "ObjectType" on AXMLNode and appends one "Property" per held kind in ascending kind order.
  void SaveToXML(TXmlNode AXMLNode) const;
  // Reads "ObjectType" and the "Property" children of the kinds this list holds; other children
  // and kinds outside 0 to 36 are skipped. A value that does not convert throws EConvertError.
  void OpenFromXML(TXmlNode AXMLNode);
  // Makes this list's values equal to what saving and re-reading APropList gives. Errors are
  // dropped; the list keeps what was read until then.
  void CopyFrom(const TKPropList* APropList);
  // The same round trip, reading only the kinds chosen in AProps, as a paste (texts and check-box
  // flags are kept). Errors reach the caller.
  void PasteFrom(const TKPropList* APropList, const TKPropertiesChecked& AProps);

private:
  void ReadProperties(TXmlNode AXMLNode, const TKPropertiesChecked* AProps);

  TKObjectType FObjectType = otBase;
  std::array<std::unique_ptr<TKPropBase>, SlotCount> FPropsArray;
};

// Writes ASources as "Property" children of a fresh "Transformation" document, serialises it,
// parses it again and reads each child into the target of the same kind (a null target is left
// out). How an object's own transitions and volume are copied to and from the clipboard.
void RoundTripProperties(std::initializer_list<const TKPropBase*> ASources, std::initializer_list<TKPropBase*> ATargets);
