#pragma once
// The text-to-speech dialog: a text, an engine (the local voices or the cloud voices) with its voice,
// rate and volume; Convert writes the spoken text into the caller's wave file, Play listens to it,
// Export saves it as ".wav", ".m4a" or ".mp3". Made for one use by its caller and freed after it.

#include <QDialog>
#include <QString>
#include <memory>

#include "foundation/UKTypes.h"

class QComboBox;
class QMenu;
class QAction;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class TAudioPlayer;
class TKGPEditEx;
class TKLabel;
class TKPageViewer;
class TKPageViewerPage;
class TKPanel;

// Number of the engines' list: the local voices and the cloud voices.
constexpr int TTS_LOCAL = 0;
constexpr int TTS_GOOGLE = 1;

class TnewTTS : public QDialog {
  Q_OBJECT
public:
  explicit TnewTTS(QWidget* AParent = nullptr);
  ~TnewTTS() override;

  // A new spoken text into AFileName (deleted first). True when the user pressed Create and the file
  // exists; Settings.TTS then holds the chosen engine's fields. The text stays in edText.
  bool ExecuteNew(const QString& AFileName);
  // An existing spoken text whose audio is already in AFileName. True when the user pressed Modify
  // and the file exists; AText then holds the trimmed text and ATTSRecord the chosen engine's fields.
  bool ExecuteEdit(const QString& AFileName, QString& AText, TKTTSRecord& ATTSRecord);

  void FormCreate();
  void FormDestroy();
  void btnConvertClick();
  void btnPlayClick();
  void btnCreateClick();
  void btnCancelClick();
  void btnExportClick();
  void cbSpeechApiChange();
  void cbGoogleLanguagesChange();
  // Empties the stored cloud key: the next cloud conversion asks for one.
  void ResettheAPIkey1Click();
  // The player's position in ms since Play.
  void ReceivePositon(TAudioPlayer* Sender, int64_t Position);

  // Whether a conversion runs (the "Converting..." label shows).
  bool Converting() const;
  // Cancel, Escape or the close box while a conversion runs end a cloud conversion (a local one is
  // short and runs to its end); true when a conversion ran, and the dialog then stays open.
  bool CancelConversion();

  int Tag = 0;
  QString filename;
  std::unique_ptr<TAudioPlayer> audioplayer;

  TKLabel* lconverter;
  QComboBox* cbSpeechApi;
  TKPageViewer* pageViewer;
  TKPageViewerPage* pageSAPI;
  TKPageViewerPage* pageGoogle;
  TKLabel* lsapivoice;
  QComboBox* cbSAPIVoices;
  TKGPEditEx* edRate;
  TKGPEditEx* edVolume;
  TKLabel* llanguage;
  QComboBox* cbGoogleLanguages;
  TKLabel* lvoice;
  QComboBox* cbGoogleVoices;
  TKGPEditEx* edGoogleRate;
  TKGPEditEx* edGoogleVolume;
  QPlainTextEdit* edText;
  QToolButton* btnConvert;
  QPushButton* btnPlay;
  TKLabel* lconvert;
  QProgressBar* progress;
  QProgressBar* activityBar;
  TKPanel* pButtons;
  QPushButton* btnExport;
  QPushButton* btnCreate;
  QPushButton* btnCancel;
  QMenu* pmGoogle;
  QAction* ResettheAPIkey1;

protected:
  void closeEvent(QCloseEvent* AEvent) override;
  void reject() override;

private:
  void FillSapiVoices();
  void FillGoogleLanguages();
  void ConvertWithSapi();
  void ConvertWithGoogle();
  // Writes the spoken text encoded into AChosen (".m4a" AAC, ".mp3" MP3); true when it was written.
  bool ExportAudioEncoded(const QString& AChosen, const QString& AExtension);
  // Steps 3 to 7 of both runs: the state of a new run and the controls from ARecord.
  void Prepare(const TKTTSRecord& ARecord, const QString& AText, bool AAudio, const QString& AConfirm);
  // The chosen engine's fields into ARecord; the other engine's stay.
  void Store(TKTTSRecord& ARecord) const;
  // Shows the dialog; true when the user confirmed and the result file is there.
  bool Run();
  void SetAudioButtons(bool AEnabled);
  void StopPlayer();
  void SetActivity(bool ARunning);

  // A player that ended inside its own position event, freed once that event has returned.
  std::unique_ptr<TAudioPlayer> FEndedPlayer;
};

// A number as the cloud service reads it: a full stop, no trailing zeros, no exponent ("0.25", "4").
QString TTSNumberText(double AValue);

// The byte rate a spoken wave file states: 44,100 Hz, 16 bits, mono.
constexpr uint32_t WaveByteRate = 88200;
// Makes the byte rate at offset 28 of a wave file WaveByteRate (the service states another one at
// times); a file that already says so is not written. False when the file cannot be read or written.
bool FixWaveByteRate(const QString& AFileName);

// The cloud rate editor's presets, in percent.
extern const std::vector<int> GoogleRateSnapValues;

// The dialog while a caller uses it, nullptr otherwise.
extern TnewTTS* newTTS;
