#pragma once
// Where everything lives: the program's data folders, the user's document folders, the numbered
// working folders of open projects, and the recent lists of the settings record.

#include "foundation/UKTypes.h"

#include <QString>
#include <QStringList>

struct TKSettings;

// Folder globals, each with a trailing separator unless noted; set by InitializeUKUtils.
extern QString AppFolder;
extern QString DepotFolder;
extern QString EffectsFolder;
extern QString CursorFolder;
extern QString TemplatesFolder;
extern QString SamplesFolder;
extern QString DocumentsFolder;  // no trailing separator
extern QString DefaultProjectsFolder;
extern QString DefaultVideosFolder;
extern QString DefaultRecordingsFolder;
extern QString DefaultImagesFolder;
extern QString TempRootFolder;
extern int NextTempFolderNumber;

// Shell folder identifiers, as the system numbers them.
constexpr int CSIDL_DESKTOP = 0x0000;
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_MYMUSIC = 0x000d;
constexpr int CSIDL_MYVIDEO = 0x000e;
constexpr int CSIDL_APPDATA = 0x001a;
constexpr int CSIDL_LOCAL_APPDATA = 0x001c;
constexpr int CSIDL_MYPICTURES = 0x0027;

QString GetSpecialFolder(int ACSIDL);
// The folder for temporary files: the user's own cache folder, not one other users can write.
QString GetTempFolder();
QString IncludeTrailingPathDelimiter(const QString& APath);
QString ExcludeTrailingPathDelimiter(const QString& APath);
// AName inside AFolder with exactly one separator between them, whether or not AFolder ends with
// one (or AName starts with one); an empty folder gives AName alone. Every path the program makes
// from a folder and a name is made here.
QString JoinPath(const QString& AFolder, const QString& AName);
// Creates one folder level, readable by the owner only; true when it exists afterwards.
bool CreatePrivateFolder(const QString& APath);

void SetUpFolders();  // the folder part of InitializeUKUtils, before the settings are loaded
// Takes the working-folder root from the settings, or the user's cache folder when that cannot
// be used; a root is taken only when it is a real folder of this user, and its rights are set to
// the owner's alone. When neither is, a new private root of this run is made in the cache folder.
void SetUpTempRootFolder();
// Whether AFolder is a real folder (not a link) of this user that only the user may enter: the
// root is used and cleaned only while this holds.
bool IsTempRootFolderSafe(const QString& AFolder);
// A numbered folder, not a link, directly in the working-folder root: the only kind of folder the
// program deletes.
bool IsWorkingFolder(const QString& AFolder);

// Creates a new working folder and marks it as in use by this instance.
QString NewTempProjectFolder();
// A working folder in use by a running instance is marked by a lock beside it ("<n>.lock"), so a
// later start never takes it as a leftover while its instance still runs.
bool LockTempFolder(const QString& AFolder);
void UnlockTempFolder(const QString& AFolder);
bool IsTempFolderInUse(const QString& AFolder);
void UnlockAllTempFolders();
QStringList ListSubfolders(const QString& AFolder);
QString FindLeftoverTempProject();
void RemoveEmptyTempFolders();
// Deletes a working folder (nothing else) as far as no process holds a file in it open. Links in it
// are removed, never followed.
void DeleteUnlockedFiles(const QString& AFolder);
bool IsFileLocked(const QString& AFileName);
QString CountTempFolders();
int64_t GetFileSize64(const QString& AFileName);
QString CleanFileName(const QString& AText);
// A name typed or given by the user reduced to one file-name component, blanks kept: separators
// become "-", control characters go, and "." or ".." alone become nothing.
QString BareFileName(const QString& AName);
void CopySamples();

void AddRecentProject(TKSettings& ASettings, const QString& AFileName);
void RemoveRecentProject(TKSettings& ASettings, const QString& AFileName);
void AddVideosFolder(TKSettings& ASettings, const QString& AFolder);
void AddImagesFolder(TKSettings& ASettings, const QString& AFolder);
void AddRecordingsFolder(TKSettings& ASettings, const QString& AFolder);
QString GetVideosFolder(TKSettings& ASettings);
QString GetImagesFolder(TKSettings& ASettings);
QString GetRecordingsFolder(TKSettings& ASettings);
// Where projects are saved and opened from: the last projects folder while it is there, else the
// default one (made again when it was deleted), else the documents folder.
QString GetProjectsFolder(const TKSettings& ASettings);
void PushRecentRect(TKSettings& ASettings, const TRect& ARect);
