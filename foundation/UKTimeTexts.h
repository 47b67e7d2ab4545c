#pragma once
// Time texts of the editor and the recorder, and the 30-per-second frame grid.

#include <QString>

class QDateTime;

// Ruler label of AValue frames at ARate frames per second: "5s", "1m31s", "2m"; empty for ARate <= 0.
QString FormatDurationShort(int AValue, int ARate);
// Minutes, seconds and frames at 30 per second: "01:00.00", with hours "1:02:03.14".
QString FormatTimeFrames(int AMs);
// Hours, minutes and seconds, two digits each: "01:02:03".
QString FormatTimeHMS(int AMs);
// A time moved onto the nearest frame of the 30-per-second grid.
int SnapToFrame(int AMs);
// The stamp of recording and screenshot names: "yy-MM-dd hh-mm-ss-" and the milliseconds without
// leading zeros ("24-03-07 09-05-03-7").
QString RecordingStamp(const QDateTime& ATime);
