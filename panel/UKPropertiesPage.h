#pragma once
// The properties page: one page per object kind in the main window's page viewer, each with one
// frame per property kind of its kind's row, made at the first need. The frames stand in one
// column (flat layout) or on the category pages behind the name frame's tabs (grouped layout);
// they are filled with the selected object's properties, and the scene, the timeline and the
// commands refresh parts of them after edits made outside the panel.

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "editor/UKEditorServices.h"
#include "model/UKPropBase.h"
#include "uikit/UKPageViewer.h"

class QWidget;
class TFrameProp;
class TFramePropName;
class TKObject;
class TKPageViewerPage;

struct TKPropertiesPageRecord {
  TKPageViewerPage* PageProperties = nullptr;           // the kind's page in the inspector
  std::array<TFrameProp*, PropertyTypeCount> Frames{};  // by property kind; nil where none
  bool Created = false;                                 // the kind's frames exist
};

// The category tab of each property kind in the grouped layout (0: none).
extern const std::array<uint8_t, PropertyTypeCount> PropertyCategoryTable;
// The category tabs (1 to 11) that the name frame of each object kind offers.
extern const std::array<std::array<bool, 13>, ObjectTypeCount> CategoryAvailabilityTable;
// The category of a stored kind value; 0 for a value that names no kind.
int PropertyCategory(int APropertyType);

// Makes the frame of a property kind on a kind's page and initialises it.
using TKFrameMaker =
    std::function<TFrameProp*(QWidget* AParent, TKPropertyType APropertyType, TKObjectType AObjectType)>;

class TKPropertiesPages final : public IKPropertyPages {
public:
  // With the frame classes of the program.
  TKPropertiesPages();
  ~TKPropertiesPages() override;

  // The frame class of a property kind; an empty maker leaves the kind without a frame. Frames
  // already made stay as they are.
  void SetFrameMaker(TKPropertyType APropertyType, TKFrameMaker AMaker);

  void CreatePropertyPages(TKPageViewer* AObjectInspector) override;
  void ShowSelectedProperties() override;
  void FreePropertyPages() override;
  void EnsurePropertyFrames(TKObjectType AObjectType) override;
  void CreatePropertyFrames(TKObjectType AObjectType);
  // A layout type other than 0 or 1 counts as flat.
  void LayoutPropertyFrames(int ALayoutType, TKObjectType AObjectType) override;
  void ResizeNameFrames(int AHeight, TKObjectType AObjectType) override;
  void UpdatePlacementFrame() override;
  void UpdateNameFrame() override;
  void UpdateZoomSourceFrame() override;
  void EnableTextFrames(bool AEnabled) override;
  void ForwardKeystrokeKey(int AKey, Qt::KeyboardModifiers AShift) override;
  void ScrollPropertyPage(int ADelta) override;

  std::array<TKPropertiesPageRecord, ObjectTypeCount> PropertiesPages;
  // What the panel showed last, for the skip test.
  TKObject* ShownObject = nullptr;
  bool ShownMultiSelect = false;
  QString ShownObjectName;

  TFrameProp* Frame(TKObjectType AObjectType, TKPropertyType APropertyType) const;
  TFramePropName* NameFrame(TKObjectType AObjectType) const;
  TKPageViewer* ObjectInspector() const { return FObjectInspector.data(); }

private:
  // The selected object of the active project and its frame of a kind, or nil.
  TFrameProp* SelectedFrame(TKPropertyType APropertyType, TKObject*& AObject) const;

  std::array<TKFrameMaker, PropertyTypeCount> FMakers;
  // The pages are the inspector's children and go with it.
  QPointer<TKPageViewer> FObjectInspector;
};

// The settings' layout as the pages use it: 1 grouped, anything else flat.
int PropertiesLayoutType();

// Gives a frame's labels the light colour of the panel.
void PrepareFrameControls(QWidget* AControl);
