// Watches the X server while the terminal starts: the member sees one window
// appear, once. Its own translation unit: X11's header defines macros.
#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "native/src/main/app_loop.h"
#include "native/src/main/boot.h"
#include "native/src/main/window_host.h"
#include "platform/test_home.h"

// Last: its macros (None, Bool, Status) would rename the project's names.
#include <X11/Xlib.h>

namespace kova {
namespace {

// The few X calls the watch needs, from the library SDL itself loads.
struct XCalls {
  void* lib = nullptr;
  decltype(&XOpenDisplay) open = nullptr;
  decltype(&XCloseDisplay) close = nullptr;
  decltype(&XSelectInput) select = nullptr;
  decltype(&XPending) pending = nullptr;
  decltype(&XNextEvent) next = nullptr;
  decltype(&XSync) sync = nullptr;
  XCalls() {
    lib = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return;
    open = reinterpret_cast<decltype(open)>(dlsym(lib, "XOpenDisplay"));
    close = reinterpret_cast<decltype(close)>(dlsym(lib, "XCloseDisplay"));
    select = reinterpret_cast<decltype(select)>(dlsym(lib, "XSelectInput"));
    pending = reinterpret_cast<decltype(pending)>(dlsym(lib, "XPending"));
    next = reinterpret_cast<decltype(next)>(dlsym(lib, "XNextEvent"));
    sync = reinterpret_cast<decltype(sync)>(dlsym(lib, "XSync"));
  }
  bool ready() const { return open && close && select && pending && next && sync; }
};

// What happened to the screen's top-level windows since the watch began.
struct TopLevelChanges {
  int mapped = 0, unmapped = 0, destroyed = 0;
};

class TopLevelWatch {
 public:
  explicit TopLevelWatch(const XCalls& x) : x_(x) {
    display_ = x_.open(nullptr);
    if (display_) {
      x_.select(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
      x_.sync(display_, False);
    }
  }
  ~TopLevelWatch() {
    if (display_) x_.close(display_);
  }
  bool ready() const { return display_ != nullptr; }
  void collect() {
    x_.sync(display_, False);
    while (x_.pending(display_) > 0) {
      XEvent e;
      x_.next(display_, &e);
      if (e.type == MapNotify) ++seen_.mapped;
      if (e.type == UnmapNotify) ++seen_.unmapped;
      if (e.type == DestroyNotify) ++seen_.destroyed;
    }
  }
  const TopLevelChanges& seen() const { return seen_; }

 private:
  const XCalls& x_;
  Display* display_ = nullptr;
  TopLevelChanges seen_;
};

// The terminal's software start shows its sign-in window once: no window is
// mapped, taken away and mapped again (as when a window is re-created for GL
// drawing on its first frame), and no probe window comes and goes.
TEST(WindowMapIsolated, OneWindowIsMappedOnceAtStart) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display";
  XCalls x;
  ASSERT_TRUE(x.ready()) << "libX11 could not be loaded";
  test_support::TestHome home;
  char tmpl[] = "/tmp/kova-map-XXXXXX";
  const std::filesystem::path dir = ::mkdtemp(tmpl);
  setenv("KOVA_TERMINAL_RENDERER", "software", 1);
  TopLevelWatch watch(x);
  ASSERT_TRUE(watch.ready());
  {
    std::unique_ptr<WindowHost> host = make_system_window_host();
    ASSERT_TRUE(host->start());
    BootResult boot = app_boot(BootOptions{dir, false});
    AppLoop loop(std::move(boot.app), *host, nullptr);
    loop.run_task(std::move(boot.first_task));
    // The first frames, and a while after them for a late re-creation.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    while (std::chrono::steady_clock::now() < until) {
      loop.pass(50);
      watch.collect();
    }
    watch.collect();
    EXPECT_EQ(watch.seen().mapped, 1);
    EXPECT_EQ(watch.seen().unmapped, 0);
    EXPECT_EQ(watch.seen().destroyed, 0);
  }
  unsetenv("KOVA_TERMINAL_RENDERER");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kova
