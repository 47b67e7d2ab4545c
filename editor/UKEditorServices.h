#pragma once
// What the main window asks of the subsystems above the editor: the recorder panel, the property
// pages, the device lists of the recording layers and the text-to-speech dialog. The program's
// entry installs the real ones and tests install scripted ones; with none installed the part is
// simply not there (no recorder session, no property pages, no devices to list, no spoken text).

#include <QStringList>
#include <cstdint>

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
  // Asks the panel to close; the main window closes after it.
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
};

void SetRecorderPanel(IKRecorderPanel* APanel);
IKRecorderPanel* RecorderPanel();
void SetPropertyPages(IKPropertyPages* APages);
IKPropertyPages* PropertyPages();
void SetDeviceLists(IKDeviceLists* ALists);
IKDeviceLists* DeviceLists();
void SetSpokenTextDialog(IKSpokenTextDialog* ADialog);
IKSpokenTextDialog* SpokenTextDialog();
