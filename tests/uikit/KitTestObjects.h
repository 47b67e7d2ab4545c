/*
 * Provides two targets on which property access by name can be tried through Qt's meta-object
 * system: plain members, a getter with setter, a read-only property and a setter that throws. The
 * base class also records calls to its overridden hooks in one shared list, so a test can check
 * which hook ran and in what order. The derived class adds its own properties to the inherited
 * ones.
 */
#pragma once
// Objects with properties of every kind, for the kit's property access and animations.

#include <QRect>
#include <stdexcept>

#include "uikit/IKTypes.h"

class TTestTarget : public TIKPersistent {
  Q_OBJECT
  Q_PROPERTY(int Height READ Height WRITE SetHeight)
  Q_PROPERTY(uint8_t Alpha MEMBER FAlpha)
  Q_PROPERTY(uint Color MEMBER FColor)
  Q_PROPERTY(float Opacity MEMBER FOpacity)
  Q_PROPERTY(double Scale MEMBER FScale)
  Q_PROPERTY(bool Visible MEMBER FVisible)
  Q_PROPERTY(QString Name MEMBER FName)
  Q_PROPERTY(QObject* Link MEMBER FLink)
  Q_PROPERTY(TIKRect Bounds MEMBER FBounds)
  Q_PROPERTY(TIKPoint Origin MEMBER FOrigin)
  Q_PROPERTY(TIKColorF Tint MEMBER FTint)
  Q_PROPERTY(QRect Area MEMBER FArea)
  Q_PROPERTY(int Fixed READ Fixed)
  Q_PROPERTY(int Fragile READ Fragile WRITE SetFragile)
public:
  int Height() const { return FHeight; }
  void SetHeight(int AValue) {
    FHeight = AValue;
    // Counts each setter call, even one that repeats the value; a direct write to FHeight goes
    // uncounted.
    ++HeightWrites;
  }
  int Fixed() const { return 7; }
  int Fragile() const { return 0; }
  void SetFragile(int) { throw std::runtime_error("setter failed"); }

  void SetCustomValue(const QString& AName, const TIKValue& AValue) override {
    Calls << QStringLiteral("custom:") + AName;
    CustomValue = AValue;
  }
  void ValueChanged() override { Calls << QStringLiteral("changed"); }

  int FHeight = 40;
  int HeightWrites = 0;
  uint8_t FAlpha = 0;
  uint FColor = 0;
  float FOpacity = 1;
  double FScale = 1;
  bool FVisible = true;
  QString FName;
  QObject* FLink = nullptr;
  TIKRect FBounds;
  TIKPoint FOrigin;
  TIKColorF FTint;
  QRect FArea;
  QStringList Calls;
  TIKValue CustomValue;
};

class TDerivedTarget : public TTestTarget {
  Q_OBJECT
  Q_PROPERTY(int Extra MEMBER FExtra)
  Q_PROPERTY(float Weight MEMBER FWeight)
public:
  int FExtra = 0;
  float FWeight = 0;
};
