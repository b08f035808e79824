// Runs the built program with a temporary home folder and no display.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_folder.h"

namespace kova {
namespace {

namespace fs = std::filesystem;

fs::path program() { return fs::read_symlink("/proc/self/exe").parent_path() / "kova-terminal"; }

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

struct Home {
  testing::TempFolder folder{"kova-entry"};
  fs::path root = folder.path();
  fs::path local() const { return root / ".local/state/kova-terminal"; }
  fs::path settings() const { return root / ".config/kova-terminal"; }
  fs::path lab() const { return root / ".local/share/kova-terminal/lab"; }
  std::string log() const { return read_all(local() / "logs/startup.log"); }
};

struct ProcessRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::vector<std::string> base_env(const Home& home) {
  return {"HOME=" + home.root.string(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int out_fd, int err_fd) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
  posix_spawn_file_actions_adddup2(&fa, err_fd, 2);
  const std::string prog = program().string();
  std::vector<char*> argv{const_cast<char*>(prog.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn(&pid, prog.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  return pid;
}

// Runs to the end; the output is read until every process holding the pipes
// (a restarted copy included) has ended.
ProcessRun run_program(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  int out[2], err[2];
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  const pid_t pid = spawn(args, env, out[1], err[1]);
  ::close(out[1]);
  ::close(err[1]);
  ProcessRun r;
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(err[0], buf, sizeof buf)) > 0) r.err.append(buf, n);
  });
  char buf[4096];
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) r.out.append(buf, n);
  reader.join();
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
  ::close(out[0]);
  ::close(err[0]);
  return r;
}

TEST(EntryProcess, LabSwitchesPrintTheirDocumentAndStatus) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
    int status;
  };
  const Case cases[] = {
      {{"--lab-status"}, "{\"ok\":false,\"error\":\"the Python lab is not available in this build\"}\n", 1},
      {{"--lab-preview", "on"}, "{\"ok\":true,\"preview\":true}\n", 0},
      {{"--lab-preview"}, "{\"ok\":true,\"preview\":false}\n", 0},
      {{"--lab-preview", "on", "--json"}, "{\n  \"ok\": true,\n  \"preview\": true\n}\n", 0},
      {{"--lab-offer-addon"}, "{\"ok\":true}\n", 0},
      {{"--lab-uninstall", "--everything"}, "{\"ok\":true}\n", 0},
      {{"--remove-lab-addon"}, "{\"ok\":false}\n", 1},
      {{"--install-lab-addon"}, "{\"ok\":false,\"error\":\"unknown add-on \"}\n", 2},
      {{"--install-lab-addon", "nope", "--yes"}, "{\"ok\":false,\"error\":\"unknown add-on nope\"}\n", 2},
      {{"--lab-download"}, "{\"ok\":false,\"error\":\"the Python lab is not available in this build\"}\n", 1},
  };
  for (const Case& c : cases) {
    Home home;
    SCOPED_TRACE(c.args.front());
    ProcessRun r = run_program(c.args, base_env(home));
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, c.status);
    EXPECT_FALSE(fs::exists(home.local() / "main.pid")) << "a lab switch never starts the terminal";
  }
  Home home;
  ASSERT_EQ(run_program({"--lab-preview", "on"}, base_env(home)).status, 0);
  EXPECT_EQ(read_all(home.lab() / "preview"), "on");
  ASSERT_EQ(run_program({"--lab-offer-addon"}, base_env(home)).status, 0);
  EXPECT_EQ(read_all(home.lab() / "offer-vectorbt"), "1");
}

TEST(EntryProcess, LabPreviewReportsAFailedWrite) {
  Home home;
  fs::create_directories(home.root);
  std::ofstream(home.root / "not-a-folder") << "x";
  auto env = base_env(home);
  env.push_back("KOVA_LAB_DIR=" + (home.root / "not-a-folder").string());
  ProcessRun r = run_program({"--lab-preview", "on"}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("\"ok\":false"), std::string::npos) << r.out;
}

TEST(EntryProcess, LabLookingArgumentInSecondPlaceOnlyOrUnknownStartsTheTerminal) {
  Home home;
  // Not a lab switch: the normal start runs (no display: the software start
  // cannot open its window and ends with status 1).
  ProcessRun r = run_program({"--software", "--lab-status"}, base_env(home));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("Cannot open its window"), std::string::npos);
  ProcessRun r2 = run_program({"--lab-nothing", "--software"}, base_env(home));
  EXPECT_EQ(r2.status, 1);
  EXPECT_TRUE(fs::exists(home.local() / "main.pid"));
  // Like every other file of the program, the process mark is the member's alone.
  EXPECT_EQ(fs::status(home.local() / "main.pid").permissions() & fs::perms::all, fs::perms(0600));
  EXPECT_FALSE(read_all(home.local() / "main.pid").empty());
}

TEST(EntryProcess, FailedGraphicsStartSwitchesToSoftwareDrawing) {
  Home home;
  fs::create_directories(home.local());
  std::ofstream(home.local() / "start.json") << R"({"at_ms":1,"ok":false,"pid":7,"software":false,"version":"0.12.6"})";
  ProcessRun r = run_program({}, base_env(home));
  EXPECT_EQ(r.status, 1);
  const std::string log = home.log();
  EXPECT_NE(log.find("the last start ended within seconds while drawing with the graphics card: switching to "
                     "software drawing"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("the windows could not start: the application window could not be created"), std::string::npos);
  const std::string render = read_all(home.local() / "render.json");
  EXPECT_NE(render.find("\"reason\":\"start failed with the graphics card\""), std::string::npos) << render;
  EXPECT_NE(render.find("\"software\":true"), std::string::npos);
  EXPECT_NE(read_all(home.local() / "start.json").find("\"ok\":false,\"pid\""), std::string::npos);
  EXPECT_NE(r.err.find("Kova Terminal could not open its window on this PC:"), std::string::npos) << r.err;
}

// Waits (bounded) for a line in the start-up log.
bool wait_for_log(const Home& home, std::string_view line) {
  for (int i = 0; i < 500; ++i) {
    if (home.log().find(line) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(EntryProcess, SoftwareStartAfterAFailedCardStartSettles) {
  Home home;
  fs::create_directories(home.local());
  std::ofstream(home.local() / "start.json") << R"({"ok":false,"software":false})";
  auto env = base_env(home);
  env.push_back("SDL_VIDEODRIVER=dummy");
  const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t pid = spawn({}, env, devnull, devnull);
  ASSERT_TRUE(wait_for_log(home, "main window opened")) << home.log();
  ::kill(pid, SIGTERM);
  int ws = 0;
  ::waitpid(pid, &ws, 0);
  ::close(devnull);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
  const std::string log = home.log();
  const auto switched = log.find("switching to software drawing");
  const auto fine = log.find("running fine (software drawing)");
  ASSERT_NE(switched, std::string::npos) << log;
  ASSERT_NE(fine, std::string::npos) << log;
  EXPECT_LT(switched, fine);
  EXPECT_NE(read_all(home.local() / "start.json").find("\"ok\":true"), std::string::npos);
  EXPECT_NE(read_all(home.local() / "render.json").find("start failed with the graphics card"), std::string::npos);
}

TEST(EntryProcess, WindowFailureRestartsByAbsolutePathWithSoftwareDrawing) {
  Home home;
  auto env = base_env(home);
  env.push_back("KOVA_TERMINAL_DIAG=1");
  ProcessRun r = run_program({"--gpu", "--foo"}, env);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("diag: start: starting again: --foo --software\n"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("diag: start: arguments: --foo --software\n"), std::string::npos) << r.err;
  const std::string log = home.log();
  const auto first = log.find("started again with software drawing");
  const auto second = log.find("asked for software drawing (--software)");
  ASSERT_NE(first, std::string::npos) << log;
  EXPECT_NE(second, std::string::npos) << log;
  EXPECT_LT(first, second);
  // The restarted copy could not open a window either: it said so and ended.
  EXPECT_NE(r.err.find("Cannot open its window"), std::string::npos);
  EXPECT_NE(read_all(home.local() / "render.json").find("the application window could not be created"),
            std::string::npos);
}

TEST(EntryProcess, SecondCopyBringsTheFirstCopysWindowForward) {
  Home home;
  auto env = base_env(home);
  env.push_back("SDL_VIDEODRIVER=dummy");
  const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t first = spawn({"--software"}, env, devnull, devnull);
  ASSERT_GT(first, 0);
  // Wait (bounded) until the first copy shows its window.
  bool open = false;
  for (int i = 0; i < 500 && !open; ++i) {
    open = home.log().find("main window opened (sign-in screen)") != std::string::npos;
    if (!open) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(open) << home.log();
  ProcessRun second = run_program({}, env);
  EXPECT_EQ(second.status, 0);
  EXPECT_NE(home.log().find("another copy is open: brought its window to the front (1)"), std::string::npos)
      << home.log();
  ::kill(first, SIGTERM);
  int ws = 0;
  ::waitpid(first, &ws, 0);
  ::close(devnull);
  EXPECT_TRUE(WIFEXITED(ws) && WEXITSTATUS(ws) == 0);
  // A normal end settles the start record.
  EXPECT_NE(read_all(home.local() / "start.json").find("\"ok\":true"), std::string::npos);
  // With an empty settings folder nothing was written there but the agents'
  // tool catalogue mark, which the first housekeeping tick writes.
  std::vector<fs::path> written;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(home.settings(), ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file() && it->path().filename() != "agents-catalogue") written.push_back(it->path());
  }
  EXPECT_TRUE(written.empty()) << written.front();
}

}  // namespace
}  // namespace kova
