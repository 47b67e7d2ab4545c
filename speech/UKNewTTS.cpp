/*
 * Turns text into a wave file with a local or a cloud voice and lets the user play, export and
 * accept the result. ExecuteNew and ExecuteEdit set the file name, load the widgets from a record
 * through Prepare, show the dialog through Run and, once it is accepted, write the widgets back
 * through Store. A conversion blocks inside btnConvertClick while events still run, and the label
 * lconvert, when not hidden, marks that state for all other methods. While it is set, attempts to
 * cancel or close the dialog leave it open. Whether a conversion worked is judged by one thing
 * only: the file exists afterwards.
 */
#include "speech/UKNewTTS.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStyle>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <cmath>

#include "editor/UEditor.h"
#include "editor/UKDialogButtons.h"
#include "editor/UKFileDialogs.h"
#include "export/UKExportSummary.h"
#include "foundation/UKFolders.h"
#include "foundation/UKMath.h"
#include "foundation/UKScreen.h"
#include "foundation/UKSettings.h"
#include "foundation/UKTables.h"
#include "media/UAudioPlayer.h"
#include "platform/media/MediaSourceReader.h"
#include "speech/UKCloud.h"
#include "speech/UKCloudThread.h"
#include "speech/UKSpeechWorker.h"
#include "speech/UKTTSExport.h"
#include "speech/UTTSSapi.h"
#include "uikit/KGPEditEx.h"
#include "uikit/UKPageViewer.h"
#include "uikit/UKWidgets.h"

// Set only while Run executes the dialog, null otherwise.
TnewTTS* newTTS = nullptr;

// 200 came twice in the first list; 300 fills the gap to 400.
const std::vector<int> GoogleRateSnapValues = {25, 50, 75, 100, 150, 200, 300, 400};

namespace {

const QString SampleText = QStringLiteral("Sample text");

// The extensions of the export filter, in its order (the filter index counts from 1).
const char* const ExportExtensions[] = {"wav", "m4a", "mp3"};

}  // namespace

// Writes six decimals, then strips the zeros at the end and a bare point: 1.5 goes from "1.500000"
// to "1.5", and 100 from "100.000000" over "100." to "100". The point stops the stripping, so the
// zeros of the whole part stay. QString::number ignores the user's locale, so the separator is a
// point everywhere.
QString TTSNumberText(double AValue) {
  QString text = QString::number(AValue, 'f', 6);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  // A tiny negative value such as -0.0000001 rounds to "-0.000000", which the stripping leaves as
  // "-0".
  if (text == QStringLiteral("-0")) text = QStringLiteral("0");
  return text;
}

TnewTTS::TnewTTS(QWidget* AParent) : QDialog(AParent) {
  setObjectName(QStringLiteral("newTTS"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setModal(true);
  const int W = ScalePPI(320), H = ScalePPI(450), left = ScalePPI(12), rowH = ScalePPI(26);
  setFixedSize(W, H);
  // With unscaled sizes inner is 320 - 2 * 12 = 296. A row's list then starts at 80 and is 296 -
  // 84 = 212 wide, which leaves 4 free at the right.
  const int inner = W - 2 * left;

  auto label = [](QWidget* AParent, const char* AName, const char* ACaption) {
    auto* l = new TKLabel(AParent);
    l->setObjectName(QLatin1String(AName));
    l->AutoSize = false;
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->SetCaption(QLatin1String(ACaption));
    return l;
  };
  auto combo = [](QWidget* AParent, const char* AName) {
    auto* c = new QComboBox(AParent);
    c->setObjectName(QLatin1String(AName));
    return c;
  };
  // A row of a page: the label at the left, the list beside it.
  auto row = [&](TKPageViewerPage* APage, int AY, TKLabel*& ALabel, const char* ALabelName, const char* ACaption,
                 QComboBox*& ACombo, const char* AComboName) {
    auto* r = new TKPanel(APage->Content());
    r->setGeometry(0, AY, inner, rowH + ScalePPI(6));
    ALabel = label(r, ALabelName, ACaption);
    ALabel->setGeometry(ScalePPI(10), ScalePPI(3), ScalePPI(70), rowH);
    ACombo = combo(r, AComboName);
    ACombo->setGeometry(ScalePPI(80), ScalePPI(3), inner - ScalePPI(84), rowH);
  };
  auto editor = [&](TKPageViewerPage* APage, int AY, const char* AName, const char* ACaption) {
    auto* e = new TKGPEditEx(APage->Content());
    e->setObjectName(QLatin1String(AName));
    e->KCaption()->SetCaption(QLatin1String(ACaption));
    e->Margins = QMargins(ScalePPI(10), ScalePPI(2), ScalePPI(4), ScalePPI(2));
    e->setGeometry(0, AY, inner, ScalePPI(28));
    e->setFixedHeight(ScalePPI(28));
    e->KEdit()->setDecimals(0);
    // the stored values show at once when the dialog opens
    e->Animate = false;
    return e;
  };

  // y runs down the form: each block is placed at y and then moves it on by its height and gap, so
  // a changed height shifts what follows. The form's own height is fixed and has to be adapted by
  // hand.
  int y = ScalePPI(10);
  lconverter = label(this, "lconverter", "Converter");
  lconverter->setGeometry(left, y, inner, ScalePPI(20));
  y += ScalePPI(20);
  cbSpeechApi = combo(this, "cbSpeechApi");
  // the local voices stand where the system's speech voices were, under the same number
  cbSpeechApi->addItem(QStringLiteral("Local Voices (eSpeak NG)"));
  // The position in this list is the engine number itself: it is compared with TTS_LOCAL and
  // stored as the record's API. The order of the two items must therefore stay as it is.
  cbSpeechApi->addItem(QStringLiteral("Google Cloud Text-to-Speech"));
  cbSpeechApi->setGeometry(left, y, inner, rowH);
  y += rowH + ScalePPI(8);

  pageViewer = new TKPageViewer(this);
  pageViewer->setObjectName(QStringLiteral("pageViewer"));
  pageViewer->setGeometry(left, y, inner, ScalePPI(130));
  pageSAPI = pageViewer->AddPage();
  pageSAPI->setObjectName(QStringLiteral("pageSAPI"));
  pageSAPI->SetAutoScroll(false);
  pageGoogle = pageViewer->AddPage();
  pageGoogle->setObjectName(QStringLiteral("pageGoogle"));
  pageGoogle->SetAutoScroll(false);
  row(pageSAPI, 0, lsapivoice, "lsapivoice", "Voice", cbSAPIVoices, "cbSAPIVoices");
  edRate = editor(pageSAPI, ScalePPI(40), "edRate", "Rate");
  edVolume = editor(pageSAPI, ScalePPI(70), "edVolume", "Volume");
  row(pageGoogle, 0, llanguage, "llanguage", "Language", cbGoogleLanguages, "cbGoogleLanguages");
  row(pageGoogle, ScalePPI(34), lvoice, "lvoice", "Voice", cbGoogleVoices, "cbGoogleVoices");
  edGoogleRate = editor(pageGoogle, ScalePPI(70), "edGoogleRate", "Rate");
  edGoogleVolume = editor(pageGoogle, ScalePPI(100), "edGoogleVolume", "Volume Gain");
  y += ScalePPI(136);

  edText = new QPlainTextEdit(this);
  edText->setObjectName(QStringLiteral("edText"));
  edText->setGeometry(left, y, inner, ScalePPI(150));
  y += ScalePPI(158);

  btnConvert = new QToolButton(this);
  btnConvert->setObjectName(QStringLiteral("btnConvert"));
  btnConvert->setText(QStringLiteral("Convert"));
  btnConvert->setProperty("splitButton", true);
  btnConvert->setGeometry(left, y, ScalePPI(90), rowH);
  btnPlay = new QPushButton(QStringLiteral("Play"), this);
  btnPlay->setObjectName(QStringLiteral("btnPlay"));
  btnPlay->setGeometry(left + ScalePPI(96), y, ScalePPI(70), rowH);
  lconvert = label(this, "lconvert", "Converting...");
  lconvert->setGeometry(left + ScalePPI(176), y, inner - ScalePPI(176), rowH);
  progress = new QProgressBar(this);
  progress->setObjectName(QStringLiteral("progress"));
  progress->setRange(0, 100);
  progress->setTextVisible(false);
  // The bar shares its place with the label lconvert. They do not show together: a conversion
  // hides the bar before it shows the label, and Play stays disabled until the conversion is over.
  progress->setGeometry(left + ScalePPI(176), y + ScalePPI(8), inner - ScalePPI(176), ScalePPI(10));
  y += rowH + ScalePPI(6);
  activityBar = new QProgressBar(this);
  activityBar->setObjectName(QStringLiteral("activityBar"));
  activityBar->setTextVisible(false);
  activityBar->setGeometry(left, y, inner, ScalePPI(4));

  pmGoogle = new QMenu(this);
  pmGoogle->setObjectName(QStringLiteral("pmGoogle"));
  ResettheAPIkey1 = pmGoogle->addAction(QStringLiteral("Reset the Google API key"));
  ResettheAPIkey1->setObjectName(QStringLiteral("ResettheAPIkey1"));
  connect(ResettheAPIkey1, &QAction::triggered, this, [this] { ResettheAPIkey1Click(); });

  const TKDialogButtons buttons = MakeDialogButtons(this, W, H, left, QStringLiteral("Create"));
  pButtons = buttons.Band;
  btnCreate = buttons.Default;
  btnCancel = buttons.Cancel;
  btnExport = new QPushButton(QStringLiteral("Export"), pButtons);
  btnExport->setObjectName(QStringLiteral("btnExport"));
  btnExport->setGeometry(left, btnCancel->y(), btnCancel->width(), btnCancel->height());

  connect(cbSpeechApi, &QComboBox::currentIndexChanged, this, [this] { cbSpeechApiChange(); });
  connect(cbGoogleLanguages, &QComboBox::currentIndexChanged, this, [this] { cbGoogleLanguagesChange(); });
  connect(btnConvert, &QToolButton::clicked, this, [this] { btnConvertClick(); });
  connect(btnPlay, &QPushButton::clicked, this, [this] { btnPlayClick(); });
  connect(btnExport, &QPushButton::clicked, this, [this] { btnExportClick(); });
  connect(btnCreate, &QPushButton::clicked, this, [this] { btnCreateClick(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
  // Comes last, since it fills and switches the widgets created above and relies on their signals
  // being connected.
  FormCreate();
}

TnewTTS::~TnewTTS() { FormDestroy(); }

void TnewTTS::FormCreate() {
  setWindowTitle(QStringLiteral("Orlendra: Text-To-Speech"));
  FillSapiVoices();
  FillGoogleLanguages();
  cbSAPIVoices->setCurrentIndex(cbSAPIVoices->count() > 0 ? 0 : -1);
  // Gives one number editor its range, unit, default and snap values and starts it at the default.
  // Prepare clamps stored values to the same ranges, so a limit changed here must change there
  // too.
  const auto setup = [](TKGPEditEx* AEdit, double AMin, double AMax, const QString& AUnit, double ADefault, int ASnap,
                        const std::vector<int>& AValues) {
    AEdit->SetMinValue(AMin);
    AEdit->SetMaxValue(AMax);
    AEdit->SetUM(AUnit);
    AEdit->DefaultValue = ADefault;
    AEdit->SnapDelta = ASnap;
    AEdit->SetSnapValues(AValues);
    AEdit->SetValue(ADefault);
  };
  setup(edRate, -10, 10, QStringLiteral(" "), 0, 1, {-10, -5, 0, 5, 10});
  setup(edVolume, 0, 100, QStringLiteral("%"), 100, 3, {0, 50, 70, 90, 100});
  setup(edGoogleRate, 25, 400, QStringLiteral("%"), 100, 10, GoogleRateSnapValues);
  setup(edGoogleVolume, -10, 10, QStringLiteral("dB"), 0, 1, {-10, -6, 0, 6, 10});
  lconvert->hide();
  progress->hide();
  SetAudioButtons(false);
  audioplayer.reset();
  filename.clear();
  SetActivity(false);
  // The list got its first item before its signal was connected, so the page and the Convert
  // button are brought in line with it by hand.
  cbSpeechApiChange();
}

void TnewTTS::FormDestroy() {
  StopPlayer();
  // A player that reached its end may still wait here for its queued release; that queued call is
  // dropped when the dialog dies, so the player is freed now.
  FEndedPlayer.reset();
}

void TnewTTS::FillSapiVoices() {
  QStringList voices;
  GetSapiVoices(voices);
  cbSAPIVoices->clear();
  cbSAPIVoices->addItems(voices);
}

void TnewTTS::FillGoogleLanguages() {
  // Clearing the list, adding the first item and choosing the row would each report a change. With
  // the signals blocked the voices are filled just once, by the direct call at the end.
  const QSignalBlocker quiet(cbGoogleLanguages);
  cbGoogleLanguages->clear();
  for (const TKGoogleLanguage& l : GoogleLanguages) cbGoogleLanguages->addItem(l.Name);
  cbGoogleLanguages->setCurrentIndex(6);
  cbGoogleLanguagesChange();
}

void TnewTTS::cbSpeechApiChange() {
  // Anything but TTS_LOCAL counts as the cloud engine here, even an empty selection (-1).
  const bool google = cbSpeechApi->currentIndex() != TTS_LOCAL;
  pageViewer->SetActivePage(google ? pageGoogle : pageSAPI);
  // the cloud voices speak through the cloud form
  btnConvert->setEnabled(!google || KCloud);
  if (google) {
    // The menu holds only the reset of the cloud key, so the button gets its arrow part for the
    // cloud engine alone.
    btnConvert->setMenu(pmGoogle);
    btnConvert->setPopupMode(QToolButton::MenuButtonPopup);
    btnConvert->setToolButtonStyle(Qt::ToolButtonTextOnly);
  } else {
    btnConvert->setMenu(nullptr);
    btnConvert->setPopupMode(QToolButton::DelayedPopup);
  }
  // the style's rules follow the popup mode
  btnConvert->style()->unpolish(btnConvert);
  btnConvert->style()->polish(btnConvert);
}

// Refills the voices of the chosen language and selects the first. A caller that wants another
// voice has to select it afterwards, as Prepare does.
void TnewTTS::cbGoogleLanguagesChange() {
  cbGoogleVoices->clear();
  // the item keeps its voice's row: everything that needs the voice reads that, not the position
  for (int row : GoogleVoiceRows(cbGoogleLanguages->currentIndex())) cbGoogleVoices->addItem(GoogleVoiceCaption(row), row);
  cbGoogleVoices->setCurrentIndex(0);
  cbGoogleVoices->update();
}

// Loads a record into the widgets before the dialog is shown. The order matters for the cloud
// part: the language refills the voice list, so the voice can be looked up only after it. AAudio
// tells whether the file already exists, which decides if Play, Export and the confirm button
// start enabled.
void TnewTTS::Prepare(const TKTTSRecord& ARecord, const QString& AText, bool AAudio, const QString& AConfirm) {
  // The dialog object can be run again, so an acceptance left from the last run is cleared.
  Tag = 0;
  edText->setPlainText(AText);
  btnConvert->setEnabled(true);
  SetAudioButtons(AAudio);
  {
    // The change handler is called directly afterwards instead. That way it runs exactly once,
    // also when the record names the engine that is already selected and no signal would come.
    const QSignalBlocker quiet(cbSpeechApi);
    cbSpeechApi->setCurrentIndex(ARecord.API == TTS_GOOGLE ? TTS_GOOGLE : TTS_LOCAL);
  }
  cbSpeechApiChange();

  const bool voices = cbSAPIVoices->count() > 0;
  // Without local voices the whole page is disabled and its values are left alone. btnConvertClick
  // reads the enabled state of the voice list as a sign that the engine can speak.
  for (QWidget* w : std::initializer_list<QWidget*>{lsapivoice, cbSAPIVoices, edRate, edVolume}) w->setEnabled(voices);
  if (voices) {
    const int found = cbSAPIVoices->findText(ARecord.SAPI_Voice.Get(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A voice that is not installed here gives -1, which becomes 0, the first voice.
    cbSAPIVoices->setCurrentIndex(std::max(found, 0));
    // values from a project are outside data: kept within the editors' ranges
    edRate->SetValue(std::clamp(ARecord.SAPI_Rate, -10, 10));
    edVolume->SetValue(std::clamp(ARecord.SAPI_Volume, 0, 100));
  }

  {
    const QSignalBlocker quiet(cbGoogleLanguages);
    // a language outside the table lists, and is stored as, English (US)
    cbGoogleLanguages->setCurrentIndex(ValidGoogleLanguage(ARecord.Google_Lang));
  }
  cbGoogleLanguagesChange();
  cbGoogleVoices->setCurrentIndex(0);
  // The record holds a row of the voice table, not a position in this list, so the row kept in
  // each item is compared. Without a match the first voice stays selected.
  for (int i = 0; i < cbGoogleVoices->count(); ++i)
    if (ValidGoogleVoice(cbGoogleVoices->itemData(i).toInt()) == ARecord.Google_Voice) {
      cbGoogleVoices->setCurrentIndex(i);
      break;
    }
  edGoogleRate->SetValue(std::clamp(ARecord.Google_Rate, 25, 400));
  edGoogleVolume->SetValue(std::clamp(ARecord.Google_Volume, -10, 10));
  btnCreate->setText(AConfirm);
}

// Writes only the fields of the selected engine, so the values of the other one survive in the
// record. Run's callers use it only after an accepted dialog.
void TnewTTS::Store(TKTTSRecord& ARecord) const {
  const int engine = std::max(cbSpeechApi->currentIndex(), 0);
  ARecord.API = engine;
  if (engine == TTS_LOCAL) {
    // With nothing selected the record keeps the voice name it had.
    if (cbSAPIVoices->currentIndex() >= 0) ARecord.SAPI_Voice.Set(cbSAPIVoices->currentText());
    ARecord.SAPI_Rate = int32_t(Trunc(edRate->Value()));
    ARecord.SAPI_Volume = int32_t(Trunc(edVolume->Value()));
  } else {
    ARecord.Google_Lang = cbGoogleLanguages->currentIndex();
    if (cbGoogleVoices->currentIndex() >= 0) ARecord.Google_Voice = cbGoogleVoices->currentData().toInt();
    ARecord.Google_Rate = int32_t(Trunc(edGoogleRate->Value()));
    ARecord.Google_Volume = int32_t(Trunc(edGoogleVolume->Value()));
  }
}

// Shows the dialog modally and reports success only if it was accepted and the file exists.
// Prepare must have run before, because it resets Tag.
bool TnewTTS::Run() {
  QWidget* owner = parentWidget() ? parentWidget() : static_cast<QWidget*>(Editor);
  if (owner) CenterOnForm(this, owner);
  newTTS = this;
  edText->setFocus();
  exec();
  newTTS = nullptr;
  // Closing only hides the dialog, so a sound still playing has to be stopped here; this also lets
  // go of the file before the caller uses it.
  StopPlayer();
  return Tag == 1 && QFileInfo::exists(filename);
}

// Makes a new sound, starting from the last accepted settings; those accepted now become the start
// of the next one.
bool TnewTTS::ExecuteNew(const QString& AFileName) {
  filename = AFileName.trimmed();
  if (filename.isEmpty()) return false;
  // An old file of that name would count as a result, so it goes first: the dialog can then be
  // accepted only after a conversion in this run.
  if (QFileInfo::exists(filename)) QFile::remove(filename);
  Prepare(Settings.TTS, SampleText, false, QStringLiteral("Create"));
  if (!Run()) return false;
  Store(Settings.TTS);
  return true;
}

// Edits an existing sound. A file already there is kept and enables the confirm button at once, so
// settings can be accepted without converting again. AText and ATTSRecord are written only on
// acceptance.
bool TnewTTS::ExecuteEdit(const QString& AFileName, QString& AText, TKTTSRecord& ATTSRecord) {
  filename = AFileName.trimmed();
  if (filename.isEmpty()) return false;
  Prepare(ATTSRecord, AText, QFileInfo::exists(filename), QStringLiteral("Modify"));
  if (!Run()) return false;
  AText = edText->toPlainText().trimmed();
  Store(ATTSRecord);
  return true;
}

// Asks isHidden, not isVisible: the latter is also false while the dialog itself is not on screen.
bool TnewTTS::Converting() const { return !lconvert->isHidden(); }

void TnewTTS::SetAudioButtons(bool AEnabled) {
  btnPlay->setEnabled(AEnabled);
  btnCreate->setEnabled(AEnabled);
  btnExport->setEnabled(AEnabled);
}

void TnewTTS::SetActivity(bool ARunning) {
  // a bar without a range runs its busy animation
  activityBar->setRange(0, ARunning ? 0 : 1);
  // At rest the range is 0 to 1, so the value 0 shows an empty bar.
  activityBar->setValue(0);
}

void TnewTTS::btnConvertClick() {
  // Events run during a conversion, so a second click can arrive before the first has returned; it
  // is dropped here.
  if (Converting() || edText->toPlainText().trimmed().isEmpty()) return;
  // Nothing is deleted when there is nothing to speak with: the local engine has no voice without
  // its data, the cloud engine none without the cloud form.
  if (cbSpeechApi->currentIndex() == TTS_LOCAL
          ? !(cbSAPIVoices->isEnabled() && cbSAPIVoices->count() > 0 && cbSAPIVoices->currentIndex() >= 0)
          : !KCloud)
    return;
  // the player holds the old result open: it goes before the file is rewritten
  StopPlayer();
  progress->hide();
  // Removing the old result first is what makes the existence test at the end meaningful: a file
  // found there comes from this conversion.
  if (QFileInfo::exists(filename)) QFile::remove(filename);
  SetAudioButtons(false);
  SetActivity(true);
  // From here until the label is hidden again Converting() is true, and attempts to close the
  // dialog only ask for a cancel.
  lconvert->show();
  if (cbSpeechApi->currentIndex() == TTS_LOCAL)
    ConvertWithSapi();
  else
    ConvertWithGoogle();
  SetActivity(false);
  lconvert->hide();
  SetAudioButtons(QFileInfo::exists(filename));
}

// Speaks the trimmed text into filename and returns once the worker is done. The outcome is not
// passed on, since the caller looks for the file.
void TnewTTS::ConvertWithSapi() {
  if (!cbSAPIVoices->isEnabled() || cbSAPIVoices->count() == 0 || cbSAPIVoices->currentIndex() < 0) return;
  TSpVoice voice;
  SelectSapiVoice(&voice, cbSAPIVoices->currentText());
  voice.Volume = int(Trunc(edVolume->Value()));
  voice.Rate = int(Trunc(edRate->Value()));
  // the worker speaks; this dialog keeps painting "Converting..." meanwhile
  WaitForSpeechResult(SpeakToWaveFile(voice, edText->toPlainText().trimmed(), filename));
}

void TnewTTS::ConvertWithGoogle() {
  if (!KCloud) return;
  const QString text = edText->toPlainText().trimmed();
  const QString code = GoogleLanguages[ValidGoogleLanguage(cbGoogleLanguages->currentIndex())].Code;
  // An empty list gives -1, raised to 0; the missing item's data then reads as 0, and
  // ValidGoogleVoice has the last word on the row.
  const int item = std::max(cbGoogleVoices->currentIndex(), 0);
  const int row = ValidGoogleVoice(cbGoogleVoices->itemData(item).toInt());
  const QString voice = GoogleVoices[row].VoiceName;
  // The editor holds percent, the request takes a factor: 150 becomes "1.5" and 25 becomes "0.25".
  // The gain below goes out in the editor's own unit, dB.
  const QString rate = TTSNumberText(edGoogleRate->Value() / 100);
  const QString gain = TTSNumberText(edGoogleVolume->Value());
  // a failure has shown its own page in the cloud form
  KCloud->ExecuteGoogleTTS(filename, text, code, voice, rate, gain);
  FixWaveByteRate(filename);
}

void TnewTTS::ResettheAPIkey1Click() { ResetGoogleAPIKey(); }

// Puts WaveByteRate into the byte rate field of a wave header, four little-endian bytes at offset
// 28; hence the minimum size of 28 + 4 = 32. Returns true when the field is right afterwards and
// false when the file is missing, too short or cannot be read or written.
bool FixWaveByteRate(const QString& AFileName) {
  QFile file(AFileName);
  // a conversion that failed left no file, and none may appear here
  if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) || file.size() < 32 || !file.seek(28)) return false;
  uchar bytes[4];
  if (file.read(reinterpret_cast<char*>(bytes), 4) != 4) return false;
  const uint32_t stored = qFromLittleEndian<uint32_t>(bytes);
  if (stored == WaveByteRate) return true;
  qToLittleEndian<uint32_t>(WaveByteRate, bytes);
  // Reading the field moved the position on to 32, so it goes back before the write.
  return file.seek(28) && file.write(reinterpret_cast<const char*>(bytes), 4) == 4;
}

void TnewTTS::btnPlayClick() {
  if (!QFileInfo::exists(filename)) return;
  StopPlayer();
  auto player = std::make_unique<TAudioPlayer>();
  if (!player->SetFile(filename, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM)) return;
  player->OnPosition = [this](TAudioPlayer* Sender, int64_t Position) { ReceivePositon(Sender, Position); };
  // The player must be stored before it starts, because ReceivePositon ignores reports from any
  // player other than this one.
  audioplayer = std::move(player);
  progress->setValue(0);
  progress->show();
  audioplayer->Play();
}

void TnewTTS::ReceivePositon(TAudioPlayer* Sender, int64_t Position) {
  // a player that was replaced may still have a report on its way
  if (!audioplayer || Sender != audioplayer.get()) return;
  const int64_t duration = audioplayer->Duration();
  // Without a known duration there is no percentage, and the division below would be by zero.
  if (duration <= 0) return;
  // Position and duration share a unit, so it cancels out: 3 of 4 seconds give 75. The clamp keeps
  // a position past the end at 100, the value that ends playback below.
  const int value = int(std::clamp<int64_t>(Trunc(double(Position) / double(duration) * 100), 0, 100));
  progress->setValue(value);
  progress->repaint();
  if (value < 100) return;
  audioplayer->Stop();
  progress->hide();
  // this runs inside the player's own event: it is freed once that has returned
  FEndedPlayer = std::move(audioplayer);
  QMetaObject::invokeMethod(this, [this] { FEndedPlayer.reset(); }, Qt::QueuedConnection);
}

// Does nothing without a player, so callers need no test. It frees the player immediately and must
// therefore not be called from the player's own event; ReceivePositon takes the queued way
// instead.
void TnewTTS::StopPlayer() {
  if (!audioplayer) return;
  audioplayer->Stop();
  audioplayer.reset();
}

void TnewTTS::btnExportClick() {
  if (!QFileInfo::exists(filename)) return;
  int index = Settings.TTSExportFilterIndex;
  // MP3 is always offered: the encoder is part of the program
  const QString filter =
      FileDialogFilter(QStringLiteral("Wave File (*.wav)|*.wav|MPEG-4 File (*.m4a)|*.m4a|MP3 File (*.mp3)|*.mp3"));
  QString chosen = FileDialogs().GetSaveFileNameIndexed(this, JoinPath(GetVideosFolder(Settings), QStringLiteral("tts")),
                                                        filter, index);
  if (chosen.isEmpty()) return;
  // Stored only after a name was chosen, so a cancelled file dialog keeps the old filter. The
  // index counts from 1: "speech" with index 2 becomes "speech.m4a", and an index outside 1 to 3
  // falls back to wav.
  Settings.TTSExportFilterIndex = index;
  // a name typed without extension takes the chosen filter's
  if (QFileInfo(chosen).suffix().isEmpty())
    chosen += QLatin1Char('.') + QLatin1String(ExportExtensions[index >= 1 && index <= 3 ? index - 1 : 0]);
  // compared without regard to case; the file is written under the name as chosen
  const QString extension = QFileInfo(chosen).suffix().toLower();
  // Stays false for an extension other than the three, so nothing is written and no summary
  // appears.
  bool written = false;
  if (extension == QStringLiteral("wav"))
    written = CopyTTSWave(filename, chosen);
  else if (extension == QStringLiteral("m4a") || extension == QStringLiteral("mp3"))
    written = ExportAudioEncoded(chosen, extension);
  if (written && QFileInfo::exists(chosen) && KExportSummary) KExportSummary->Execute(chosen);
}

// Called with "m4a" or "mp3" in lower case only; the comparison picks MP3, and the other case is
// MPEG-4.
bool TnewTTS::ExportAudioEncoded(const QString& AChosen, const QString& AExtension) {
  return EncodeTTSAudio(filename, AChosen, AExtension == QStringLiteral("mp3"));
}

void TnewTTS::btnCreateClick() {
  // Accepting alone is not enough for success: Run checks the file once more after the dialog has
  // closed.
  Tag = 1;
  accept();
}

void TnewTTS::btnCancelClick() {
  if (CancelConversion()) return;
  Tag = 0;
  reject();
}

// Returns true while a conversion is in hand, which tells the callers to leave the dialog open.
// Only a cloud conversion is asked to end; a local one simply runs on to its end.
bool TnewTTS::CancelConversion() {
  if (!Converting()) return false;
  // The conversion's wait runs the events: nothing closes the dialog under it. A cloud conversion
  // may wait on the network for minutes; the user's Cancel ends it and the dialog stays.
  if (cbSpeechApi->currentIndex() != TTS_LOCAL && KCloud) KCloud->CancelCall();
  return true;
}

// Escape arrives here without passing the Cancel button, so the test is repeated. Tag needs no
// reset, as Prepare set it to 0 and only btnCreateClick changes it.
void TnewTTS::reject() {
  if (CancelConversion()) return;
  QDialog::reject();
}

void TnewTTS::closeEvent(QCloseEvent* AEvent) {
  if (CancelConversion()) {
    // A close event that stays accepted would close the window under the running conversion.
    AEvent->ignore();
    return;
  }
  QDialog::closeEvent(AEvent);
}
