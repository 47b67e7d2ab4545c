#pragma once
// An output file written under a temporary name in its own folder and renamed over the target only
// when it is complete, so a failed or abandoned write never replaces an older file.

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
  HRESULT Write(const void* AData, size_t ASize);
  HRESULT Seek(int64_t APosition);
  int64_t Position() const { return FPosition; }
  int64_t Size() const { return FSize; }
  // Flushes to disk and renames over the target. Fails without touching the target after any error.
  HRESULT Commit();
  void Cancel();

  bool IsOpen() const { return FHandle >= 0; }
  HRESULT Error() const { return FError; }
  QString ErrorText() const { return FErrorText; }
  QString FileName() const { return FFileName; }
  QString TemporaryName() const { return FTempName; }

private:
  HRESULT Fail(int AErrno, const QString& AWhat);
  int FHandle = -1;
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
