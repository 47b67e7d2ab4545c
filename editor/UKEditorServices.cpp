/*
 * Holds one plain pointer per installable subsystem. A setter replaces the pointer and its getter
 * returns it, null until something is installed. Nothing here owns or deletes the objects, so an
 * installed one has to outlive its use or be replaced with null first.
 */
#include "editor/UKEditorServices.h"

namespace {
IKRecorderPanel* InstalledRecorderPanel = nullptr;
IKPropertyPages* InstalledPropertyPages = nullptr;
IKDeviceLists* InstalledDeviceLists = nullptr;
IKSpokenTextDialog* InstalledSpokenTextDialog = nullptr;
}  // namespace

void SetRecorderPanel(IKRecorderPanel* APanel) { InstalledRecorderPanel = APanel; }
IKRecorderPanel* RecorderPanel() { return InstalledRecorderPanel; }
void SetPropertyPages(IKPropertyPages* APages) { InstalledPropertyPages = APages; }
IKPropertyPages* PropertyPages() { return InstalledPropertyPages; }
void SetDeviceLists(IKDeviceLists* ALists) { InstalledDeviceLists = ALists; }
IKDeviceLists* DeviceLists() { return InstalledDeviceLists; }
void SetSpokenTextDialog(IKSpokenTextDialog* ADialog) { InstalledSpokenTextDialog = ADialog; }
IKSpokenTextDialog* SpokenTextDialog() { return InstalledSpokenTextDialog; }

namespace {
IKRecorderSession* InstalledRecorderSession = nullptr;
IKExporter* InstalledExporter = nullptr;
}  // namespace

// Leaves RecorderPanel() unchanged, although a session is also a panel; that needs its own
// SetRecorderPanel call.
void SetRecorderSession(IKRecorderSession* ASession) { InstalledRecorderSession = ASession; }
IKRecorderSession* RecorderSession() { return InstalledRecorderSession; }
void SetExporter(IKExporter* AExporter) { InstalledExporter = AExporter; }
IKExporter* Exporter() { return InstalledExporter; }
