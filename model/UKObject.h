#pragma once
// The base of every timeline object and of the project: kind and identity, place on the timeline,
// media names, keyframes with one property set each, the object's own transitions and volume, the
// position state with the properties at that position, and the object's XML element "Object".

#include "foundation/UKTypes.h"
#include "model/UKPropBase.h"
#include "platform/Xml.h"
#include "platform/d2d/D2DGeometry.h"
#include "platform/d2d/D2DResources.h"
#include "platform/d2d/D2DText.h"
#include "platform/d2d/D2DTypes.h"

#include <QList>
#include <Qt>
#include <array>
#include <functional>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class TKProject;
class TKPropShape;
class TKPropBackgroundBorder;
class TKAudioExporter;
class TCursorReader;
class TKCustomTextRenderer;

// One keyframe. Time is relative to the object's start; the animation that ends at Time runs for
// AnimateDuration with the easing curve Ease and leads from the keyframe before to this one.
struct TKTransformation {
  int32_t Time = 0;
  int32_t AnimateDuration = 0;
  int32_t Ease = 0;
  std::unique_ptr<TKPropList> Properties;
  TD2D_RECT_F rectTransf;
};
using TKTransformations = std::vector<TKTransformation>;

class TKObject {
public:
  // AProject is the project the object belongs to (the project passes itself), or nullptr.
  TKObject(TKProject* AProject, TKObjectType AObjectType);
  virtual ~TKObject();
  TKObject(const TKObject&) = delete;
  TKObject& operator=(const TKObject&) = delete;

  // Process-wide identities of objects, for the undo history; never reset.
  static int32_t NextUniqueID;

  // ---- fields reached through properties ----
  TKObjectType ObjectType() const { return FObjectType; }
  int32_t ObjectId() const { return FObjectId; }
  void SetObjectId(int32_t AValue) { FObjectId = AValue; }
  QString ObjectName() const { return FObjectName; }
  void SetObjectName(const QString& AValue) { FObjectName = AValue; }
  bool Marker() const { return FMarker; }
  void SetMarker(bool AValue) { FMarker = AValue; }
  bool Visibility() const { return FVisibility; }
  void SetVisibility(bool AValue) { FVisibility = AValue; }
  int32_t TimeStart() const { return FTimeStart; }
  void SetTimeStartField(int32_t AValue) {  // the plain write of TimeStart
    FTimeStart = AValue;
    Changed();
  }
  int32_t TimeEnd() const { return FTimeEnd; }
  void SetTimeEnd(int32_t AValue);  // snapped to the frame grid
  int32_t Track() const { return FTrack; }
  void SetTrack(int32_t AValue) { FTrack = AValue; }
  const TKTransformations& Transformations() const { return FTransformations; }
  TKTransformations& Transformations() {
    Changed();
    return FTransformations;
  }
  int32_t TransformationsIndex() const { return FTransformationsIndex; }
  int32_t TimePosition() const { return FTimePosition; }
  bool InAnimation() const { return FInAnimation; }
  QString MediaName() const { return FMediaName; }
  void SetMediaName(const QString& AValue) {
    FMediaName = AValue;
    Changed();
  }
  int32_t MediaOffset() const { return FMediaOffset; }
  void SetMediaOffset(int32_t AValue) {
    FMediaOffset = AValue;
    Changed();
  }
  int32_t MediaStart() const { return FMediaStart; }
  void SetMediaStart(int32_t AValue) {
    FMediaStart = AValue;
    Changed();
  }
  int32_t MediaEnd() const { return FMediaEnd; }
  void SetMediaEnd(int32_t AValue) {
    FMediaEnd = AValue;
    Changed();
  }
  float MediaSpeed() const { return FMediaSpeed; }
  const ID2D1Bitmap1& MediaBitmap() const { return FMediaBitmap; }
  // The pixel size of the picture the object makes when it is first shown, while it has not made
  // it yet (a clip read from a project); 0 × 0 otherwise. The project's budget counts it.
  virtual D2D1_SIZE_U PictureToCome() const { return {0, 0}; }
  QString CursorName() const { return FCursorName; }
  void SetCursorName(const QString& AValue) {
    FCursorName = AValue;
    Changed();
  }
  QString AudioName() const { return FAudioName; }
  void SetAudioName(const QString& AValue) { FAudioName = AValue; }
  // The object's own in and out transitions and sound volume (TKPropTransitionIn,
  // TKPropTransitionOut, TKPropAudioV of the property models).
  TKPropBase* TrIn() const { return FTrIn.get(); }
  TKPropBase* TrOut() const { return FTrOut.get(); }
  TKPropBase* AudioV() const { return FAudioV.get(); }
  bool HasPlacement() const { return FHasPlacement; }
  bool CanResizeTimeline() const { return FCanResizeTimeline; }
  bool CanAddAnimation() const { return FCanAddAnimation; }
  bool CanSplitFlag() const { return FCanSplit; }  // may be split and trimmed at all
  bool MultiSelect() const { return FMultiSelect; }
  void SetMultiSelect(bool AValue) { FMultiSelect = AValue; }
  TKProject* Project() const { return FProject; }
  // The scratch set that receives interpolated values.
  const TKPropList* AnimationProperties() const { return m_animation_prop.get(); }

  // ---- virtual operations: what each kind of object overrides ----
  virtual void SetTimePosition(int32_t Value);
  virtual void FetchMediaFrame() {}
  virtual void ApplyInOutTransition(ID2D1Image AInput, float APosX, float APosY, float AWidth, float AHeight,
                                    TD2D_MATRIX_3X2_F& TrTransform, float& TrOpacity, float& TrRotation,
                                    ID2D1Image& TrOutput);
  virtual bool OpenMedia() { return true; }
  virtual bool LoadMedia(const QString& AFileName, int& AWidth, int& AHeight,
                         const QString& AAudioFileName);
  virtual void UpdateBitmap() {}
  virtual void UpdateBitmapBorder(TD2D_RECT_F rect, TKPropBase* propShape,
                                  TKPropBase* propBorder);
  virtual void CreateAndUpdateBitmapBorder();
  virtual void PaintOnScene(bool AMouseOver, bool APaintAll);
  virtual bool PaintMultiSelectOnScene();
  virtual void PaintOnTimeline(bool AMouseOver);
  virtual void PaintWaveForm() {}
  // The picture the bar shows on the timeline: the object as the scene drew it last, else the
  // picture of its media; none while there is nothing to show.
  virtual ID2D1Bitmap1 BarThumbnail() { return FBitmap ? FBitmap : FMediaBitmap; }
  virtual TKHitScene TestHitOnScene(int X, int Y, PD2D1_MATRIX_3X2_F AMatrix);
  virtual void CreateCursorBitmap(int AWidth, int AHeight);
  virtual QString SaveToFile(const QString& AFileName);
  virtual TXmlNode SaveToXML(TXmlNode AXMLNode);
  virtual QString OpenFromFile(const QString& AFileName);
  virtual void OpenFromXML(TXmlNode AXMLNode);
  virtual TKObject* PasteObjectsFromClipboard() { return nullptr; }
  virtual bool CanSplitAll();
  virtual void SplitObject(TKObject* AObject, bool AFreeze);
  virtual void SplitAllObjects() {}
  virtual bool CanTrimFrontAll();
  virtual bool CanTrimEndAll();
  virtual void TrimObject(TKObject* AObject, bool AEnd);
  virtual void TrimProject(bool AEnd);
  virtual bool IsVisibleInScene();
  virtual void MoveZoomSource(float Adx, float Ady);
  virtual bool HasAudio() { return false; }
  virtual void PlayAudio() {}
  virtual void StopAudio() {}
  virtual void PrepareAudioToPlay(int Value);
  virtual void AddAudioToVideoExporter(TKAudioExporter* AExporter);
  virtual int GetMediaTime(int ATime);
  virtual int GetVideoAction() { return 0; }
  virtual QString GetText();
  // Frees a clip's separate sound (reader, player, waveform) once its AudioName was cleared; the
  // video kinds override it.
  virtual void CloseAndFreeMediaAudio() {}

  // ---- the kept bitmap ----
  // How long the composition may keep the bitmap UpdateBitmap made: never (made for every paint),
  // until the object changes, or until it changes or the time moves. The base and every kind that
  // does not say otherwise make it anew each time.
  enum class TKBitmapReuse { Never, UntilChange, UntilChangeOrTime };
  virtual TKBitmapReuse BitmapReuse() { return TKBitmapReuse::Never; }
  // Counts the changes that can alter what the object shows: its properties, keyframes, times and
  // media. Every edit bumps it through Changed(); handing out a keyframe's property or the keyframe
  // list for writing bumps it too.
  uint64_t ChangeCount() const { return FChangeCount; }
  void Changed() { ++FChangeCount; }

  // The base's "Object" element in two parts, for writing it without holding all of it as one
  // tree: the element with an empty "Transformations", and the attributes and properties of one
  // keyframe's "Transformation" element (AElement).
  TXmlNode SaveHeadToXML(TXmlNode AXMLNode) const;
  void SaveKeyframeToXML(const TKTransformation& AKeyframe, TXmlNode AElement) const;
  // The whole element as SaveToXML writes it, but the keyframes are made only while the document
  // is written; the object and its keyframes must stay as they are until then.
  TXmlNode SaveStreamedToXML(TXmlNode AXMLNode) const;
  // Reads the element as OpenFromXML does, from its head (the element; the children of its
  // "Transformations" are not looked at) and its AKeyframes keyframe elements, which AKeyframe
  // gives one at a time: each is read before the next is asked for.
  void OpenFromXMLParts(TXmlNode AHead, qsizetype AKeyframes, const std::function<TXmlNode(qsizetype)>& AKeyframe);

  // ---- timeline and scene edits (UKObjectEdit.cpp) ----
  // None records undo steps or repaints; the callers do. 500 ms is the shortest part a cut leaves.
  // The split and trim tests at the position; each also needs the object's split flag and a
  // position outside an animation.
  bool CanSplit();
  bool CanTrimEnd();
  bool CanTrimFront();
  // Cuts at APosition (ms after TimeStart) and keeps the front part (AEnd) or the back part, with
  // the keyframes, transitions and media range to match.
  void TrimWithDeleteObject(int32_t APosition, bool AEnd);
  // Moves the object in time, not before 0, and lets the project end follow.
  void OffsetTime(int32_t AValue);
  // The timeline drags: each applies the change only when it is allowed and says whether it did.
  // The keyframe drags act on keyframe hitTransfIndex (1 to the last).
  bool TestAndSetTrInEndTime(int32_t AEndTime);
  bool TestAndSetTrOutStartTime(int32_t AStartTime);
  bool TestAndSetTransfLeft(int32_t ALeftTime);
  bool TestAndSetTransfRight(int32_t ARightTime);
  bool TestAndMoveTransf(int32_t AOffsetTime);
  // The scene edits of the current keyframe's placement. Move does nothing during an animation or on
  // a locked placement; Align puts an edge (1 left, 3 right, 4 top, 6 bottom) or a centre (2
  // horizontal, 5 vertical) on Target; Resize drags handle AType (0 top left, clockwise to 7 left),
  // about the centre with Ctrl.
  void Move(float Adx, float Ady);
  void Align(uint8_t AType, float Target);
  void Resize(uint8_t AType, float Adx, float Ady, Qt::KeyboardModifiers Shift);

  // ---- painting, scene and timeline hit tests (UKObjectPaint.cpp) ----
  // Makes FBitmap, FBitmapBorder (when the border size is not 0) and, with AMediaBitmap,
  // FMediaBitmap of the placement's scaled size grown by the border; bordersize gets that size.
  void CreateBitmaps(TKPropBase* propPlacement, TKPropBase* propBorder, float& bordersize, bool AMediaBitmap);
  // Lets go of the bitmaps made to show the object (its own, its border's, its pointer's): an
  // object that is not shown at the position holds none. Its picture (MediaBitmap) stays.
  void ReleaseBitmaps();
  // The outline of the object under the mouse, in the placement's frame.
  void PaintMouseOverRectangle(TKPropBase* propPlacement, TKPropBase* propBorder, const ID2D1Brush& brush,
                               float strokeWidth);
  // How far the border (or a sketch's stroke) reaches beyond the object's box.
  float GetDeltaBorder();
  // The centre and the four outline corners in scene coordinates; all (0, 0) without a placement.
  std::array<D2D1_POINT_2F, 5> GetTransformedPoints();
  // Which part of the bar stored by the last PaintOnTimeline lies under (X, Y).
  TKHitTimeline TestHitOnTimeline(int X, int Y);
  // The border size: Thickness, plus a positive Inflate, of a checked border; else 0.
  static float BorderSize(TKPropBase* propBorder);
  // The object's click areas for the HTML5 page that lie in ATimeStart to ATimeEnd (ms): one JSON
  // object per checked keyframe span, comma-separated, with the corners mapped through ATransform
  // (UKObjectInteractivity.cpp). Empty when there are none.
  QString GetHTMLDataInteractivity(int32_t ATimeStart, int32_t ATimeEnd, const TD2D_MATRIX_3X2_F& ATransform);
  const ID2D1Bitmap1& Bitmap() const { return FBitmap; }
  const ID2D1Bitmap1& BitmapBorder() const { return FBitmapBorder; }

  // ---- text (UKObjectText.cpp) ----
  // Lays out the object's text for a rectangle and a scale and draws it through the text renderer
  // on the shared drawing context; in erase mode the letters are left in textGeometry instead.
  // Nothing happens without a checked text property (textGeometry stays as it was).
  void BuildTextLayout(TD2D_RECT_F rect, float scale);
  void FreeTextLayout();
  // Whether the object's text is cut out of its shape (checked or not).
  bool HasEraseBackgroundText();

  // ---- times and keyframes ----
  // Moves the start; every keyframe keeps its place in absolute time.
  void SetTimeStart(int32_t AStartTime);
  // Inserts a keyframe at ATime (relative to the start, clamped to the object) that starts with the
  // look of the keyframe before it.
  void AddNewTransformation(int32_t ATime);
  bool CanAddTransformation() const;
  // During an animation, deletes the keyframe it leads to.
  void DeleteCurrentTransformation();
  void ClearTransformations();
  int32_t GetCurrentTransformationEase() const;
  void SetCurrentTransformationEase(int32_t AEase);
  int32_t GetCurrentTransfTimeStart() const;
  int32_t GetFirstTransfStartTime() const;
  int32_t GetLastTransfEndTime() const;
  int32_t GetMinDuration() const { return 0; }

  // ---- values at the position ----
  // The property of a kind to use at the current position, or nullptr when the object's kinds do
  // not include it. ForShowProperties gives the current keyframe's own (editable) property; else,
  // during an animation, an eased copy owned by the object and overwritten by the next call.
  TKPropBase* GetProperty(TKPropertyType APropertyType, bool ForShowProperties);
  template <class T>
  T* GetPropertyAs(TKPropertyType APropertyType, bool ForShowProperties) {
    return dynamic_cast<T*>(GetProperty(APropertyType, ForShowProperties));
  }
  QString GetCurrentIndexTimeSpan() const;
  // The cursor property (TKPropCursor) of the keyframe whose span holds ATime (relative to the start).
  TKPropBase* GetCursorPropertyAtTime(int32_t ATime) const;
  bool GetPreviousPosition(D2D1_POINT_2F& APosition) const;
  bool GetNextPosition(D2D1_POINT_2F& APosition) const;

  // ---- properties through the in-application clipboard ----
  void CopyCurrentPropertiesToClipBoard();
  void PastePropertiesFromClipboard(const TKPropertiesChecked& AProps);

  // ---- public state ----
  int32_t UniqueID = 0;
  int32_t LastIndexShowProperties = -1;
  int32_t hitTransfIndex = 0;
  int32_t LastIndexForHandles = 0;
  bool LoopAnimation = false;
  TD2D_RECT_F rectMultiSelect;
  TD2D_RECT_F rectTimeline;
  TD2D_RECT_F rectTrIn;
  TD2D_RECT_F rectTrOut;
  // What the kept bitmap was made from; the composition compares it before it remakes the bitmap.
  struct TKBitmapKey {
    const void* Bitmap = nullptr;
    uint64_t Changes = 0;
    int32_t Index = -1;
    int32_t Time = 0;
    int32_t TimeStart = 0;
    bool InAnimation = false;
    bool Moving = false;
    bool operator==(const TKBitmapKey&) const = default;
  };
  TKBitmapKey KeptBitmapKey;
  ID2D1Geometry textGeometry;
  TCursorReader* CursorReader = nullptr;  // a screen recording's own; the base does not free it

protected:
  // The keyframe's properties at an index, or nullptr outside the list.
  TKPropList* KeyframeProperties(int AIndex) const;
  std::unique_ptr<TKPropList> NewPropertySet() const;

  TKObjectType FObjectType;
  int32_t FObjectId = 1;
  QString FObjectName;
  bool FMarker = false;
  bool FVisibility = true;
  TKTransformations FTransformations;
  std::unique_ptr<TKPropBase> FTrIn;
  std::unique_ptr<TKPropBase> FTrOut;
  std::unique_ptr<TKPropBase> FAudioV;
  int32_t FTimeStart = 0;
  int32_t FTimeEnd = 0;
  int32_t FTrack = 0;
  QString FMediaName;
  int32_t FMediaOffset = 0;
  int32_t FMediaStart = 0;
  int32_t FMediaEnd = 0;
  float FMediaSpeed = 1.0f;
  QString FCursorName;
  QString FAudioName;
  TKProject* FProject = nullptr;
  bool FHasPlacement = true;
  bool FCanResizeTimeline = true;
  bool FCanAddAnimation = true;
  bool FCanSplit = true;
  bool FMultiSelect = false;
  ID2D1Bitmap1 FMediaBitmap;
  ID2D1Bitmap1 FBitmap;
  ID2D1Bitmap1 FBitmapBorder;
  ID2D1Bitmap1 FCursorBitmap;
  int32_t FTimePosition = 0;
  int32_t FTransformationsIndex = 0;
  bool FInAnimation = false;
  uint64_t FChangeCount = 0;
  std::unique_ptr<TKPropList> m_animation_prop;
  static void FreeTextRenderer(TKCustomTextRenderer* ARenderer);
  std::unique_ptr<TKCustomTextRenderer, void (*)(TKCustomTextRenderer*)> textRenderer{nullptr, &FreeTextRenderer};
  IDWriteTextFormat textFormat;
  IDWriteTextLayout textLayout;
};
