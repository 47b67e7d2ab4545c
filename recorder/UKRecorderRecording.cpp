// The recorder panel's engines and files: which engine runs for which source with which
// parameters, the common start time and the pauses, the order of the stop and what it tells, a stop
// before the engines started, and what a discarded session deletes.
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>

#include "editor/UKMessageBox.h"
#include "editor/UKWaiting.h"
#include "export/UKEncoderTest.h"
#include "foundation/UKFolders.h"
#include "foundation/UKSettings.h"
#include "platform/SystemInfo.h"
#include "recorder/UKPreviewCamera.h"
#include "recorder/UKRecordDrawer.h"
#include "recorder/UKRecordWindow.h"
#include "recorder/UKRecorder.h"
#include "recorder/UKRecorderEngines.h"
#include "recorder/UKRecorderShared.h"
#include "recording/UKRecordingFailure.h"

namespace {

using recorder::Flag;
using recorder::Message;
using recorder::PrimaryScreenRect;

// Runs AThen and lets every engine stop, whatever one of them throws.
template <class F>
void Guarded(F AThen) {
  // The callable runs at once on the caller's stack, so the lambdas passed here can capture locals
  // by reference.
  try {
    AThen();
  } catch (...) {
    // the engine reports its own failure when it stops; the others still stop
  }
}

}  // namespace

// ---- engines ----

void TKRecorder::Listen(IKSessionEngine* AEngine, int* ASize) {
  // ASize points at one of the panel's own FSize counters, so it stays valid while the engine
  // runs. The pointer serves twice: as the place to store the reported size, and as the key that
  // tells which recording dot belongs to this engine.
  AEngine->OnSize = [this, ASize](int AKB) {
    *ASize = AKB;
    // UpdateSize adds up the five counters, so the new value has to be stored before this call or
    // the label would lag one report behind.
    UpdateSize();
    // A dot takes one pulse step for each size report, so it moves only while its engine keeps
    // reporting. FSizeRecording belongs to the live recorder, which writes one file for whichever
    // sources are on, and therefore steps both dots. The audio counters step neither.
    if (ASize == &FSizeScreen || ASize == &FSizeRecording) UpdatepScreenRec();
    if (ASize == &FSizeCamera || ASize == &FSizeRecording) UpdatepCameraRec();
  };
  AEngine->OnFailure = [this](HRESULT ACode) { EngineFailed(ACode); };
}

void TKRecorder::EngineFailed(HRESULT ACode) {
  // A file that cannot grow any more ends the whole recording, which keeps what was written.
  if (FFailed || ActivePage() != 1 || Tag == 1 || FWaitingForClose) return;
  // Set before the stop begins, because other engines may report failures while they wind down and
  // the test above must turn those away. StopAndTell reads it too, and then leaves out the text of
  // an end failure, so the user gets one message.
  FFailed = true;
  btnStopClick();
  Message(this, RecordingFailureText(ACode), MB_OK, MB_ICONHAND);
}

// Returns an empty string when the camera runs, including when it was running already, and the
// error text otherwise. The user has seen that text by the time it is returned, so a caller needs
// it only to learn that the start failed.
QString TKRecorder::StartCamera() {
  if (FCameraRecorder) return {};
  TKCameraParams params;
  params.Name = Settings.CameraName.Get();
  params.Stream = Settings.CameraStream;
  params.Width = Settings.CameraWidth;
  params.Height = Settings.CameraHeight;
  params.FPS = Settings.CameraFPS;
  params.SubType = Settings.CameraSubType;
  params.FormatType = Settings.CameraFormatType;
  // When recording to video the camera gets a file of its own only if the user asked for one. With
  // an empty FileName the engine is still created, since its frames feed the preview and, while
  // the screen is off, the live recorder.
  if (RecordToVideo) {
    if (Settings.SaveCameraFile) params.FileName = OutputFolder() + FFileNameCamera;
  } else {
    params.FileName = OutputFolder() + QStringLiteral("camera");
    params.Hardware = IsHardwareH264Available() && Settings.CameraHardware;
  }
  params.Quality = Settings.CameraQuality;
  QString error;
  FCameraRecorder = RecorderEngines().CreateCamera(params, error);
  if (!FCameraRecorder) {
    if (error.isEmpty()) error = QStringLiteral("Unable to access your webcam.");
    Message(this, error, MB_OK, MB_ICONHAND);
    return error;
  }
  // Engines are given a name without an extension, and the list needs the full name, because
  // DeleteTempFiles removes exactly what is listed. The folder and the name are joined without a
  // separator, so OutputFolder has to end with one.
  if (!params.FileName.isEmpty()) FSessionFiles << params.FileName + QStringLiteral(".mp4");
  Listen(FCameraRecorder.get(), &FSizeCamera);
  FCameraRecorder->OnFrame = [this](const QImage& AFrame) {
    if (AFrame.isNull()) return;
    // The size is compared before the bitmap is replaced; afterwards the two would always be
    // equal. A switch from 640 × 480 to 1280 × 720 sets FCameraChanged, while another frame of the
    // same size leaves the flag as it was. Null frames returned above, so the last good picture
    // stays.
    if (FCameraBitmap.size() != AFrame.size()) FCameraChanged = true;
    FCameraBitmap = AFrame;
    if (previewCamera && previewCamera->isVisible()) previewCamera->update();
  };
  btnCamera->setToolTip(QStringLiteral("Record camera") + QLatin1Char('\r') + params.Name);
  return {};
}

void TKRecorder::StopCamera() {
  if (FCameraRecorder) {
    // The frame handler is taken off first, so that a frame delivered during the wind-down no
    // longer reaches the bitmap or the preview. Stop comes next, then the failure code is read,
    // and only then is the engine released, since the code is asked of the engine itself.
    FCameraRecorder->OnFrame = nullptr;
    Guarded([&] { FCameraRecorder->Stop(); });
    NoteEndFailure(FCameraRecorder.get());
  }
  FCameraRecorder.reset();
  btnCamera->setToolTip(CameraHint());
}

void TKRecorder::StartMic() {
  if (FAudioRecorderMic) return;
  TKAudioParams params;
  params.DeviceType = 1;
  // Tracks for the editor use a fixed 24000 bytes per second, which is 192,000 bits per second. A
  // live video takes the bitrate from the settings, converted to the same unit.
  params.BytesPerSecond = RecordToVideo ? AudioBytesPerSecond(Settings.VideoAudioBitrate) : 24000;
  if (RecordToVideo) {
    if (Settings.SaveMicFile) params.FileName = OutputFolder() + FFileNameMic;
  } else {
    params.FileName = OutputFolder() + QStringLiteral("mic");
  }
  params.DeviceName = Settings.MicName.Get();
  FAudioRecorderMic = RecorderEngines().CreateAudio(params);
  if (!params.FileName.isEmpty()) FSessionFiles << params.FileName + QStringLiteral(".m4a");
  Listen(FAudioRecorderMic.get(), &FSizeMic);
  FAudioRecorderMic->OnLevel = [this](int ALevel) {
    FAudioMicLevel = ALevel;
    btnMic->update();
    pbmic->update();
  };
  // The device name is copied into the handler because params ends with this method, while the
  // handler lives as long as the engine.
  FAudioRecorderMic->OnVolume = [this, name = params.DeviceName](int ALevel, int AMute) {
    FAudioMicVolume = ALevel;
    // shown, not set: the slider's change handler leaves the device alone while its Tag is 1
    SetTag(gpmicvolume, 1);
    gpmicvolume->setValue(ALevel);
    SetTag(gpmicvolume, 0);
    btnMic->update();
    btnMic->setToolTip(QStringLiteral("Record voice-over narration") + QLatin1Char('\r') + name +
                       (AMute != 0 ? QStringLiteral(" - Muted") : QString()));
    // Stored before the glyphs are refreshed, since UpdateSourceGlyphs picks the muted or the
    // plain microphone from this flag.
    FAudioMicMute = AMute != 0;
    UpdateSourceGlyphs();
  };
  btnMic->setToolTip(QStringLiteral("Record voice-over narration") + QLatin1Char('\r') + params.DeviceName);
}

void TKRecorder::StopMic() {
  if (FAudioRecorderMic) {
    Guarded([&] { FAudioRecorderMic->Stop(); });
    NoteEndFailure(FAudioRecorderMic.get());
  }
  FAudioRecorderMic.reset();
  // Level and mute are cleared once the engine is gone, so a report sent during Stop cannot leave
  // the meter raised or the glyph muted. This part also runs when there was no engine, which makes
  // a repeated call harmless.
  FAudioMicLevel = 0;
  FAudioMicMute = false;
  UpdateSourceGlyphs();
  btnMic->setToolTip(QStringLiteral("Record voice-over narration"));
}

void TKRecorder::StartSC() {
  if (FAudioRecorderSC) return;
  TKAudioParams params;
  // Device type 0 is the system sound, where StartMic passes 1 for the microphone. The rest
  // follows StartMic, except that no volume handler is set: there is no slider or mute glyph to
  // keep in step here.
  params.DeviceType = 0;
  params.BytesPerSecond = RecordToVideo ? AudioBytesPerSecond(Settings.VideoAudioBitrate) : 24000;
  if (RecordToVideo) {
    if (Settings.SaveSoundFile) params.FileName = OutputFolder() + FFileNameSound;
  } else {
    params.FileName = OutputFolder() + QStringLiteral("sound");
  }
  params.DeviceName = Settings.SoundName.Get();
  FAudioRecorderSC = RecorderEngines().CreateAudio(params);
  if (!params.FileName.isEmpty()) FSessionFiles << params.FileName + QStringLiteral(".m4a");
  Listen(FAudioRecorderSC.get(), &FSizeSound);
  FAudioRecorderSC->OnLevel = [this](int ALevel) {
    FAudioSCLevel = ALevel;
    btnSound->update();
    pbsound->update();
  };
  btnSound->setToolTip(QStringLiteral("Record system sound") + QLatin1Char('\r') + params.DeviceName);
}

void TKRecorder::StopSC() {
  if (FAudioRecorderSC) {
    Guarded([&] { FAudioRecorderSC->Stop(); });
    NoteEndFailure(FAudioRecorderSC.get());
  }
  FAudioRecorderSC.reset();
  FAudioSCLevel = 0;
  btnSound->setToolTip(QStringLiteral("Record system sound"));
}

TKVideoRecorderOptions TKRecorder::VideoRecorderOptions(const TRect& AInput) const {
  const TKSettings& s = Settings;
  TKVideoRecorderOptions o;
  o.RecordScreen = btnScreen->isChecked();
  o.ScreenWidth = AInput.Width();
  o.ScreenHeight = AInput.Height();
  o.ShowCursor = s.CursorVisible;
  o.ScaleCursor = float(s.CursorScale);
  o.CursorEffect = s.CursorEffect;
  o.CEId = s.CursorEffectKind;
  o.CEColor = s.CursorEffectColor;
  // The setting is a percentage and the engine option a fraction, so 40 becomes 0.4.
  o.CEOpacity = float(s.CursorEffectOpacity) / 100.0f;
  o.CESize = float(s.CursorEffectRadius);
  o.CEZoom = s.CursorEffectZoom;
  o.LeftClick = s.LeftClickEffect;
  o.LEColor = s.LeftClickColor;
  o.LEOpacity = 1.0f;
  o.LESize = float(s.LeftClickRadius);
  o.LEThickness = 2.0f;
  o.LEDuration = 300.0f;
  o.RightClick = s.RightClickEffect;
  o.REColor = s.RightClickColor;
  o.REOpacity = 1.0f;
  o.RESize = float(s.RightClickRadius);
  o.REThickness = 2.0f;
  o.REDuration = 300.0f;
  // The camera goes into the live video only when the screen is not recorded. StartEngines uses
  // the same condition before it calls FeedLive on the camera, and the two have to agree.
  o.RecordCamera = !btnScreen->isChecked() && FCameraRecorder != nullptr;
  o.CameraWidth = s.CameraWidth;
  o.CameraHeight = s.CameraHeight;
  o.CameraScale = s.CameraOverlayScale;
  o.CameraMask = s.CameraOverlayMask;
  o.CameraBorderWidth = s.CameraOverlayBorderWidth;
  o.CameraBorderColor = s.CameraOverlayBorderColor;
  o.CameraFlipH = s.CameraOverlayFlipH;
  o.CameraFlipV = s.CameraOverlayFlipV;
  o.CameraOpacity = s.CameraOverlayOpacity;
  o.CameraChroma = s.CameraOverlayChromaKey;
  o.CameraChColor = s.CameraOverlayKeyColor;
  o.CameraChTol = s.CameraOverlayKeyTolerance;
  o.CameraBack = s.CameraOverlayBackground;
  o.CameraBackFile = s.CameraOverlayBackgroundFile.Get();
  o.CameraBackScaleMode = s.CameraOverlayBackgroundFit;
  o.CameraBackBlur = s.CameraOverlayBackgroundBlur;
  // A checked button is not enough: the engine must exist as well, or the live recorder would
  // expect sound that nobody feeds it. The audio and camera engines therefore have to be created
  // before these options are built.
  o.RecordMic = btnMic->isChecked() && FAudioRecorderMic != nullptr;
  o.RecordSC = btnSound->isChecked() && FAudioRecorderSC != nullptr;
  o.OutputFileName = OutputFolder() + FFileNameRecording;
  o.OutputFormat = s.VideoFormat;
  o.OutputFramePS = s.VideoFPS;
  o.OutputFrameMode = s.VideoFrameRateMode;
  o.OutputVideoQuality = s.VideoQuality;
  o.OutputBkColor = s.VideoBackColor;
  o.OutputAudioBitrate = s.VideoAudioBitrate;
  o.OutputFrameGIF = s.GifFPS;
  o.OutputGifOptimize = s.GifOptimize;
  o.OutputGifColor = s.GifColor;
  o.Logo = s.VideoLogo;
  o.LogoFileName = s.VideoLogoFile.Get();
  o.LogoPosition = s.VideoLogoPosition;
  o.LogoMarginsX = s.VideoLogoMarginX;
  o.LogoMarginsY = s.VideoLogoMarginY;
  o.LogoOpacity = s.VideoLogoOpacity;
  o.LogoScale = s.VideoLogoScale;
  return o;
}

TRect TKRecorder::InputRect() const {
  // Also called for the caption, so it must give a usable rectangle before the frame window
  // exists. The order is the whole screen if chosen, then the live frame, then the most recent
  // rectangle, and the primary screen when that one is empty.
  if (Settings.FullScreen) return recordWindow ? recordWindow->GetFullScreenRect() : PrimaryScreenRect();
  if (recordWindow) return recordWindow->GetCaptureRect();
  const TRect recent = Settings.RecentCaptureRects[0];
  return recent.IsEmpty() ? PrimaryScreenRect() : recent;
}

void TKRecorder::StartRecording() {
  const bool screen = btnScreen->isChecked(), camera = btnCamera->isChecked(), mic = btnMic->isChecked(),
             sound = btnSound->isChecked();
  const QString sources = Flag(screen) + Flag(camera) + Flag(mic) + Flag(sound);
  Marker(QStringLiteral("Recorder Start Record_") + Flag(screen) + QLatin1Char('_') + Flag(camera) +
         QLatin1Char('_') + Flag(mic) + QLatin1Char('_') + Flag(sound));
  FSizeScreen = FSizeCamera = FSizeMic = FSizeSound = FSizeRecording = 0;
  UpdateSize();
  // From here until StartEngines runs the session is on the record page without running engines.
  // StartEngines goes ahead only while this flag is set, ResumeRecording does nothing while it is,
  // and EndWithNothingRecorded clears it to cancel a delayed start.
  FStartPending = true;
  FRecorded = false;
  pageViewer->setCurrentWidget(pageRecord);
  // The panel takes its recording width before TryRePosition below, which works from the frame's
  // current size.
  ApplyPanelSize(true);
  pScreenRec->setVisible(screen);
  pCameraRec->setVisible(camera);
  UpdateCaption();
  if (recordWindow) recordWindow->StartRecording();

  if (Settings.FullScreen && screen) {
    // the panel keeps out of the recording
    showMinimized();
    AfterDelay([this, sources] { StartEngines(sources); });
    return;
  }
  // A drag by the user clears this flag in moveEvent, so it is set again to ask for a new
  // placement of the resized panel. TryRePosition also refreshes lastreposition, which the test
  // below depends on.
  reposition = true;
  TryRePosition();
  KeepWindowsTopMost();
  if (screen && lastreposition == 4) {
    // no room beside the capture rectangle: the panel keeps out of the recording
    showMinimized();
    AfterDelay([this, sources] { StartEngines(sources); });
    return;
  }
  StartEngines(sources);
}

void TKRecorder::StartEngines(const QString& ASources) {
  // a Stop while the panel made way ended the session
  if (!FStartPending || ActivePage() != 1 || Tag == 1 || FWaitingForClose) return;
  FStartPending = false;
  const bool screen = btnScreen->isChecked();
  const TRect input = InputRect();
  // Full-screen sessions are kept out of the recent rectangles, which InputRect falls back on for
  // a chosen area.
  if (!Settings.FullScreen) PushRecentRect(Settings, input);
  if (previewCamera) {
    const QRect b = previewCamera->geometry();
    // Right and bottom are position plus size: x 100 and width 320 give 420, whereas
    // QRect::right() would give 419 and lose a pixel on each save.
    Settings.CameraWindowBounds = TRect{b.x(), b.y(), b.x() + b.width(), b.y() + b.height()};
  }
  if (drawerbuttons) {
    const QRect b = drawerbuttons->frameGeometry();
    Settings.DrawerBounds = TRect{b.x(), b.y(), b.x() + b.width(), b.y() + b.height()};
  }

  if (RecordToVideo) {
    Marker(QStringLiteral("Recorder Start Record_VideoRecorder"));
    // a file that appeared since the session began is not overwritten either
    FFileNameRecording = UniqueBase(OutputFolder(), FFileNameRecording, {RecordingExtension()});
    // Listed after the unique name is settled and before the options are built, so the list and
    // OutputFileName refer to the same file. The live recorder itself is created ahead of the
    // screen engine, which takes it as an argument.
    FSessionFiles << OutputFolder() + FFileNameRecording + RecordingExtension();
    FVideoRecorder = RecorderEngines().CreateLive(VideoRecorderOptions(input));
    Listen(FVideoRecorder.get(), &FSizeRecording);
  }

  Marker(QStringLiteral("Recorder Start Record_Screen"));
  if (screen) {
    TKScreenParams params;
    params.Rect = input;
    if (RecordToVideo) {
      params.Mode = 255;
      params.FPS = Settings.VideoFPS;
      params.Quality = Settings.VideoQuality;
    } else {
      params.FileName = OutputFolder() + QStringLiteral("screen");
      params.Mode = Settings.CaptureMode;
      params.Hardware = IsHardwareH264Available() && Settings.CaptureHardware;
      params.FPS = Settings.CaptureFPS;
      params.Quality = Settings.CaptureQuality;
      // All three possible extensions are listed whatever the capture mode; DeleteTempFiles passes
      // over names that do not exist.
      for (const char* ext : {".qvf", ".mp4", ".qcf"}) FSessionFiles << params.FileName + QLatin1String(ext);
    }
    FScreenRecorder = RecorderEngines().CreateScreen(params, FVideoRecorder.get());
    Listen(FScreenRecorder.get(), &FSizeScreen);
    if (FVideoRecorder) FVideoRecorder->AttachCursor(FScreenRecorder.get());
  }

  // One reading of the clock serves the screen, camera and live engines, so their times share a
  // zero point. The audio engines are given no start time here.
  const int64_t start = MonotonicMs();
  FStartTime = start;
  FPausedTime = 0;
  FRuleElapsed = FRuleSize = 0;
  // A pause pressed while the panel made way holds the engines from their start: what they record
  // begins with the resume.
  const bool held = btnPause->isChecked();
  FHeld = held;
  FRecorded = !held;
  // A held start counts as a pause that began at the start itself. If the start is at 5000 ms and
  // the resume at 8000 ms, ResumeRecording adds 3000 ms to FPausedTime, and the recorded time
  // begins at zero.
  if (held) FLastPauseTime = start;
  TimerRecTag = 0;
  if (!held) TimerRec->start();
  ltime->setText(QStringLiteral("00:00:00"));
  Marker(QStringLiteral("Recorder Start Record_Init"));

  if (FScreenRecorder) {
    // Each engine knows its start time, and any live recorder it feeds, before recording is
    // switched on, so that its first data is already timed and routed.
    FScreenRecorder->SetStartTime(start);
    if (!held) FScreenRecorder->SetRecording(true);
  }
  if (FCameraRecorder) {
    FCameraRecorder->SetStartTime(start);
    if (RecordToVideo) {
      FCameraRecorder->SetQuality(Settings.VideoQuality);
      if (!screen) FCameraRecorder->FeedLive(FVideoRecorder.get());
    } else {
      FCameraRecorder->SetQuality(Settings.CameraQuality);
    }
    if (!held) FCameraRecorder->SetRecording(true);
  }
  if (FAudioRecorderMic) {
    if (RecordToVideo) FAudioRecorderMic->FeedLive(FVideoRecorder.get());
    if (!held) FAudioRecorderMic->SetRecording(true);
  }
  if (FAudioRecorderSC) {
    if (RecordToVideo) FAudioRecorderSC->FeedLive(FVideoRecorder.get());
    if (!held) FAudioRecorderSC->SetRecording(true);
  }
  // The live recorder is switched on last, when its sources are set up.
  if (FVideoRecorder) {
    FVideoRecorder->SetStartTime(start);
    if (!held) FVideoRecorder->SetRecording(true);
  }
  if (held)
    for (IKSessionEngine* e : {FScreenRecorder.get(), FCameraRecorder.get(), FVideoRecorder.get()})
      if (e) e->SetPauseTime(start);
  FRecording = true;
  Marker(QStringLiteral("Recorder Start Record_") + Flag(RecordToVideo) + ASources + QStringLiteral("_End"));
}

void TKRecorder::PauseRecording() {
  FHeld = true;
  for (IKSessionEngine* e : {FScreenRecorder.get(), FCameraRecorder.get(), FAudioRecorderMic.get(),
                             FAudioRecorderSC.get(), FVideoRecorder.get()})
    if (e) e->SetRecording(false);
  // The clock is read once, after all engines were told to stop recording, and the same value goes
  // to each engine that takes a pause time. ResumeRecording measures the length of the pause from
  // it.
  FLastPauseTime = MonotonicMs();
  for (IKSessionEngine* e : {FScreenRecorder.get(), FCameraRecorder.get(), FVideoRecorder.get()})
    if (e) e->SetPauseTime(FLastPauseTime);
  TimerRec->stop();
}

void TKRecorder::ResumeRecording() {
  // Engines yet to start start recording by themselves; a resume that comes after an unpaused
  // start has nothing to do.
  if (FStartPending || !FHeld) return;
  FHeld = false;
  FRecorded = true;
  // FPausedTime is the sum of all pauses so far. A pause from 10,000 to 14,000 ms makes it 4000,
  // and a second from 20,000 to 21,000 makes it 5000. The engines receive this total rather than
  // the latest pause.
  FPausedTime += MonotonicMs() - FLastPauseTime;
  TimerRec->start();
  for (IKSessionEngine* e : {FScreenRecorder.get(), FCameraRecorder.get()})
    if (e) {
      // The total is handed over before recording resumes; otherwise the first data after the
      // pause would be timed as if the pause had been recorded.
      e->SetTotalPause(FPausedTime);
      e->SetRecording(true);
    }
  for (IKSessionEngine* e : {FAudioRecorderMic.get(), FAudioRecorderSC.get()})
    if (e) e->SetRecording(true);
  if (FVideoRecorder) {
    FVideoRecorder->SetTotalPause(FPausedTime);
    FVideoRecorder->SetRecording(true);
  }
}

void TKRecorder::BusyText(const QString& AText) {
  if (KWaiting) KWaiting->UpdateInfo(AText);
}

void TKRecorder::StopRecording() {
  StopMarker(QStringLiteral("StopRecording_Start:"), false);
  if (!btnPause->isChecked()) PauseRecording();
  if (KWaiting) KWaiting->Execute();
  // The live recorder holds the screen engine as its cursor source, so that link is cut before the
  // screen engine is released below.
  if (FVideoRecorder) Guarded([&] { FVideoRecorder->AttachCursor(nullptr); });

  StopMarker(QStringLiteral("StopRecording_Terminate:"), false);
  // every engine winds down at once; they are then waited for one by one
  for (IKSessionEngine* e : {FScreenRecorder.get(), FCameraRecorder.get(), FAudioRecorderMic.get(),
                             FAudioRecorderSC.get(), FVideoRecorder.get()})
    if (e) Guarded([&] { e->Terminate(); });

  StopMarker(QStringLiteral("StopRecording_Screen:"), true);
  // Each engine is tested for null, so this also works for a session stopped before its engines
  // were created. The sources close first and the live recorder last, because the camera and audio
  // engines hold it as the target they feed.
  if (FScreenRecorder) {
    BusyText(QStringLiteral("Closing the screen recorder..."));
    Guarded([&] { FScreenRecorder->Stop(); });
    NoteEndFailure(FScreenRecorder.get());
    FScreenRecorder.reset();
  }
  StopMarker(QStringLiteral("StopRecording_Camera:"), true);
  if (FCameraRecorder) {
    BusyText(QStringLiteral("Closing the camera recorder..."));
    Guarded([&] { FCameraRecorder->SetRecording(false); });
    StopCamera();
  }
  StopMarker(QStringLiteral("StopRecording_Mic:"), true);
  if (FAudioRecorderMic) {
    BusyText(QStringLiteral("Closing the voice recorder..."));
    StopMic();
  }
  StopMarker(QStringLiteral("StopRecording_Sound:"), true);
  if (FAudioRecorderSC) {
    BusyText(QStringLiteral("Closing the sound recorder..."));
    StopSC();
  }
  StopMarker(QStringLiteral("StopRecording_VideoRecorder:"), true);
  if (FVideoRecorder) {
    BusyText(QStringLiteral("Closing the video recorder..."));
    Guarded([&] { FVideoRecorder->Stop(); });
    NoteEndFailure(FVideoRecorder.get());
    FVideoRecorder.reset();
  }
  StopMarker(QStringLiteral("StopRecording_Window:"), false);
  if (recordWindow) recordWindow->StopRecording();
  ShowRecordWindow(false);
  TimerRec->stop();
  TimercountDown->stop();
  if (KWaiting) {
    KWaiting->UpdateInfo(QString());
    KWaiting->close();
  }
  StopMarker(QStringLiteral("StopRecording_End:"), false);
}

void TKRecorder::StopAndTell(const QString& AWhy) {
  if (ActivePage() != 1 || Tag == 1) return;
  Marker(QStringLiteral("Click Stop Record"));
  if (!btnPause->isChecked()) PauseRecording();
  showNormal();
  // True both for a start still pending and for one held by a pause and never resumed. Neither has
  // recorded anything, so there is no result to keep.
  if (!FRecorded) {
    EndWithNothingRecorded();
    return;
  }
  // NoteEndFailure keeps the first code it meets, so an old one has to be cleared before the
  // engines are stopped.
  FEndFailure = 0;
  StopRecording();
  // Marks the session as finished before the window closes. While it is 1, a second stop, a late
  // engine failure and a delayed start all return early.
  Tag = 1;
  close();
  // A failure that ended the recording was told already.
  QString text = AWhy;
  // The caller's reason comes first and the end failure follows on a line of its own. With
  // neither, no message appears.
  if (FEndFailure != 0 && !FFailed)
    text += (text.isEmpty() ? QString() : QStringLiteral("\r")) + RecordingEndFailureText(FEndFailure);
  if (!text.isEmpty()) Message(this, text, MB_OK, MB_ICONHAND);
}

void TKRecorder::EndWithNothingRecorded() {
  Marker(QStringLiteral("Recorder Stop Before Start"));
  // A start still waiting for its delay finds this flag cleared and returns without creating
  // engines.
  FStartPending = false;
  StopRecording();
  // Deleted only after StopRecording has released the engines, because DeleteTempFiles leaves
  // locked files alone.
  DeleteTempFiles();
  // no question: there is nothing to lose
  FClosing = true;
  close();
}

void TKRecorder::NoteEndFailure(const IKSessionEngine* AEngine) {
  // The end of a file (the encoder's last flush, its finishing) fails after the last message.
  HRESULT code = 0;
  // Called between an engine's Stop and its release. If reading the code throws, it stays 0, which
  // counts as no failure.
  Guarded([&] { code = AEngine->FailureCode(); });
  // The first failure in stopping order wins: if the screen ends well and both the camera and the
  // microphone fail, the camera's code is the one told.
  if (FEndFailure == 0) FEndFailure = code;
}

void TKRecorder::DeleteTempFiles() {
  // Only what this session's engines were told to write: never a file of the user's.
  for (const QString& file : std::as_const(FSessionFiles)) {
    try {
      // A listed name may never have become a file, since the names are noted when the engines are
      // set up.
      if (QFileInfo::exists(file) && !IsFileLocked(file)) QFile::remove(file);
    } catch (...) {
      return;
    }
  }
}
