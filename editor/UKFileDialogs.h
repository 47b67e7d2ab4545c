#pragma once
// The file dialogs of the main window behind one interface, so tests answer them without a modal
// dialog. The default shows Qt's dialogs.

#include <QString>
#include <QStringList>

class QWidget;

class IKFileDialogs {
public:
  virtual ~IKFileDialogs() = default;
  // The chosen file, empty when the user cancelled.
  virtual QString GetOpenFileName(QWidget* AParent, const QString& AFolder, const QString& AFilter) = 0;
  // ADefaultSuffix (without the dot) is added to a name typed without one.
  virtual QString GetSaveFileName(QWidget* AParent, const QString& AProposed, const QString& AFilter,
                                  const QString& ADefaultSuffix) = 0;
  // The chosen folder, empty when the user cancelled.
  virtual QString GetExistingDirectory(QWidget* AParent, const QString& ATitle) = 0;
  // A save dialog over several filters (";;" between them) that asks before it overwrites:
  // AFilterIndex (from 1) is the filter shown first and, when the user confirmed, the one in use.
  virtual QString GetSaveFileNameIndexed(QWidget* AParent, const QString& AProposed, const QString& AFilters,
                                         int& AFilterIndex);
};

// nullptr restores the default.
void SetFileDialogs(IKFileDialogs* ADialogs);
IKFileDialogs& FileDialogs();

// A filter written as pairs "Text|*.a;*.b|Text|*.c" as the dialogs' name filters, one per pair:
// the text as written and, behind it, its patterns with every letter matched in either case
// ("*.[oO][rR][qQ]"), since extensions compare without regard to case. The dialogs hide that
// second part and show the text alone.
QStringList FileDialogNameFilters(const QString& AFilter);
// The same joined as one filter string (";;" between the filters).
QString FileDialogFilter(const QString& AFilter);
// Qt's own dialogs instead of the desktop's (tests drive them that way).
void SetNonNativeFileDialogs(bool ANonNative);
