// qvfmake: turns a folder of screenshots into a ".qvf" recording.
//
//   qvfmake <folder> <output name without .qvf> [--qstep N] [--fps N] [--size WxH]
//
// The folder's *.png (or any image Qt reads) are taken in name order; with --size, *.bgra files
// of raw B, G, R, A pixels of that size are taken instead. Every picture gets the time
// index * 1000 / fps.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>

#include "codec/UVideoWriterQVC.h"

// Exit codes: 2 for a wrong command line, 1 when nothing could be read or the writer fails, 0 when
// the recording was closed properly.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  int qstep = 0, fps = 30, width = 0, height = 0;
  QStringList plain;
  for (int i = 0; i < args.size(); ++i) {
    // An option given last, without its value, fails the i + 1 test and lands in plain, so the
    // count check below ends in the usage text.
    if (args[i] == QLatin1String("--qstep") && i + 1 < args.size()) {
      qstep = args[++i].toInt();
    } else if (args[i] == QLatin1String("--fps") && i + 1 < args.size()) {
      fps = std::max(1, args[++i].toInt());
    } else if (args[i] == QLatin1String("--size") && i + 1 < args.size()) {
      QStringList wh = args[++i].split(QLatin1Char('x'));
      if (wh.size() == 2) {
        width = wh[0].toInt();
        height = wh[1].toInt();
      }
    } else {
      plain << args[i];
    }
  }
  if (plain.size() != 2) {
    std::fprintf(stderr, "usage: qvfmake <folder> <output name> [--qstep N] [--fps N] [--size WxH]\n");
    return 2;
  }
  // A --size that doesn't parse to two positive numbers leaves raw false, and the folder is then
  // read as ordinary images.
  const bool raw = width > 0 && height > 0;
  QDir dir(plain[0]);
  const QStringList files =
      raw ? dir.entryList({QStringLiteral("*.bgra")}, QDir::Files, QDir::Name) : dir.entryList(QDir::Files, QDir::Name);
  if (files.isEmpty()) {
    std::fprintf(stderr, "qvfmake: no pictures in %s\n", qPrintable(plain[0]));
    return 1;
  }
  TVideoWriterQVC writer;
  bool started = false;
  int index = 0, stored = 0;
  for (const QString& name : files) {
    QImage image;
    QByteArray bytes;
    if (raw) {
      QFile f(dir.filePath(name));
      if (!f.open(QIODevice::ReadOnly)) continue;
      bytes = f.readAll();
      if (bytes.size() != qsizetype(width) * height * 4) {
        std::fprintf(stderr, "qvfmake: %s is not %d x %d BGRA\n", qPrintable(name), width, height);
        continue;
      }
    } else {
      if (!image.load(dir.filePath(name))) continue;
      image = image.convertToFormat(QImage::Format_RGB32);
      // The first image that loads fixes the size of the recording; later ones must match it.
      if (!started) {
        width = image.width();
        height = image.height();
      }
      if (image.width() != width || image.height() != height) {
        std::fprintf(stderr, "qvfmake: %s has another size, skipped\n", qPrintable(name));
        continue;
      }
    }
    if (!started) {
      if (!writer.StartWrite(width, height, qstep, 1000, plain[1], true)) {
        std::fprintf(stderr, "qvfmake: %s\n", qPrintable(writer.ErrorText));
        return 1;
      }
      started = true;
    }
    // bytes and image are declared outside the branches because this pointer must stay valid until
    // AddFrame returns.
    const uint8_t* pixels = raw ? reinterpret_cast<const uint8_t*>(bytes.constData()) : image.constBits();
    const int stride = raw ? width * 4 : int(image.bytesPerLine());
    // The time is worked out from index instead of summed, so rounding doesn't build up: at 30 fps
    // the pictures get 0, 33, 66, 100 ms. The 64-bit product keeps long recordings from
    // overflowing before the division.
    const int size = writer.AddFrame(pixels, stride, int(int64_t(index) * 1000 / fps));
    if (size < 0) {
      std::fprintf(stderr, "qvfmake: %s\n", qPrintable(writer.ErrorText));
      return 1;
    }
    stored += size > 0;
    // Reached just by pictures the writer accepted, so a skipped file leaves no gap in time.
    ++index;
  }
  // index is now one past the last picture, which gives that picture a duration too: three
  // pictures at 30 fps end at 100 ms. With nothing started, StopWrite isn't called.
  if (!started || !writer.StopWrite(int(int64_t(index) * 1000 / fps))) {
    std::fprintf(stderr, "qvfmake: %s\n", started ? qPrintable(writer.ErrorText) : "no picture could be read");
    return 1;
  }
  std::printf("%s.qvf: %d pictures, %d frames stored\n", qPrintable(plain[1]), index, stored);
  return 0;
}
