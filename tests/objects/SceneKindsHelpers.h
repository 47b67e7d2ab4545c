#pragma once
// Helpers of the transition, zoom, effect-area, sketch, keystroke and caption tests: plain
// coloured blocks that show where and when things are drawn.

#include <QImage>

#include "ObjectsFixture.h"
#include "properties/UKPropBackgroundBorder.h"
#include "properties/UKPropBackgroundFill.h"
#include "properties/UKPropShape.h"

template <class T>
T* FirstProp(TKObject* AObject, TKPropertyType AType) {
  return AObject->Transformations()[0].Properties->Get<T>(AType);
}

inline void SolidFill(TKPropBackgroundFill* AFill, TColor AColor, float AOpacity = 1) {
  AFill->SetChecked(true);
  AFill->SetBrushStyle(brsSolid);
  AFill->BeginAddColors();
  AFill->AddColor(AColor, 0, AOpacity);
  AFill->AddColor(AColor, 1, AOpacity);
  AFill->EndAddColors();
  AFill->SetOpacity(1);
}

class TSceneKindsTest : public TObjectsTest {
protected:
  // An opaque rectangle of AColor (a TColor, red in the low byte) from AStart to AEnd ms.
  TKObject* AddBlock(TKProject& AProject, TColor AColor, D2D1_POINT_2F APosition, D2D1_SIZE_F ASize, int32_t AStart = 0,
                     int32_t AEnd = 5000) {
    TKObject* o = AddObject(AProject, otShape, APosition, ASize);
    o->SetTimeStartField(AStart);
    o->SetTimeEnd(AEnd);
    FirstProp<TKPropBackgroundBorder>(o, ptBackgroundBorder)->SetChecked(false);
    FirstProp<TKPropShape>(o, ptShape)->SetRoundness(0);
    SolidFill(FirstProp<TKPropBackgroundFill>(o, ptBackgroundFill), AColor);
    NoShadow(o);
    o->TrIn()->SetChecked(false);
    o->TrOut()->SetChecked(false);
    return o;
  }
};

// The canvas colour of a TColor as the frames show it.
inline QRgb Rgb(TColor AColor) {
  return qRgb(int(AColor & 0xFF), int((AColor >> 8) & 0xFF), int((AColor >> 16) & 0xFF));
}

// Pictures side by side in rows, for one reference image of many cases.
inline QImage Sheet(const QList<QList<QImage>>& ARows) {
  int w = 0, h = 0;
  for (const auto& row : ARows) {
    int rw = 0, rh = 0;
    for (const QImage& i : row) rw += i.width(), rh = std::max(rh, i.height());
    w = std::max(w, rw);
    h += rh;
  }
  QImage sheet(w, h, QImage::Format_ARGB32);
  sheet.fill(Qt::transparent);
  int y = 0;
  for (const auto& row : ARows) {
    int x = 0, rh = 0;
    for (const QImage& i : row) {
      for (int yy = 0; yy < i.height(); ++yy)
        for (int xx = 0; xx < i.width(); ++xx) sheet.setPixel(x + xx, y + yy, i.pixel(xx, yy));
      x += i.width();
      rh = std::max(rh, i.height());
    }
    y += rh;
  }
  return sheet;
}
