/*
 * Keeps one property page per object kind and fills it from the selected object. The constructor
 * registers a maker for each property kind; CreatePropertyPages adds empty pages, and
 * EnsurePropertyFrames runs the makers for a kind when it is first needed. CreatePropertyFrames
 * packs each frame's category and tops into its HelpContext, and LayoutPropertyFrames unpacks them
 * to place the frames in a single column or on category pages. ShowSelectedProperties is the main
 * entry after a change of selection, while the Update methods refresh one frame of the selected
 * object.
 */
#include "panel/UKPropertiesPage.h"

#include <QLabel>
#include <algorithm>

#include "editor/UEditor.h"
#include "editor/UKScene.h"
#include "foundation/UKSettings.h"
#include "foundation/UKStyle.h"
#include "model/UKProject.h"
#include "panel/UKFrameProp.h"
#include "panel/UKFramePropAudio.h"
#include "panel/UKFramePropBackgroundBorder.h"
#include "panel/UKFramePropBackgroundFill.h"
#include "panel/UKFramePropBlur.h"
#include "panel/UKFramePropColorAdjust.h"
#include "panel/UKFramePropFlipOpacity.h"
#include "panel/UKFramePropPlacement.h"
#include "panel/UKFramePropProgressBar.h"
#include "panel/UKFramePropShadow.h"
#include "panel/UKFramePropShape.h"
#include "panel/UKFramePropSketch.h"
#include "panel/UKFramePropText.h"
#include "panel/UKFramePropTextPath.h"
#include "panel/UKFramePropChromaKey.h"
#include "panel/UKFramePropCursor.h"
#include "panel/UKFramePropEffect.h"
#include "panel/UKFramePropTextAnimation.h"
#include "panel/UKFramePropTransition.h"
#include "panel/UKFramePropZoomAndPan.h"
#include "panel/UKFramePropZoomSource.h"
#include "panel/UKPanelServices.h"
#include "panel/UKFramePropAudioTTS.h"
#include "panel/UKFramePropCaption.h"
#include "panel/UKFramePropClosedCaptioning.h"
#include "panel/UKFramePropHTMLMarker.h"
#include "panel/UKFramePropInteractivity.h"
#include "panel/UKFramePropKeystroke.h"
#include "panel/UKFramePropMultiSelect.h"
#include "panel/UKFramePropProjectSize.h"
#include "panel/UKFramePropVideoAction.h"
#include "panel/UKPropName.h"
#include "uikit/KGPPanelEx.h"
#include "uikit/UKPageViewer.h"

namespace {

// The light colour of the panel's labels.
constexpr TColor LabelColor = 0x00E8EAEC;

// Kinds that are not listed keep 0, which means no category: ptProgressBar and ptAudio, for
// example. In the grouped layout such a frame is not moved to a category page.
constexpr std::array<uint8_t, PropertyTypeCount> MakeCategoryTable() {
  std::array<uint8_t, PropertyTypeCount> t{};
  for (auto [kind, category] : {std::pair{ptPlacement, 1},
                                {ptShape, 1},
                                {ptMask, 1},
                                {ptZoomAndPan, 2},
                                {ptFlipOpacity, 2},
                                {ptCursor, 3},
                                {ptBackgroundFill, 4},
                                {ptBackgroundBorder, 4},
                                {ptShadow, 4},
                                {ptText, 5},
                                {ptTextPath, 5},
                                {ptTextAnimation, 5},
                                {ptKeystroke, 5},
                                {ptZoomSource, 6},
                                {ptColorAdjust, 7},
                                {ptChromaKey, 7},
                                {ptEffect, 7},
                                {ptSketch, 8},
                                {ptTrIn, 9},
                                {ptTrOut, 9},
                                {ptInteractivity, 10},
                                {ptHTMLMarker, 10},
                                {ptAudioV, 11}})
    t[kind] = uint8_t(category);
  return t;
}

// The second index is the category number, so entries 0 and 12 stay false. An object kind without
// a set call has no categories at all; its name frame then counts none and keeps the flat layout
// whatever the setting says.
constexpr std::array<std::array<bool, 13>, ObjectTypeCount> MakeAvailabilityTable() {
  std::array<std::array<bool, 13>, ObjectTypeCount> t{};
  const auto set = [&t](TKObjectType AKind, std::initializer_list<int> ACategories) {
    for (const int c : ACategories) t[AKind][size_t(c)] = true;
  };
  set(otShape, {1, 4, 7, 9, 10});
  set(otImage, {1, 2, 4, 5, 7, 9, 10});
  set(otVideo, {1, 2, 4, 5, 7, 9, 10, 11});
  set(otScreenRecorder, {1, 2, 3, 4, 5, 7, 9, 10, 11});
  set(otBlur, {1, 4, 7, 10});
  set(otText, {1, 4, 5, 7, 9, 10});
  set(otSketch, {1, 4, 8, 9, 10});
  set(otZoomArea, {1, 4, 6, 7, 9, 10});
  set(otKeystroke, {1, 4, 5, 9, 10});
  return t;
}

// The kinds that have pages.
constexpr bool HasPage(int AKind) { return AKind >= otProject && AKind <= otCaption; }

// The maker of a frame that its Init alone sets up.
template <class T>
TKFrameMaker PlainMaker() {
  // The lambda ignores both kinds, so it suits only frames whose Init takes no argument. The frame
  // belongs to AParent through Qt and is deleted with it.
  return [](QWidget* AParent, TKPropertyType, TKObjectType) -> TFrameProp* {
    auto* frame = new T(AParent);
    frame->Init();
    return frame;
  };
}

// Column tops are kept in four decimal places of the layout code.
int Part(int AValue) { return std::clamp(AValue, 0, 9999); }

}  // namespace

const std::array<uint8_t, PropertyTypeCount> PropertyCategoryTable = MakeCategoryTable();
const std::array<std::array<bool, 13>, ObjectTypeCount> CategoryAvailabilityTable = MakeAvailabilityTable();

// A value outside the property kinds gives 0, the same answer as a kind without a category, so the
// table is never read out of range.
int PropertyCategory(int APropertyType) {
  return IsPropertyType(APropertyType) ? PropertyCategoryTable[size_t(APropertyType)] : 0;
}

// The pages object is made on the first call, and every later call returns the same one.
IKPropertyPages& ProgramPropertyPages() {
  static TKPropertiesPages pages;
  return pages;
}

// Any stored setting other than 1 counts as the flat layout.
int PropertiesLayoutType() { return Settings.PropertiesLayout == 1 ? 1 : 0; }

// findChildren searches the whole tree below AControl but not AControl itself, so a label passed
// in directly is added by hand. Only the text colour of each palette is changed. Labels added to a
// frame after this call keep their own colour.
void PrepareFrameControls(QWidget* AControl) {
  if (!AControl) return;
  const QColor color = TColorToQColor(LabelColor);
  QList<QLabel*> labels = AControl->findChildren<QLabel*>();
  if (auto* self = qobject_cast<QLabel*>(AControl)) labels.prepend(self);
  for (QLabel* label : labels) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, color);
    label->setPalette(p);
  }
}

// ---------------------------------------------------------------------------------------------

TKPropertiesPages::TKPropertiesPages() {
  // The name frame needs the object kind, as its Init makes the category pages for that kind.
  // LayoutPropertyFrames later moves other frames onto those pages.
  FMakers[ptName] = [](QWidget* AParent, TKPropertyType, TKObjectType AObjectType) -> TFrameProp* {
    auto* frame = new TFramePropName(AParent);
    frame->Init(AObjectType);
    return frame;
  };
  // The placement frame
  FMakers[ptPlacement] = [](QWidget* AParent, TKPropertyType, TKObjectType AObjectType) -> TFrameProp* {
    auto* frame = new TFramePropPlacement(AParent);
    frame->Init(AObjectType);
    return frame;
  };
  FMakers[ptText] = [](QWidget* AParent, TKPropertyType, TKObjectType AObjectType) -> TFrameProp* {
    auto* frame = new TFramePropText(AParent);
    frame->Init(AObjectType);
    return frame;
  };
  FMakers[ptTextPath] = [](QWidget* AParent, TKPropertyType, TKObjectType) -> TFrameProp* {
    auto* frame = new TFramePropTextPath(AParent);
    frame->Init();
    return frame;
  };
  FMakers[ptBackgroundFill] = [](QWidget* AParent, TKPropertyType, TKObjectType) -> TFrameProp* {
    auto* frame = new TFramePropBackgroundFill(AParent);
    frame->Init();
    return frame;
  };
  FMakers[ptBackgroundBorder] = [](QWidget* AParent, TKPropertyType, TKObjectType) -> TFrameProp* {
    auto* frame = new TFramePropBackgroundBorder(AParent);
    frame->Init();
    return frame;
  };
  FMakers[ptShadow] = [](QWidget* AParent, TKPropertyType, TKObjectType) -> TFrameProp* {
    auto* frame = new TFramePropShadow(AParent);
    frame->Init();
    return frame;
  };
  // Shape and mask share one frame class and differ in what is set before Init. A shape is a fixed
  // part of its object, so its panel has no check box and is simply checked.
  FMakers[ptShape] = [](QWidget* AParent, TKPropertyType, TKObjectType AObjectType) -> TFrameProp* {
    auto* frame = new TFramePropShape(AParent);
    frame->panelShape->UseCheckBox = false;
    frame->panelShape->SetChecked(true);
    frame->Init(AObjectType);
    return frame;
  };
  FMakers[ptMask] = [](QWidget* AParent, TKPropertyType, TKObjectType AObjectType) -> TFrameProp* {
    auto* frame = new TFramePropShape(AParent);
    // A mask can be switched on and off, hence the check box and the caption of its own.
    frame->panelShape->UseCheckBox = true;
    frame->panelShape->KCaption()->SetCaption(QStringLiteral("Mask"));
    frame->Init(AObjectType);
    return frame;
  };
  FMakers[ptSketch] = [](QWidget* AParent, TKPropertyType, TKObjectType AObjectType) -> TFrameProp* {
    auto* frame = new TFramePropSketch(AParent);
    frame->Init(AObjectType);
    return frame;
  };
  FMakers[ptProgressBar] = [](QWidget* AParent, TKPropertyType, TKObjectType AObjectType) -> TFrameProp* {
    auto* frame = new TFramePropProgressBar(AParent);
    frame->Init(AObjectType);
    return frame;
  };
  FMakers[ptAudio] = PlainMaker<TFramePropAudio>();
  FMakers[ptAudioV] = PlainMaker<TFramePropAudio>();
  FMakers[ptBlur] = PlainMaker<TFramePropBlur>();
  FMakers[ptZoomAndPan] = PlainMaker<TFramePropZoomAndPan>();
  FMakers[ptColorAdjust] = PlainMaker<TFramePropColorAdjust>();
  FMakers[ptFlipOpacity] = PlainMaker<TFramePropFlipOpacity>();
  FMakers[ptZoomSource] = PlainMaker<TFramePropZoomSource>();
  // The HTML5 page, multiple selection, keystroke, caption, canvas size and spoken-text frames
  FMakers[ptInteractivity] = PlainMaker<TFramePropInteractivity>();
  FMakers[ptVideoAction] = PlainMaker<TFramePropVideoAction>();
  FMakers[ptMultiSelect] = PlainMaker<TFramePropMultiSelect>();
  FMakers[ptKeystroke] = PlainMaker<TFramePropKeystroke>();
  FMakers[ptClosedCaptioning] = PlainMaker<TFramePropClosedCaptioning>();
  FMakers[ptProjectSize] = PlainMaker<TFramePropProjectSize>();
  FMakers[ptCaption] = PlainMaker<TFramePropCaption>();
  FMakers[ptHTMLMarker] = PlainMaker<TFramePropHTMLMarker>();
  FMakers[ptAudioTTS] = PlainMaker<TFramePropAudioTTS>();
  // transitions, text animation, cursor, effect and chroma key
  for (const TKPropertyType kind : {ptTrIn, ptTrOut, ptTransitionObj})
    FMakers[kind] = [](QWidget* AParent, TKPropertyType AKind, TKObjectType AObjectType) -> TFrameProp* {
      auto* frame = new TFramePropTransition(AParent);
      // AKind is passed on because one maker serves three kinds, and the frame has to know which
      // of them it edits.
      frame->Init(AKind, AObjectType);
      return frame;
    };
  FMakers[ptTextAnimation] = PlainMaker<TFramePropTextAnimation>();
  FMakers[ptCursor] = PlainMaker<TFramePropCursor>();
  FMakers[ptEffect] = [](QWidget* AParent, TKPropertyType, TKObjectType AObjectType) -> TFrameProp* {
    auto* frame = new TFramePropEffect(AParent);
    frame->Init(AObjectType);
    return frame;
  };
  FMakers[ptChromaKey] = PlainMaker<TFramePropChromaKey>();
}

TKPropertiesPages::~TKPropertiesPages() = default;

// A new maker affects only frames that are still to be made; frames already on a page stay. An
// empty maker leaves the kind without a frame, since CreatePropertyFrames skips it. A maker for
// ptName must return a TFramePropName, because NameFrame casts without a check.
void TKPropertiesPages::SetFrameMaker(TKPropertyType APropertyType, TKFrameMaker AMaker) {
  if (IsPropertyType(APropertyType)) FMakers[APropertyType] = std::move(AMaker);
}

// Null for kinds out of range, for a kind the object's page does not have, and as long as the
// page's frames have not been made.
TFrameProp* TKPropertiesPages::Frame(TKObjectType AObjectType, TKPropertyType APropertyType) const {
  if (!IsObjectType(AObjectType) || !IsPropertyType(APropertyType)) return nullptr;
  return PropertiesPages[AObjectType].Frames[APropertyType];
}

TFramePropName* TKPropertiesPages::NameFrame(TKObjectType AObjectType) const {
  return static_cast<TFramePropName*>(Frame(AObjectType, ptName));
}

// Pages from an earlier call are freed first, so it can be called again; with a null inspector
// that is all it does. Only the project's frames are made at once. Those of the other kinds wait
// for EnsurePropertyFrames, which saves building every frame at the start.
void TKPropertiesPages::CreatePropertyPages(TKPageViewer* AObjectInspector) {
  FreePropertyPages();
  FObjectInspector = AObjectInspector;
  if (!FObjectInspector) return;
  for (int k = otProject; k <= otCaption; ++k) {
    TKPropertiesPageRecord& record = PropertiesPages[size_t(k)];
    record.Frames.fill(nullptr);
    TKPageViewerPage* page = FObjectInspector->AddPage();
    page->setObjectName(QStringLiteral("PageProperties%1").arg(k));
    page->OnMouseWheelDown = [] { return Editor && Editor->PagePropertiesMouseWheelDown(); };
    page->OnMouseWheelUp = [] { return Editor && Editor->PagePropertiesMouseWheelUp(); };
    // As on the category pages, 1 means that auto scroll is off; ShowSelectedProperties keeps the
    // Tag and the page in step.
    page->Tag = 1;
    page->SetAutoScroll(false);
    record.PageProperties = page;
    record.Created = false;
  }
  EnsurePropertyFrames(otProject);
}

void TKPropertiesPages::FreePropertyPages() {
  for (TKPropertiesPageRecord& record : PropertiesPages) {
    // without the inspector its pages are gone already
    if (record.PageProperties && FObjectInspector) {
      FObjectInspector->removeWidget(record.PageProperties);
      delete record.PageProperties;  // with its frames
    }
    record = TKPropertiesPageRecord{};
  }
  FObjectInspector = nullptr;
  // Without this the skip test in ShowSelectedProperties could take an object as already shown and
  // leave the newly made pages unfilled.
  ShownObject = nullptr;
  ShownMultiSelect = false;
  ShownObjectName.clear();
}

// Does its work once per kind, guarded by Created. The order counts: the layout reads the
// HelpContext codes that creation writes, and the resize needs the name frame to exist.
void TKPropertiesPages::EnsurePropertyFrames(TKObjectType AObjectType) {
  if (!HasPage(AObjectType) || !FObjectInspector) return;
  TKPropertiesPageRecord& record = PropertiesPages[AObjectType];
  if (record.Created || !record.PageProperties) return;
  CreatePropertyFrames(AObjectType);
  LayoutPropertyFrames(PropertiesLayoutType(), AObjectType);
  // otBase stands for all kinds here; those whose name frame does not exist yet are passed over.
  ResizeNameFrames(FObjectInspector->height(), otBase);
  record.Created = true;
}

void TKPropertiesPages::CreatePropertyFrames(TKObjectType AObjectType) {
  if (!HasPage(AObjectType)) return;
  TKPropertiesPageRecord& record = PropertiesPages[AObjectType];
  TKPageViewerPage* page = record.PageProperties;
  if (!page) return;
  const TKPropertiesObject& row = ObjectPropertyTable[AObjectType];
  page->DisableAlign();
  // made from the last entry of the row to the first, as the page stacks them
  for (int i = int(row.size()) - 1; i >= 0; --i) {
    const TKPropertyType kind = row[size_t(i)];
    // Kinds without a maker are skipped, and a kind that already has its frame does not get a
    // second one.
    if (!FMakers[kind] || record.Frames[kind]) continue;
    TFrameProp* frame = FMakers[kind](page->Content(), kind, AObjectType);
    if (!frame) continue;
    frame->SetPropertyType(kind);
    frame->setObjectName(QStringLiteral("Frame%1").arg(int(kind)));
    record.Frames[kind] = frame;
    // Tag carries the category only until the loop below has packed it into HelpContext. It is
    // then set back to 0, as frames use Tag 1 to mark a fill in progress.
    frame->Tag = PropertyCategory(kind);
  }
  // The layout code of each frame, in row order: its category, its top within the category and
  // its top in the single column.
  std::array<int, 13> heights{};
  int column = 0;
  for (const TKPropertyType kind : row) {
    TFrameProp* frame = kind == ptBase ? nullptr : record.Frames[kind];
    if (!frame || frame->parentWidget() != page->Content()) continue;
    const int c = std::clamp(frame->Tag, 0, 12);
    // Decimal fields: category, four digits for the top within it, four for the top in the column.
    // Category 4 with tops 120 and 455 gives 401200455; dividing by 100000000 returns 4, dividing
    // by 10000 and taking % 10000 returns 120, and % 10000 alone returns 455. Part keeps a top
    // from spilling into the next field, and the largest code, 1299999999, fits a 32-bit int.
    frame->HelpContext = c * 100000000 + Part(heights[size_t(c)]) * 10000 + Part(column);
    frame->Tag = 0;
    column += frame->height();
    heights[size_t(c)] += frame->height();
    frame->move(0, column);
    PrepareFrameControls(frame);
  }
  page->EnableAlign();
}

// Lays out one kind, or every kind when given otBase. It can be repeated at will, as the
// HelpContext codes are only read here and the frames merely change parent and position.
void TKPropertiesPages::LayoutPropertyFrames(int ALayoutType, TKObjectType AObjectType) {
  if (!FObjectInspector) return;
  const int type = ALayoutType == 1 ? 1 : 0;
  int first = AObjectType, last = AObjectType;
  if (AObjectType == otBase) {
    first = otProject;
    last = otCaption;
  }
  if (!HasPage(first) || !HasPage(last)) return;
  for (int k = first; k <= last; ++k) {
    TKPropertiesPageRecord& record = PropertiesPages[size_t(k)];
    TFramePropName* name = NameFrame(TKObjectType(k));
    TKPageViewerPage* page = record.PageProperties;
    if (!name || !page) continue;
    // A kind without categories has the same single column in both layouts, so only its name frame
    // and the page's alignment need attention.
    if (name->NrCategories == 0) {
      name->move(0, 0);
      name->SetLayout(type);
      page->Realign();
      continue;
    }
    // Alignment is off on the page and on all its category pages while frames move between them,
    // so that none of them restacks a half-moved set.
    page->DisableAlign();
    for (TKPageViewerPage* category : name->Categories)
      if (category) category->DisableAlign();
    // The old state is kept and put back, so a caller that has already switched updates off does
    // not find them on again afterwards.
    const bool updates = FObjectInspector->updatesEnabled();
    FObjectInspector->setUpdatesEnabled(false);
    name->move(0, 0);
    name->SetLayout(type);
    const TKPropertiesObject& row = ObjectPropertyTable[size_t(k)];
    // Entry 0 is left out; the name frame was placed at the top above and stays on the page
    // itself, since it carries the category pages.
    for (int i = int(row.size()) - 1; i >= 1; --i) {
      const TKPropertyType kind = row[size_t(i)];
      TFrameProp* frame = kind == ptBase ? nullptr : record.Frames[kind];
      if (!frame) continue;
      QWidget* target = nullptr;
      int top = 0;
      if (type == 1) {
        const int c = frame->HelpContext / 100000000;
        // Category 0, or one this object kind has no page for, leaves target null.
        if (c >= 1 && c <= 11 && name->Categories[size_t(c)]) {
          target = name->Categories[size_t(c)]->Content();
          top = (frame->HelpContext / 10000) % 10000;
        }
      } else {
        target = page->Content();
        top = frame->HelpContext % 10000;
      }
      if (!target) continue;  // without a category page of its own the frame stays where it is
      if (frame->parentWidget() != target) {
        // Qt hides a widget when its parent changes, so the state has to be read before setParent
        // and restored after it. A frame hidden on purpose, such as the multiple selection one,
        // stays hidden.
        const bool hidden = ExplicitlyHidden(frame);
        frame->setParent(target);
        frame->setVisible(!hidden);
      }
      frame->move(0, top);
    }
    for (TKPageViewerPage* category : name->Categories)
      if (category) category->EnableAlign();
    page->EnableAlign();
    FObjectInspector->setUpdatesEnabled(updates);
  }
}

// Gives the category pages the height left below the three strips of the name frame. With an
// inspector 700 high and strips of 31, 25 and 45 that is 700 - 101 = 599; an inspector lower than
// the strips gives 0.
void TKPropertiesPages::ResizeNameFrames(int AHeight, TKObjectType AObjectType) {
  if (!FObjectInspector) return;
  int first = AObjectType, last = AObjectType;
  if (AObjectType == otBase) {
    first = otProject;
    last = otCaption;
  }
  if (!HasPage(first) || !HasPage(last)) return;
  for (int k = first; k <= last; ++k)
    if (TFramePropName* name = NameFrame(TKObjectType(k))) {
      name->SetCategoriesHeight(
          std::max(0, AHeight - name->panelName->height() - name->panelInfo->height() - name->panelTabs->height()));
      // SetLayout comes second because it works out the frame's fixed height from the new category
      // height.
      name->SetLayout(PropertiesLayoutType());
    }
}

// Fills the page of the selected object and brings it to the front. It returns early if the same
// object, name and keyframe are already shown, so a value changed elsewhere at that keyframe does
// not reach the frames through here; the Update methods serve that purpose.
void TKPropertiesPages::ShowSelectedProperties() {
  if (!Editor || !Editor->ActiveProject || !FObjectInspector) return;
  TKProject* project = Editor->ActiveProject;
  TKObject* O = project->SelectedObject;
  if (!O || !HasPage(O->ObjectType())) return;
  const TKObjectType kind = O->ObjectType();
  // A multiple selection counts only while the project itself is the selected object.
  const bool M = O == project && project->HasMultiSelect();

  // The skip test: the same object under the same name at the same keyframe is left as shown.
  if (O == ShownObject && O->ObjectName() == ShownObjectName) {
    if (O == project ? O->LastIndexShowProperties == 0 && M == ShownMultiSelect
                     : O->LastIndexShowProperties == O->TransformationsIndex())
      return;
  }
  ShownMultiSelect = M;
  ShownObject = O;
  ShownObjectName = O->ObjectName();
  // The index is kept on the object, not on the pages, and is compared at the next call.
  O->LastIndexShowProperties = O->TransformationsIndex();

  // The frames have to exist before record.Frames is read below; on the first visit to a kind this
  // call makes them.
  EnsurePropertyFrames(kind);
  TKPropertiesPageRecord& record = PropertiesPages[kind];
  const bool updates = FObjectInspector->updatesEnabled();
  FObjectInspector->setUpdatesEnabled(false);
  if (TFramePropName* name = NameFrame(kind)) name->ShowProperties(O, nullptr);
  for (const TKPropertyType k : ObjectPropertyTable[kind]) {
    // The name frame has been filled above, and the last four kinds are filled after the loop from
    // the object itself.
    if (k == ptBase || k == ptEnd || k == ptName || k == ptTrIn || k == ptTrOut || k == ptHTMLMarker || k == ptAudioV)
      continue;
    TFrameProp* frame = record.Frames[k];
    if (!frame) continue;
    // Without a property the frame is not refilled and keeps what it showed before.
    if (TKPropBase* P = O->GetProperty(k, true)) frame->ShowProperties(O, P);
    if (k == ptMultiSelect) frame->setVisible(M);
  }
  // What belongs to the object itself rather than to a keyframe.
  if (TFrameProp* f = record.Frames[ptHTMLMarker]) f->ShowProperties(O, nullptr);
  if (TFrameProp* f = record.Frames[ptTrIn]) f->ShowProperties(O, O->TrIn());
  if (TFrameProp* f = record.Frames[ptTrOut]) f->ShowProperties(O, O->TrOut());
  if (TFrameProp* f = record.Frames[ptAudioV]) f->ShowProperties(O, O->AudioV());
  FObjectInspector->setUpdatesEnabled(updates);
  // The page comes to the front only after it is filled, so the values of an earlier object do not
  // flash up.
  if (FObjectInspector->ActivePage() != record.PageProperties) FObjectInspector->SetActivePage(record.PageProperties);

  TKPageViewerPage* page = record.PageProperties;
  TFramePropName* name = NameFrame(kind);
  // Only one level scrolls at a time: the whole page in the flat layout, the active category page
  // in the grouped one. The Tag test avoids setting auto scroll again when nothing changes.
  if (PropertiesLayoutType() == 0) {
    if (page->Tag == 1) {
      page->Tag = 0;
      page->SetAutoScroll(true);
    }
    if (name) name->SetAutoScroll(false);
  } else {
    if (page->Tag == 0) {
      page->Tag = 1;
      page->SetAutoScroll(false);
    }
    if (name) name->SetAutoScroll(true);
  }
}

// AObject is set whenever an object with a page is selected, even if the frame is missing. A frame
// that is not null therefore always comes with an object, which is why the callers test the frame
// alone.
TFrameProp* TKPropertiesPages::SelectedFrame(TKPropertyType APropertyType, TKObject*& AObject) const {
  AObject = nullptr;
  if (!Editor || !Editor->ActiveProject || !FObjectInspector) return nullptr;
  TKObject* O = Editor->ActiveProject->SelectedObject;
  if (!O || !HasPage(O->ObjectType())) return nullptr;
  AObject = O;
  return Frame(O->ObjectType(), APropertyType);
}

void TKPropertiesPages::UpdatePlacementFrame() {
  TKObject* O = nullptr;
  if (TFrameProp* frame = SelectedFrame(ptPlacement, O)) frame->UpdateProperties(O, O->GetProperty(ptPlacement, true));
}

void TKPropertiesPages::UpdateNameFrame() {
  TKObject* O = nullptr;
  // Goes straight to the frame and so bypasses the skip test of ShowSelectedProperties. The null
  // property is fine, as the name frame shows the object itself.
  if (TFrameProp* frame = SelectedFrame(ptName, O)) frame->ShowProperties(O, nullptr);
}

void TKPropertiesPages::UpdateZoomSourceFrame() {
  TKObject* O = nullptr;
  if (TFrameProp* frame = SelectedFrame(ptZoomSource, O))
    frame->UpdateProperties(O, O->GetProperty(ptZoomSource, true));
}

// Each frame is looked up on its own, so an object kind that has only one of the two still gets
// that one updated.
void TKPropertiesPages::EnableTextFrames(bool AEnabled) {
  TKObject* O = nullptr;
  if (TFrameProp* frame = SelectedFrame(ptTextPath, O)) frame->UpdateEnabled(AEnabled);
  if (TFrameProp* frame = SelectedFrame(ptTextAnimation, O)) frame->UpdateEnabled(AEnabled);
}

void TKPropertiesPages::ForwardKeystrokeKey(int AKey, Qt::KeyboardModifiers AShift) {
  TKObject* O = nullptr;
  // The key is passed on only if the object really has a keystroke property, not merely a frame
  // for it.
  if (TFrameProp* frame = SelectedFrame(ptKeystroke, O); frame && O->GetProperty(ptKeystroke, true))
    frame->ForwardKey(AKey, AShift);
}

// Finds the object kind whose page is in front and scrolls the active category page inside it by
// ADelta. A kind without categories has no such page, so nothing moves.
void TKPropertiesPages::ScrollPropertyPage(int ADelta) {
  if (!FObjectInspector) return;
  TKPageViewerPage* shown = FObjectInspector->ActivePage();
  for (int k = otProject; k <= otCaption; ++k)
    if (PropertiesPages[size_t(k)].PageProperties == shown && shown) {
      TFramePropName* name = NameFrame(TKObjectType(k));
      if (!name) return;
      if (TKPageViewerPage* page = name->PagesCategories->ActivePage())
        page->SetVertScrollPosition(page->VertScrollPosition() + ADelta);
      return;
    }
}
