#pragma once
// The project frames of the paint benchmark, shared with the project benchmark: one 1280 × 720
// project frame painted through TKProject::PaintOnVideo as an export frame is (20 pictures, plain
// or with borders and shadows; 10 shapes with 10 texts; the pictures under a zoom area or in a
// transition object), and the same content drawn straight with QPainter.

#include <QImage>
#include <QTemporaryDir>
#include <functional>
#include <memory>

#include "model/UKProject.h"
#include "platform/d2d/D2DResources.h"

constexpr int kPaintW = 1280, kPaintH = 720, kPaintObjects = 20;

enum class TPaintContent { Pictures, PicturesWithEffects, ShapesAndTexts, PicturesZoomArea, PicturesTransition, PicturesMoving };

struct TPaintScene {
  QTemporaryDir Home;
  std::unique_ptr<TKProject> Project;
  ID2D1Bitmap Target;

  explicit TPaintScene(TPaintContent AContent);
  void Frame(int32_t APosition);
};

// The same content drawn straight with QPainter (pictures, or shapes and texts).
struct TPaintPeer {
  QImage Pic;
  QImage Target{kPaintW, kPaintH, QImage::Format_ARGB32_Premultiplied};
  TPaintContent Content;
  explicit TPaintPeer(TPaintContent AContent);
  void Frame();
};

// The machine's load over the last minute.
double LoadAverage();

// One thread for our kernels and for Qt's raster painter, which blends and scales large pictures
// on its global pool: a frame "with one thread" then runs on one. 0 gives both their own count.
void PaintSetThreads(int AThreads);

// Milliseconds of the wall clock (or, with AProcessor, processor time of the whole process) per
// call of AFn(i), the least of five runs of AFrames calls: a busy machine only slows.
double PaintMsPer(int AFrames, const std::function<void(int)>& AFn, bool AProcessor = false);

// A frame with more in it against the plain frame of pictures, painted side by side in the
// middle of the transition's span.
struct TAgainstPlain {
  int Threads = 0;
  double All = 0, AllPlain = 0;  // ms, every kernel thread
  double One = 0, OnePlain = 0;  // ms, one kernel thread
  double Cpu = 0, CpuPlain = 0;  // processor ms, one kernel thread
  // Every object edited before each frame (each bitmap made anew, as after an edit), one thread.
  double OneEdited = 0, OnePlainEdited = 0;
};
TAgainstPlain PaintAgainstPlain(TPaintContent AContent);
