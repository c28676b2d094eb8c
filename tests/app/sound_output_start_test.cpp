// The sound output as the program opens it at start: its threads run at a
// real-time priority where the user may raise one, at the ordinary one
// elsewhere, and either way nothing is said on standard error. Each case
// opens it in a process started afresh (OpenAL reads its settings once per
// process), where the user's rights are narrowed as the case says.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/startup.h"
#include "support/child_process.h"
#include "support/helpers.h"
#include "support/test_environment.h"

namespace {

constexpr int kCapSysNice = 23;

// Whether this process may raise a thread to a real-time priority: an rtprio
// limit above 0 (the soft one may be raised to the hard one) or CAP_SYS_NICE.
bool RealTimeGranted() {
  rlimit limit{};
  if (getrlimit(RLIMIT_RTPRIO, &limit) == 0 && limit.rlim_max > 0) return true;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("CapEff:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> kCapSysNice & 1) != 0;
  return false;
}

// This process gives up what lets it raise a priority: its rtprio limit and CAP_SYS_NICE.
bool GiveUpRealTime() {
  const rlimit none{0, 0};
  if (setrlimit(RLIMIT_RTPRIO, &none) != 0) return false;
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct caps[2] = {};
  if (syscall(SYS_capget, &header, caps) != 0) return false;
  for (__u32* set : {&caps[0].effective, &caps[0].permitted, &caps[0].inheritable}) *set &= ~(1u << kCapSysNice);
  return syscall(SYS_capset, &header, caps) == 0 && !RealTimeGranted();
}

// The threads of this process other than the caller that run at a real-time priority.
int RealTimeThreads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    const pid_t tid = std::stoi(task.path().filename().string());
    if (tid == static_cast<pid_t>(syscall(SYS_gettid))) continue;
    const int policy = sched_getscheduler(tid);
    count += policy == SCHED_RR || policy == SCHED_FIFO;
  }
  return count;
}

// Waits until the output device has mixed: its mixing threads are running.
bool DeviceMixed() {
  ALCcontext* context = alcGetCurrentContext();
  if (context == nullptr) return false;
  ALCdevice* device = alcGetContextsDevice(context);
  auto clock = reinterpret_cast<void (*)(ALCdevice*, ALCenum, ALsizei, ALCint64SOFT*)>(
      alcGetProcAddress(device, "alcGetInteger64vSOFT"));
  if (clock == nullptr) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    ALCint64SOFT ns = 0;
    clock(device, ALC_DEVICE_CLOCK_SOFT, 1, &ns);
    if (ns > 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

struct Case {
  const char* name;
  bool mayRaise;  // the user keeps what lets it raise a priority
};

class SoundOutputStart : public ::testing::TestWithParam<Case> {};

// Opens the sound output as the program does, with standard error going to
// a file, and reports on the real standard error "said: TEXT" and "mixed M
// real-time threads N" for the parent to match.
[[noreturn]] void OpenAndReport(const Case& c, const std::string& saidPath) {
  if (!c.mayRaise && !GiveUpRealTime()) {
    std::fprintf(stderr, "\ncould not give up real-time priority\n");
    std::_Exit(1);
  }
  std::fflush(stderr);
  const int realStderr = dup(2);
  if (std::freopen(saidPath.c_str(), "w", stderr) == nullptr) std::_Exit(1);
  OpenSoundOutput(testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/alsoft.conf");
  const bool mixed = DeviceMixed();
  const int threads = RealTimeThreads();
  std::fflush(stderr);
  dup2(realStderr, 2);
  std::ostringstream said;
  said << std::ifstream(saidPath).rdbuf();
  std::fprintf(stderr, "\nsaid: %s\nmixed %d real-time threads %d\n", said.str().c_str(), mixed ? 1 : 0, threads);
  std::fflush(stderr);
  std::_Exit(0);
}

TEST_P(SoundOutputStart, RaisesItsThreadsOnlyWhereTheUserMayAndSaysNothing) {
  const Case& c = GetParam();
  if (std::getenv("PULSE_SERVER") == nullptr) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  if (!std::filesystem::exists(testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/alsoft.conf"))
    SONOPTRA_MISSING() << "needs the built data folder (scripts/test.sh)";
  if (c.mayRaise && !RealTimeGranted())
    GTEST_SKIP() << "this system grants no real-time priority (RLIMIT_RTPRIO, CAP_SYS_NICE)";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const testsupport::DeathTestFolder folder;
  // Nothing said: "said: " ends its line at once.
  const std::string expected = std::string("\nsaid: \nmixed 1 real-time threads ") + (c.mayRaise ? "[1-9]" : "0\n");
  EXPECT_EXIT(OpenAndReport(c, folder / "said.txt"), ::testing::ExitedWithCode(0), expected);
}

INSTANTIATE_TEST_SUITE_P(Table, SoundOutputStart,
                         ::testing::Values(Case{"UserMayNotRaisePriority", false}, Case{"UserMayRaisePriority", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
