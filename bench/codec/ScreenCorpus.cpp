/*
 * Draws repeatable picture sequences that look like screen content, for feeding a codec. The
 * editor sequences run a real widget through its states and grab it after each step, while the
 * others paint onto a copy of one prepared desktop picture. Text comes from a generator with a
 * fixed seed and film pictures from a formula on the frame number, so neither varies between runs.
 * Widgets are used throughout, so a QApplication must exist before a sequence is made.
 */
#include "ScreenCorpus.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>
#include <random>

namespace {

// Builds ALines lines that look like code, each with an indent of 0, 2, 4 or 6 spaces and 3 to 11
// words. The seed is fixed and the standard defines the output of mt19937, so the text is the same
// on each run.
QString SourceText(int ALines) {
  static const char* kWords[] = {"void",  "int",    "return",      "const",  "auto",    "Frame",   "Encode", "for",
                                 "if",    "while",  "std::vector", "size_t", "QString", "nullptr", "bool",   "Slice",
                                 "Width", "Height", "//",          "the",    "pixels",  "buffer",  "=",      "+",
                                 "{",     "}",      "(",           ")",      ";",       "->"};
  std::mt19937 r(42);
  QString t;
  for (int l = 0; l < ALines; ++l) {
    int indent = int(r() % 4) * 2;
    t += QString(indent, QLatin1Char(' '));
    int words = 3 + int(r() % 9);
    // 30 is the length of kWords; change both together, or words are left out or read past the
    // end.
    for (int w = 0; w < words; ++w) t += QString::fromLatin1(kWords[r() % 30]) + QLatin1Char(' ');
    t += QLatin1Char('\n');
  }
  return t;
}

QImage Desktop(int w, int h) {
  QImage img(w, h, QImage::Format_RGB32);
  QPainter p(&img);
  QLinearGradient g(0, 0, w, h);
  g.setColorAt(0, QColor(20, 50, 90));
  g.setColorAt(1, QColor(70, 120, 160));
  p.fillRect(img.rect(), g);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < 8; ++i) {
    QRect icon(24, 24 + i * 100, 64, 64);
    p.setBrush(QColor::fromHsv(i * 40, 160, 220));
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(icon, 10, 10);
    p.setPen(Qt::white);
    p.drawText(QRect(8, 92 + i * 100, 96, 20), Qt::AlignCenter, QStringLiteral("Item %1").arg(i));
  }
  // Painted last, so the bar covers icons that reach down into it on a low screen.
  p.fillRect(0, h - 40, w, 40, QColor(30, 30, 36));
  return img;
}

// The conversion gives grabbed widgets the same pixel layout as the painted pictures.
QImage Grab(QWidget& AWidget) { return AWidget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// Frame AFrame of a synthetic film: smooth moving colour waves.
QImage Film(int w, int h, int AFrame) {
  QImage video(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(video.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // v lies between -3 and 3, so red can run from -52 to 308 and blue from 20 to 260; that is
      // why the values are clamped before packing.
      double v = std::sin(x * 0.013 + AFrame * 0.2) + std::sin(y * 0.021 - AFrame * 0.15) +
                 std::sin((x + y) * 0.007 + AFrame * 0.1);
      int r = int(128 + 60 * v), g = int(100 + 50 * std::sin(v + AFrame * 0.1)), b = int(140 - 40 * v);
      row[x] = qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255));
    }
  }
  return video;
}

}  // namespace

std::vector<QString> ScreenSequenceNames() {
  return {QStringLiteral("text"),  QStringLiteral("scroll"), QStringLiteral("drag"),
          QStringLiteral("video"), QStringLiteral("idle"),   QStringLiteral("busy")};
}

// Picks the sequence by name: the three editor kinds share the first branch, "drag" and "video"
// have their own, and any other name falls through to the idle desktop.
TScreenSequence MakeScreenSequence(const QString& AName, int AWidth, int AHeight, int AFrames) {
  TScreenSequence seq;
  seq.Name = AName;
  if (AName == QLatin1String("text") || AName == QLatin1String("scroll") || AName == QLatin1String("busy")) {
    QPlainTextEdit edit;
    // Lets show() lay the widget out without a window appearing on the screen.
    edit.setAttribute(Qt::WA_DontShowOnScreen);
    edit.resize(AWidth, AHeight);
    QFont f(QStringLiteral("DejaVu Sans Mono"));
    f.setPixelSize(15);
    edit.setFont(f);
    const bool busy = AName == QLatin1String("busy");
    const QString text = SourceText(AName == QLatin1String("text") ? 40 : 600);
    edit.show();
    if (AName == QLatin1String("text")) {
      // A few characters more per frame, as a person types.
      int shown = text.size() / 2;
      for (int i = 0; i < AFrames; ++i) {
        edit.setPlainText(text.left(shown));
        // setPlainText puts the cursor back to the start; moving it to the end keeps the newest
        // characters in view.
        edit.moveCursor(QTextCursor::End);
        // Pending layout and scroll events have to be handled before the grab, or it could show an
        // earlier state.
        QCoreApplication::processEvents();
        seq.Frames.push_back(Grab(edit));
        shown = std::min<int>(int(text.size()), shown + 3);
      }
    } else {
      edit.setPlainText(text);
      for (int i = 0; i < AFrames; ++i) {
        // The bar of a QPlainTextEdit counts lines, not pixels, so the page moves three lines per
        // frame. setValue stops at the maximum, so a long sequence ends standing still.
        edit.verticalScrollBar()->setValue(i * 3);
        QCoreApplication::processEvents();
        QImage frame = Grab(edit);
        if (busy) {
          // A film plays in a window over the page's right half.
          const int vw = AWidth * 2 / 5, vh = AHeight * 2 / 5, x = AWidth / 2, y = AHeight / 5;
          // This painter ends with the block, before the frame is stored. At 1920 x 1080 the film
          // is 768 x 432 at (960, 216), with a border of 6 pixels and 30 on top for the title.
          QPainter p(&frame);
          p.fillRect(x - 6, y - 30, vw + 12, vh + 36, QColor(235, 235, 240));
          p.drawImage(x, y, Film(vw, vh, i));
        }
        seq.Frames.push_back(frame);
      }
    }
    return seq;
  }
  const QImage desktop = Desktop(AWidth, AHeight);
  if (AName == QLatin1String("drag")) {
    QDialog dialog;
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Export the project as a video file")));
    layout->addWidget(new QLineEdit(QStringLiteral("/home/user/Videos/Presentation.mp4")));
    auto* tree = new QTreeWidget;
    for (int i = 0; i < 12; ++i)
      new QTreeWidgetItem(tree, {QStringLiteral("Clip %1").arg(i), QStringLiteral("00:0%1").arg(i % 10)});
    layout->addWidget(tree);
    layout->addWidget(new QPushButton(QStringLiteral("Export")));
    dialog.resize(std::min(640, AWidth / 2), std::min(480, AHeight / 2));
    dialog.show();
    QCoreApplication::processEvents();
    // The dialog is grabbed once and moved as a picture, so its pixels are identical in each frame
    // and only the position changes.
    const QImage window = Grab(dialog);
    for (int i = 0; i < AFrames; ++i) {
      // The copy shares its pixels with desktop until the painter opens on it; then it detaches,
      // so desktop stays unpainted for the next frame.
      QImage frame = desktop;
      QPainter p(&frame);
      p.drawImage(QPoint(100 + i * 17, 80 + i * 9), window);
      seq.Frames.push_back(frame);
    }
    return seq;
  }
  if (AName == QLatin1String("video")) {
    const int vw = AWidth / 2, vh = AHeight / 2;
    for (int i = 0; i < AFrames; ++i) {
      QImage frame = desktop;
      const QImage video = Film(vw, vh, i);
      QPainter p(&frame);
      // The window reaches 8 pixels past the film at the sides and bottom and 40 above it.
      p.fillRect(AWidth / 4 - 8, AHeight / 4 - 40, vw + 16, vh + 48, QColor(240, 240, 240));
      p.drawImage(AWidth / 4, AHeight / 4, video);
      seq.Frames.push_back(frame);
    }
    return seq;
  }
  // idle: the clock in the task bar changes now and then.
  for (int i = 0; i < AFrames; ++i) {
    QImage frame = desktop;
    QPainter p(&frame);
    p.setPen(Qt::white);
    // The text changes every ten frames: frames 0 to 9 show 12:10, frames 10 to 19 show 12:11.
    // Each frame starts from the bare desktop, so old digits don't shine through.
    p.drawText(QRect(AWidth - 120, AHeight - 40, 110, 40), Qt::AlignCenter,
               QStringLiteral("12:%1").arg(10 + i / 10, 2, 10, QLatin1Char('0')));
    seq.Frames.push_back(frame);
  }
  return seq;
}
