#pragma once
// Files that the program writes over (settings, projects, exports) go through a temporary file in
// the same folder that replaces the old one only when everything was written and flushed.
//
// The temporary file is named "<name>.orltmp-<process id>-<6 letters>" and held locked by the
// process writing it, so that one left behind by a process that was killed can be told from one
// being written and removed later (RemoveStaleTemporaries).

#include <QByteArray>
#include <QString>
#include <memory>

class TSafeFileWriter {
public:
  TSafeFileWriter();
  ~TSafeFileWriter();  // an uncommitted write is dropped; the old file stays
  bool Open(const QString& AFileName);
  bool Write(const char* AData, qint64 ASize);
  bool Write(const QByteArray& AData) { return Write(AData.constData(), AData.size()); }
  // Appends ASize bytes of the open file ASourceFd from AOffset, copied inside the kernel where it
  // can (a shared extent on file systems that have them). The source's own position is not used.
  // What is copied is sent on to the disk meanwhile, from a thread of the writer's once it is large.
  bool CopyFrom(int ASourceFd, qint64 AOffset, qint64 ASize);
  bool Commit();  // flush, then rename over the old file
  void Cancel();
  QString ErrorString() const { return FError; }
  // The system's error number of the failure (ENOSPC for a full disk), 0 when none was given.
  int ErrorCode() const { return FErrorCode; }
  // Where the new contents are written until Commit; empty when nothing is open.
  QString TemporaryName() const { return FTemporary; }

private:
  class TWriteBack;
  bool Fail(int ACode, const QString& AText = QString());
  void StopWriteBack();
  bool FlushBuffer();
  int FFd = -1;
  QByteArray FBuffer;  // small writes, gathered
  QString FName;       // the file that Commit replaces
  QString FTemporary;  // the temporary file beside it
  qint64 FWritten = 0;
  qint64 FFlushedTo = 0;  // the new file's bytes before this are already on their way to the disk
  std::unique_ptr<TWriteBack> FWriteBack;
  bool FFailed = false;
  QString FError;
  int FErrorCode = 0;
};

// Copies ASize bytes of the file AFrom from AOffset to ATo at its position, inside the kernel where
// the two files allow it, else through a small buffer; AFrom's own position is not used. 0 when all
// were copied, -1 when AFrom ended early, else the system's error number.
int CopyFileRange(int AFrom, qint64 AOffset, int ATo, qint64 ASize);

bool WriteFileSafely(const QString& AFileName, const QByteArray& AData, QString* AError = nullptr);

// Whether AFileName (a bare name) is one of the writer's temporary files; its writer's process id
// goes to AProcess.
bool IsSafeFileTemporaryName(const QString& AFileName, qint64* AProcess = nullptr);

// Removes the temporary files in AFolder left by writers that no longer run (a process that was
// killed while it wrote). A file still held by a writer, of this or of another process, is kept.
// Returns how many were removed.
int RemoveStaleTemporaries(const QString& AFolder);

// Test seam: writes of files whose path ends with ASuffix fail once AAfterBytes bytes are written,
// as on a full disk. An empty suffix clears it.
void SetSafeFileFaultForTests(const QString& ASuffix, qint64 AAfterBytes);
