#pragma once
// The part of a long text that can show. A text laid out in lines of one height, stacked from the
// top of its box (or from the bottom), shows at most the lines that fit the visible height, and
// every paragraph takes at least one line: the first (or last) that many paragraphs are laid out
// into the same lines, in the same places, as the whole text. Laying out only those keeps a text
// of thousands of lines to the cost of what shows.

#include <QString>

#include "platform/d2d/D2DText.h"

// How many lines of ALineHeight can show in AHeight: the whole ones and the two that the edges
// cut. Without a usable height or line height, every line.
int LinesThatCanShow(float AHeight, float ALineHeight);

// The first AParagraphs paragraphs of AText, or with AFromEnd the last ones; AText itself when it
// has no more. Paragraphs end where the text layout ends them, at LF and at U+2029.
QString VisibleParagraphs(const QString& AText, int AParagraphs, bool AFromEnd);

// The height of one line laid out in AFormat: every line of a layout has it.
float LineHeightOf(const IDWriteTextFormat& AFormat);
