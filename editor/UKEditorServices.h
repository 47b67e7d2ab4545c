#pragma once
// What the main window asks of the subsystems above the editor: the recorder panel, the property
// pages and the device lists of the recording layers. The program's entry installs the real ones
// and tests install scripted ones; with none installed the part is simply not there (no recorder
// session, no property pages, no devices to list).

#include <QStringList>

class QWidget;

// The recorder's panel form.
class IKRecorderPanel {
public:
  virtual ~IKRecorderPanel() = default;
  // A recorder session is open (the panel's Working flag).
  virtual bool Working() const = 0;
  // Asks the panel to close; the main window closes after it.
  virtual void PostClose() = 0;
};

// The property pages at the window's right edge.
class IKPropertyPages {
public:
  virtual ~IKPropertyPages() = default;
  // Builds the pages inside the window's inspector.
  virtual void CreatePropertyPages(QWidget* AObjectInspector) = 0;
  // Fills the pages for the active project's selected object.
  virtual void ShowSelectedProperties() = 0;
  // Takes the pages out of the inspector and frees them.
  virtual void FreePropertyPages() = 0;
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
