/*
 * Computes the easing curves and supplies their menu captions. ApplyEasing and EasingMenuEntry
 * take the same index, replace one outside the tables with 0 and look it up in Curves or
 * MenuEntries, so both tables must list the curves in the same order. The curves work from t, b
 * and c alone and keep no state. None of them clamps t, so the caller has to keep it within 0..1.
 */
#include "foundation/UKEasing.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double BackS = 1.70158;
constexpr double BackInOutS = 2.5949095;  // 1.70158 * 1.525
constexpr double ElasticP = 0.25;
constexpr double ElasticS = 0.0625;  // p / 4

using TEaseFunc = double (*)(double, double, double);

// Moving or inserting an entry would make stored projects play another curve. The index cannot be
// computed from the family, as Bounce and Elastic have no InOut form: Circ starts at 6, Expo at
// 14.
constexpr TEaseFunc Curves[EasingCount] = {
    EaseLinear,    EaseBackIn,     EaseBackOut,   EaseBackInOut, EaseBounceIn,   EaseBounceOut,
    EaseCircIn,    EaseCircOut,    EaseCircInOut, EaseCubicIn,   EaseCubicOut,   EaseCubicInOut,
    EaseElasticIn, EaseElasticOut, EaseExpoIn,    EaseExpoOut,   EaseExpoInOut,  EaseQuadIn,
    EaseQuadOut,   EaseQuadInOut,  EaseQuartIn,   EaseQuartOut,  EaseQuartInOut, EaseQuintIn,
    EaseQuintOut,  EaseQuintInOut, EaseSineIn,    EaseSineOut,   EaseSineInOut};

constexpr TKEasingMenuEntry MenuEntries[EasingCount] = {
    {"Linear", ""},    {"Back", "In"},     {"Back", "Out"},   {"Back", "InOut"}, {"Bounce", "In"},   {"Bounce", "Out"},
    {"Circ", "In"},    {"Circ", "Out"},    {"Circ", "InOut"}, {"Cubic", "In"},   {"Cubic", "Out"},   {"Cubic", "InOut"},
    {"Elastic", "In"}, {"Elastic", "Out"}, {"Expo", "In"},    {"Expo", "Out"},   {"Expo", "InOut"},  {"Quad", "In"},
    {"Quad", "Out"},   {"Quad", "InOut"},  {"Quart", "In"},   {"Quart", "Out"},  {"Quart", "InOut"}, {"Quint", "In"},
    {"Quint", "Out"},  {"Quint", "InOut"}, {"Sine", "In"},    {"Sine", "Out"},   {"Sine", "InOut"}};

}  // namespace

double EaseLinear(double t, double b, double c) { return c * t + b; }

// The bracket is negative until t is about 0.63, so the curve first runs backwards, by about 10%
// of c near t = 0.42, and then reaches b + c at t = 1.
double EaseBackIn(double t, double b, double c) { return c * t * t * (2.70158 * t - BackS) + b; }

double EaseBackOut(double t, double b, double c) {
  const double v = t - 1;
  return c * (v * v * (2.70158 * v + BackS) + 1) + b;
}

// The InOut curves stretch each half of t to a full run: u goes 0 to 1 in the first half, v goes
// -1 to 0 in the second. Both halves give b + c / 2 at t = 0.5, so they join without a jump.
double EaseBackInOut(double t, double b, double c) {
  const double u = t / 0.5;
  if (u < 1) return c / 2 * (u * u * ((BackInOutS + 1) * u - BackInOutS)) + b;
  const double v = u - 2;
  return c / 2 * (v * v * ((BackInOutS + 1) * v + BackInOutS) + 2) + b;
}

// The Out curve run backwards and turned over: with b = 0 and c = 1, t = 0.25 gives 1 -
// EaseBounceOut(0.75), about 0.027.
double EaseBounceIn(double t, double b, double c) { return c - EaseBounceOut(1 - t, 0, c) + b; }

double EaseBounceOut(double t, double b, double c) {
  // 7.5625 is 2.75 squared, so this parabola reaches 1 exactly at t = 1 / 2.75. Each later arc is
  // centred in its own interval, dips to 0.75, 0.9375 or 0.984375 of c and is back at 1 at both
  // ends, which keeps the pieces joined.
  if (t < 1 / 2.75) return c * (7.5625 * t * t) + b;
  if (t < 2 / 2.75) {
    const double v = t - 1.5 / 2.75;
    return c * (7.5625 * v * v + 0.75) + b;
  }
  if (t < 2.5 / 2.75) {
    const double v = t - 2.25 / 2.75;
    return c * (7.5625 * v * v + 0.9375) + b;
  }
  const double v = t - 2.625 / 2.75;
  return c * (7.5625 * v * v + 0.984375) + b;
}

// A t above 1 would make the root's argument negative and the result NaN.
double EaseCircIn(double t, double b, double c) { return -c * (std::sqrt(1 - t * t) - 1) + b; }

double EaseCircOut(double t, double b, double c) {
  const double v = t - 1;
  return c * std::sqrt(1 - v * v) + b;
}

double EaseCircInOut(double t, double b, double c) {
  const double u = t / 0.5;
  if (u < 1) return -c / 2 * (std::sqrt(1 - u * u) - 1) + b;
  const double v = u - 2;
  return c / 2 * (std::sqrt(1 - v * v) + 1) + b;
}

double EaseCubicIn(double t, double b, double c) { return c * t * t * t + b; }

double EaseCubicOut(double t, double b, double c) {
  const double v = t - 1;
  return c * (v * v * v + 1) + b;
}

double EaseCubicInOut(double t, double b, double c) {
  const double u = t / 0.5;
  if (u < 1) return c / 2 * u * u * u + b;
  const double v = u - 2;
  return c / 2 * (v * v * v + 2) + b;
}

// The elastic and exponential end points return c, not b + c: callers pass b = 0.
double EaseElasticIn(double t, double b, double c) {
  // The formula alone would start about c / 1024 away from b, because 2^-10 is not zero.
  if (t == 0) return b;
  if (t == 1) return c;
  const double v = t - 1;
  return -(c * std::pow(2.0, 10 * v) * std::sin((v - ElasticS) * (2 * Pi) / ElasticP)) + b;
}

double EaseElasticOut(double t, double b, double c) {
  if (c == 0) return c;
  if (t == 0) return b;
  if (t == 1) return c;
  // The sine makes four full turns while its size decays from 1 to 1/1024. With b = 0 and c = 1, t
  // = 0.125 gives 1 + 2^-1.25, an overshoot to about 1.42.
  return c * std::pow(2.0, -10 * t) * std::sin((t - ElasticS) * (2 * Pi) / ElasticP) + c + b;
}

double EaseExpoIn(double t, double b, double c) {
  if (t == 0) return b;
  // Subtracting 0.001 c takes off nearly all of the 1/1024 that 2^-10 leaves, so the curve departs
  // from b with almost no step.
  return c * std::pow(2.0, 10 * (t - 1)) + b - c * 0.001;
}

double EaseExpoOut(double t, double b, double c) {
  if (t == 1) return c;
  // The factor 1.001 makes up for the 1/1024 still missing as t nears 1, so the exact end value
  // above joins on smoothly.
  return c * 1.001 * (1 - std::pow(2.0, -10 * t)) + b;
}

double EaseExpoInOut(double t, double b, double c) {
  if (t == 0) return b;
  if (t == 1) return c;
  const double u = t / 0.5;
  if (u < 1) return c / 2 * std::pow(2.0, 10 * (u - 1)) + b - c * 0.0005;
  return c / 2 * 1.0005 * (2 - std::pow(2.0, -10 * (u - 1))) + b;
}

double EaseQuadIn(double t, double b, double c) { return c * t * t + b; }

double EaseQuadOut(double t, double b, double c) { return -c * t * (t - 2) + b; }

double EaseQuadInOut(double t, double b, double c) {
  const double u = t / 0.5;
  if (u < 1) return c / 2 * u * u + b;
  return -c / 2 * ((u - 1) * (u - 3) - 1) + b;
}

double EaseQuartIn(double t, double b, double c) { return c * t * t * t * t + b; }

double EaseQuartOut(double t, double b, double c) {
  const double v = t - 1;
  // An even power loses the sign of v, so v^4 - 1 runs from 0 to -1 and is negated; the odd powers
  // add 1 instead.
  return -c * (v * v * v * v - 1) + b;
}

double EaseQuartInOut(double t, double b, double c) {
  const double u = t / 0.5;
  if (u < 1) return c / 2 * u * u * u * u + b;
  const double v = u - 2;
  return -c / 2 * (v * v * v * v - 2) + b;
}

double EaseQuintIn(double t, double b, double c) { return c * t * t * t * t * t + b; }

double EaseQuintOut(double t, double b, double c) {
  const double v = t - 1;
  return c * (v * v * v * v * v + 1) + b;
}

double EaseQuintInOut(double t, double b, double c) {
  const double u = t / 0.5;
  if (u < 1) return c / 2 * u * u * u * u * u + b;
  const double v = u - 2;
  return c / 2 * (v * v * v * v * v + 2) + b;
}

double EaseSineIn(double t, double b, double c) { return -c * std::cos(t * (Pi / 2)) + c + b; }

double EaseSineOut(double t, double b, double c) { return c * std::sin(t * (Pi / 2)) + b; }

double EaseSineInOut(double t, double b, double c) { return -c / 2 * (std::cos(Pi * t) - 1) + b; }

double ApplyEasing(double t, int AEasing, double b, double c) {
  if (AEasing < 0 || AEasing >= EasingCount) AEasing = 0;
  return Curves[AEasing](t, b, c);
}

const TKEasingMenuEntry& EasingMenuEntry(int AEasing) {
  if (AEasing < 0 || AEasing >= EasingCount) AEasing = 0;
  return MenuEntries[AEasing];
}
