// Saving a project into its packed file, autosave, opening a pack and recovering a working folder.

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <cmath>

#include "foundation/UKFolders.h"
#include "foundation/UKScreen.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "model/UKDescriptionReader.h"
#include "model/UKProgressSink.h"
#include "model/UKProject.h"
#include "model/UKProjectLimits.h"
#include "model/UKProjectMediaNames.h"
#include "model/UKRecordingRecovery.h"
#include "model/UPackFiles.h"
#include "platform/DiskSpace.h"
#include "platform/SafeFile.h"

namespace {

const QString sProject = QStringLiteral("Project");
const QString sObject = QStringLiteral("Object");
const QString sObjects = QStringLiteral("Objects");
const QString sProjectXml = QStringLiteral("project.xml");
const QString sThumbnail = QStringLiteral("project_thumbnail.jpg");
const QString sProjectOrq = QStringLiteral("project.orq");
const QString sCannotCopyFile = QStringLiteral("Cannot copy file.");

void Step(const TKProject* AProject, const QString& AText) { SaveLastStep(Settings, AProject, AText); }

QString BaseName(const QString& AFileName) {
  const QString name = QFileInfo(AFileName).fileName();
  const int dot = name.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? name.left(dot) : (dot == 0 ? QString() : name);
}

// The decimal separator the numbers of a saved document are written with.
QChar SystemDecimalSeparator() {
  const QString sep = QLocale::system().decimalPoint();
  return sep.size() == 1 ? sep[0] : QLatin1Char('.');
}

void SetDecimal(TXmlDocument& ADoc, TXmlNode ARoot) {
  QChar sep = SystemDecimalSeparator();
  if (!ADoc.SetDecimalSeparator(sep)) {
    sep = QLatin1Char('.');
    ADoc.SetDecimalSeparator(sep);
  }
  ARoot.SetAttribute(QStringLiteral("Decimal"), QString(sep));
}

QString VersionAttribute() {
  QString v = GetVersionText();
  const int build = v.indexOf(QLatin1String("(Build "));
  if (build >= 0) v.remove(build, 7);
  const int close = v.indexOf(QLatin1Char(')'));
  if (close >= 0) v.remove(close, 1);
  v.replace(QLatin1Char(' '), QLatin1Char('_'));
  return v;
}

// "major_minor_server_width_ppi_monitors": the system part is always 10_0_0, the version the format
// has for a current system (it has none for Linux), then the primary screen's width, pixels per
// inch and monitor count.
QString OSAttribute() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int width = screen ? screen->geometry().width() : 0;
  const int monitors = int(QGuiApplication::screens().size());
  return QStringLiteral("10_0_0_%1_%2_%3").arg(width).arg(ScreenPPI()).arg(monitors);
}

QString NotEnoughSpace(const QString& AVolume, int64_t ANeeded) {
  return QStringLiteral("There is not enough space available on the disk %1.").arg(AVolume) + QLatin1Char('\r') +
         QStringLiteral("Please free up %1 KB of disk space.").arg(ANeeded / 1024) + QLatin1Char('\r');
}

bool IsOwnFile(const QString& AName) {
  return AName.compare(sProjectOrq, Qt::CaseInsensitive) == 0 || AName.compare(sProjectXml, Qt::CaseInsensitive) == 0 ||
         AName.compare(sThumbnail, Qt::CaseInsensitive) == 0;
}

// Queues the media files of the objects. The save's own files are never media: a description naming
// the pack would make every save grow. A name that cannot be joined to the working folder cannot be
// packed, and the save says so rather than leave the file out.
QString QueueMediaFiles(const TKProject& AProject, TPackFiles& APack) {
  for (const auto& object : AProject.Objects) {
    if (!object) continue;
    for (const QString& name : {object->MediaName(), object->CursorName(), object->AudioName()}) {
      if (name.isEmpty() || IsOwnFile(name)) continue;
      if (!IsBareFileName(name)) return sCannotPackFiles + QStringLiteral("\n\r") + name;
      APack.AddFile(JoinPath(AProject.TempFolder, name));
    }
  }
  return QString();
}

// A second name for the old target while the new one is written: a hard link where the file
// system allows it, else a copy.
void MakeBackup(const QString& ATarget, const QString& ABackup) {
  if (QFile::exists(ABackup)) QFile::remove(ABackup);
  if (::link(QFile::encodeName(ATarget).constData(), QFile::encodeName(ABackup).constData()) != 0)
    QFile::copy(ATarget, ABackup);
}

// The project's own element describes the project whatever kind its "Type" claims: it is read from a
// copy that says so, so that its keyframes are built, read and saved again as a project's.
TXmlNode AsProjectElement(const TXmlNode& AElement) {
  TXmlNode copy(AElement.Element().cloneNode(true).toElement(), AElement.Context());
  const int32_t project = otProject;
  if (copy.HasAttribute(QStringLiteral("Type"))) copy.SetAttribute(QStringLiteral("Type"), project);
  for (TXmlNode keyframe : copy.ChildNode(QStringLiteral("Transformations")).ChildElements())
    if (keyframe.HasAttribute(QStringLiteral("ObjectType")))
      keyframe.SetAttribute(QStringLiteral("ObjectType"), project);
  return copy;
}

}  // namespace

// ---- the description ----

namespace {

TXmlNode SaveProject(TKProject& AProject, TXmlNode AXMLNode, bool AStreamed) {
  auto save = [&](TKObject& AObject, TXmlNode AParent) {
    if (AStreamed)
      AObject.SaveStreamedToXML(AParent);
    else
      AObject.TKObject::SaveToXML(AParent);
  };
  save(AProject, AXMLNode);
  AProject.ExportOptions.SaveToXML(AXMLNode);
  AProject.InterfaceOptions.SaveToXML(AXMLNode);
  Step(&AProject, QStringLiteral("SaveXML_Objects"));
  TXmlNode objects = AXMLNode.AddChild(sObjects);
  for (const auto& object : AProject.Objects)
    if (object) save(*object, objects);
  return AXMLNode;
}

}  // namespace

TXmlNode TKProject::SaveToXML(TXmlNode AXMLNode) { return SaveProject(*this, AXMLNode, false); }
TXmlNode TKProject::SaveDescriptionToXML(TXmlNode AXMLNode) { return SaveProject(*this, AXMLNode, true); }

void TKProject::OpenFromXML(TXmlNode AXMLNode) {
  const TXmlNode own = AXMLNode.ChildNode(sObject);
  if (own.IsNull()) return;
  CheckDescriptionCounts(AXMLNode);
  TKObject::OpenFromXML(AsProjectElement(own));
  CheckCanvasSizes(*this);
  ExportOptions.OpenFromXML(AXMLNode.ChildNode(QStringLiteral("Export")));
  InterfaceOptions.OpenFromXML(AXMLNode.ChildNode(QStringLiteral("Interface")));

  const TXmlNode objects = AXMLNode.ChildNode(sObjects);
  if (objects.IsNull()) return;
  const QList<TXmlNode> nodes = objects.ChildElements();
  TBulkAdd bulk(*this);
  double progress = 80;
  for (int i = 0; i < nodes.size(); ++i) {
    int32_t type = 0;
    nodes[i].ReadAttribute(QStringLiteral("Type"), type);
    if (IsObjectType(type)) {
      if (std::unique_ptr<TKObject> object = CreateObjectOfType(this, TKObjectType(type))) {
        object->OpenFromXML(nodes[i]);
        bulk.Added(*object);
        Objects.push_back(std::move(object));
      }
    }
    progress += 20.0 / double(nodes.size());
    if (i % 10 == 0) {
      ProgressSet(int(progress));
      if (ProgressCanceled()) break;
    }
  }
}

void TKProject::OpenFromDescription(TKDescriptionReader& AReader, int64_t AObjects, const TKMediaNames& ANames,
                                    TKProjectBudget& ABudget) {
  TKElementParts own;
  if (!AReader.ReadChild(sObject, own)) return;
  ANames.Check(own.Head());
  // As AsProjectElement makes it: the own element describes the project, keyframes and all.
  const int32_t project = otProject;
  TXmlNode head = own.Head();
  if (head.HasAttribute(QStringLiteral("Type"))) head.SetAttribute(QStringLiteral("Type"), project);
  TKObject::OpenFromXMLParts(head, own.KeyframeCount(), [&own](qsizetype i) {
    TXmlNode keyframe = own.Keyframe(i);
    if (keyframe.HasAttribute(QStringLiteral("ObjectType")))
      keyframe.SetAttribute(QStringLiteral("ObjectType"), int32_t(otProject));
    return keyframe;
  });
  CheckCanvasSizes(*this);
  TKElementParts part;
  ExportOptions.OpenFromXML(AReader.ReadChild(QStringLiteral("Export"), part) ? part.Head() : TXmlNode());
  InterfaceOptions.OpenFromXML(AReader.ReadChild(QStringLiteral("Interface"), part) ? part.Head() : TXmlNode());

  TBulkAdd bulk(*this);
  double progress = 80;
  int64_t i = 0;
  AReader.ForEachObject([&](TKElementParts& AObject) {
    const TXmlNode node = AObject.Head();
    int32_t type = 0;
    node.ReadAttribute(QStringLiteral("Type"), type);
    if (IsObjectType(type)) {
      if (std::unique_ptr<TKObject> object = CreateObjectOfType(this, TKObjectType(type))) {
        ANames.Check(node);
        object->OpenFromXMLParts(node, AObject.KeyframeCount(), [&AObject](qsizetype k) { return AObject.Keyframe(k); });
        bulk.Added(*object);
        Objects.push_back(std::move(object));
        ABudget.AddPicture(*Objects.back());
      }
    }
    progress += 20.0 / double(std::max<int64_t>(AObjects, 1));
    if (i++ % 10 == 0) {
      ProgressSet(int(progress));
      if (ProgressCanceled()) return false;
    }
    return true;
  });
}

void TKProject::AutoSave() {
  try {
    if (TempFolder.isEmpty()) return;
    TXmlDocument doc;
    TXmlNode root = doc.CreateRoot(sProject);
    SetDecimal(doc, root);
    SaveDescriptionToXML(root);
    WriteFileSafely(JoinPath(TempFolder, sProjectXml), doc.SaveToXML());
  } catch (...) {
  }
}

// ---- saving ----

QString TKProject::SaveToFile(const QString& AFileName) {
  Step(this, QStringLiteral("Save_Start"));
  ProgressSet(0);
  ProgressInitSteps(QStringLiteral("Saving objects..."), QStringLiteral("Saving media files..."),
                    QStringLiteral("Saving project..."));
  ProgressStartStep(1);
  QString result;

  if (!AFileName.trimmed().isEmpty()) {
    const QString oldBase = FileName.trimmed().isEmpty() ? QString() : BaseName(FileName);
    const QString newBase = BaseName(AFileName);
    const bool userNamed = !oldBase.trimmed().isEmpty() && oldBase.compare(FObjectName, Qt::CaseInsensitive) != 0;
    if (!userNamed && newBase.compare(FObjectName, Qt::CaseInsensitive) != 0) FObjectName = newBase;
    const QFileInfo info(AFileName);
    Path = IncludeTrailingPathDelimiter(info.absolutePath());
    FileName = info.fileName();
  }
  if (BaseName(FileName).trimmed().isEmpty()) return QStringLiteral("Invalid file name.");
  if (Path.isEmpty() || !QFileInfo(Path).isDir()) return QStringLiteral("Invalid file path.");
  if (TempFolder.isEmpty()) return QStringLiteral("XML error.");

  // The description.
  try {
    Step(this, QStringLiteral("Save_XML_Start"));
    TXmlDocument doc;
    TXmlNode root = doc.CreateRoot(sProject);
    root.SetAttribute(QStringLiteral("Version"), VersionAttribute());
    root.SetAttribute(QStringLiteral("OS"), OSAttribute());
    SetDecimal(doc, root);
    Step(this, QStringLiteral("Save_XML_Save"));
    SaveDescriptionToXML(root);
    Step(this, QStringLiteral("Save_XML_SaveToFile"));
    if (!WriteFileSafely(JoinPath(TempFolder, sProjectXml), doc.SaveToXML())) throw std::runtime_error("write");
    Step(this, QStringLiteral("Save_XML_End"));
  } catch (const std::exception&) {
    result = QStringLiteral("XML error.");
    SendServerMessage(true, false, QStringLiteral("Save_XML_Error"));
  }

  // The pack, written straight over the target through a temporary file beside it: the old target
  // stays whole, and is kept as the backup, until the new one is complete.
  if (result.isEmpty() && QFileInfo::exists(JoinPath(TempFolder, sProjectXml))) {
    ProgressSet(20);
    ProgressEndStep(1);
    ProgressStartStep(2);
    Step(this, QStringLiteral("Save_Pack_Start"));
    const QString target = JoinPath(Path, FileName);
    const QString backup = JoinPath(Path, BaseName(FileName) + QStringLiteral("_backup.orq"));
    bool packed = false;
    try {
      ExportFrame(JoinPath(TempFolder, sThumbnail), true);
      TPackFiles pack;
      pack.SetTotalTimeMs(FTimeEnd);
      Step(this, QStringLiteral("Save_Pack_Add"));
      pack.AddFile(JoinPath(TempFolder, sThumbnail));
      pack.AddFile(JoinPath(TempFolder, sProjectXml));
      result = QueueMediaFiles(*this, pack);
      pack.ComputeFileSize();

      if (result.isEmpty()) {
        // The pack's size must be free where it is written; free space that cannot be told
        // counts as none, and the message then names the folder.
        const TVolumeSpace volume = DiskSpace().VolumeOf(Path);
        if (volume.BytesAvailable < pack.FileTotalSize)
          result = NotEnoughSpace(volume.Valid ? volume.RootPath : Path, pack.FileTotalSize);
      }

      if (result.isEmpty()) {
        Step(this, QStringLiteral("Save_Pack_Pack"));
        if (QFileInfo::exists(target)) MakeBackup(target, backup);
        packed = pack.PackTo(target);
        // The target itself that cannot be made or written is told as before, when the pack was
        // copied over it; a media file that cannot be read names its reason.
        if (!packed) result = pack.WriteFailed() ? sCannotCopyFile : pack.LastError();
        Step(this, QStringLiteral("Save_Pack_End_") + result);
      }
    } catch (const std::exception&) {
      result = sCannotPackFiles;
      SendServerMessage(true, false, QStringLiteral("Save_Pack_Error"));
    }
    if (QFileInfo::exists(backup)) QFile::remove(backup);
    Step(this, QStringLiteral("Save_EndCopy"));
    if (packed && result.isEmpty() && !ProgressCanceled()) {
      ProgressEndStep(2);
      ProgressStartStep(3);
      History_ClearList();
      History_Init();
      SetModified(false);
      ProgressSet(100);
      ProgressEndStep(3);
    }
    Step(this, QStringLiteral("Save_End"));
  }
  return result;
}

// ---- opening ----

QString TKProject::OpenFromFile(const QString& AFileName) {
  QString result;
  ProgressSet(0);
  const bool recovery = QFileInfo(AFileName).isDir();
  if (recovery) {
    ProgressInitSteps(QStringLiteral("Recovering files..."), QStringLiteral("Loading objects..."));
    ProgressStartStep(1);
    // Only a working folder that an earlier run left behind is adopted: the project deletes its
    // folder when it closes. Any other folder (a recent entry that became one, say) is no project.
    const QString folder = IncludeTrailingPathDelimiter(QDir::cleanPath(AFileName));
    if (!IsWorkingFolder(folder) || IsTempFolderInUse(folder) || !LockTempFolder(folder)) {
      ProgressEndStep(1);
      return sNotValidProject;
    }
    if (!TempFolder.isEmpty()) DeleteUnlockedFiles(TempFolder);
    // This instance works in the folder from now on.
    TempFolder = folder;
  } else {
    ProgressInitSteps(QStringLiteral("Extracting files..."), QStringLiteral("Loading objects..."));
    ProgressStartStep(1);
    TPackFiles pack;
    if (!pack.Extract(AFileName, TempFolder)) result = pack.LastError();
  }
  ProgressEndStep(1);
  if (ProgressCanceled() || !result.isEmpty()) return result;

  if (recovery) {
    Path = TempFolder;
    FileName.clear();
  } else {
    const QFileInfo info(AFileName);
    Path = IncludeTrailingPathDelimiter(info.absolutePath());
    FileName = info.fileName();
  }
  ProgressStartStep(2);

  auto recordingFlags = [this](bool& AScreen, bool& ACamera, bool& AMic, bool& ASound) {
    AScreen = QFileInfo::exists(JoinPath(TempFolder, QStringLiteral("screen.mp4"))) ||
              QFileInfo::exists(JoinPath(TempFolder, QStringLiteral("screen.qvf")));
    ACamera = QFileInfo::exists(JoinPath(TempFolder, QStringLiteral("camera.mp4"))) ||
              QFileInfo::exists(JoinPath(TempFolder, QStringLiteral("camera.qvf")));
    AMic = QFileInfo::exists(JoinPath(TempFolder, QStringLiteral("mic.m4a")));
    ASound = QFileInfo::exists(JoinPath(TempFolder, QStringLiteral("sound.m4a")));
  };
  bool screen = false, camera = false, mic = false, sound = false;
  int width = 0, height = 0;
  TKObject* selected = nullptr;

  // Recordings that were written in fragments are made readable before anything takes them.
  if (recovery) FinishRecordings(TempFolder);
  try {
    if (QFileInfo::exists(JoinPath(TempFolder, sProjectXml))) {
      QFile file(JoinPath(TempFolder, sProjectXml));
      const QByteArray description = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      file.close();
      // Read as a stream: the tree of a whole description takes some 30 times its text. The
      // document carries its own decimal separator; no process-wide setting is changed.
      TKDescriptionReader reader(description);
      TKDescriptionSurvey survey;
      if (!reader.Survey(survey) || survey.RootName != sProject) {
        result = sNotValidProject;
      } else {
        const TKMediaNames names(TempFolder, QDir(TempFolder).entryList(QDir::Files | QDir::Hidden));
        // What the project holds is checked before anything is made of it, what it decodes as
        // it is read, what it shows once it is all there.
        TKProjectBudget budget;
        budget.CheckDescription(survey, names);
        reader.SetDecimal(survey.Decimal);
        OpenFromDescription(reader, survey.Objects, names, budget);
        budget.CheckShown(*this);
        recordingFlags(screen, camera, mic, sound);
        if (screen || camera || mic || sound) AddScreenRecorder(screen, camera, mic, sound, width, height, selected);
      }
    } else {
      recordingFlags(screen, camera, mic, sound);
      bool sized = (screen || camera || mic || sound) &&
                   AddScreenRecorder(screen, camera, mic, sound, width, height, selected) && width != 0 && height != 0;
      // A direct recording that a crash cut short comes into the recovered project as a clip.
      bool direct = false;
      const bool listed = recovery && QFileInfo::exists(JoinPath(TempFolder, kDirectRecordingList));
      for (const QString& file : listed ? DirectRecordings(TempFolder) : QStringList()) {
        int w = 0, h = 0;
        const bool video = file.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive);
        if (!(video ? AddVideo(file, w, h) != nullptr : AddAudio(file) != nullptr)) continue;
        direct = true;
        if (!sized && w > 0 && h > 0) {
          width = w;
          height = h;
          sized = true;
        }
      }
      if (listed) QFile::remove(JoinPath(TempFolder, kDirectRecordingList));
      if (sized) {
        SetProjectSize(width, height);
        SetProjectOriginalSize(width, height);
        ShrinkTimeEnd();
      } else if (direct) {
        ShrinkTimeEnd();
      } else {
        result = QStringLiteral("Recovering error!");
      }
    }
    // The first snapshots of the history are part of the open: they may fail like the reading.
    if (result.isEmpty() && !ProgressCanceled()) History_Init();
  } catch (const ELimitError& e) {
    // A refused project is not half-opened: what was read before the refusal goes.
    Objects.clear();
    result = QString::fromUtf8(e.what());
  } catch (const std::bad_alloc&) {
    Objects.clear();
    result = sNotEnoughMemory;
  } catch (const std::exception& e) {
    result = sNotValidProject + QLatin1Char(' ') + QString::fromUtf8(e.what());
  } catch (...) {
    result = sNotValidProject;
  }
  if (!result.isEmpty()) History_ClearList();

  if (!ProgressCanceled()) {
    ProgressSet(100);
    ProgressEndStep(2);
    SetModified(false);
    if (recovery) {
      FObjectName += QStringLiteral("_r");
      SetModified(true);
    }
  }
  return result;
}
