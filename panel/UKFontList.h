#pragma once
// The font lists of the frames: the installed families in alphabetical order, and a stored font
// the system lacks shown under its own name so that it is kept.

#include <QString>

class QComboBox;

// Fills AList with the installed font families, sorted (its selection changes: owners guard their
// handlers meanwhile).
void FillFontList(QComboBox* AList);
// Selects AName; a name the list lacks is put first (one such entry at a time).
void SelectFontName(QComboBox* AList, const QString& AName);
