// Applies a chain of the image kit's filters to a picture and writes the result, for looking at
// filters and for timing them by hand:
//
//   bench_ikfilter [--threads N] [--simd scalar|sse41|avx2] [--repeat N] [--read 0|1] IN OUT STEP...
//
// --repeat times N runs of the chain after the first (the mean, the least and the processor time a
// run); with --read 0 they only render, without reading the picture back (as bench_imagekit times
// the filters).
//
// IN is a picture file ("-" for none, when the chain starts with a generator); OUT the PNG written.
// Each STEP is a filter name with its inputs, "Name:Input=Value:Input=Value"; a step's InputImage is
// the previous step's output unless given. Values: numbers; "x,y" points; "x,y,w,h" rectangles;
// "r,g,b,a" colours; nine numbers for a matrix (row by row); "@in" the picture, "@N" step N's output.

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

#include "uikit/IKImage.h"

namespace {

[[noreturn]] void Fail(const QString& AMessage) {
  std::fprintf(stderr, "bench_ikfilter: %s\n", qPrintable(AMessage));
  std::exit(1);
}

std::vector<float> Numbers(const QString& AText) {
  std::vector<float> v;
  for (const QString& part : AText.split(QLatin1Char(','))) {
    bool ok = false;
    v.push_back(part.trimmed().toFloat(&ok));
    if (!ok) Fail(QStringLiteral("not a number: ") + part);
  }
  return v;
}

TIKValue Parse(TIKFilter& AFilter, const QString& AName, const QString& AText,
               const std::vector<TIKImage*>& AOutputs, TIKImage* ASource) {
  if (AText.startsWith(QLatin1Char('@'))) {
    if (AText == QLatin1String("@in")) return TIKValue(static_cast<QObject*>(ASource));
    const int i = AText.mid(1).toInt();
    if (i < 1 || i > int(AOutputs.size())) Fail(QStringLiteral("no step ") + AText);
    return TIKValue(static_cast<QObject*>(AOutputs[size_t(i - 1)]));
  }
  const std::vector<float> n = Numbers(AText);
  switch (AFilter.GetValue(AName).Kind()) {
    case ivFloat:
    case ivInt:
      return TIKValue(n.at(0));
    case ivPoint:
      if (n.size() == 2) return TIKValue(TIKPoint{n[0], n[1]});
      break;
    case ivRect:
      if (n.size() == 4) return TIKValue(TIKRect{n[0], n[1], n[2], n[3]});
      break;
    case ivColor:
      if (n.size() == 4) return TIKValue(TIKColorF{n[0], n[1], n[2], n[3]});
      break;
    case ivMatrix:
      if (n.size() == 9) return TIKValue(TIKMatrix{n[0], n[1], n[2], n[3], n[4], n[5], n[6], n[7], n[8]});
      break;
    default:
      Fail(QStringLiteral("no input ") + AName);
  }
  Fail(QStringLiteral("wrong number of values for ") + AName);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  int repeat = 0;
  bool read = true;
  while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
    const QString opt = args.takeFirst();
    if (args.isEmpty()) Fail(QStringLiteral("missing value for ") + opt);
    const QString value = args.takeFirst();
    if (opt == QLatin1String("--threads"))
      D2DSetKernelThreads(value.toInt());
    else if (opt == QLatin1String("--repeat"))
      repeat = value.toInt();
    else if (opt == QLatin1String("--read"))
      read = value != QLatin1String("0");
    else if (opt == QLatin1String("--simd"))
      D2DSetSimdLevel(value == QLatin1String("scalar")  ? TD2DSimdLevel::Scalar
                      : value == QLatin1String("sse41") ? TD2DSimdLevel::SSE41
                                                        : TD2DSimdLevel::AVX2);
    else
      Fail(QStringLiteral("unknown option ") + opt);
  }
  if (args.size() < 3) Fail(QStringLiteral("usage: bench_ikfilter [options] IN OUT STEP..."));
  std::unique_ptr<TIKImage> source = TIKImage::CreateEmpty();
  try {
    if (args[0] != QLatin1String("-")) source->InitWithFile(args[0]);
    if (args[0] != QLatin1String("-") && !source->Texture()) Fail(QStringLiteral("cannot read ") + args[0]);
    std::vector<std::unique_ptr<TIKFilter>> steps;
    std::vector<TIKImage*> outputs;
    for (int i = 2; i < args.size(); ++i) {
      const QStringList parts = args[i].split(QLatin1Char(':'));
      steps.push_back(TIKFilter::CreateWithName(parts[0]));
      TIKFilter& f = *steps.back();
      if (f.PropertyExists(QStringLiteral("InputImage")))
        f.SetValue(QStringLiteral("InputImage"),
                   TIKValue(static_cast<QObject*>(outputs.empty() ? source.get() : outputs.back())));
      for (int k = 1; k < parts.size(); ++k) {
        const int eq = parts[k].indexOf(QLatin1Char('='));
        if (eq < 1) Fail(QStringLiteral("not Input=Value: ") + parts[k]);
        const QString name = parts[k].left(eq);
        if (!f.PropertyExists(name)) Fail(parts[0] + QStringLiteral(" has no input ") + name);
        f.SetValue(name, Parse(f, name, parts[k].mid(eq + 1), outputs, source.get()));
      }
      outputs.push_back(f.OutputImage());
    }
    const QImage out = outputs.back()->Bitmap();
    if (out.isNull()) Fail(QStringLiteral("the chain made no picture"));
    if (!out.save(args[1])) Fail(QStringLiteral("cannot write ") + args[1]);
    const TIKRect e = outputs.back()->Extent();
    std::printf("%s: %dx%d at (%g, %g)\n", qPrintable(args[1]), out.width(), out.height(), double(e.X), double(e.Y));
    if (repeat > 0) {
      TIKNullContext context;
      if (!read) context.BeginDraw();
      // on a busy machine the least run and the processor time say more than the mean
      auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
      };
      const double c0 = cpuMs();
      const auto t0 = std::chrono::steady_clock::now();
      double least = 0;
      for (int r = 0; r < repeat; ++r) {
        const auto r0 = std::chrono::steady_clock::now();
        for (auto& f : steps) f->ValueChanged();
        if (read)
          outputs.back()->Bitmap();
        else
          steps.back()->OutputImage();
        const double one = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - r0).count();
        least = r == 0 ? one : std::min(least, one);
      }
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      const double cpu = cpuMs() - c0;
      if (!read) context.EndDraw();
      std::printf("%.2f ms a run, least %.2f, processor %.2f ms a run (%d threads)\n", ms / repeat, least, cpu / repeat,
                  D2DKernelThreads());
    }
  } catch (const std::exception& e) {
    Fail(QString::fromUtf8(e.what()));
  }
  return 0;
}
