/*
 * Decides which properties each kind of object has, creates them through a registered factory and
 * carries their values to and from XML. A list first creates its properties in an array indexed by
 * property type; reading then fills the ones that exist and adds none. The factory must therefore
 * be registered before the first list is built. Copying, pasting and the round trip between single
 * properties all write XML text and parse it again, so they follow the same reading rules as
 * opening a project.
 */
#include "model/UKPropBase.h"

#include <functional>

namespace {

// Fills the row from the front and leaves the rest at ptBase, which CreatePropertyOfType passes
// over. A list must fit into one row, since the index is not checked.
constexpr TKPropertiesObject Row(std::initializer_list<TKPropertyType> AKinds) {
  TKPropertiesObject row{};  // ptBase everywhere
  int i = 0;
  for (const TKPropertyType kind : AKinds) row[size_t(i++)] = kind;
  return row;
}

// Holds no factory until SetPropertyModels is called; before that NewPropertyOfType has nothing to
// create from.
TKPropertyModels Models;

}  // namespace

// clang-format off
const std::array<TKPropertiesObject, ObjectTypeCount> ObjectPropertyTable = {
  /* otBase */ Row({}),
  /* otProject */ Row({ptName, ptProjectSize, ptBackgroundFill, ptClosedCaptioning, ptProgressBar, ptMultiSelect}),
  /* otShape */ Row({ptName, ptPlacement, ptShape, ptBackgroundFill, ptEffect, ptBackgroundBorder, ptShadow, ptTrIn,
                     ptTrOut, ptHTMLMarker, ptInteractivity}),
  /* otImage */ Row({ptName, ptPlacement, ptMask, ptBackgroundFill, ptFlipOpacity, ptZoomAndPan, ptChromaKey,
                     ptColorAdjust, ptText, ptTextPath, ptTextAnimation, ptEffect, ptBackgroundBorder, ptShadow, ptTrIn,
                     ptTrOut, ptHTMLMarker, ptInteractivity}),
  /* otVideo */ Row({ptName, ptPlacement, ptMask, ptBackgroundFill, ptFlipOpacity, ptZoomAndPan, ptChromaKey,
                     ptColorAdjust, ptText, ptTextPath, ptTextAnimation, ptEffect, ptBackgroundBorder, ptShadow, ptTrIn,
                     ptTrOut, ptHTMLMarker, ptInteractivity, ptAudioV}),
  /* otScreenRecorder */ Row({ptName, ptPlacement, ptMask, ptBackgroundFill, ptFlipOpacity, ptZoomAndPan,
                              ptChromaKey, ptColorAdjust, ptCursor, ptText, ptTextPath, ptTextAnimation, ptEffect,
                              ptBackgroundBorder, ptShadow, ptTrIn, ptTrOut, ptHTMLMarker, ptInteractivity, ptAudioV}),
  /* otBlur */ Row({ptName, ptPlacement, ptShape, ptEffect, ptBackgroundBorder, ptHTMLMarker, ptInteractivity}),
  /* otText */ Row({ptName, ptPlacement, ptShape, ptBackgroundFill, ptText, ptTextPath, ptTextAnimation, ptEffect,
                    ptBackgroundBorder, ptShadow, ptTrIn, ptTrOut, ptHTMLMarker, ptInteractivity}),
  /* otAudio */ Row({ptName, ptAudio}),
  /* otSketch */ Row({ptName, ptPlacement, ptSketch, ptShadow, ptTrOut, ptHTMLMarker, ptInteractivity}),
  /* otZoomArea */ Row({ptName, ptPlacement, ptShape, ptZoomSource, ptEffect, ptBackgroundBorder, ptShadow, ptTrIn,
                        ptTrOut, ptHTMLMarker, ptInteractivity}),
  /* otAudioTTS */ Row({ptName, ptAudioTTS, ptAudio}),
  /* otTransition */ Row({ptName, ptTransitionObj}),
  /* otVideoAction */ Row({ptName, ptVideoAction}),
  /* otKeystroke */ Row({ptName, ptPlacement, ptShape, ptBackgroundFill, ptKeystroke, ptBackgroundBorder, ptShadow,
                         ptTrIn, ptTrOut, ptHTMLMarker, ptInteractivity}),
  /* otCaption */ Row({ptName, ptCaption}),
  /* otEnd */ Row({ptName}),
};
// clang-format on

QString GetPropertyCaption(TKPropertyType APropertyType) {
  switch (APropertyType) {
    case ptProjectSize: return QStringLiteral("Project Size");
    // Qt takes a single & in menus and button texts as the mark of a shortcut key; doubled, it
    // shows as one.
    case ptPlacement: return QStringLiteral("Placement && Opacity");
    case ptShape: return QStringLiteral("Shape");
    case ptBackgroundFill: return QStringLiteral("Background");
    case ptBackgroundBorder: return QStringLiteral("Border");
    case ptShadow: return QStringLiteral("Drop Shadow");
    case ptZoomAndPan: return QStringLiteral("Zoom && Pan");
    case ptColorAdjust: return QStringLiteral("Color Adjustment");
    case ptTrIn: return QStringLiteral("Transition In");
    case ptTrOut: return QStringLiteral("Transition Out");
    case ptMask: return QStringLiteral("Mask");
    case ptChromaKey: return QStringLiteral("Chroma-Key");
    case ptEffect: return QStringLiteral("Effect");
    case ptFlipOpacity: return QStringLiteral("Media");
    case ptCursor: return QStringLiteral("Cursor");
    case ptAudio: return QStringLiteral("Volume Control");
    case ptText: return QStringLiteral("Text");
    case ptSketch: return QStringLiteral("Sketch Animation");
    case ptZoomSource: return QStringLiteral("Source");
    case ptTextPath: return QStringLiteral("Text Layout");
    case ptTransitionObj: return QStringLiteral("Transition");
    case ptAudioTTS: return QStringLiteral("Text-To-Speech");
    case ptTextAnimation: return QStringLiteral("Text Animation");
    case ptInteractivity: return QStringLiteral("Interactivity");
    case ptVideoAction: return QStringLiteral("Video Action");
    case ptHTMLMarker: return QStringLiteral("HTML Marker");
    case ptAudioV: return QStringLiteral("Volume Control");
    case ptKeystroke: return QStringLiteral("Keystroke");
    case ptCaption: return QStringLiteral("Caption");
    case ptProgressBar: return QStringLiteral("Progress Bar");
    // Kinds without a caption, such as ptName and ptBase, give an empty text.
    default: return QString();
  }
}

// ---- TKPropBase ----

void TKPropBase::EaseTo(float, TKPropBase*, TKPropBase* ADestination) {
  // There is no in-between here: the destination takes this property's values whole, whatever the
  // progress. A destination that is the property itself is left alone.
  if (ADestination && ADestination != this) ADestination->CopyValuesFrom(*this);
}

TXmlNode TKPropBase::SaveToXML(TXmlNode AXMLNode) const {
  TXmlNode node = AXMLNode.AddChild(QStringLiteral("Property"));
  // The number of the kind is what reading matches on, so renumbering the property types would
  // send saved values to other properties.
  node.SetAttribute(QStringLiteral("Type"), int32_t(FPropertyType));
  node.SetAttribute(QStringLiteral("Version"), FVersion);
  node.SetAttribute(QStringLiteral("UseCheckBox"), FUseCheckBox);
  node.SetAttribute(QStringLiteral("Checked"), FChecked);
  node.SetAttribute(QStringLiteral("Expanded"), FExpanded);
  // Returned so that a caller can add its own values to the same element.
  return node;
}

void TKPropBase::OpenFromXML(TXmlNode AXMLNode, bool APaste) {
  if (AXMLNode.IsNull()) return;
  // Whether a property has a check box belongs to the object it sits in, so pasting leaves that as
  // it is and takes over just the checked and expanded states.
  if (!APaste) AXMLNode.ReadAttribute(QStringLiteral("UseCheckBox"), FUseCheckBox);
  AXMLNode.ReadAttribute(QStringLiteral("Checked"), FChecked);
  AXMLNode.ReadAttribute(QStringLiteral("Expanded"), FExpanded);
}

// Copies nothing, not even the checked state, so EaseTo changes nothing on a property that has no
// copying of its own.
void TKPropBase::CopyValuesFrom(const TKPropBase&) {}

// ---- factory ----

void SetPropertyModels(const TKPropertyModels& AModels) { Models = AModels; }

const TKPropertyModels& PropertyModels() { return Models; }

std::unique_ptr<TKPropBase> NewPropertyOfType(TKPropertyType APropertyType) {
  Q_ASSERT_X(Models.Create, "NewPropertyOfType", "the property models are not registered");
  // The assertion speaks in debug builds only; in others a missing factory or an unknown kind
  // gives null. The list stores that null, and its saving and reading pass over empty slots.
  if (!Models.Create || !IsPropertyType(APropertyType)) return nullptr;
  return Models.Create(APropertyType);
}

// ---- TKPropList ----

void TKPropList::CreateObjectProperties(const TKPropertiesObject& AObjectProperties, TKObjectType AObjectType) {
  FObjectType = AObjectType;
  // Goes through the whole row, padding included; CreatePropertyOfType sorts out what gets an
  // object.
  for (const TKPropertyType kind : AObjectProperties) CreatePropertyOfType(kind);
}

void TKPropList::CreatePropertyOfType(TKPropertyType APropertyType) {
  // The table lists several of these kinds, but they get no object in this array, so GetProperty
  // returns null for them even where the table names them. An object reaches its transitions
  // through TrIn() and TrOut() instead.
  switch (APropertyType) {
    case ptBase:
    case ptName:
    case ptProjectBackground:
    case ptTrIn:
    case ptTrOut:
    case ptHTMLMarker:
    case ptAudioV:
      return;
    default:
      // Keeps the index below inside the array.
      if (APropertyType >= ptEnd) return;
  }
  // The old property is destroyed before its successor is made, so pointers from an earlier
  // GetProperty are invalid afterwards.
  FPropsArray[APropertyType].reset();
  FPropsArray[APropertyType] = NewPropertyOfType(APropertyType);
}

TKPropBase* TKPropList::GetProperty(TKPropertyType APropertyType) const {
  // The unsigned cast turns a negative kind into a huge number, so one comparison covers both ends
  // of the range.
  return size_t(APropertyType) < FPropsArray.size() ? FPropsArray[APropertyType].get() : nullptr;
}

void TKPropList::SaveToXML(TXmlNode AXMLNode) const {
  AXMLNode.SetAttribute(QStringLiteral("ObjectType"), int32_t(FObjectType));
  // The elements come in the order of their type numbers, and empty slots leave no trace.
  for (const auto& prop : FPropsArray)
    if (prop) prop->SaveToXML(AXMLNode);
}

// Without AProps everything is read, as when opening a project. With AProps just the marked kinds
// are read, and each is told that it is a paste.
void TKPropList::ReadProperties(TXmlNode AXMLNode, const TKPropertiesChecked* AProps) {
  if (AXMLNode.IsNull()) return;
  int32_t objectType = 0;
  // An object kind the program does not know is not taken over: the list stays what it was made for.
  if (AXMLNode.ReadAttribute(QStringLiteral("ObjectType"), objectType) && IsObjectType(objectType))
    FObjectType = TKObjectType(objectType);
  for (const TXmlNode& child : AXMLNode.ChildElements()) {
    int32_t type = 0;
    // Also guards the next line, which uses the number as an index.
    if (!child.ReadAttribute(QStringLiteral("Type"), type) || !IsPropertyType(type)) continue;
    if (AProps && !(*AProps)[size_t(type)]) continue;
    // A property this list does not have is dropped: text values read into an audio object's list
    // find an empty slot and change nothing.
    if (TKPropBase* prop = GetProperty(TKPropertyType(type))) prop->OpenFromXML(child, AProps != nullptr);
  }
}

void TKPropList::OpenFromXML(TXmlNode AXMLNode) { ReadProperties(AXMLNode, nullptr); }

namespace {
// Saving into a fresh document and parsing the text again, so a copy is exactly what a save and a
// re-open give.
TXmlNode Reparsed(TXmlDocument& ADocument, const std::function<void(TXmlNode)>& AWrite) {
  // The text is complete before anything is read back, so a list can be copied onto itself. The
  // returned node belongs to ADocument, which the caller must keep while it reads. Text that does
  // not parse ends in an EConvertError with the parser's message.
  TXmlDocument source;
  AWrite(source.CreateRoot(QStringLiteral("Transformation")));
  QString error;
  if (!ADocument.LoadFromXML(source.SaveToXML(), &error)) throw EConvertError(error.toStdString());
  return ADocument.DocumentElement();
}
}  // namespace

void TKPropList::CopyFrom(const TKPropList* APropList) {
  if (!APropList) return;
  try {
    TXmlDocument doc;
    ReadProperties(Reparsed(doc, [&](TXmlNode ARoot) { APropList->SaveToXML(ARoot); }), nullptr);
  } catch (const std::exception&) {
    // As documented: a failed copy keeps what was read until then.
  }
}

// Unlike CopyFrom this lets a failure through, so the caller has to be ready for an exception.
void TKPropList::PasteFrom(const TKPropList* APropList, const TKPropertiesChecked& AProps) {
  if (!APropList) return;
  TXmlDocument doc;
  ReadProperties(Reparsed(doc, [&](TXmlNode ARoot) { APropList->SaveToXML(ARoot); }), &AProps);
}

void RoundTripProperties(std::initializer_list<const TKPropBase*> ASources, std::initializer_list<TKPropBase*> ATargets) {
  TXmlDocument doc;
  // All sources are written before the first target changes, so a property may stand in both
  // lists. Null entries are allowed in either.
  const TXmlNode root = Reparsed(doc, [&](TXmlNode ARoot) {
    for (const TKPropBase* source : ASources)
      if (source) source->SaveToXML(ARoot);
  });
  for (const TXmlNode& child : root.ChildElements()) {
    int32_t type = 0;
    if (!child.ReadAttribute(QStringLiteral("Type"), type) || !IsPropertyType(type)) continue;
    // Values go to the first target of the same kind and to no other; a source without such a
    // target is dropped. With shadow and mask as sources and a mask as the one target, just the
    // mask is read.
    for (TKPropBase* target : ATargets)
      if (target && target->PropType() == type) {
        target->OpenFromXML(child, false);
        break;
      }
  }
}
