#pragma once
// The main window.

#include <QMainWindow>
#include <functional>

class QTimer;

class TEditor : public QMainWindow {
  Q_OBJECT
public:
  explicit TEditor(QWidget* AParent = nullptr);
  ~TEditor() override;

  // Disabled at first; the start-up enables it when there is a project to open.
  QTimer* TimerOpenProject;
  void TimerOpenProjectTimer();

  // Opens a project file or a leftover working folder. Filled in by the project work; tests
  // observe it. ARecovered is true for a leftover working folder.
  std::function<void(const QString& APath, bool ARecovered)> OnOpenProject;

  // The command-line arguments of the run (without the program name).
  QStringList CommandLine;

Q_SIGNALS:
  // The main window closed: the run ends.
  void Closed();

protected:
  void closeEvent(QCloseEvent* AEvent) override;

private:
  void FormCreate();
  bool FormClose();
};

extern TEditor* Editor;
