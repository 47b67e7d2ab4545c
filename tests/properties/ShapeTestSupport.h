#pragma once
// Outlines written the way the shape recipes read, compared figure by figure with what a builder
// made: "M x y" starts, "L x y" a stroked line, "U x y" an unstroked line, "C x1 y1 x2 y2 x y" a
// stroked cubic, then "Z" (closed, closing edge stroked), "ZU" (closing edge unstroked) or "O"
// (open). An empty text stands for a geometry without any figure.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <sstream>

#include "platform/d2d/D2DGeometry.h"

inline ::testing::AssertionResult SameOutline(const ID2D1Geometry& AGeometry, const char* ARecipe,
                                              float ATolerance = 2e-4f) {
  if (!AGeometry) return ::testing::AssertionFailure() << "no geometry";
  const TD2DFigureList& list = AGeometry->Figures();
  const QStringList tokens = QString::fromLatin1(ARecipe).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (tokens.isEmpty()) {
    if (list.Figures.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected no figure, got " << list.Figures.size();
  }
  if (list.Figures.size() != 1) return ::testing::AssertionFailure() << list.Figures.size() << " figures";
  const TD2DFigure& f = list.Figures.front();
  int i = 0;
  auto number = [&] { return tokens.value(i++).toFloat(); };
  auto near = [&](D2D1_POINT_2F APoint, float x, float y) {
    return std::fabs(APoint.x - x) <= ATolerance && std::fabs(APoint.y - y) <= ATolerance;
  };
  auto where = [](D2D1_POINT_2F P) {
    std::ostringstream s;
    s.precision(7);
    s << "(" << P.x << ", " << P.y << ")";
    return s.str();
  };
  if (tokens.value(i++) != QLatin1String("M")) return ::testing::AssertionFailure() << "recipe must start with M";
  {
    const float x = number(), y = number();
    if (!near(f.Start, x, y)) return ::testing::AssertionFailure() << "start " << where(f.Start);
  }
  size_t seg = 0;
  while (i < tokens.size()) {
    const QString op = tokens.value(i++);
    if (op == QLatin1String("Z") || op == QLatin1String("ZU") || op == QLatin1String("O")) {
      if (seg != f.Segments.size())
        return ::testing::AssertionFailure() << f.Segments.size() << " segments, expected " << seg;
      const bool closed = op != QLatin1String("O");
      if (f.Closed != closed) return ::testing::AssertionFailure() << (f.Closed ? "closed" : "open") << " figure";
      if (closed && f.CloseUnstroked != (op == QLatin1String("ZU")))
        return ::testing::AssertionFailure() << "closing edge " << (f.CloseUnstroked ? "unstroked" : "stroked");
      if (!f.Filled) return ::testing::AssertionFailure() << "hollow figure";
      return ::testing::AssertionSuccess();
    }
    if (seg >= f.Segments.size()) return ::testing::AssertionFailure() << "only " << f.Segments.size() << " segments";
    const TD2DSegment& s = f.Segments[seg];
    const bool cubic = op == QLatin1String("C");
    if (s.Cubic != cubic) return ::testing::AssertionFailure() << "segment " << seg << " kind";
    if (s.Unstroked != (op == QLatin1String("U")))
      return ::testing::AssertionFailure() << "segment " << seg << (s.Unstroked ? " unstroked" : " stroked");
    if (cubic) {
      const float x1 = number(), y1 = number(), x2 = number(), y2 = number();
      if (!near(s.C1, x1, y1) || !near(s.C2, x2, y2))
        return ::testing::AssertionFailure() << "segment " << seg << " controls " << where(s.C1) << " " << where(s.C2);
    }
    const float x = number(), y = number();
    if (!near(s.P, x, y)) return ::testing::AssertionFailure() << "segment " << seg << " ends at " << where(s.P);
    ++seg;
  }
  return ::testing::AssertionFailure() << "recipe without an end";
}
