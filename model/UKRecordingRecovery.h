#pragma once
// Recordings that a crash cut short, at the recovery of a leftover working folder. MP4 and M4A
// recordings are written in fragments while they run, which the program's own readers do not take:
// the finisher, which the media kinds above this folder install, makes the usual file of each in
// place before the objects take them. A direct recording (a finished video in the user's folder)
// leaves a working folder of its own with a list that names it while it runs; recovery takes the
// recording named there into the recovered project.

#include <QString>
#include <QStringList>

// True when AFileName can be read afterwards (finished, or nothing to finish).
using TKRecordingFinisher = bool (*)(const QString& AFileName);
void SetRecordingFinisher(TKRecordingFinisher AFinisher);

// The list of a running direct recording in its working folder: the recording's path, one a line.
inline const QString kDirectRecordingList = QStringLiteral("recording.txt");

// Finishes the recording files of a project that AFolder holds ("screen.mp4", "camera.mp4",
// "mic.m4a", "sound.m4a").
void FinishRecordings(const QString& AFolder);
// The direct recordings AFolder's list names that exist (absolute paths of ".mp4" and ".m4a" files),
// each finished; empty without a list.
QStringList DirectRecordings(const QString& AFolder);
