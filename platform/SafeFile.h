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
  bool Commit();  // flush, then rename over the old file
  void Cancel();
  QString ErrorString() const { return FError; }

private:
  std::unique_ptr<QSaveFile> FFile;
  QString FName;
  qint64 FWritten = 0;
  bool FFailed = false;
  QString FError;
};

bool WriteFileSafely(const QString& AFileName, const QByteArray& AData, QString* AError = nullptr);

// Test seam: writes of files whose path ends with ASuffix fail once AAfterBytes bytes are written,
// as on a full disk. An empty suffix clears it.
void SetSafeFileFaultForTests(const QString& ASuffix, qint64 AAfterBytes);
