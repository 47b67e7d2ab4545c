// The main window's side of the property pages: their height follows the inspector's, and the
// wheel over a page scrolls it by 8 pixels a notch.
#include <QScrollBar>

#include "editor/UEditor.h"
#include "editor/UKEditorServices.h"
#include "foundation/UKSettings.h"
#include "model/UKPropBase.h"
#include "uikit/UKPageViewer.h"

void TEditor::ObjectInspectorResize() {
  if (IKPropertyPages* pages = PropertyPages()) pages->ResizeNameFrames(ObjectInspector->height(), otBase);
}

bool TEditor::PagePropertiesMouseWheelDown() { return PagePropertiesMouseWheel(8); }

bool TEditor::PagePropertiesMouseWheelUp() { return PagePropertiesMouseWheel(-8); }

bool TEditor::PagePropertiesMouseWheel(int ADelta) {
  if (!ActiveProject) return false;
  // Only 1 is the grouped layout; any other stored value lays the pages out flat.
  if (Settings.PropertiesLayout == 1) {
    if (IKPropertyPages* pages = PropertyPages()) pages->ScrollPropertyPage(ADelta);
  } else if (TKPageViewerPage* page = ObjectInspector->ActivePage()) {
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->value() + ADelta);
  }
  return true;
}
