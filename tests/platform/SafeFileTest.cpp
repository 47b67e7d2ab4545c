// The safe writer: copies and writes in order, a full disk that keeps the old file, the rights of
// the file it replaces, and its temporary files, which carry a name of their own so that those of a
// killed writer can be found and removed while those being written are kept.

#include "TestSupport.h"
#include "platform/SafeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QStringList Temporaries(const QString& AFolder) {
  QStringList names;
  for (const QString& name : QDir(AFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
    if (IsSafeFileTemporaryName(name)) names << name;
  return names;
}

// A child process that opens a writer for ATarget, writes more than the writer gathers in memory,
// tells its temporary name and is killed. Returns that name; the child is reaped, so its process id
// belongs to no running process.
QString TemporaryOfAKilledWriter(const QString& ATarget, pid_t& AChild) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  AChild = ::fork();
  if (AChild == 0) {
    ::close(pipeFds[0]);
    TSafeFileWriter w;
    if (w.Open(ATarget) && w.Write(QByteArray(200 * 1024, 'k'))) {
      const QByteArray name = QFile::encodeName(w.TemporaryName());
      if (::write(pipeFds[1], name.constData(), size_t(name.size())) == name.size()) ::raise(SIGKILL);
    }
    _exit(1);
  }
  ::close(pipeFds[1]);
  QByteArray name;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) name.append(buffer, n);
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(AChild, &status, 0);
  if (!WIFSIGNALED(status)) return {};
  return QFile::decodeName(name);
}

}  // namespace

// Copies between files go through the kernel where they can and through memory where not (a
// memory file to a disk file is such a pair); either way Write and CopyFrom interleave in order and
// a disk that fills up mid-copy leaves the old file whole.
TEST(SafeFileTest, CopiesInterleaveWithWritesAndAFailedCopyKeepsTheOldFile) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QByteArray data(3 << 20, Qt::Uninitialized);
  for (int i = 0; i < data.size(); ++i) data[i] = char((uint32_t(i) * 7919u) >> 5);
  const QString sourceName = dir.filePath(QStringLiteral("source.bin"));
  ASSERT_TRUE(WriteBytes(sourceName, data));
  const int fileFd = ::open(QFile::encodeName(sourceName).constData(), O_RDONLY);
  const int memoryFd = memfd_create("source", 0);
  ASSERT_GE(fileFd, 0);
  ASSERT_GE(memoryFd, 0);
  ASSERT_EQ(::write(memoryFd, data.constData(), size_t(data.size())), data.size());

  for (const int fd : {fileFd, memoryFd}) {
    SCOPED_TRACE(fd == fileFd ? "from a file" : "from memory");
    const QString target = dir.filePath(QStringLiteral("target.bin"));
    ASSERT_TRUE(WriteBytes(target, "old"));
    TSafeFileWriter w;
    ASSERT_TRUE(w.Open(target));
    EXPECT_TRUE(w.Write("head", 4));
    EXPECT_TRUE(w.CopyFrom(fd, 100, data.size() - 200));
    EXPECT_TRUE(w.Write("mid", 3));
    EXPECT_TRUE(w.CopyFrom(fd, 0, 10));
    EXPECT_FALSE(w.CopyFrom(fd, data.size() - 5, 10));  // past the end of the source
    w.Cancel();
    EXPECT_EQ(ReadBytes(target), QByteArray("old"));

    ASSERT_TRUE(w.Open(target));
    EXPECT_TRUE(w.Write("head", 4));
    EXPECT_TRUE(w.CopyFrom(fd, 100, data.size() - 200));
    EXPECT_TRUE(w.Write("mid", 3));
    EXPECT_TRUE(w.CopyFrom(fd, 0, 10));
    ASSERT_TRUE(w.Commit());
    EXPECT_EQ(ReadBytes(target), "head" + data.mid(100, data.size() - 200) + "mid" + data.left(10));

    SetSafeFileFaultForTests(QStringLiteral("target.bin"), 1000);
    ASSERT_TRUE(w.Open(target));
    EXPECT_FALSE(w.CopyFrom(fd, 0, data.size()));
    EXPECT_EQ(w.ErrorString(), QStringLiteral("No space left on device"));
    EXPECT_FALSE(w.Commit());
    SetSafeFileFaultForTests(QString(), 0);
    EXPECT_EQ(ReadBytes(target).size(), data.size() - 200 + 17);
  }
  ::close(fileFd);
  ::close(memoryFd);
}

TEST(SafeFileTest, TemporariesOfKilledWritersAreRemovedAndThoseBeingWrittenAreKept) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString target = dir.filePath(QStringLiteral("clip.mp4"));
  ASSERT_TRUE(WriteBytes(target, "old"));

  pid_t child = 0;
  const QString killed = TemporaryOfAKilledWriter(target, child);
  ASSERT_FALSE(killed.isEmpty());
  const QString killedName = QFileInfo(killed).fileName();
  qint64 process = 0;
  ASSERT_TRUE(IsSafeFileTemporaryName(killedName, &process)) << killedName.toStdString();
  EXPECT_EQ(process, child);
  EXPECT_TRUE(killedName.startsWith(QStringLiteral("clip.mp4.orltmp-"))) << killedName.toStdString();
  EXPECT_EQ(QFileInfo(killed).size(), 200 * 1024);

  // Being written by this process.
  TSafeFileWriter live;
  ASSERT_TRUE(live.Open(dir.filePath(QStringLiteral("live.bin"))));
  ASSERT_TRUE(live.Write("x", 1));
  // Named for a process that is gone but held by a writer (one whose process id is seen otherwise
  // from here, in another namespace).
  const QString held = dir.filePath(QStringLiteral("held.bin.orltmp-%1-Abc123").arg(child));
  ASSERT_TRUE(WriteBytes(held, "held"));
  const int heldFd = ::open(QFile::encodeName(held).constData(), O_RDONLY);
  ASSERT_GE(heldFd, 0);
  ASSERT_EQ(::flock(heldFd, LOCK_EX), 0);
  // Files of the user that only look alike, and a folder of the same pattern.
  const QStringList alike = {QStringLiteral("clip.mp4.orltmp-%1-abc12").arg(child), QStringLiteral("clip.mp4.Xy12Zq"),
                             QStringLiteral("notes.orltmp-%1-abcdef.txt").arg(child)};
  for (const QString& name : alike) ASSERT_TRUE(WriteBytes(dir.filePath(name), "mine"));
  const QString folder = dir.filePath(QStringLiteral("folder.orltmp-%1-abcdef").arg(child));
  ASSERT_TRUE(QDir().mkpath(folder));

  EXPECT_EQ(RemoveStaleTemporaries(dir.path()), 1);
  EXPECT_FALSE(QFile::exists(killed));
  EXPECT_TRUE(QFile::exists(live.TemporaryName()));
  EXPECT_TRUE(QFile::exists(held));
  for (const QString& name : alike) EXPECT_EQ(ReadBytes(dir.filePath(name)), QByteArray("mine")) << name.toStdString();
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(ReadBytes(target), QByteArray("old"));

  // Once the lock is let go, nothing holds the dead process's file any more.
  ::close(heldFd);
  EXPECT_EQ(RemoveStaleTemporaries(dir.path()), 1);
  EXPECT_FALSE(QFile::exists(held));
  ASSERT_TRUE(live.Commit());
  EXPECT_EQ(ReadBytes(dir.filePath(QStringLiteral("live.bin"))), QByteArray("x"));
  EXPECT_EQ(Temporaries(dir.path()), QStringList{QFileInfo(folder).fileName()});
}

// The new file takes the place of the old one with the old one's rights; a name as long as the file
// system allows still gets a temporary name beside it; a folder in the target's place is refused at
// once.
TEST(SafeFileTest, TheNewFileKeepsTheOldRightsAndLongNamesFit) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString kept = dir.filePath(QStringLiteral("private.conf"));
  ASSERT_TRUE(WriteBytes(kept, "old"));
  ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
  ASSERT_TRUE(WriteFileSafely(kept, "new"));
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(kept).constData(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadBytes(kept), QByteArray("new"));

  // 255 bytes of UTF-8, two bytes a letter but for the extension.
  const QString longName = dir.filePath(QString(125, QChar(0x00E9)) + QStringLiteral(".mp4"));
  ASSERT_EQ(QFile::encodeName(QFileInfo(longName).fileName()).size(), 254);
  TSafeFileWriter w;
  ASSERT_TRUE(w.Open(longName)) << w.ErrorString().toStdString();
  EXPECT_TRUE(IsSafeFileTemporaryName(QFileInfo(w.TemporaryName()).fileName()));
  EXPECT_LE(QFile::encodeName(QFileInfo(w.TemporaryName()).fileName()).size(), 255);
  ASSERT_TRUE(w.Write("long", 4));
  ASSERT_TRUE(w.Commit());
  EXPECT_EQ(ReadBytes(longName), QByteArray("long"));

  const QString folder = dir.filePath(QStringLiteral("taken"));
  ASSERT_TRUE(QDir().mkpath(folder));
  EXPECT_FALSE(w.Open(folder));
  EXPECT_EQ(w.ErrorCode(), EISDIR);
  EXPECT_TRUE(Temporaries(dir.path()).isEmpty());
}
