/*
 * Builds a new project with its defaults, saves and reads its export and interface options as XML,
 * and hands out ids and tracks for new objects. The project is itself an object that owns the
 * others in Objects, so setting its time position also sets theirs. Object creation and the
 * caption update go through two function pointers that other code installs, and both are skipped
 * while null. GetNextId and GetNextTrack answer from a placement index as long as a TBulkAdd
 * lives, and otherwise by searching Objects.
 */
#include "model/UKProject.h"

#include <QDate>
#include <algorithm>
#include <array>
#include <functional>
#include <limits>

#include "foundation/UKClipboard.h"
#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "model/UKPlacementIndex.h"

namespace {

// Null until SetObjectFactory is called, and CreateObjectOfType returns nullptr until then.
TKObjectFactory ObjectFactory = nullptr;
TKUpdateCaption UpdateCaption = nullptr;

const QString sExport = QStringLiteral("Export");
const QString sInterface = QStringLiteral("Interface");

// Red sits in the lowest byte and blue in the third, so 0x3E332B gives red 43/255 (0.17), green
// 51/255 (0.2) and blue 62/255 (0.24). The alpha comes separately and is passed on as given.
D2D1_COLOR_F BrushColor(TColor AColor, float AAlpha) {
  return {float(AColor & 0xFF) / 255.f, float((AColor >> 8) & 0xFF) / 255.f, float((AColor >> 16) & 0xFF) / 255.f,
          AAlpha};
}

ID2D1SolidColorBrush SolidBrush(TColor AColor, float AAlpha) {
  // Without a device context the brush is null, so a project can be constructed before drawing is
  // set up, but its brushes then stay empty.
  return D2DContext ? D2DContext->CreateSolidColorBrush(BrushColor(AColor, AAlpha)) : nullptr;
}

// The project's own properties are models of a folder above this one: their project defaults are
// given in their XML form and read as a file would be.
void ReadDefaults(TKPropBase* AProperty, const std::function<void(TXmlNode)>& AWrite) {
  // GetProperty may give null, in which case the defaults are skipped and AWrite is not run.
  if (!AProperty) return;
  // The document is local and owns the node, so AWrite must not keep the node beyond its call.
  TXmlDocument doc;
  TXmlNode node = doc.CreateRoot(QStringLiteral("Property"));
  AWrite(node);
  AProperty->OpenFromXML(node, false);
}

// Appends one fully opaque colour stop. The position is a whole number, which is enough here
// because the defaults only use the two ends, 0 and 1.
void AddStop(TXmlNode AProperty, TColor AColor, int32_t APosition) {
  TXmlNode stop = AProperty.AddChild(QStringLiteral("Color"));
  stop.SetAttribute(QStringLiteral("Color"), AColor);
  stop.SetAttribute(QStringLiteral("Position"), APosition);
  stop.SetAttribute(QStringLiteral("Opacity"), int32_t(1));
}

}  // namespace

void SetObjectFactory(TKObjectFactory AFactory) { ObjectFactory = AFactory; }

std::unique_ptr<TKObject> CreateObjectOfType(TKProject* AProject, TKObjectType AObjectType) {
  // The base kind, the project itself and values from otEnd up are turned away before the factory
  // sees them, so callers must be ready for nullptr.
  if (!ObjectFactory || AObjectType == otBase || AObjectType == otProject || AObjectType >= otEnd) return nullptr;
  return ObjectFactory(AProject, AObjectType);
}

void SetUpdateCaptionHandler(TKUpdateCaption AHandler) { UpdateCaption = AHandler; }

// Counts days from 30 December 1899, the day zero of OLE dates: 1 January 1900 is day 2.
int32_t DateToday() { return int32_t(QDate(1899, 12, 30).daysTo(QDate::currentDate())); }

// ---- export and interface options ----

TXmlNode TKProjectExportOptions::SaveToXML(TXmlNode AParent) const {
  // The attribute names are the file format and must match those in OpenFromXML letter by letter.
  // Some differ from their fields: SelTimeStart is stored as SelStart and SelTimeEnd as SelEnd.
  TXmlNode node = AParent.AddChild(sExport);
  node.SetAttribute(QStringLiteral("Format"), Format);
  node.SetAttribute(QStringLiteral("FileName"), FileName);
  node.SetAttribute(QStringLiteral("FilePath"), FilePath);
  node.SetAttribute(QStringLiteral("Html"), Html);
  node.SetAttribute(QStringLiteral("Html_Controls"), Html_Controls);
  node.SetAttribute(QStringLiteral("Html_AtStart_Action"), Html_AtStart_Action);
  node.SetAttribute(QStringLiteral("Html_AtEnd_Action"), Html_AtEnd_Action);
  node.SetAttribute(QStringLiteral("Html_AtEnd_URL"), Html_AtEnd_URL);
  node.SetAttribute(QStringLiteral("VideoSpeed"), VideoSpeed);
  node.SetAttribute(QStringLiteral("Selection"), Selection);
  node.SetAttribute(QStringLiteral("SelStart"), SelTimeStart);
  node.SetAttribute(QStringLiteral("SelEnd"), SelTimeEnd);
  node.SetAttribute(QStringLiteral("FramePS"), FramePS);
  node.SetAttribute(QStringLiteral("FramePSGIF"), FramePSGIF);
  node.SetAttribute(QStringLiteral("FrameMode"), FrameMode);
  node.SetAttribute(QStringLiteral("Quality"), Quality);
  node.SetAttribute(QStringLiteral("VideoSize"), VideoSize);
  node.SetAttribute(QStringLiteral("Width"), Width);
  node.SetAttribute(QStringLiteral("Height"), Height);
  node.SetAttribute(QStringLiteral("AspectRatio"), AspectRatio);
  node.SetAttribute(QStringLiteral("Scale"), Scale);
  // Colours are signed 32-bit numbers in the file: $FF00FF00 is written negative.
  node.SetAttribute(QStringLiteral("Color"), int32_t(Color));
  node.SetAttribute(QStringLiteral("GifOptimize"), GifOptimize);
  node.SetAttribute(QStringLiteral("GifColor"), int32_t(GifColor));
  node.SetAttribute(QStringLiteral("Audio"), Audio);
  node.SetAttribute(QStringLiteral("AudioBitrate"), AudioBitrate);
  node.SetAttribute(QStringLiteral("AudioPitch"), AudioPitch);
  return node;
}

void TKProjectExportOptions::OpenFromXML(TXmlNode AExport) {
  // A file without this node leaves the options as they were, which for a new project are the
  // defaults set by the constructor.
  if (AExport.IsNull()) return;
  AExport.ReadAttribute(QStringLiteral("Format"), Format);
  AExport.ReadAttribute(QStringLiteral("FileName"), FileName);
  AExport.ReadAttribute(QStringLiteral("FilePath"), FilePath);
  AExport.ReadAttribute(QStringLiteral("Html"), Html);
  AExport.ReadAttribute(QStringLiteral("Html_Controls"), Html_Controls);
  AExport.ReadAttribute(QStringLiteral("Html_AtStart_Action"), Html_AtStart_Action);
  AExport.ReadAttribute(QStringLiteral("Html_AtEnd_Action"), Html_AtEnd_Action);
  AExport.ReadAttribute(QStringLiteral("Html_AtEnd_URL"), Html_AtEnd_URL);
  AExport.ReadAttribute(QStringLiteral("VideoSpeed"), VideoSpeed);
  AExport.ReadAttribute(QStringLiteral("Selection"), Selection);
  AExport.ReadAttribute(QStringLiteral("SelStart"), SelTimeStart);
  AExport.ReadAttribute(QStringLiteral("SelEnd"), SelTimeEnd);
  AExport.ReadAttribute(QStringLiteral("FramePS"), FramePS);
  AExport.ReadAttribute(QStringLiteral("FramePSGIF"), FramePSGIF);
  AExport.ReadAttribute(QStringLiteral("FrameMode"), FrameMode);
  AExport.ReadAttribute(QStringLiteral("Quality"), Quality);
  AExport.ReadAttribute(QStringLiteral("VideoSize"), VideoSize);
  AExport.ReadAttribute(QStringLiteral("Width"), Width);
  AExport.ReadAttribute(QStringLiteral("Height"), Height);
  AExport.ReadAttribute(QStringLiteral("AspectRatio"), AspectRatio);
  AExport.ReadAttribute(QStringLiteral("Scale"), Scale);
  AExport.ReadAttribute(QStringLiteral("Color"), Color);
  AExport.ReadAttribute(QStringLiteral("GifOptimize"), GifOptimize);
  AExport.ReadAttribute(QStringLiteral("GifColor"), GifColor);
  AExport.ReadAttribute(QStringLiteral("Audio"), Audio);
  AExport.ReadAttribute(QStringLiteral("AudioBitrate"), AudioBitrate);
  AExport.ReadAttribute(QStringLiteral("AudioPitch"), AudioPitch);
}

TXmlNode TKProjectInterfaceOptions::SaveToXML(TXmlNode AParent) const {
  TXmlNode node = AParent.AddChild(sInterface);
  // The creation date has always been stored under this name.
  node.SetAttribute(QStringLiteral("DesignColor"), DateCreated);
  node.SetAttribute(QStringLiteral("DesignScale"), DesignScale);
  node.SetAttribute(QStringLiteral("Timeline_PlayHead"), Timeline_PlayHead);
  node.SetAttribute(QStringLiteral("Timeline_StartTime"), Timeline_StartTime);
  node.SetAttribute(QStringLiteral("Timeline_PixelPF"), Timeline_PixelPF);
  return node;
}

void TKProjectInterfaceOptions::OpenFromXML(TXmlNode AInterface) {
  if (AInterface.IsNull()) return;
  // When the date cannot be read, today stands in for it, so the project still has a creation
  // date.
  if (!AInterface.ReadAttribute(QStringLiteral("DesignColor"), DateCreated)) DateCreated = DateToday();
  AInterface.ReadAttribute(QStringLiteral("DesignScale"), DesignScale);
  AInterface.ReadAttribute(QStringLiteral("Timeline_PlayHead"), Timeline_PlayHead);
  AInterface.ReadAttribute(QStringLiteral("Timeline_StartTime"), Timeline_StartTime);
  AInterface.ReadAttribute(QStringLiteral("Timeline_PixelPF"), Timeline_PixelPF);
}

// ---- the project ----

TKProject::TKProject() : TKObject(this, otProject) {
  FObjectName = QStringLiteral("Untitled Project");
  SetProjectSize(1280, 720);
  SetProjectOriginalSize(1280, 720);

  CreatedFromRecorder = false;
  // Without a working-folder root (nothing is set up yet) there is no safe place for a folder.
  if (!TempRootFolder.isEmpty()) TempFolder = NewTempProjectFolder();

  // Start and end directly, without snapping to frames (the object base has set them so).
  FTimeStart = 0;
  // The product is formed in 64 bits before it is clamped: a setting of 3,000,000 gives
  // 3,000,000,000, which would overflow int32_t and is held to 2,147,483,647. A negative setting
  // gives 0.
  FTimeEnd = int32_t(
      std::clamp<int64_t>(int64_t(Settings.DefaultObjectDuration) * 1000, 0, std::numeric_limits<int32_t>::max()));
  FProgress = 0;
  InterfaceOptions.DateCreated = DateToday();
  ExportOptions = TKProjectExportOptions();

  // A black canvas: the background is on, solid, black at 0 and white at 1.
  ReadDefaults(GetProperty(ptBackgroundFill, true), [](TXmlNode ANode) {
    ANode.SetAttribute(QStringLiteral("Checked"), true);
    ANode.SetAttribute(QStringLiteral("Style"), int32_t(brsSolid));
    AddStop(ANode, clBlack, 0);
    AddStop(ANode, clWhite, 1);
  });
  if (TKPropBase* captions = GetProperty(ptClosedCaptioning, true)) captions->SetChecked(true);
  // The progress bar stays off: red running over white along the bottom edge.
  ReadDefaults(GetProperty(ptProgressBar, true), [](TXmlNode ANode) {
    ANode.SetAttribute(QStringLiteral("ShapeName"), QStringLiteral("Bottom LR"));
    ANode.SetAttribute(QStringLiteral("Style"), int32_t(brsSolid));
    ANode.SetAttribute(QStringLiteral("Opacity"), int32_t(1));
    AddStop(ANode, 0x0000FF, 0);  // red
    AddStop(ANode, clWhite, 1);
  });

  // Written directly and not through SetModified, which would also call the caption handler while
  // the project is still being built.
  m_Modified = false;
  Exporting = false;
  InterfaceOptions.DesignScale = 1.0f;
  InterfaceOptions.Timeline_PlayHead = 0;
  InterfaceOptions.Timeline_StartTime = 0;
  InterfaceOptions.Timeline_PixelPF = 4;
  MouseOverObject = nullptr;
  // With no other object chosen yet, the project itself is the selection, so the pointer starts
  // out non-null.
  SelectedObject = this;
  StartPlay = 0;
  StopPlay = 0;

  m_Brush = SolidBrush(clBlack, 0);
  m_BrushOutside = SolidBrush(0x3E332B, 0.7f);
  m_BrushOutsideOpaque = SolidBrush(0x3E332B, 1.0f);
  m_LineOutside = SolidBrush(clWhite, 0.3f);
  m_BrushSelection = SolidBrush(clWhite, 0.3f);

  m_Undo_Position = -1;
  m_Undo_GroupIndex = 1;
}

// The objects go first: they may still refer to the project while they are freed. The clipboard
// never keeps what is freed here.
TKProject::~TKProject() {
  // The clipboard list holds plain pointers to these objects, so they are taken out while the
  // addresses are still valid, before Objects.clear() frees them.
  for (const auto& object : Objects) AppClipboard.Objects.removeAll(object.get());
  if (AppClipboard.Project == this) AppClipboard.Project = nullptr;
  // Cleared here in the body, while the project's other members still exist; left to the implicit
  // member destruction, some of those could already be gone.
  Objects.clear();
  // TempFolder is empty when the constructor found no root folder, and then nothing is deleted.
  if (!TempFolder.isEmpty()) DeleteUnlockedFiles(TempFolder);
}

void TKProject::SetModified(bool AValue) {
  // The handler runs on every call, even when the value stays the same.
  m_Modified = AValue;
  if (UpdateCaption) UpdateCaption();
}

IKProjectSizeModel* TKProject::ProjectSizeProperty() {
  // The cast gives null both for a missing property and for one that does not implement the size
  // interface, so each caller checks the result.
  return dynamic_cast<IKProjectSizeModel*>(GetProperty(ptProjectSize, true));
}

void TKProject::GetProjectSize(int32_t& AWidth, int32_t& AHeight) {
  if (const IKProjectSizeModel* size = ProjectSizeProperty()) {
    size->GetProjectSize(AWidth, AHeight);
    return;
  }
  // Used only when there is no size model. SetProjectSize does nothing in that case, so this
  // answer stays 640 by 480 whatever size was set.
  AWidth = 640;
  AHeight = 480;
}

void TKProject::SetProjectSize(int32_t AWidth, int32_t AHeight) {
  if (IKProjectSizeModel* size = ProjectSizeProperty()) size->SetProjectSize(AWidth, AHeight);
}

void TKProject::SetProjectOriginalSize(int32_t AWidth, int32_t AHeight) {
  if (IKProjectSizeModel* size = ProjectSizeProperty()) size->SetProjectOriginalSize(AWidth, AHeight);
}

TKProject::TBulkAdd::TBulkAdd(TKProject& AProject) : FProject(AProject) {
  // The index starts from the objects already in the list. From here on it learns of new ones only
  // through Added; an object added without that call can have its id and its track time given out
  // again.
  FProject.FPlacementIndex = std::make_unique<TKPlacementIndex>(FProject.Objects);
}

// Dropping the index sends GetNextId and GetNextTrack back to searching Objects, so moves and
// removals made afterwards are seen.
TKProject::TBulkAdd::~TBulkAdd() { FProject.FPlacementIndex.reset(); }

void TKProject::TBulkAdd::Added(const TKObject& AObject) {
  if (FProject.FPlacementIndex) FProject.FPlacementIndex->Add(AObject);
}

int32_t TKProject::GetNextId(TKObjectType AObjectType) const {
  if (FPlacementIndex) return FPlacementIndex->NextId(AObjectType);
  // Ids count separately for each kind and gaps are not refilled: ids 1, 2 and 5 give 6, and no
  // object of the kind gives 1.
  int32_t largest = 0;
  for (const auto& object : Objects)
    if (object && object->ObjectType() == AObjectType) largest = std::max(largest, object->ObjectId());
  // Adding 1 to the largest int32_t would overflow, so that value is returned as it is.
  return largest == std::numeric_limits<int32_t>::max() ? largest : largest + 1;
}

int32_t TKProject::GetNextTrack(int32_t AStartTime, int32_t AEndTime) const {
  // The index answers -1 for a span that ends before it starts, and the search below then decides.
  if (FPlacementIndex)
    if (const int32_t track = FPlacementIndex->NextTrack(AStartTime, AEndTime); track >= 0) return track;
  constexpr int TrackCount = TKPlacementIndex::TrackCount;
  std::array<bool, TrackCount> taken{};
  for (const auto& object : Objects) {
    if (!object) continue;
    const int32_t s = object->TimeStart();
    const int32_t e = object->TimeEnd();
    // The three tests together find any overlap, shared ends included. For a new span 1000 to
    // 2000, an object at 0 to 3000 covers it, one at 1500 to 4000 starts inside and one at 500 to
    // 1200 ends inside. One at 2000 to 3000 still counts, one at 2001 to 3000 does not.
    const bool covers = s <= AStartTime && e >= AEndTime;
    const bool startInside = s >= AStartTime && s <= AEndTime;
    const bool endInside = e >= AStartTime && e <= AEndTime;
    if (!covers && !startInside && !endInside) continue;
    const int32_t track = object->Track();
    // A track number outside 0 to 100 would index past the array, so such an object marks track 0
    // as taken.
    taken[track >= 0 && track < TrackCount ? size_t(track) : 0] = true;
  }
  for (int track = 0; track < TrackCount; ++track)
    if (!taken[size_t(track)]) return track;
  // With all 101 tracks taken, the new object goes to track 0 and overlaps what is there.
  return 0;
}

void TKProject::SetTimePosition(int32_t Value) {
  FTimePosition = Value;
  // Position 2500 of an end at 10000 gives 0.25. An end of 0 gives 0 instead of a division by
  // zero, and a position past the end gives more than 1, as nothing is clamped.
  FProgress = FTimeEnd != 0 ? float(double(Value) / double(FTimeEnd)) : 0.0f;
  // The objects receive the same unshifted project time.
  for (const auto& object : Objects)
    if (object) object->SetTimePosition(Value);
}
