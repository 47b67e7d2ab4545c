#pragma once
// The project: the object of kind otProject that owns the timeline objects, carries the
// project-wide properties (canvas size, background, caption style, progress bar) in its own
// keyframe, and holds the export options, the editor's view state and the working folder.

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/UKTypes.h"
#include "model/UKObject.h"
#include "model/UKUndo.h"
#include "platform/Xml.h"
#include "platform/d2d/D2DResources.h"

// The last export settings of a project, stored as the "Export" element.
struct TKProjectExportOptions {
  int32_t Format = 1;  // the export dialog's format code; 1 is MP4 through the H.264 software encoder
  QString FileName;
  QString FilePath;
  bool Html = false;
  bool Html_Controls = true;
  int32_t Html_AtStart_Action = 1;  // 0 autoplay, 1 play button
  int32_t Html_AtEnd_Action = 2;    // 0 loop, 1 stop, 2 replay button, 3 go to a URL
  QString Html_AtEnd_URL = QStringLiteral("https://");
  int32_t VideoSpeed = 100;  // per cent
  bool Selection = false;
  int32_t SelTimeStart = 0;  // ms
  int32_t SelTimeEnd = 0;    // ms
  int32_t FramePS = 30;
  int32_t FramePSGIF = 10;
  int32_t FrameMode = 0;  // 0 constant, 1 variable frame rate
  int32_t Quality = 80;   // per cent
  int32_t VideoSize = 0;  // 0 project size, 1 custom, 2 and up the size presets
  int32_t Width = 0;
  int32_t Height = 0;
  bool AspectRatio = true;
  int32_t Scale = 0;  // 0 do not scale, 1 scale, 2 scale to fit
  TColor Color = clBlack;
  int32_t GifOptimize = 1;  // 0 none, 1 changes, 2 transparency, 3 all
  TColor GifColor = 0xFF00FF00;
  bool Audio = true;
  int32_t AudioBitrate = 3;  // 0: 96, 1: 128, 2: 160, 3: 192 kbit/s
  bool AudioPitch = true;

  // Appends the "Export" element with its 27 attributes and returns it.
  TXmlNode SaveToXML(TXmlNode AParent) const;
  // Takes each attribute of an "Export" element that is present. A value that does not convert
  // throws EConvertError.
  void OpenFromXML(TXmlNode AExport);

  friend bool operator==(const TKProjectExportOptions&, const TKProjectExportOptions&) = default;
};

// The editor's view state of a project, stored as the "Interface" element.
struct TKProjectInterfaceOptions {
  int32_t DateCreated = 0;  // whole days since 30 December 1899; stored as "DesignColor"
  float DesignScale = 1.0f;
  int32_t Timeline_PlayHead = 0;   // ms
  int32_t Timeline_StartTime = 0;  // ms
  int32_t Timeline_PixelPF = 4;    // pixels per frame

  // Appends the "Interface" element with its 5 attributes and returns it.
  TXmlNode SaveToXML(TXmlNode AParent) const;
  // Takes each attribute that is present; without "DesignColor" the creation date becomes today.
  void OpenFromXML(TXmlNode AInterface);

  friend bool operator==(const TKProjectInterfaceOptions&, const TKProjectInterfaceOptions&) = default;
};

// Today as whole days since 30 December 1899 (the integer part of the date-time), local time.
int32_t DateToday();

// An object whose picture can fill a text: its name and type × 1000 + id.
struct TKMediaObject {
  QString ObjectName;
  int32_t ObjectCode = 0;
};
using TKMediaObjectsArray = std::vector<TKMediaObject>;

// A jump target of the HTML5 player: its name, its code (0 the beginning, type × 1000 + id,
// 1000000 the end) and its time in ms.
struct TKMarkerObject {
  QString ObjectName;
  int32_t ObjectCode = 0;
  int32_t ObjectTime = 0;
};
using TKMarkerObjectsArray = std::vector<TKMarkerObject>;
constexpr int32_t MarkerCodeEnd = 1000000;

// The canvas-size property lives above this folder; the project reads and writes it through this.
class IKProjectSizeModel {
public:
  virtual ~IKProjectSizeModel() = default;
  virtual void GetProjectSize(int32_t& AWidth, int32_t& AHeight) const = 0;
  virtual void SetProjectSize(int32_t AWidth, int32_t AHeight) = 0;
  virtual void SetProjectOriginalSize(int32_t AWidth, int32_t AHeight) = 0;
};

class TKPlacementIndex;
class TKDescriptionReader;
class TKMediaNames;
class TKProjectBudget;

class TKProject : public TKObject {
public:
  // A new, empty project of 1280 × 720 with its own working folder.
  TKProject();
  // Frees the objects and deletes the working folder, leaving files another process holds open.
  ~TKProject() override;

  // The timeline objects in paint order; the project owns them.
  std::vector<std::unique_ptr<TKObject>> Objects;

  TKProjectExportOptions ExportOptions;
  TKProjectInterfaceOptions InterfaceOptions;

  bool CreatedFromRecorder = false;
  TKObject* MouseOverObject = nullptr;
  // The project itself when none or several objects are selected.
  TKObject* SelectedObject = nullptr;
  int32_t StartPlay = 0;
  int32_t StopPlay = 0;
  QString TempFolder;  // the working folder, with a trailing separator
  QString Path;        // folder of the project file, with a trailing separator
  QString FileName;    // name of the project file, with extension
  bool Exporting = false;

  // Unsaved changes. Setting it refreshes the main window's caption.
  bool Modified() const { return m_Modified; }
  void SetModified(bool AValue);

  // Position / TimeEnd of the last position set; the progress bar draws it.
  float Progress() const { return FProgress; }

  // The canvas size; 640 × 480 when the project has no size property.
  void GetProjectSize(int32_t& AWidth, int32_t& AHeight);
  // Nothing happens when the project has no size property.
  void SetProjectSize(int32_t AWidth, int32_t AHeight);
  void SetProjectOriginalSize(int32_t AWidth, int32_t AHeight);

  // 1 + the largest ObjectId among the objects of that kind, 1 when there is none.
  int32_t GetNextId(TKObjectType AObjectType) const;
  // The lowest track (0 to 100) that no object covering or touching the span takes; 0 when all are
  // taken. A track outside 0 to 100 counts as track 0.
  int32_t GetNextTrack(int32_t AStartTime, int32_t AEndTime) const;

  // Stores the position and hands it to every object.
  void SetTimePosition(int32_t Value) override;

  // The brushes of the project painting, made on the shared drawing context (nil without one).
  ID2D1SolidColorBrush m_Brush;
  ID2D1SolidColorBrush m_BrushOutside;
  ID2D1SolidColorBrush m_BrushOutsideOpaque;
  ID2D1SolidColorBrush m_LineOutside;
  ID2D1SolidColorBrush m_BrushSelection;

  // ---- painting (UKProjectPaint.cpp) ----
  using TKObject::PaintOnScene;
  // Composes the frame at the position: background, objects in list order up to AZoomArea, then
  // (APaintAll) transitions, captions, the progress bar and the editor's mask outside the frame.
  void PaintOnScene(bool AMouseOver, bool APaintAll, bool ADrawBackground, TKObject* AZoomArea);
  bool PaintMultiSelectOnScene() override;
  void PaintOnTimeline(bool AMouseOver) override;
  // Paints the project at APosition and puts the position (and Progress) back.
  void PaintOnTransition(int32_t APosition, bool ADrawBackground);
  void PaintBackGroundOnTransition();
  // One export frame into the current target.
  void PaintOnVideo(int32_t APosition, float AProgress);
  // The canvas at the position into an image file; AsThumb fits it into 240 × 135. The format
  // follows the extension (".bmp", ".png", ".gif", ".jpg", ".tif", ".heif"; any other BMP). An
  // existing file is replaced only by a complete one. False when nothing was written.
  bool ExportFrame(const QString& AFileName, bool AsThumb);
  // The pictures other objects can use as a text fill: every image, video and screen recording
  // except AMediaObject, in list order, coded as type × 1000 + id.
  void GetMediaObjectsArray(TKObject* AMediaObject, TKMediaObjectsArray& Arr);
  // The media bitmap of the first object of that type and id; nil when there is none.
  ID2D1Bitmap1 GetMediaObjectBitmap(TKObjectType AObjectType, int32_t AObjectId);
  // Preview audio and the export mixdown go to every object.
  void PlayAudio() override;
  void StopAudio() override;
  void PrepareAudioToPlay(int Value) override;
  void AddAudioToVideoExporter(TKAudioExporter* AExporter) override;

  // ---- screenshots, markers and the HTML5 page data (UKProjectScreenshots.cpp, UKProjectHTMLData.cpp) ----
  // One image object per loadable file, laid one after another from the playhead, in one undo
  // group. The caller repaints the scene and the timeline.
  void ImportScreenshots(const TKScreenShotsArray& AList);
  // "Beginning", the marker objects by time, "End".
  void GetMarkerObjectsArray(TKMarkerObjectsArray& Arr);
  // The time of a marker code in ms; 0 for a code that names no marker.
  int32_t GetMarkerTime(int32_t AObjectCode);
  // The click areas and video actions in ATimeStart to ATimeEnd (ms) as the page's JSON members
  // "clickareas" and "videoactions" (without braces); ATransform maps the canvas to the video.
  QString GetHTMLDataInteractivity(int32_t ATimeStart, int32_t ATimeEnd, const TD2D_MATRIX_3X2_F& ATransform);

  // ---- saving and opening (UKProjectFile.cpp) ----
  // Saves to AFileName (or the current file when blank); "" on success, else the error text.
  QString SaveToFile(const QString& AFileName) override;
  // Appends the project's "Object", "Export", "Interface" and "Objects" to the root element.
  TXmlNode SaveToXML(TXmlNode AXMLNode) override;
  // The same for a document that is written out at once (the saved and the kept description):
  // the objects' keyframes are made only while it is written, so memory follows one keyframe.
  TXmlNode SaveDescriptionToXML(TXmlNode AXMLNode);
  // Keeps the working folder's "project.xml" up to date for recovery; reports nothing.
  void AutoSave();
  // Opens an ".orq" file or adopts a leftover working folder; "" on success, else the error text.
  QString OpenFromFile(const QString& AFileName) override;
  // Reads the root element "Project".
  void OpenFromXML(TXmlNode AXMLNode) override;
  // Reads a description as a stream, as OpenFromXML reads its tree, one object and one keyframe at
  // a time; every object's media names are checked with ANames before it is read, and ABudget
  // counts what each object decodes.
  void OpenFromDescription(TKDescriptionReader& AReader, int64_t AObjects, const TKMediaNames& ANames,
                           TKProjectBudget& ABudget);

  // ---- adding objects (UKProjectAdd.cpp) ----
  TKObject* AddShape();
  TKObject* AddText();
  TKObject* AddSketch();
  TKObject* AddBlur();
  TKObject* AddZoomArea();
  TKObject* AddKeystroke();
  TKObject* AddVideoAction();
  TKObject* AddVideoTransition();
  TKObject* AddCaption();
  TKObject* AddAudio(const QString& AFileName);
  TKObject* AddAudioMic();
  TKObject* AddAudioTTS();
  TKObject* AddImage(const QString& AFileName, int& AWidth, int& AHeight);
  TKObject* AddVideo(const QString& AFileName, int& AWidth, int& AHeight);
  bool AddScreenRecorder(bool AScreen, bool ACamera, bool AMic, bool ASound, int& AWidth, int& AHeight,
                         TKObject*& SelObject);
  // True when AObject is the project or one of its objects (a pointer that may be used).
  bool IsLiveObject(const TKObject* AObject) const;

  // ---- selection and multi-selection (UKProjectSelection.cpp) ----
  // Flags the placed objects under the playhead that the rubber band rectMultiSelect touches, then
  // UpdateMultiSelect.
  void ComputeMultiSelect();
  // Counts the flagged objects n and selects through the editor: the one object when n = 1 (its
  // flag cleared with the others), else the project (flags cleared when n = 0). Returns n.
  int UpdateMultiSelect();
  // Clears every flag; true when one was set.
  bool UnSelectAll();
  // Flags every object under the playhead, also the ones without placement; then UpdateMultiSelect.
  void SelectAll();
  bool HasMultiSelect() const;
  bool HasObjectToSelectAll() const;
  // Aligns the flagged placed objects' edges or centres (1 to 6 as TKObject::Align) to the canvas
  // or to their common bounds; one undo group.
  void AlignMultiSelect(uint8_t AType, bool AlignToSelection);
  // Moves every flagged object; one undo group.
  void MoveMultiSelect(float Adx, float Ady);
  // Appends the flagged objects to the clipboard's list and sets its StartTime (0 for none).
  void CopyMultiSelect();
  // Deletes every flagged object; one undo group.
  void DeleteMultiSelect();
  // Lets go of the object as the selection (through the editor), as a clipboard entry and as the
  // hovered one, and frees it. Records nothing: callers record undoDelete before.
  void DeleteObject(TKObject* ToDeleteObject);
  // The paint order of the selected object: 0 to the top, 1 just above the next object it overlaps
  // (the top without one), 2 just below the previous one it overlaps (the bottom without one), 3 to
  // the bottom. Not undoable; sets Modified.
  void Arrange(int AType);
  // ATotal: the objects shown on the scene at the playhead; APos: the selected object's 1-based
  // place among them, -1 when it is not one of them.
  void HelperArrange(int& APos, int& ATotal);
  // The scene guides of the selected object: its motion path to the neighbouring keyframes and
  // lines to the objects within 20 pixels in x or y.
  void ComputeSceneHelperLines();
  // A timeline guide at ATime when it meets an edge, transition end or keyframe of another object.
  void ComputeTimeLineHelperLines(int32_t ATime);

  // ---- timeline editing operations (UKProjectEditing.cpp) ----
  // The largest TimeEnd of the objects; 0 without objects.
  int32_t GetMaxMediaTime() const;
  // The project end grows to 1 ms short of the last object's end.
  void UpdateTimeEnd();
  // The project end shrinks to the last object's end, not below the playhead (1 ms short of either).
  void ShrinkTimeEnd();
  // Moves the later of the first two overlapping objects on one track to a free track; true when
  // it did.
  bool CheckAndResolveOverlap();
  // The tests the timeline runs before it moves, stretches or re-tracks an object.
  bool TestChangeObjectTrack(TKObject* AObject, int32_t ANewTrack) const;
  bool TestMoveObjectTimeline(TKObject* AObject, int32_t AOffsetTime) const;
  bool TestExtendLeftObjectTimeline(TKObject* AObject, int32_t AOffsetTime) const;
  bool TestExtendRightObjectTimeline(TKObject* AObject, int32_t AOffsetTime) const;
  // Shifts every object starting at or after APlayHead, and the project end, by AOffset (negative
  // removes time); one undo group.
  void InsertTime(int32_t APlayHead, int32_t AOffset);
  bool CanSplitAll() override;
  bool CanTrimEndAll() override;
  bool CanTrimFrontAll() override;
  // Splits AObject at the playhead: the front part stays, the back part is a new object on top.
  // AFreeze holds the front part's last frame for the default object duration. Records into the
  // current undo group.
  void SplitObject(TKObject* AObject, bool AFreeze) override;
  // Splits every object that can be split at the playhead (the back parts made are not visited).
  void SplitAllObjects() override;
  // Cuts AObject's end (AEnd) or front at the playhead; its own undo group.
  void TrimObject(TKObject* AObject, bool AEnd) override;
  // Cuts every object at the playhead and deletes what lies after (AEnd) or before it; a front trim
  // moves everything left to start at 0.
  void TrimProject(bool AEnd) override;
  // Deletes the timeline's selected range (through EditorHooks.TimelineSelection); ARipple closes
  // the gap and moves the playhead to its start. One undo group.
  void DeleteSelection(bool ARipple);
  void DeleteSelection(bool ARipple, int32_t ASelectionStart, int32_t ASelectionEnd);
  // Moves the selected clip's sound into an audio object of its own.
  void SeparateAudioVideo();
  // The object starting nearest after / before the playhead (the earlier in the list on a tie).
  TKObject* GetNextObject() const;
  TKObject* GetPreviousObject() const;

  // ---- pasting (UKProjectPaste.cpp) ----
  // New objects from the clipboard at the playhead; after a cut the cut objects go. The first
  // object pasted, or nil.
  TKObject* PasteObjectsFromClipboard() override;

  // ---- captions and SubRip files (UKProjectCaptions.cpp) ----
  // Adds one caption per block of the file from the playhead on, as one undo group. 0 when the
  // whole file was read, else the 1-based line at which reading stopped (1 when the file cannot be
  // read); the blocks before that line are added all the same. A file past a limit of
  // foundation/UKLimits.h (its size, its blocks, the objects of the project) adds nothing and
  // gets AError, which the caller shows instead of the line.
  int ImportCaptions(const QString& AFileName, QString* AError = nullptr);
  // Writes every caption, by start time, replacing the file; then shows the export summary.
  // False when the file could not be written (the old file stays as it was, no summary).
  bool ExportCaptions(const QString& AFileName);
  // Deletes every caption as one undo group; no reference to one stays in the selection or the
  // hovered object.
  void DeleteCaptions();

  // ---- undo history (UKUndo.cpp) ----
  void History_Increment();
  void History_AddInsertDelete(TKObject* AObject, TUndoType AType, TUndoIndex AIndex);
  void History_AddModify(TKObject* AObject, TUndoType AType, TUndoIndex AIndex);
  bool History_CanUndo();
  bool History_CanRedo();
  void History_Undo();
  void History_Redo();
  void History_Init();
  void History_ClearList();
  void History_TruncateList();
  void History_SaveObject(PTUndoRec AUndoRecord);
  void History_UpdateObject(TKObject* Obj, const QByteArray& MStream);
  void History_OpenObject(PTUndoRec x, bool Up);
  void History_ChangeObject(int32_t APos, int32_t OldUniqueId, TKObject* NewObj, bool Up);
  QString History_GetLastOperations();
  // A gesture of the mouse on the canvas or the timeline is one step of its own: it never merges
  // into the step before it or the one after it, and what it records, however many groups its
  // moves open, is undone at once. An Undo, a Redo or a new history also end it.
  void History_BeginGesture();
  void History_EndGesture();

  // The undo history: records oldest first, the index of the last one in effect, the group number.
  std::vector<std::unique_ptr<TUndoRec>> m_Undo_List;
  int32_t m_Undo_Position = -1;
  int32_t m_Undo_GroupIndex = 1;
  // The last record takes no further change into its snapshot (a gesture or an Undo came between).
  bool m_Undo_StepEnded = false;
  // A gesture is under way; the group it opened, 0 until it records.
  bool m_Undo_Gesture = false;
  int32_t m_Undo_GestureGroup = 0;

private:
  // While many objects are added in one go, their ids and free tracks come from an index that
  // each added object joins, not from a walk through all objects for each of them.
  class TBulkAdd {
  public:
    explicit TBulkAdd(TKProject& AProject);
    ~TBulkAdd();
    TBulkAdd(const TBulkAdd&) = delete;
    TBulkAdd& operator=(const TBulkAdd&) = delete;
    // AObject joined the list, with its final kind, id, times and track.
    void Added(const TKObject& AObject);

  private:
    TKProject& FProject;
  };

  IKProjectSizeModel* ProjectSizeProperty();
  // The editor's SetSelectedObject for this project, or its plain part.
  void EditorSetSelectedObject(TKObject* AObject, bool AUnSelect);
  // Takes the object out of the list (freeing it) and drops the hovered and selected references.
  void RemoveObject(TKObject* AObject);
  // The project end changed: the editor refreshes what shows it.
  void TimeEndChanged();

  float FProgress = 0;
  bool m_Modified = false;
  std::unique_ptr<TKPlacementIndex> FPlacementIndex;  // only during a TBulkAdd
};

// Refreshes the main window's caption when a project's Modified changes; the editor installs it.
using TKUpdateCaption = void (*)();
void SetUpdateCaptionHandler(TKUpdateCaption AHandler);

// Makes the object class of a kind. The object kinds live above this folder and install it.
using TKObjectFactory = std::unique_ptr<TKObject> (*)(TKProject* AProject, TKObjectType AObjectType);
void SetObjectFactory(TKObjectFactory AFactory);
// A new object of the class of AObjectType belonging to AProject; nullptr for a kind without a
// class (otBase, otProject, otEnd and any value beyond).
std::unique_ptr<TKObject> CreateObjectOfType(TKProject* AProject, TKObjectType AObjectType);
