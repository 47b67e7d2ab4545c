/*
 * Exercises the life of the numbered working folders under TempRootFolder, from the choice of the
 * root to locking, finding leftovers and deleting, and then the recent lists, file names and
 * fallback folders. The tests work on real files below Home and on shared globals such as
 * TempRootFolder, Settings and FirstInstance. Most folder tests build a layout with MakeFolders,
 * NewTempProjectFolder and Touch, run one operation and then look at what is left on disk. A
 * changed TempStorageFolder has its effect on TempRootFolder only once SetUpTempRootFolder has run
 * again.
 */
#include "FoundationFixture.h"

#include <QDir>
#include <QFile>
#include <QThreadPool>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/HandOff.h"

namespace {
// Names are appended directly, so TempRootFolder must end in a slash. A nested name such as
// "3/sub" makes both levels. A failed assertion ends only this helper, and the calling test goes
// on.
void MakeFolders(const QStringList& ANames) {
  for (const QString& n : ANames) ASSERT_TRUE(QDir().mkpath(TempRootFolder + n));
}
// Leaves exactly one byte, "x", which the samples test later reads back to prove that a file was
// not overwritten.
void Touch(const QString& AFile) { ASSERT_TRUE(WriteBytes(AFile, "x")); }

// Slots are numbered from 1 and element 0 is skipped, so index n of the returned list is slot n +
// 1.
QStringList Slots(const TShortString (&AList)[11]) {
  QStringList out;
  for (int i = 1; i <= 10; ++i) out << AList[i].Get();
  return out;
}
}  // namespace

class FoldersTest : public TFoundationTest {
protected:
  void SetUp() override {
    // The base set-up has to run first, because InitializeUKUtils puts its folders under Home.
    TFoundationTest::SetUp();
    InitializeUKUtils();
  }
};

TEST_F(FoldersTest, InitializeCreatesTheUsersFoldersAndAPrivateWorkingRoot) {
  const QString docs = Home->Path() + QStringLiteral("/Documents/Orlendra");
  EXPECT_EQ(DocumentsFolder, docs);
  for (const char* sub : {"/Projects/", "/Videos/", "/Recordings/", "/Images/"})
    EXPECT_TRUE(QDir(docs + QLatin1String(sub)).exists()) << sub;
  EXPECT_EQ(TempRootFolder, Home->Path() + QStringLiteral("/.cache/Orlendra/ORQTemp/"));
  EXPECT_TRUE(QDir(TempRootFolder).exists());
  // The mask leaves just the read and write bits of group and others, and an empty result means
  // that none of them is set.
  EXPECT_EQ(QFileInfo(TempRootFolder).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup |
                                                       QFile::WriteGroup),
            QFileDevice::Permissions());
  EXPECT_TRUE(DepotFolder.endsWith(QStringLiteral("/Depot/")));
  EXPECT_NE(Settings.StartTick, 0u);
}

TEST_F(FoldersTest, AStorageFolderThatCannotBeUsedFallsBackToTheCacheFolder) {
  const QString file = Home->File(QStringLiteral("not-a-folder"));
  Touch(file);
  // Nothing can be created below a plain file, so this setting forces the fallback.
  Settings.TempStorageFolder.Set(file);
  SetUpTempRootFolder();
  EXPECT_EQ(TempRootFolder, GetTempFolder() + QStringLiteral("ORQTemp/"));

  // The setting may be stored before its folder exists, since the folder is needed only when
  // SetUpTempRootFolder runs. The slash at the end must not be doubled in the resulting root.
  Settings.TempStorageFolder.Set(Home->File(QStringLiteral("big-disk/")));
  ASSERT_TRUE(QDir().mkpath(Home->File(QStringLiteral("big-disk"))));
  SetUpTempRootFolder();
  EXPECT_EQ(TempRootFolder, Home->File(QStringLiteral("big-disk/ORQTemp/")));
}

TEST_F(FoldersTest, NewWorkingFoldersTakeTheFirstFreeNumberAndNeverRepeatInARun) {
  // The gap between 2 and 10 shows that the first free number is taken, here 3, and not the
  // highest number plus one.
  MakeFolders({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("10")});
  EXPECT_EQ(NewTempProjectFolder(), TempRootFolder + QStringLiteral("3/"));
  // With folder 3 gone its number looks free on disk, yet the next call gives 4: a number handed
  // out in this run is not used again, so an old path cannot come to mean a new project.
  ASSERT_TRUE(QDir(TempRootFolder + QStringLiteral("3")).removeRecursively());
  EXPECT_EQ(NewTempProjectFolder(), TempRootFolder + QStringLiteral("4/"));
  EXPECT_EQ(NewTempProjectFolder(), TempRootFolder + QStringLiteral("5/"));
  EXPECT_EQ(ListSubfolders(TempRootFolder),
            (QStringList{"1", "10", "2", "4", "5"}));  // text order, as the listing gives it
}

TEST_F(FoldersTest, TheFirstFolderHoldingAProjectsFilesIsTheLeftover) {
  EXPECT_EQ(FindLeftoverTempProject(), QString());
  // Folders are searched in text order: 1, 10, 2. Folder 1 is empty, so 10 is the first one with a
  // project file and wins over 2.
  MakeFolders({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("10")});
  Touch(TempRootFolder + QStringLiteral("2/project.xml"));
  Touch(TempRootFolder + QStringLiteral("10/project.xml"));
  EXPECT_EQ(FindLeftoverTempProject(), TempRootFolder + QStringLiteral("10/"));

  QDir(TempRootFolder + QStringLiteral("10")).removeRecursively();
  QDir(TempRootFolder + QStringLiteral("2")).removeRecursively();
  Touch(TempRootFolder + QStringLiteral("1/screen.qcf"));  // a recording's cursor track alone counts
  EXPECT_EQ(FindLeftoverTempProject(), TempRootFolder + QStringLiteral("1/"));
  Touch(TempRootFolder + QStringLiteral("1/other.txt"));

  // A second instance leaves the folders of the first alone.
  FirstInstance = false;
  EXPECT_EQ(FindLeftoverTempProject(), QString());
}

TEST_F(FoldersTest, AFolderInUseByARunningInstanceIsNeverTakenAsALeftover) {
  MakeFolders({QStringLiteral("1"), QStringLiteral("2")});
  Touch(TempRootFolder + QStringLiteral("1/project.xml"));
  Touch(TempRootFolder + QStringLiteral("2/project.xml"));

  // Another instance (a child process) holds folder 1 until it is told to end.
  int toChild[2];
  // One pipe for each direction: the child reports on fromChild that it holds the lock, and the
  // parent tells it on toChild to end.
  int fromChild[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(fromChild), 0);
  // A real second process is needed, because a lock taken by the test itself would only show the
  // case of a folder in use by this instance.
  const pid_t child = fork();
  if (child == 0) {
    const bool ok = LockTempFolder(TempRootFolder + QStringLiteral("1/"));
    char c = ok ? 1 : 0;
    [[maybe_unused]] ssize_t n = write(fromChild[1], &c, 1);
    // Blocks until the parent writes, which keeps the process and therefore its lock alive during
    // the parent's checks.
    n = read(toChild[0], &c, 1);
    // Leaves without running destructors or the fixture's clean-up, which would otherwise act on
    // the home folder the parent is still using.
    _exit(0);
  }
  char c = 0;
  // Waits for the child's report. Without it the parent could search before folder 1 is locked.
  // The byte is 1 only if the lock was obtained.
  ASSERT_EQ(read(fromChild[0], &c, 1), 1);
  ASSERT_EQ(c, 1);
  EXPECT_EQ(FindLeftoverTempProject(), TempRootFolder + QStringLiteral("2/"));

  // Nor is a folder this instance uses itself.
  ASSERT_TRUE(LockTempFolder(TempRootFolder + QStringLiteral("2/")));
  // Folder 1 is held by the child and folder 2 by this process, so no leftover remains although
  // both contain a project file.
  EXPECT_EQ(FindLeftoverTempProject(), QString());

  // The value of the byte does not matter; its arrival ends the child's read.
  [[maybe_unused]] ssize_t n = write(toChild[1], &c, 1);
  int status = 0;
  // The child must have ended before the next search, since its lock lasts as long as the process
  // does.
  waitpid(child, &status, 0);
  EXPECT_EQ(FindLeftoverTempProject(), TempRootFolder + QStringLiteral("1/"));  // its instance has ended
  UnlockTempFolder(TempRootFolder + QStringLiteral("2/"));
}

TEST_F(FoldersTest, OnlyEmptyWorkingFoldersAreRemovedAndOnlyByTheFirstInstance) {
  // Three cases: 1 is empty, 2 will get a file, and 3 holds nothing but an empty subfolder, which
  // is enough to keep it.
  MakeFolders({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3/sub")});
  Touch(TempRootFolder + QStringLiteral("2/mic.m4a"));
  // Takes number 4, the first free one, and marks the folder as in use.
  const QString inUse = NewTempProjectFolder();  // empty, but its project is open
  FirstInstance = false;
  RemoveEmptyTempFolders();
  EXPECT_EQ(ListSubfolders(TempRootFolder).size(), 4);
  FirstInstance = true;
  RemoveEmptyTempFolders();
  // Only 1 goes. Folder 4 is just as empty, but it is in use.
  EXPECT_EQ(ListSubfolders(TempRootFolder), (QStringList{"2", "3", "4"}));
  // The text is "_F" followed by the number of working folders, here 2, 3 and 4.
  EXPECT_EQ(CountTempFolders(), QStringLiteral("_F3"));
  DeleteUnlockedFiles(inUse);  // closing its project frees it
  EXPECT_FALSE(QDir(inUse).exists());
  EXPECT_FALSE(IsTempFolderInUse(inUse));
}

TEST_F(FoldersTest, DeletingAWorkingFolderKeepsAFileInUseAndTheFolderThatHoldsIt) {
  const QString folder = NewTempProjectFolder();
  Touch(folder + QStringLiteral("a.mp4"));
  Touch(folder + QStringLiteral("held.qvf"));
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("sub")));
  Touch(folder + QStringLiteral("sub/b.png"));
  QFile held(folder + QStringLiteral("held.qvf"));
  // The open handle is what makes held.qvf a file in use, so it has to stay open across the first
  // delete.
  ASSERT_TRUE(held.open(QIODevice::ReadWrite));

  DeleteUnlockedFiles(folder);
  EXPECT_TRUE(QFile::exists(folder + QStringLiteral("held.qvf")));
  EXPECT_FALSE(QFile::exists(folder + QStringLiteral("a.mp4")));
  EXPECT_FALSE(QDir(folder + QStringLiteral("sub")).exists());
  held.close();

  // With the handle closed, the same call finishes the job and removes the last file and then the
  // folder.
  DeleteUnlockedFiles(folder);
  EXPECT_FALSE(QDir(folder).exists());
  DeleteUnlockedFiles(TempRootFolder);
  EXPECT_TRUE(QDir(TempRootFolder).exists());  // the root itself stays
}

TEST_F(FoldersTest, TheWorkingRootIsTakenOnlyAsARealFolderOfTheUserThatOnlyTheUserMayEnter) {
  const QString fallback = GetTempFolder() + QStringLiteral("ORQTemp/");
  const QString outside = Home->File(QStringLiteral("outside"));
  // Folder 7 outside looks just like a leftover project. If a link to this place were followed, it
  // would be found or deleted, and the last check of the test would fail.
  ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/7")));
  Touch(outside + QStringLiteral("/7/project.xml"));
  // Gives the permission bits of the entry itself, or -1 if it does not exist. The trailing slash
  // has to go, because with it lstat would follow a link to its target.
  const auto mode = [](const QString& AFolder) {
    struct stat st {};
    return ::lstat(QFile::encodeName(ExcludeTrailingPathDelimiter(AFolder)).constData(), &st) == 0
               ? int(st.st_mode & 07777)
               : -1;
  };

  // A leftover link in the storage folder's place of the root.
  const QString linked = Home->File(QStringLiteral("linked"));
  ASSERT_TRUE(QDir().mkpath(linked));
  ASSERT_TRUE(QFile::link(outside, linked + QStringLiteral("/ORQTemp")));
  Settings.TempStorageFolder.Set(linked);
  SetUpTempRootFolder();
  EXPECT_EQ(TempRootFolder, fallback);

  // A real folder of the user with wider rights is taken, with the owner's rights alone.
  const QString open = Home->File(QStringLiteral("open"));
  ASSERT_TRUE(QDir().mkpath(open + QStringLiteral("/ORQTemp")));
  // The mode is set explicitly, since the one mkpath gives depends on the umask of the process.
  ASSERT_EQ(::chmod(QFile::encodeName(open + QStringLiteral("/ORQTemp")).constData(), 0755), 0);
  Settings.TempStorageFolder.Set(open);
  SetUpTempRootFolder();
  EXPECT_EQ(TempRootFolder, open + QStringLiteral("/ORQTemp/"));
  EXPECT_EQ(mode(TempRootFolder), 0700);

  // Another user's folder is not taken (only root can make one here).
  if (::geteuid() == 0) {
    const QString foreign = Home->File(QStringLiteral("foreign"));
    ASSERT_TRUE(QDir().mkpath(foreign + QStringLiteral("/ORQTemp")));
    ASSERT_EQ(::chown(QFile::encodeName(foreign + QStringLiteral("/ORQTemp")).constData(), 65534, 65534), 0);
    Settings.TempStorageFolder.Set(foreign);
    SetUpTempRootFolder();
    EXPECT_EQ(TempRootFolder, fallback);
  }

  // When both places are links, a new private root of this run is made.
  ASSERT_TRUE(QDir(fallback).removeRecursively());
  ASSERT_TRUE(QFile::link(outside, ExcludeTrailingPathDelimiter(fallback)));
  Settings.TempStorageFolder.Set(linked);
  SetUpTempRootFolder();
  // Only the start of the name is checked, because the rest is chosen during the run.
  EXPECT_TRUE(TempRootFolder.startsWith(GetTempFolder() + QStringLiteral("ORQTemp-"))) << TempRootFolder.toStdString();
  EXPECT_EQ(mode(TempRootFolder), 0700);
  EXPECT_TRUE(NewTempProjectFolder().startsWith(TempRootFolder));

  // A root that turns into a link after the start is neither used nor cleaned.
  Settings.TempStorageFolder.Set(open);
  SetUpTempRootFolder();
  // SetUpTempRootFolder has already accepted this folder, so from here on only a fresh check at
  // the time of use can notice the swap.
  ASSERT_TRUE(QDir(TempRootFolder).removeRecursively());
  ASSERT_TRUE(QFile::link(outside, ExcludeTrailingPathDelimiter(TempRootFolder)));
  EXPECT_FALSE(IsTempRootFolderSafe(TempRootFolder));
  // An empty result stands for failure; a path here would mean that a folder had been made in the
  // link's target.
  EXPECT_EQ(NewTempProjectFolder(), QString());
  EXPECT_EQ(FindLeftoverTempProject(), QString());
  RemoveEmptyTempFolders();
  // Through the link this path leads to outside/7, so deleting has to check the root as well as
  // the folder it is given.
  DeleteUnlockedFiles(TempRootFolder + QStringLiteral("7/"));
  EXPECT_TRUE(QFile::exists(outside + QStringLiteral("/7/project.xml")));
}

TEST_F(FoldersTest, DeletingFollowsNoLinkAndTakesOnlyNumberedWorkingFolders) {
  const QString outside = Home->File(QStringLiteral("outside"));
  ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/deep")));
  Touch(outside + QStringLiteral("/keep.txt"));
  Touch(outside + QStringLiteral("/deep/keep.txt"));
  Touch(outside + QStringLiteral("/project.xml"));
  const QStringList kept = {QStringLiteral("/keep.txt"), QStringLiteral("/deep/keep.txt"),
                            QStringLiteral("/project.xml")};

  // A working folder holding links to the outside, also one level down.
  const QString folder = NewTempProjectFolder();
  Touch(folder + QStringLiteral("a.mp4"));
  ASSERT_TRUE(QFile::link(outside + QStringLiteral("/keep.txt"), folder + QStringLiteral("file-link")));
  ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("folder-link")));
  ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("sub")));
  ASSERT_TRUE(QFile::link(outside + QStringLiteral("/deep"), folder + QStringLiteral("sub/deep-link")));
  // The folder can vanish only if the links in it are removed too, while the files they point to
  // have to stay.
  DeleteUnlockedFiles(folder);
  EXPECT_FALSE(QFileInfo::exists(folder));
  for (const QString& f : kept) EXPECT_TRUE(QFile::exists(outside + f)) << f.toStdString();

  // Links, folders without a number and folders elsewhere are not the program's working folders.
  ASSERT_TRUE(QFile::link(outside, TempRootFolder + QStringLiteral("6")));
  ASSERT_TRUE(QDir().mkpath(TempRootFolder + QStringLiteral("notes")));
  Touch(TempRootFolder + QStringLiteral("notes/project.xml"));
  EXPECT_EQ(FindLeftoverTempProject(), QString());
  RemoveEmptyTempFolders();
  // The third path is a real folder that does not lie under the root at all.
  for (const QString& f :
       QStringList{TempRootFolder + QStringLiteral("6/"), TempRootFolder + QStringLiteral("notes/"), outside})
    DeleteUnlockedFiles(f);
  EXPECT_TRUE(QFileInfo(TempRootFolder + QStringLiteral("6")).isSymLink());
  EXPECT_TRUE(QFile::exists(TempRootFolder + QStringLiteral("notes/project.xml")));
  for (const QString& f : kept) EXPECT_TRUE(QFile::exists(outside + f)) << f.toStdString();
}

TEST_F(FoldersTest, RecentListsKeepTheNewestFirstAndMatchWithoutRegardToCase) {
  TKSettings s{};
  // Adds /p/10.orq first and /p/1.orq last, so afterwards slot n holds /p/n.orq.
  for (int i = 1; i <= 10; ++i) AddRecentProject(s, QStringLiteral("/p/%1.orq").arg(11 - i));
  EXPECT_EQ(Slots(s.RecentProjects).first(), QStringLiteral("/p/1.orq"));
  EXPECT_EQ(Slots(s.RecentProjects).last(), QStringLiteral("/p/10.orq"));

  AddRecentProject(s, QStringLiteral("/p/new.orq"));  // full: the oldest is dropped
  EXPECT_EQ(Slots(s.RecentProjects).first(), QStringLiteral("/p/new.orq"));
  EXPECT_EQ(Slots(s.RecentProjects).last(), QStringLiteral("/p/9.orq"));

  AddRecentProject(s, QStringLiteral("/P/4.ORQ"));  // slot 5 in another case moves to slot 1, as written now
  QStringList slots = Slots(s.RecentProjects);
  EXPECT_EQ(slots[0], QStringLiteral("/P/4.ORQ"));
  // The old spelling has to be gone, so that the same project is not listed twice. As the entry
  // only moved, nothing dropped out and /p/9.orq is still last.
  EXPECT_EQ(slots.filter(QStringLiteral("4.orq"), Qt::CaseInsensitive).size(), 1);
  EXPECT_EQ(slots[9], QStringLiteral("/p/9.orq"));

  // A name made of blanks leaves the list as it is.
  AddRecentProject(s, QStringLiteral("   "));
  EXPECT_EQ(Slots(s.RecentProjects), slots);

  // The list now starts /P/4.ORQ, /p/new.orq, /p/1.orq. Removing the third keeps the first two,
  // moves slots 4 to 10 up by one and leaves slot 10 empty.
  RemoveRecentProject(s, QStringLiteral("/p/1.ORQ"));  // slot 3
  const QStringList after = Slots(s.RecentProjects);
  EXPECT_EQ(after.mid(0, 2), slots.mid(0, 2));
  EXPECT_EQ(after.mid(2, 7), slots.mid(3, 7));
  EXPECT_EQ(after[9], QString());
}

TEST_F(FoldersTest, AnOutputFolderThatIsGoneFallsBackToTheRecreatedDefault) {
  const QString mine = Home->File(QStringLiteral("exports/"));
  ASSERT_TRUE(QDir().mkpath(mine));
  AddVideosFolder(Settings, mine);
  EXPECT_EQ(GetVideosFolder(Settings), mine);

  QDir(mine).removeRecursively();
  // The default folder is removed as well, to show that the fallback makes it again and does not
  // just return its path.
  QDir(DefaultVideosFolder).removeRecursively();
  EXPECT_EQ(GetVideosFolder(Settings), DefaultVideosFolder);
  EXPECT_TRUE(QDir(DefaultVideosFolder).exists());
  // The folder fallen back to also becomes the newest entry of the list.
  EXPECT_EQ(Settings.VideosFolders[1].Get(), DefaultVideosFolder);
}

TEST_F(FoldersTest, RecentCaptureRectanglesSwapWithTheFrontOrPushTheOldestOut) {
  TKSettings s{};
  // Pushed from 9 down to 0, so the rectangle that starts at i ends up at index i. Unlike the name
  // lists, this one starts at index 0.
  for (int i = 9; i >= 0; --i) PushRecentRect(s, TRect{i, 0, i + 10, 10});
  EXPECT_EQ(s.RecentCaptureRects[0], (TRect{0, 0, 10, 10}));
  // A known rectangle trades places with the front: 5 goes to index 0 and 0 to index 5, and those
  // between do not move.
  PushRecentRect(s, TRect{5, 0, 15, 10});
  EXPECT_EQ(s.RecentCaptureRects[0], (TRect{5, 0, 15, 10}));
  EXPECT_EQ(s.RecentCaptureRects[5], (TRect{0, 0, 10, 10}));
  // Pushing the one already in front changes nothing.
  PushRecentRect(s, TRect{5, 0, 15, 10});
  EXPECT_EQ(s.RecentCaptureRects[5], (TRect{0, 0, 10, 10}));
  // An unknown rectangle shifts the others down by one, so the one from index 8 lands at 9. Index
  // 10 stays empty, as ten entries are kept.
  PushRecentRect(s, TRect{100, 100, 200, 200});
  EXPECT_EQ(s.RecentCaptureRects[0], (TRect{100, 100, 200, 200}));
  EXPECT_EQ(s.RecentCaptureRects[9], (TRect{8, 0, 18, 10}));  // the old slot 9 is gone
  EXPECT_TRUE(s.RecentCaptureRects[10].IsEmpty());
}

TEST_F(FoldersTest, MediaNamesKeepOnlyLettersDigitsAndDots) {
  // The ü is dropped although it is a letter, so only unaccented ones pass.
  EXPECT_EQ(CleanFileName(QStringLiteral("My clip (2)ü.MP4")), QStringLiteral("Myclip2.MP4"));
  EXPECT_EQ(CleanFileName(QStringLiteral("../../etc/passwd")), QStringLiteral("....etcpasswd"));
}

TEST_F(FoldersTest, AGivenNameBecomesOneBareFileNameWithItsBlanks) {
  // Both kinds of slash become a hyphen and control characters vanish. A name that would mean a
  // folder, "." or "..", gives an empty string. The last case shows that this is decided after the
  // control characters are gone, since "\x01.." turns into ".." on the way.
  const std::pair<QString, QString> names[] = {
      {QStringLiteral("  My take "), QStringLiteral("  My take ")},
      {QStringLiteral("../../etc/passwd"), QStringLiteral("..-..-etc-passwd")},
      {QStringLiteral("a\\b"), QStringLiteral("a-b")},
      {QStringLiteral("tab\there\nnew") + QChar(0) + QChar(0x7F) + QChar(0x85), QStringLiteral("tabherenew")},
      {QStringLiteral(".."), QString()},
      {QStringLiteral("."), QString()},
      {QStringLiteral("\x01.."), QString()},
  };
  for (const auto& [given, bare] : names) EXPECT_EQ(BareFileName(given), bare) << given.toStdString();
}

TEST_F(FoldersTest, SamplesAreCopiedOnceWithoutOverwriting) {
  ASSERT_TRUE(QDir().mkpath(SamplesFolder));
  const QString sample = SamplesFolder + QStringLiteral("Sample - Contact.orq");
  // Remembers whether the sample was there before, so that the end of the test removes only a file
  // it made itself.
  const bool madeSample = !QFile::exists(sample);
  if (madeSample) Touch(sample);
  // This name is already taken in the projects folder, and its "x" must survive the copying.
  Touch(DefaultProjectsFolder + QStringLiteral("Sample - Interactivity.orq"));
  Settings.CopySamplesPending = true;
  CopySamples();
  EXPECT_FALSE(Settings.CopySamplesPending);
  // The copying runs on the thread pool, so the files can be checked only after its jobs are done.
  // The pending flag is already cleared when CopySamples returns.
  WaitForPoolJobs(*QThreadPool::globalInstance());
  EXPECT_TRUE(QFile::exists(DefaultProjectsFolder + QStringLiteral("Sample - Contact.orq")));
  EXPECT_EQ(ReadBytes(DefaultProjectsFolder + QStringLiteral("Sample - Interactivity.orq")), QByteArray("x"));
  if (madeSample) QFile::remove(sample);
}

TEST(JoinPathTest, OneSeparatorBetweenFolderAndNameWithOrWithoutATrailingOne) {
  // Several slashes at the joint shrink to one, and the root "/" keeps its own. An empty folder
  // adds no slash, which would turn a relative name into an absolute path. A slash at the end of
  // the name is kept.
  const struct {
    const char* Folder;
    const char* Name;
    const char* Path;
  } cases[] = {
      {"/home/u/Projects", "Untitled Project", "/home/u/Projects/Untitled Project"},
      {"/home/u/Projects/", "Untitled Project", "/home/u/Projects/Untitled Project"},
      {"/home/u/Projects//", "a.orq", "/home/u/Projects/a.orq"},
      {"/home/u/Projects/", "/a.orq", "/home/u/Projects/a.orq"},
      {"/", "a.orq", "/a.orq"},
      {"", "a.orq", "a.orq"},
      {"relative/dir", "a b ü.orq", "relative/dir/a b ü.orq"},
      {"/home/u/Depot/", "Icons/", "/home/u/Depot/Icons/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Folder) + " + " + c.Name);
    EXPECT_EQ(JoinPath(QString::fromUtf8(c.Folder), QString::fromUtf8(c.Name)), QString::fromUtf8(c.Path));
  }
}

TEST_F(FoldersTest, TheProjectsFolderThatIsGoneIsMadeAgainOrTheDocumentsFolderTakesItsPlace) {
  const QString mine = Home->File(QStringLiteral("my projects"));
  ASSERT_TRUE(QDir().mkpath(mine));
  Settings.ProjectsFolder.Set(mine);
  EXPECT_EQ(GetProjectsFolder(Settings), mine);

  // gone: the default one, made again
  ASSERT_TRUE(DefaultProjectsFolder.startsWith(Home->Path()));
  ASSERT_TRUE(QDir(mine).removeRecursively());
  ASSERT_TRUE(QDir(DefaultProjectsFolder).removeRecursively());
  EXPECT_EQ(GetProjectsFolder(Settings), DefaultProjectsFolder);
  EXPECT_TRUE(QFileInfo(DefaultProjectsFolder).isDir());

  // the default cannot be made (a file holds its name): the documents folder
  ASSERT_TRUE(QDir(DefaultProjectsFolder).removeRecursively());
  // A file under the folder's own name makes creating the folder fail, which leaves only the
  // documents folder.
  Touch(ExcludeTrailingPathDelimiter(DefaultProjectsFolder));
  EXPECT_EQ(GetProjectsFolder(Settings), DocumentsFolder);
  // nothing stored at all
  Settings.ProjectsFolder.Set(QString());
  // The file still blocks the default folder, so an empty setting ends at the documents folder
  // too.
  EXPECT_EQ(GetProjectsFolder(Settings), DocumentsFolder);
}
