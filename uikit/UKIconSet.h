#pragma once
// The program's icon set: the Material Design Icons font that Debian packages
// (fonts-materialdesignicons-webfont), copied with its name table into the depot's "Icons" folder
// when the program is built. Icons are outlines, so they are sharp at any size and pixel ratio and
// take whatever colour they are filled with.

#include <QIcon>
#include <QPainterPath>
#include <QString>

// The font file and the name table inside the icon folder.
extern const QString IconFontFile;   // "materialdesignicons-webfont.ttf"
extern const QString IconNamesFile;  // "materialdesignicons.css"

// Loads the set from AFolder (with a trailing separator); false, leaving no set, when the font or
// its name table is missing or damaged.
bool LoadIconSet(const QString& AFolder);
// Whether a set is loaded. The first icon asked for loads the depot's set when none is.
bool IconSetLoaded();
// Forgets the loaded set (a later request loads the depot's again).
void UnloadIconSet();

// The outline of the named icon ("play", "volume-off" …) in the unit square (0 … 1 both ways, the
// icon's design square); empty for a name the set does not have.
QPainterPath IconOutline(const QString& AName);
// The named icon filled with AColor on a transparent square of APixels (a blank square for a name the
// set does not have).
QIcon OutlineIcon(const QString& AName, const QColor& AColor, int APixels);
