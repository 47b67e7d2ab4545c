#pragma once
// The adoption of a recording's webcam video, which the video kind above this folder installs.

#include <QString>

class TKObject;

// Adopts "camera.mp4" (or "camera.qvf") from the working folder into AObject, shrunk into the
// corner of an AWidth × AHeight area when a screen recording of ASRWidth × ASRHeight came with it;
// AWidth and AHeight become the camera's size. False when there is no camera file or it cannot be
// opened.
using TKCameraLoader = bool (*)(TKObject* AObject, int& AWidth, int& AHeight, int ASRWidth, int ASRHeight,
                                const QString& AAudioFileName);
void SetCameraLoader(TKCameraLoader ALoader);
