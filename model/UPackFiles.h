#pragma once
// The packed project file ".orq": "ORQ01", the project's total time (Int32), then records of
// name length (Int64), name, data size (Int64) and data, little-endian, up to the end of the file.

#include <QString>
#include <QStringList>
#include <cstdint>

class TPackFiles {
public:
  // Queues an existing file once; repeats that differ only in letter case are dropped.
  void AddFile(const QString& AFileName);
  void ComputeFileSize();
  // Writes the pack through a temporary file that replaces AFileName only when complete; the files'
  // data is copied by the kernel.
  bool PackTo(const QString& AFileName);
  // Unpacks every record into ATargetDir. Record names must be bare file names; anything else
  // stops the extraction, so nothing is written outside the folder.
  bool Extract(const QString& AFileName, const QString& ATargetDir);

  int32_t TotalTimeMs() const { return FTotalTimeMs; }
  void SetTotalTimeMs(int32_t AValue) { FTotalTimeMs = AValue; }
  QString LastError() const { return FLastError; }
  // The last PackTo failed on the pack itself (it could not be made, written or completed), not on
  // a queued file.
  bool WriteFailed() const { return FWriteFailed; }
  const QStringList& Files() const { return FFiles; }

  int64_t FileTotalSize = 0;

private:
  QStringList FFiles;  // full paths as given (trimmed); compared without regard to case
  int32_t FTotalTimeMs = 0;
  QString FLastError;
  bool FWriteFailed = false;
};

// Reads the signature and total time of a pack and, when its first record is the thumbnail,
// copies the thumbnail to AThumbFileName. True whenever the signature was valid.
bool ReadProjectThumbnail(const QString& AFileName, const QString& AThumbFileName, int32_t& ATotalTimeMs);

// True for a name that can be joined to a folder without leaving it: not empty, not "." or "..",
// no separator ("/" or "\\") and no NUL (so not absolute either). Dots elsewhere are fine:
// "m1_5_..png" is a bare name.
bool IsBareFileName(const QString& AName);

// Error texts of the pack.
extern const QString sCannotPackFiles;
extern const QString sFileDoesNotExist;
extern const QString sCannotCreateDirectory;
extern const QString sNotValidProject;
extern const QString sCannotExtractFiles;
