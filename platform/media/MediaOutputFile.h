#pragma once
// An output file written under a temporary name in its own folder and renamed over the target only
// when it is complete, so a failed or abandoned write never replaces an older file.
//
// A recording is written in place instead (OpenInPlace): what it holds must survive a crash or a full
// disk under its own name, so nothing of it is ever removed.

#include "platform/media/MediaTypes.h"

#include <QString>
#include <cstdint>

class TMediaOutputFile {
public:
  TMediaOutputFile() = default;
  ~TMediaOutputFile();  // an uncommitted file is removed; the target stays as it was
  TMediaOutputFile(const TMediaOutputFile&) = delete;
  TMediaOutputFile& operator=(const TMediaOutputFile&) = delete;

  HRESULT Open(const QString& AFileName);
  // Creates (or empties) AFileName itself. Commit keeps it; Cancel keeps what was written, and removes
  // only a file that received no byte.
  HRESULT OpenInPlace(const QString& AFileName);
  HRESULT Write(const void* AData, size_t ASize);
  HRESULT Seek(int64_t APosition);
  int64_t Position() const { return FPosition; }
  int64_t Size() const { return FSize; }
  // Cuts the file back to ASize bytes (in place only), so that a part written short is given back to
  // the disk and no reader meets it. A failure kept before stays.
  HRESULT Truncate(int64_t ASize);
  // Starts writing bytes from AFrom to the end to the disk, without waiting for it.
  void StartWriteBack(int64_t AFrom);
  // Flushes to disk and renames over the target. Fails without touching the target after any error.
  // In place: flushes and closes.
  HRESULT Commit();
  void Cancel();

  bool IsOpen() const { return FHandle >= 0; }
  bool InPlace() const { return FInPlace; }
  HRESULT Error() const { return FError; }
  QString ErrorText() const { return FErrorText; }
  QString FileName() const { return FFileName; }
  QString TemporaryName() const { return FTempName; }

private:
  HRESULT Fail(int AErrno, const QString& AWhat);
  int FHandle = -1;
  bool FInPlace = false;
  QString FFileName;
  QString FTempName;
  int64_t FPosition = 0;
  int64_t FSize = 0;
  HRESULT FError = S_OK;
  QString FErrorText;
};

// Test seam: files whose target path ends with ASuffix cannot grow beyond AAfterBytes, as on a full
// disk. An empty suffix clears it.
void SetMediaWriteFaultForTests(const QString& ASuffix, int64_t AAfterBytes);
