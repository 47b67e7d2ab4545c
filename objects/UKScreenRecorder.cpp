/*
 * Adds a mouse pointer track and click sounds to the picture and sound that TKVideo handles.
 * LoadMedia takes a finished recording into the project by renaming its files; OpenMedia reads the
 * cursor track, and its reader serves both the preview and the export. PlayAudio looks for a click
 * at the current media time and sounds it through one player, while AddAudioToVideoExporter walks
 * the track's clicks and queues those that the cursor settings allow. A missing track or click
 * sound leaves the video itself working.
 */
#include "objects/UKScreenRecorder.h"

#include <QFileInfo>
#include <algorithm>
#include <exception>

#include "foundation/UKDX12Base.h"
#include "foundation/UKFolders.h"
#include "foundation/UKServer.h"
#include "foundation/UKSettings.h"
#include "media/UAudioPlayer.h"
#include "media/UKAudioExporter.h"
#include "model/UKPaintModels.h"
#include "model/UKProject.h"
#include "objects/UKMediaFiles.h"
#include "platform/media/MediaSourceReader.h"
#include "properties/UCursorReader.h"
#include "properties/UKPropCursor.h"

namespace {

// The first sample of a list sorted by time whose Time is after ATime.
TCursorArray::const_iterator After(const TCursorArray& ASamples, size_t ACount, int ATime) {
  return std::upper_bound(ASamples.begin(), ASamples.begin() + ptrdiff_t(ACount), ATime,
                          [](int t, const TCursorRecord& r) { return t < r.Time; });
}

// Where a scan over samples sorted by time starts: the last one at or before ATime, else the first.
size_t StartIndex(const TCursorArray& ASamples, size_t ACount, int ATime) {
  // With samples at 0, 20 and 40 ms and ATime 25, After finds index 2 and the scan starts at index
  // 1; a time before the first sample starts at 0.
  const auto after = After(ASamples, ACount, ATime);
  return after == ASamples.begin() ? 0 : size_t(after - ASamples.begin()) - 1;
}

}  // namespace

uint32_t ClickAtFrame(const TCursorReader& AReader, int ATime) {
  const TCursorArray& samples = AReader.Cursors();
  // The reader's own count is used only as far as the array goes, and a negative one counts as
  // zero.
  const size_t n = std::min(samples.size(), size_t(std::max(AReader.NrCursors(), 0)));
  if (n == 0) return 0;
  const size_t s = StartIndex(samples, n, ATime);
  for (size_t i = s; i + 1 < n; ++i) {
    const uint32_t b = samples[i].Buttons;
    if (b == LeftClickButtons || b == RightClickButtons) return b;
    if (int64_t(samples[i].Time) - samples[s].Time > 34) break;
  }
  return 0;
}

TKScreenRecorder::TKScreenRecorder(TKProject* AProject, TKObjectType AObjectType) : TKVideo(AProject, AObjectType) {
  FObjectName = QStringLiteral("Screen Recording ") + QString::number(FObjectId);
  const QString click = JoinPath(CursorFolder, QStringLiteral("click.wav"));
  // Without the file no player is made, so the methods below test FAudioPlayerClick before they
  // use it.
  if (!CursorFolder.isEmpty() && QFileInfo(click).isFile()) {
    FAudioPlayerClick = std::make_unique<TAudioPlayer>();
    // The callback captures this, so the player must not outlive the object.
    FAudioPlayerClick->OnPosition = [this](TAudioPlayer* ASender, int64_t APosition) {
      OnAudioPlayerPositionEvent(ASender, APosition);
    };
    FAudioPlayerClick->SetFile(click, 0, 0, MF_SOURCE_READER_FIRST_AUDIO_STREAM);
  }
}

TKScreenRecorder::~TKScreenRecorder() {
  FCursorBitmap.reset();
  FAudioPlayerClick.reset();
  FreeCursorReader();
}

void TKScreenRecorder::FreeCursorReader() {
  // CursorReader is a plain pointer to what FCursorReader owns, so it is cleared before the reader
  // is freed.
  CursorReader = nullptr;
  FCursorReader.reset();
  FCursorStamp = TKFileStamp();
}

bool TKScreenRecorder::LoadMedia(const QString&, int& AWidth, int& AHeight, const QString& AAudioFileName) {
  if (!FProject) return false;
  const QString folder = FProject->TempFolder;
  QString source = JoinPath(folder, QStringLiteral("screen.qvf"));
  if (!QFileInfo(source).isFile()) source = JoinPath(folder, QStringLiteral("screen.mp4"));
  SaveLastStep(Settings, FProject, QStringLiteral("LoadMedia_") + QFileInfo(source).fileName());
  if (!QFileInfo(source).isFile()) return false;
  bool result = false;
  try {
    // One prefix serves the video, cursor and sound files, which keeps the names of a recording
    // together.
    const QString prefix = MediaPrefix(*this);
    const QString media = prefix + QFileInfo(source).fileName();
    // Each name is stored only after its file has moved, so a failed move leaves the field as it
    // was.
    if (MoveReplacing(source, JoinPath(folder, media))) {
      FMediaName = media;
      // A recording whose cursor track is missing keeps its picture and sound.
      const QString track = JoinPath(folder, QStringLiteral("screen.qcf"));
      if (QFileInfo(track).isFile()) {
        const QString cursor = prefix + QStringLiteral("screen.qcf");
        if (MoveReplacing(track, JoinPath(folder, cursor))) FCursorName = cursor;
      }
      if (!AAudioFileName.isEmpty() && QFileInfo(AAudioFileName).isFile()) {
        const QString audio = prefix + QFileInfo(AAudioFileName).fileName();
        if (MoveReplacing(AAudioFileName, JoinPath(folder, audio))) FAudioName = audio;
      }
      if (OpenMediaAtOnce() && FMediaBitmap) {
        TakeMediaSize(AWidth, AHeight);
        result = true;
      }
    }
  } catch (const std::exception&) {
    result = false;
  }
  SaveLastStep(Settings, FProject,
               QStringLiteral("OpenMedia_") + FMediaName + QStringLiteral("_End") + (result ? QLatin1Char('1') : QLatin1Char('0')));
  return result;
}

bool TKScreenRecorder::OpenMedia() {
  const bool ok = TKVideo::OpenMedia();
  if (!ok) return false;
  // A name that is not plain, or a missing file, gives Size -1 and so counts as no track.
  const TKFileStamp stamp = FProject && IsPlainName(FCursorName)
                                ? FileStampOf(JoinPath(FProject->TempFolder, FCursorName))
                                : TKFileStamp();
  // The same track, unchanged (an undo or redo read the object back): it stays open.
  if (FCursorReader && SameFile(stamp, FCursorStamp)) return ok;
  FCursorBitmap.reset();
  FreeCursorReader();
  if (stamp.Size >= 0) {
    try {
      FCursorReader = std::make_unique<TCursorReader>();
      // Stored before OpenFile, so a track whose opening throws still matches next time and is not
      // read again until it changes.
      FCursorStamp = stamp;
      // A damaged track leaves the reader empty: the video shows without a pointer.
      FCursorReader->OpenFile(stamp.Path, 0);
      // Set only once OpenFile has returned; after an exception there it stays null.
      CursorReader = FCursorReader.get();
      if (!FCursorReader->Pointers().empty())
        CreateCursorBitmap(int(FCursorReader->Pointers()[0].Width), int(FCursorReader->Pointers()[0].Height));
    } catch (const std::exception&) {
    }
  }
  return ok;
}

void TKScreenRecorder::CreateCursorBitmap(int AWidth, int AHeight) {
  if (AWidth <= 0 || AHeight <= 0 || AWidth > MaxBitmapSide || AHeight > MaxBitmapSide) {
    FCursorBitmap.reset();
    return;
  }
  if (FCursorBitmap) {
    const D2D1_SIZE_U px = FCursorBitmap->GetPixelSize();
    if (int(px.width) == AWidth && int(px.height) == AHeight) return;
  }
  FCursorBitmap.reset();
  if (!D2DContext) return;
  D2D1_BITMAP_PROPERTIES1 props;
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  // No pixels are supplied; the pitch is four bytes a pixel, 128 for a width of 32.
  FCursorBitmap =
      D2DContext->CreateBitmap(D2D1_SIZE_U{uint32_t(AWidth), uint32_t(AHeight)}, nullptr, uint32_t(AWidth) * 4, props);
}

void TKScreenRecorder::PlayAudio() {
  TKVideo::PlayAudio();
  TAudioPlayer* click = FAudioPlayerClick.get();
  if (!click) return;
  const int32_t p = TimelinePlayHead(FTimePosition);
  if (click->Running()) {
    // A click that is sounding is not restarted.
    if (p > FTimeEnd) click->Stop();
    return;
  }
  if (p < FTimeStart || p > FTimeEnd || !FCursorReader) return;
  const uint32_t button = ClickAtFrame(*FCursorReader, GetMediaTime(FTimePosition));
  if (button == 0) return;
  auto* cursor = GetPropertyAs<TKPropCursor>(ptCursor, false);
  if (!cursor || !cursor->GetChecked()) return;
  const bool left = button == LeftClickButtons;
  if (left ? !cursor->LSChecked() : !cursor->RSChecked()) return;
  // The player may still stand where the last click ended, so it is stopped and rewound before
  // each new one.
  click->Stop();
  click->SetPosition(0);
  click->SetVolume((left ? cursor->LSVolume() : cursor->RSVolume()) / 100);
  click->Play();
}

void TKScreenRecorder::OnAudioPlayerPositionEvent(TAudioPlayer*, int64_t) {
  // The first report ends the click, which also lets the next one start.
  if (FAudioPlayerClick) FAudioPlayerClick->Stop();
}

void TKScreenRecorder::StopAudio() {
  TKVideo::StopAudio();
  if (FAudioPlayerClick) FAudioPlayerClick->Stop();
}

void TKScreenRecorder::AddAudioToVideoExporter(TKAudioExporter* AExporter) {
  TKVideo::AddAudioToVideoExporter(AExporter);
  if (!AExporter || !FCursorReader) return;
  const TCursorArray& clicks = FCursorReader->Clicks();
  const size_t n = std::min(clicks.size(), size_t(std::max(FCursorReader->NrClicks(), 0)));
  if (n == 0) return;
  // The end in media time is the earlier of the out-point and the bar's end. With media from 1000
  // to 9000 and a bar from 2000 to 5000 it is min(9000, 4000) = 4000.
  const int64_t end = std::min<int64_t>(FMediaEnd, int64_t(FMediaStart) + FTimeEnd - FTimeStart);
  for (size_t i = StartIndex(clicks, n, FMediaStart); i < n; ++i) {
    const TCursorRecord& c = clicks[i];
    if (c.Time > end) break;
    // StartIndex may return the sample just before the in-point, which must not be heard.
    if (c.Time < FMediaStart) continue;
    if (c.Buttons != LeftClickButtons && c.Buttons != RightClickButtons) continue;
    // The cursor settings are looked up at the click's time within the clip, so they may differ
    // from one click to the next.
    const auto* cursor = dynamic_cast<const TKPropCursor*>(GetCursorPropertyAtTime(c.Time - FMediaStart));
    if (!cursor || !cursor->GetChecked()) continue;
    const bool left = c.Buttons == LeftClickButtons;
    if (left ? !cursor->LSChecked() : !cursor->RSChecked()) continue;
    // A click at media time 1500 in a clip that starts at 2000 with in-point 1000 falls at 2500
    // ms, which is frame 75.
    const int64_t frame = (int64_t(c.Time) + FTimeStart - FMediaStart) * 30 / 1000;
    AExporter->AddMouseClickSound(uint32_t(std::max<int64_t>(frame, 0)),
                                  (left ? cursor->LSVolume() : cursor->RSVolume()) / 100);
  }
}
