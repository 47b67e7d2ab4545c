#pragma once
// The cursor track on disk while it is being recorded. The file is a whole ".qcf" at every moment, so
// that a crash leaves a track that reads: records are appended and only then counted (the count
// stands in front of them), and a new pointer shape, which goes in front of every record, makes a new
// file under a temporary name that then takes the old one's place. A write that fails (a full disk)
// leaves the file as it was before it and ends the writing.
//
// Used by one thread at a time (the cursor thread).

#include <QString>
#include <cstdint>
#include <vector>

#include "platform/HResult.h"
#include "properties/UCursorReader.h"

class TCursorTrackFile {
public:
  TCursorTrackFile() = default;
  ~TCursorTrackFile();
  TCursorTrackFile(const TCursorTrackFile&) = delete;
  TCursorTrackFile& operator=(const TCursorTrackFile&) = delete;

  // Creates AFileName as a track without shapes and records.
  bool Open(const QString& AFileName);
  // Appends ACount records after those the file holds. False once a write has failed.
  bool Append(const TCursorRecord* ARecords, int32_t ACount);
  // Writes the whole track afresh, beside the old file and then in its place: after a failure, for
  // the room a later moment may have. The old file stays when this fails too.
  bool Rewrite(const TPointersArray& AShapes, const TCursorRecord* ARecords, int32_t ACount);
  void Close();

  bool IsOpen() const { return FHandle >= 0; }
  size_t Shapes() const { return FShapes; }
  int32_t Records() const { return FRecords; }
  bool Failed() const { return FError != 0; }
  HRESULT Error() const { return FError; }
  QString ErrorText() const { return FErrorText; }

private:
  bool Fail(int AErrno);
  bool WriteAt(int AHandle, int64_t AOffset, const char* AData, size_t ASize);

  QString FFileName;
  int FHandle = -1;
  size_t FShapes = 0;     // shapes in the file
  int32_t FRecords = 0;   // records in the file
  int64_t FCountAt = 0;   // where the record count stands
  HRESULT FError = 0;
  QString FErrorText;
};
