#pragma once
// A recording file that cannot grow any more (a full disk, a file larger than the system allows)
// ends the recording of that engine: its thread stops writing, finishes the file with what it holds,
// and posts WM_RECORDING_FAILED to its owner's hidden window. The owner calls its OnFailure event on
// the main thread, so that the recorder panel stops the whole recording and tells the user; the code
// also stays in the owner's status and its stop report.

#include <QString>
#include <cstdint>

#include "platform/HResult.h"

// wParam = the failure code (an HRESULT), lParam = 0.
constexpr uint32_t WM_RECORDING_FAILED = 6599;

// Words for the user about a recording that failed with ACode.
QString RecordingFailureText(HRESULT ACode);
// Words for the user about a recording whose files failed with ACode as it ended (the last flush,
// the finishing of a file).
QString RecordingEndFailureText(HRESULT ACode);
