#pragma once
// Opening a file in the program the desktop gives it, for the export summary and the start page:
// when no program takes the file, the user is told so and may open its folder instead.

#include <QString>

void OpenWithDesktop(const QString& AFileName);
