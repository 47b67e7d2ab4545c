#pragma once
// The 29 easing curves. An easing index (0..28) is stored in project files with the objects that
// use it, so the numbering below is part of the file format.

// Each curve maps a time t (0..1) to b at the start and b + c at the end; the overshooting curves
// leave that range in between.
double EaseLinear(double t, double b, double c);
double EaseBackIn(double t, double b, double c);
double EaseBackOut(double t, double b, double c);
double EaseBackInOut(double t, double b, double c);
double EaseBounceIn(double t, double b, double c);
double EaseBounceOut(double t, double b, double c);
double EaseCircIn(double t, double b, double c);
double EaseCircOut(double t, double b, double c);
double EaseCircInOut(double t, double b, double c);
double EaseCubicIn(double t, double b, double c);
double EaseCubicOut(double t, double b, double c);
double EaseCubicInOut(double t, double b, double c);
double EaseElasticIn(double t, double b, double c);
double EaseElasticOut(double t, double b, double c);
double EaseExpoIn(double t, double b, double c);
double EaseExpoOut(double t, double b, double c);
double EaseExpoInOut(double t, double b, double c);
double EaseQuadIn(double t, double b, double c);
double EaseQuadOut(double t, double b, double c);
double EaseQuadInOut(double t, double b, double c);
double EaseQuartIn(double t, double b, double c);
double EaseQuartOut(double t, double b, double c);
double EaseQuartInOut(double t, double b, double c);
double EaseQuintIn(double t, double b, double c);
double EaseQuintOut(double t, double b, double c);
double EaseQuintInOut(double t, double b, double c);
double EaseSineIn(double t, double b, double c);
double EaseSineOut(double t, double b, double c);
double EaseSineInOut(double t, double b, double c);

constexpr int EasingCount = 29;  // indexes 0..28

// The curve of index AEasing at time t; an index outside 0..28 is linear.
double ApplyEasing(double t, int AEasing, double b = 0.0, double c = 1.0);

// Captions of the easing menu: "Linear", then per family a sub-menu "In", "Out" (and "InOut").
struct TKEasingMenuEntry {
  const char* Family;  // "Linear", "Back", "Bounce", ...
  const char* Kind;    // "", "In", "Out", "InOut"
};
const TKEasingMenuEntry& EasingMenuEntry(int AEasing);
