#pragma once
// Tests of the object kinds: a private home with a working-folder root, the kinds, property
// models and custom effects registered, the shared drawing context, no editor hooks, and helpers
// that make picture files and paint export frames.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <functional>

#include "TestSupport.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"

class TObjectsTest : public TTempHomeTest {
protected:
  void SetUp() override;
  void TearDown() override;

  // A project of AWidth × AHeight without a background fill.
  std::unique_ptr<TKProject> NewProject(int AWidth = 400, int AHeight = 300);
  // A new object of a kind in the project's list, from 0 to 5000 ms, at APosition with ASize.
  TKObject* AddObject(TKProject& AProject, TKObjectType AType, D2D1_POINT_2F APosition, D2D1_SIZE_F ASize);
  // An image object imported from AFileName (a failure fails the test).
  TKObject* AddPicture(TKProject& AProject, const QString& AFileName);
  // Switches off the drop shadow that objects have from the start.
  static void NoShadow(TKObject* AObject);
  // The export frame at APosition through PaintOnVideo, the canvas centred in the picture.
  static QImage Frame(TKProject& AProject, int32_t APosition = 1000);
  // Anything drawn on a target of AWidth × AHeight whose origin is the centre, scaled by AScale.
  static QImage Draw(int AWidth, int AHeight, float AScale, const std::function<void()>& ADraw);
  // The pixels of a bitmap as straight ARGB.
  static QImage Pixels(const ID2D1Bitmap1& ABitmap);
};

// A picture of AWidth × AHeight with four coloured quarters: red top left, green top right, blue
// bottom left, white bottom right, so that moves, scales and flips show.
QImage Quarters(int AWidth, int AHeight);
// Picture files made by the tests.
bool WriteGif(const QString& AFileName, const QList<QImage>& AFrames, int AScreenWidth = 0, int AScreenHeight = 0);
QByteArray AnimatedWebp(const QList<QImage>& AFrames);
QByteArray HeifBytes(const QImage& AImage);
QByteArray SvgBytes(const QString& ARootAttributes, const QString& ABody);

// Two pictures of one size whose pixels differ by at most ATolerance in every channel.
::testing::AssertionResult SameImage(const QImage& AActual, const QImage& AExpected, int ATolerance = 2);
// Straight colour of a pixel for comparisons with a tolerance.
::testing::AssertionResult ColorNear(QRgb AActual, QRgb AExpected, int ATolerance = 8);
