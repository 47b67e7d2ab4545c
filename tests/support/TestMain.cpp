// Shared main of the test executables: a headless application with a private home, and scripted
// answers to every message box and opened page.

#include "TestSupport.h"

#include "platform/GuardedApplication.h"
#include "platform/HandOff.h"
#include <cstdio>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

namespace {

// The exit code of a run in which tests were skipped and none failed: ctest shows such a program as
// skipped (SKIP_RETURN_CODE, cmake/OrlHelpers.cmake). A match on gtest's "[  SKIPPED ]" would not
// do: ctest lets a matching skip win over a failed exit code.
constexpr int kSkippedExitCode = 77;

// How a run in which no test failed ends. Under the test services (ORL_TEST_SERVICES, set by
// scripts/test-services) any skip fails the run: the services provide the display, the sound
// server and the tools, and a test asserts what the program does where a machine lacks a device.
int SkipResult() {
  const ::testing::UnitTest& all = *::testing::UnitTest::GetInstance();
  if (all.skipped_test_count() == 0) return 0;
  if (qEnvironmentVariable("ORL_TEST_SERVICES") == QLatin1String("1")) {
    std::string skipped;
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
      const ::testing::TestSuite& suite = *all.GetTestSuite(s);
      for (int t = 0; t < suite.total_test_count(); ++t) {
        const ::testing::TestInfo& test = *suite.GetTestInfo(t);
        if (test.result()->Skipped()) skipped += std::string(" ") + suite.name() + "." + test.name();
      }
    }
    std::printf("FAILED: skipped although the test services provide the display, the sound server and the "
                "tools:%s\n",
                skipped.c_str());
    return 1;
  }
  std::printf("%d tests skipped, none failed: exit code %d\n", all.skipped_test_count(), kSkippedExitCode);
  return kSkippedExitCode;
}

bool WriteProcFile(const char* AName, const std::string& AText) {
  const int fd = ::open(AName, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool written = ::write(fd, AText.data(), AText.size()) == ssize_t(AText.size());
  ::close(fd);
  return written;
}

// The full-disk tests mount small tmpfs disks (SmallDisk.h). Root mounts them where it is; an
// ordinary user's test program moves into a user and mount namespace of its own, in which it is
// root over its own files and its mounts are seen by nobody else. This must happen before the
// first thread starts. A kernel that allows no such namespace leaves the program as it was, and
// the tests that need a small disk say why.
void EnterMountNamespace() {
  if (::geteuid() == 0) return;
  const uid_t uid = ::geteuid();
  const gid_t gid = ::getegid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return;
  WriteProcFile("/proc/self/setgroups", "deny");
  WriteProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
  WriteProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
  ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  EnterMountNamespace();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // No test may see the real home, even before its fixture runs.
  TTempHome home;
  int result = 0;
  {
    TKGuardedApplication app(argc, argv);
    SetMessageBoxes(&ScriptedBoxes());
    SetOpener(&RecordingOpener());
    ::testing::InitGoogleMock(&argc, argv);
    result = RUN_ALL_TESTS();
    if (result == 0) result = SkipResult();
    SetMessageBoxes(nullptr);
    SetOpener(nullptr);
  }
  // As the program does: the application's end waited for the background jobs, whose static
  // objects go after this.
  TakePoolJobMarks();
  return result;
}
