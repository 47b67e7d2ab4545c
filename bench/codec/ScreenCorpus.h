#pragma once
// Screen-like picture sequences at any size, drawn by real Qt widgets rendered offscreen.

#include <QImage>
#include <QString>
#include <vector>

struct TScreenSequence {
  QString Name;
  std::vector<QImage> Frames;  // Format_RGB32: B, G, R, A bytes
};

// "text": typing into an editor; "scroll": an editor scrolling; "drag": a window dragged over
// the desktop; "video": a video playing in a window; "idle": a desktop whose clock changes; "busy":
// an editor scrolling with a video playing in a window over it.
std::vector<QString> ScreenSequenceNames();
TScreenSequence MakeScreenSequence(const QString& AName, int AWidth, int AHeight, int AFrames);
