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
