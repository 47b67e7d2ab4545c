#pragma once
// The file dialogs of the main window behind one interface, so tests answer them without a modal
// dialog. The default shows Qt's dialogs.

#include <QString>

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
};

// nullptr restores the default.
void SetFileDialogs(IKFileDialogs* ADialogs);
IKFileDialogs& FileDialogs();
