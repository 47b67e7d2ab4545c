#pragma once
// Files that the program writes over (settings, projects, exports) go through a temporary file in
// the same folder that replaces the old one only when everything was written and flushed.

#include <QByteArray>
#include <QString>
#include <memory>

class QSaveFile;

class TSafeFileWriter {
public:
  TSafeFileWriter();
  ~TSafeFileWriter();  // an uncommitted write is dropped; the old file stays
  bool Open(const QString& AFileName);
  bool Write(const char* AData, qint64 ASize);
  bool Write(const QByteArray& AData) { return Write(AData.constData(), AData.size()); }
  // Appends ASize bytes of the open file ASourceFd from AOffset, copied inside the kernel where it
  // can (a shared extent on file systems that have them). The source's own position is not used.
  bool CopyFrom(int ASourceFd, qint64 AOffset, qint64 ASize);
  bool Commit();  // flush, then rename over the old file
  void Cancel();
  QString ErrorString() const { return FError; }

private:
  std::unique_ptr<QSaveFile> FFile;
  QString FName;
  qint64 FWritten = 0;
  qint64 FFlushedTo = 0;  // the new file's bytes before this are already on their way to the disk
  bool FFailed = false;
  QString FError;
};

bool WriteFileSafely(const QString& AFileName, const QByteArray& AData, QString* AError = nullptr);

// Test seam: writes of files whose path ends with ASuffix fail once AAfterBytes bytes are written,
// as on a full disk. An empty suffix clears it.
void SetSafeFileFaultForTests(const QString& ASuffix, qint64 AAfterBytes);
