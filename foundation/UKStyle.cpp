#include "foundation/UKStyle.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

bool ApplyApplicationStyle() {
  QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
  if (!style) return false;
  QApplication::setStyle(style);
  QPalette p;
  const QColor window(0x1E, 0x2A, 0x3C);
  const QColor base(0x16, 0x20, 0x2E);
  const QColor text(0xE6, 0xEA, 0xF0);
  const QColor highlight(0x2F, 0x6F, 0xB5);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, text);
  p.setColor(QPalette::Base, base);
  p.setColor(QPalette::AlternateBase, window);
  p.setColor(QPalette::ToolTipBase, base);
  p.setColor(QPalette::ToolTipText, text);
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, QColor(0x26, 0x35, 0x4A));
  p.setColor(QPalette::ButtonText, text);
  p.setColor(QPalette::BrightText, Qt::white);
  p.setColor(QPalette::Highlight, highlight);
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::Link, QColor(0x6F, 0xA8, 0xE8));
  p.setColor(QPalette::Disabled, QPalette::Text, QColor(0x7A, 0x84, 0x92));
  p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x7A, 0x84, 0x92));
  p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x7A, 0x84, 0x92));
  QApplication::setPalette(p);
  return true;
}
