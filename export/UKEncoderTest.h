#pragma once
// The export formats and the encoder availability test. The table is read and written on the main
// thread only; the test runs once per run (on the thread pool at start-up, or on the first caller
// that needs it earlier) and its results reach the table on the main thread.

#include <QString>

#include "platform/media/MediaTypes.h"

// The export format codes: the rows of ExportFormatTable, stored in projects and settings.
enum TKExportFormat : int {
  efMP4H264Software = 1,
  efMP4H264Hardware = 2,
  efMP4HEVCSoftware = 3,
  efMP4HEVCHardware = 4,
  efWMV = 5,
  efGIF = 6,
  efM4A = 7,
  efAVI = 8
};

struct TKExportFormatRow {
  QString Name;
  QString Extension;
  bool Valid = false;
  bool CanInstall = false;
  QString Filter;
};

// Rows 1 to 8; Valid and CanInstall change at run time, the rest is fixed.
class TKExportFormatTable {
public:
  static constexpr int First = 1;
  static constexpr int Last = 8;
  static bool Contains(int ARow) { return ARow >= First && ARow <= Last; }
  // A row outside 1 to 8 throws std::out_of_range.
  TKExportFormatRow& operator[](int ARow);
  const TKExportFormatRow& operator[](int ARow) const;
  // Every row back to its start values.
  void Reset();

private:
  TKExportFormatRow FRows[Last - First + 1];
};

extern TKExportFormatTable ExportFormatTable;
// True once the results of a test are in the table.
extern bool EncodersTested;

// Queues the one test of the run on the shared thread pool and returns at once; the results are
// written into the table on the main thread.
void TestEncodersASync();
// Runs the test on the calling thread (which has started the media libraries) and writes its seven
// results. Each call uses scratch names of its own.
void TestEncoders(bool& H264S, bool& H264H, bool& H265S, bool& H265H, bool& WMV, bool& GIF, bool& H265I);
// Whether a hardware video encoder for the compressed type exists and can be started: the VA-API
// device takes the encoder.
bool HasHardwareEncoder(TMFFormat ASubtype);
// Valid of row 2; puts the results of the run's test into the table first, waiting for a test that
// is running or running it here when none has started. Main thread only.
bool IsHardwareH264Available();
// The same wait for the export dialog: the table holds the test's results afterwards.
void EnsureEncodersTested();

// Tests: forget the run's test and put the table back to its start values.
void ResetEncoderTestForTests();
