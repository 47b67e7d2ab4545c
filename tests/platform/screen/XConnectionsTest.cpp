#include <atomic>
#include <thread>

#include "platform/screen/XPointer.h"
#include "platform/screen/XScreenGrabber.h"

// Xlib's short macros come last.
#include "tests/platform/screen/XTestSupport.h"
#include <gtest/gtest.h>

// A recording's screen and cursor threads, and a test's own XTest connection, open and close their
// connections at the same moments, over and over. libXext keeps one list of connections for all
// extensions and frees it when the last one closes: unserialised, two closes free it twice.
TEST(XConnectionsTest, ThreadsOpenAndCloseConnectionsAtOnce) {
  ASSERT_FALSE(qEnvironmentVariableIsEmpty("DISPLAY")) << "scripts/test starts the X display";
  constexpr int kRounds = 1500;
  std::atomic<int> opened{0};
  std::atomic<bool> go{false};
  auto screen = [&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < kRounds; ++i) {
      TXScreenGrabber grabber;
      if (grabber.Open({0, 0, 16, 16})) opened.fetch_add(1);
    }
  };
  auto pointer = [&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < kRounds; ++i) {
      const std::unique_ptr<IPointerSource> source = CreateXPointerSource();
      if (source->Open()) opened.fetch_add(1);
      source->Close();
    }
  };
  auto driver = [&] {
    while (!go.load()) std::this_thread::yield();
    for (int i = 0; i < kRounds; ++i) {
      TXTestDriver d;
      if (d.Usable()) opened.fetch_add(1);
    }
  };
  std::thread a(screen), b(pointer), c(driver);
  go.store(true);
  a.join();
  b.join();
  c.join();
  EXPECT_EQ(opened.load(), 3 * kRounds);
}
