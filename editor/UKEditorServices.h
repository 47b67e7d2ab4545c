#pragma once
// What the main window asks of the subsystems above the editor: the recorder panel, the property
// pages, the device lists of the recording layers and the text-to-speech dialog. The program's
// entry installs the real ones and tests install scripted ones; with none installed the part is
// simply not there (no recorder session, no property pages, no devices to list, no spoken text).

#include <QStringList>
#include <cstdint>

#include "foundation/UKTypes.h"

class QWidget;
class TKObject;
class TKPageViewer;
enum TKObjectType : uint8_t;

// The recorder's panel form.
class IKRecorderPanel {
public:
  virtual ~IKRecorderPanel() = default;
  // A recorder session is open (the panel's Working flag).
  virtual bool Working() const = 0;
  // Asks the panel to end its session for the main window's close; the main window closes once the
  // session is over, unless the user refused (CloseAfterSession cleared).
  virtual void PostClose() = 0;
  // Brings the recorder's windows back in front of the others (the program lost the focus).
  virtual void KeepWindowsTopMost() {}
};

// The text-to-speech dialog that makes spoken text.
class IKSpokenTextDialog {
public:
  virtual ~IKSpokenTextDialog() = default;
  // Shows the dialog for a new spoken text; on "Create" it writes the spoken audio into AWaveFile
  // (an existing file of that name is deleted first), stores its choices in the settings and
  // answers true.
  virtual bool ExecuteNew(const QString& AWaveFile) = 0;
  // Gives a new spoken-text object the dialog's text and the stored choices.
  virtual void SetTextData(TKObject* AObject) = 0;
  // Shows the dialog for an existing spoken text: AWaveFile holds its current audio (or is
  // missing), AText and ARecord its text and voice. On "Modify" the new audio is in AWaveFile,
  // AText and ARecord hold the dialog's choices and the answer is true; else nothing changes.
  virtual bool ExecuteEdit(const QString& /*AWaveFile*/, QString& /*AText*/, TKTTSRecord& /*ARecord*/) {
    return false;
  }
};

// The property pages at the window's right edge: one page per object kind in the window's page
// viewer, with one frame per property kind of the selected object.
class IKPropertyPages {
public:
  virtual ~IKPropertyPages() = default;
  // Builds the pages inside the window's inspector (and the project's frames).
  virtual void CreatePropertyPages(TKPageViewer* AObjectInspector) = 0;
  // Fills the pages for the active project's selected object; nothing when they show it already
  // at the same keyframe under the same name (a caller that must have a refill sets the object's
  // LastIndexShowProperties to -1 first).
  virtual void ShowSelectedProperties() = 0;
  // Takes the pages out of the inspector and frees them.
  virtual void FreePropertyPages() = 0;
  // Makes the frames of a kind ahead of its first showing.
  virtual void EnsurePropertyFrames(TKObjectType) {}
  // Lays the frames of a kind (otBase: of every kind) out flat (0) or on category tabs (1).
  virtual void LayoutPropertyFrames(int /*ALayoutType*/, TKObjectType) {}
  // The name frames of a kind (otBase: of every kind) fill AHeight in the grouped layout.
  virtual void ResizeNameFrames(int /*AHeight*/, TKObjectType) {}
  // Refreshes after edits made outside the panel: the placement (scene drags, alignment, moves),
  // the name frame's time frame (timeline drags, deletes, trims, splits) and a zoom area's source.
  virtual void UpdatePlacementFrame() {}
  virtual void UpdateNameFrame() {}
  virtual void UpdateZoomSourceFrame() {}
  // The text layout and text animation frames follow the text's on/off state.
  virtual void EnableTextFrames(bool /*AEnabled*/) {}
  // A key typed into the keystroke frame's key box, which the window's shortcuts must not take.
  virtual void ForwardKeystrokeKey(int /*AKey*/, Qt::KeyboardModifiers /*AShift*/) {}
  // Scrolls the shown category page by ADelta pixels.
  virtual void ScrollPropertyPage(int /*ADelta*/) {}
};

// The devices the recording layers find, for the device report.
class IKDeviceLists {
public:
  virtual ~IKDeviceLists() = default;
  virtual QStringList DescribeWebCam() = 0;
  virtual QStringList ListAudioDevices() = 0;
  virtual QStringList ListScreens() = 0;
};

void SetRecorderPanel(IKRecorderPanel* APanel);
IKRecorderPanel* RecorderPanel();
void SetPropertyPages(IKPropertyPages* APages);
IKPropertyPages* PropertyPages();
void SetDeviceLists(IKDeviceLists* ALists);
IKDeviceLists* DeviceLists();
void SetSpokenTextDialog(IKSpokenTextDialog* ADialog);
IKSpokenTextDialog* SpokenTextDialog();

// ---- recording sessions and export ----

class TKProject;

// A recording session of the recorder panel, with the panel's quick-setup wizards. The window
// sets the panel's fields before a session and reads its results after it.
class IKRecorderSession : public IKRecorderPanel {
public:
  // The panel's Working flag: set from the start of a recording command until the session ended.
  virtual void SetWorking(bool AWorking) = 0;
  // The folder that receives the recording files (with a trailing separator).
  virtual void SetDirTempProject(const QString& AFolder) = 0;
  // The project that receives a recording into a project, and its tab slot 1 to 5.
  virtual void SetActiveProject(TKProject* AProject) = 0;
  virtual void SetProjectInd(int ASlot) = 0;
  // Runs one modal session; true only when a recording was stopped with Stop. The flags tell
  // which sources were recorded. An empty AVR_FileName lets the panel name a direct recording
  // itself ("Recording " and the time the recording starts).
  virtual bool Execute(bool ARecordToVideo, bool& AScreen, bool& ACamera, bool& AMic, bool& ASound,
                       const QString& AVR_FileName) = 0;
  // The base name of the last direct recording (in the folder given).
  virtual QString filename_recording() const = 0;
  // The files the last direct recording wrote beside its own (a separate voice and sound), those
  // that are on the disk.
  virtual QStringList FilesBeside() const = 0;
  // The screenshots taken during the session.
  virtual TKScreenShotsArray screenshotslist() const = 0;
  virtual void ClearScreenshots() = 0;
  // The screen recorder settings, or its quick-setup wizard when AWizard.
  virtual bool ExecuteRecorderSettings(bool AWizard) = 0;
  // The direct video recorder settings or wizard, showing AVR_FileName in its file-name box.
  virtual bool ExecuteVideoRecorderSettings(bool AWizard, const QString& AVR_FileName) = 0;
  // The text of that file-name box (edFilename) as the user left it.
  virtual QString edFilename() const = 0;
};

// The export dialog and the export engine.
class IKExporter {
public:
  virtual ~IKExporter() = default;
  // The export dialog for the active project's export options; ASelection offers the range
  // AStart to AEnd (ms). True when the user chose to export.
  virtual bool Execute(bool ASelection, int AStart, int AEnd) = 0;
  // Exports AProject with its export options inside the running progress form (the summary
  // shows the file); a failure sets the form's Error.
  virtual void ExportProject(TKProject* AProject) = 0;
  // The engine's text of its last failure.
  virtual QString ExportErrorText() const = 0;
  // Whether the engine told the user about its last failure itself.
  virtual bool ExportErrorTold() const = 0;
  // The export summary for the folder and file of AFileName, naming the files ABeside it that the
  // user got as well.
  virtual void ShowSummary(const QString& AFileName, const QStringList& ABeside) = 0;
};

// The session's panel is installed as the recorder panel too (SetRecorderPanel).
void SetRecorderSession(IKRecorderSession* ASession);
IKRecorderSession* RecorderSession();
void SetExporter(IKExporter* AExporter);
IKExporter* Exporter();
