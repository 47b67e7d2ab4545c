/*
 * Gives the application its dark blue look and turns system-colour constants into real colours.
 * ApplyApplicationStyle installs the style, palette and style sheet and then sets StyleActive, the
 * one piece of state shared here. Both colour lookups go through RoleOf, which maps a constant to
 * a palette group and role, and then read the application's current palette. StyleColor does so
 * only while the look is active, TColorToQColor at any time. The QApplication object has to exist
 * before the look is applied.
 */
#include "foundation/UKStyle.h"

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace {

// Set after the last step of ApplyApplicationStyle and not cleared again, so the look cannot be
// switched off through these functions.
bool StyleActive = false;

// The group matters as well as the role: grey text and inactive caption text are read from
// Disabled, the other colours from Active.
struct TSystemColorRole {
  QPalette::ColorGroup Group;
  QPalette::ColorRole Role;
};

// Index of a system colour -> where the look keeps it. Index 25 has no colour.
constexpr int SystemColorCount = 31;
// Has to stay in step with SystemColorRoles. That table needs some entry at 25 to keep the later
// indexes aligned, and the false here stops the filler from being used.
constexpr bool HasRole[SystemColorCount] = {true, true, true, true,  true, true, true, true, true, true, true,
                                            true, true, true, true,  true, true, true, true, true, true, true,
                                            true, true, true, false, true, true, true, true, true};
const TSystemColorRole SystemColorRoles[SystemColorCount] = {
    {QPalette::Active, QPalette::Button},           // clScrollBar
    {QPalette::Active, QPalette::Window},           // clBackground
    {QPalette::Active, QPalette::Highlight},        // clActiveCaption
    {QPalette::Active, QPalette::Window},           // clInactiveCaption
    {QPalette::Active, QPalette::Window},           // clMenu
    {QPalette::Active, QPalette::Base},             // clWindow
    {QPalette::Active, QPalette::Shadow},           // clWindowFrame
    {QPalette::Active, QPalette::WindowText},       // clMenuText
    {QPalette::Active, QPalette::Text},             // clWindowText
    {QPalette::Active, QPalette::HighlightedText},  // clCaptionText
    {QPalette::Active, QPalette::Window},           // clActiveBorder
    {QPalette::Active, QPalette::Window},           // clInactiveBorder
    {QPalette::Active, QPalette::Dark},             // clAppWorkSpace
    {QPalette::Active, QPalette::Highlight},        // clHighlight
    {QPalette::Active, QPalette::HighlightedText},  // clHighlightText
    {QPalette::Active, QPalette::Window},           // clBtnFace
    {QPalette::Active, QPalette::Dark},             // clBtnShadow
    {QPalette::Disabled, QPalette::Text},           // clGrayText
    {QPalette::Active, QPalette::ButtonText},       // clBtnText
    {QPalette::Disabled, QPalette::WindowText},     // clInactiveCaptionText
    {QPalette::Active, QPalette::Light},            // clBtnHighlight
    {QPalette::Active, QPalette::Shadow},           // cl3DDkShadow
    {QPalette::Active, QPalette::Midlight},         // cl3DLight
    {QPalette::Active, QPalette::ToolTipText},      // clInfoText
    {QPalette::Active, QPalette::ToolTipBase},      // clInfoBk
    {QPalette::Active, QPalette::Window},           // (none)
    {QPalette::Active, QPalette::Link},             // clHotLight
    {QPalette::Active, QPalette::Highlight},        // clGradientActiveCaption
    {QPalette::Active, QPalette::Window},           // clGradientInactiveCaption
    {QPalette::Active, QPalette::Highlight},        // clMenuHighlight
    {QPalette::Active, QPalette::Window},           // clMenuBar
};

// Compares the whole high byte, so 0xFF00000F is a system colour while 0x0000000F is a plain, very
// dark red.
bool IsSystemColor(TColor AColor) { return (AColor & 0xFF000000u) == clSystemColor; }

// Null means either a plain colour or a system colour without a role. TColorToQColor has to treat
// the two differently and asks IsSystemColor again.
const TSystemColorRole* RoleOf(TColor AColor) {
  if (!IsSystemColor(AColor)) return nullptr;
  // Keeps 24 bits, not just the low byte, so 0xFF000105 gives 261 and is rejected below instead of
  // passing for clWindow (5).
  const uint32_t index = AColor & 0x00FFFFFFu;
  if (index >= SystemColorCount || !HasRole[index]) return nullptr;
  return &SystemColorRoles[index];
}

// Inactive gets the same colours as Active, so a window keeps its colours when it loses focus;
// only Disabled differs.
QPalette OxfordBluePalette() {
  const QColor window(0x1E, 0x2A, 0x3C);
  const QColor base(0x16, 0x20, 0x2E);
  const QColor button(0x26, 0x35, 0x4A);
  const QColor text(0xE6, 0xEA, 0xF0);
  const QColor disabledText(0x7A, 0x84, 0x92);
  const QColor highlight(0x2F, 0x6F, 0xB5);
  QPalette p;
  for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool off = g == QPalette::Disabled;
    p.setColor(g, QPalette::Window, window);
    p.setColor(g, QPalette::WindowText, off ? disabledText : text);
    // A disabled field takes the window colour and so blends into its surroundings.
    p.setColor(g, QPalette::Base, off ? window : base);
    p.setColor(g, QPalette::AlternateBase, window);
    p.setColor(g, QPalette::ToolTipBase, base);
    p.setColor(g, QPalette::ToolTipText, text);
    p.setColor(g, QPalette::PlaceholderText, disabledText);
    p.setColor(g, QPalette::Text, off ? disabledText : text);
    p.setColor(g, QPalette::Button, button);
    p.setColor(g, QPalette::ButtonText, off ? disabledText : text);
    p.setColor(g, QPalette::BrightText, Qt::white);
    p.setColor(g, QPalette::Light, QColor(0x3E, 0x52, 0x6E));
    p.setColor(g, QPalette::Midlight, QColor(0x31, 0x43, 0x5C));
    p.setColor(g, QPalette::Mid, QColor(0x22, 0x2F, 0x42));
    p.setColor(g, QPalette::Dark, QColor(0x12, 0x1A, 0x26));
    p.setColor(g, QPalette::Shadow, QColor(0x0A, 0x0F, 0x16));
    p.setColor(g, QPalette::Highlight, off ? button : highlight);
    p.setColor(g, QPalette::HighlightedText, off ? disabledText : QColor(Qt::white));
    p.setColor(g, QPalette::Link, QColor(0x6F, 0xA8, 0xE8));
    p.setColor(g, QPalette::LinkVisited, QColor(0x9C, 0x8F, 0xE0));
  }
  return p;
}

}  // namespace

bool ApplyApplicationStyle() {
  // Registers the compiled-in resource before its path is opened. The macro cannot be used inside
  // a namespace, so this function has to stay outside one.
  Q_INIT_RESOURCE(style);
  QStyle* style = QStyleFactory::create(QStringLiteral("Fusion"));
  if (!style) return false;
  QFile sheet(QStringLiteral(":/orlendra/style.qss"));
  if (!sheet.open(QIODevice::ReadOnly)) {
    // The style has not been handed to QApplication yet, so it is still owned here.
    delete style;
    return false;
  }
  // QApplication takes ownership of the style. Both failure checks come before this line, so a
  // false result leaves the application's appearance as it was.
  QApplication::setStyle(style);
  QApplication::setPalette(OxfordBluePalette());
  qApp->setStyleSheet(QString::fromUtf8(sheet.readAll()));
  StyleActive = true;
  return true;
}

bool CustomStyleActive() { return StyleActive; }

// Red goes into the low byte and alpha is dropped: the window colour 1E 2A 3C becomes 0x003C2A1E.
TColor QColorToTColor(const QColor& AColor) {
  return TColor(AColor.red()) | (TColor(AColor.green()) << 8) | (TColor(AColor.blue()) << 16);
}

// With this look's palette clBtnFace, index 15, is read as Active Window and becomes 0x003C2A1E.
// The high byte of the result is zero, so passing it through again changes nothing.
TColor StyleColor(TColor AColor) {
  if (!StyleActive) return AColor;
  const TSystemColorRole* role = RoleOf(AColor);
  if (!role) return AColor;
  return QColorToTColor(QApplication::palette().color(role->Group, role->Role));
}

QColor TColorToQColor(TColor AColor, int AAlpha) {
  QColor c;
  // StyleActive is not checked: without the look, the constant is resolved through whatever
  // palette the application has. A system colour with no role, such as index 25, becomes black,
  // because its low bytes are an index and not a colour.
  if (const TSystemColorRole* role = RoleOf(AColor))
    c = QApplication::palette().color(role->Group, role->Role);
  else if (IsSystemColor(AColor))
    c = QColor(Qt::black);
  else
    c = QColor(int(AColor & 0xFF), int((AColor >> 8) & 0xFF), int((AColor >> 16) & 0xFF));
  // Alpha outside the range is pulled to the nearest end: -5 gives 0 and 300 gives 255.
  c.setAlpha(std::clamp(AAlpha, 0, 255));
  return c;
}
