/*
 * Runs the real program for the benches and reads what it did from outside. AppData makes a
 * throwaway copy of the data folder, Program starts the program on it with its trace going to a
 * temporary file, and callers then wait for trace lines, click through xdotool and read CPU times
 * from /proc. Load, PrivateSink and MonitorRecording set up the machine and the sound around a
 * run. These objects own processes, folders or a sound module and give them back in their
 * destructors, so an AppData must outlive the Program that runs on it.
 */
#include "support/program_run.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/learner.h"
#include "app/startup.h"
#include "users/score_file.h"
#include "users/users_file.h"

extern char** environ;

namespace benchrun {
namespace fs = std::filesystem;

namespace {
// A file that cannot be opened reads as an empty string, so callers handle a missing file and an
// empty one alike.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The environment with the given "NAME=value" entries put over it.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    // The '=' stays in the compared name, so an inherited PULSE= is not dropped because
    // PULSE_SINK= is among the new entries.
    const std::string name = kv.substr(0, kv.find('=') + 1);
    const bool replaced = std::any_of(extra.begin(), extra.end(), [&](const std::string& x) { return x.starts_with(name); });
    if (!replaced) env.push_back(kv);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// Starts a command with its input on /dev/null; a negative outFd or errFd leaves that stream as
// the bench has it. Returns 0 when the start fails, which is why callers wait for or signal only a
// pid above 0.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int outFd, int errFd) {
  // posix_spawn takes pointers to writable strings. The copies must not change once the pointers
  // below are gathered, or those would dangle.
  std::vector<std::string> a = argv, e = env;
  std::vector<char*> args, envp;
  for (auto& s : a) args.push_back(s.data());
  args.push_back(nullptr);
  for (auto& s : e) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (outFd >= 0) posix_spawn_file_actions_adddup2(&actions, outFd, 1);
  if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
  pid_t pid = 0;
  // The "p" form searches PATH for a name without a slash, as pactl, xdotool and ProgramNextTo's
  // fallback need.
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : 0;
}

// utime + stime of a /proc stat file, in seconds.
double StatCpuSeconds(const std::string& path) {
  const std::string text = ReadAll(path);
  // The second field is the program's name in parentheses and may itself hold spaces or ')', so
  // counting starts after the last ')'. Skipping two characters, ")" and a space, lands on field
  // 3.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  // Fields after the name: state is field 3; utime and stime are 14 and 15.
  double utime = 0, stime = 0;
  for (int n = 3; n <= 15 && rest >> field; ++n) {
    if (n == 14) utime = std::atof(field.c_str());
    if (n == 15) stime = std::atof(field.c_str());
  }
  // The kernel counts in clock ticks: at 100 ticks a second, utime 200 and stime 50 give 2.5 s.
  return (utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}
}  // namespace

// Looks in the bench's own folder and the two above it: for build/bench/x that is build/bench,
// build and the folder holding build. The bare name returned otherwise is left to the PATH search
// in Spawn.
std::string ProgramNextTo(const char* self) {
  fs::path p = fs::absolute(self).parent_path();
  for (int up = 0; up < 3; ++up, p = p.parent_path())
    if (std::error_code ec; fs::exists(p / "sonoptra", ec)) return (p / "sonoptra").string();
  return "sonoptra";
}

std::string DataRootNextTo(const std::string& program) {
  return (fs::path(program).parent_path() / "data").string();
}

// The copy keeps whatever a run writes out of the source folder. ok_ is set on the last line,
// after the copy and the check for Sounds, so callers must test ok() before using root(). With
// learnerLesson 0 no users file is made here.
AppData::AppData(const std::string& sourceRoot, int learnerLesson, bool skipIntro) {
  char tmpl[] = "/tmp/sonoptra-bench-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) return;
  root_ = tmpl;
  std::error_code ec;
  fs::copy(sourceRoot + "/Quarvelt", root_ + "/Quarvelt", fs::copy_options::recursive, ec);
  if (ec || !fs::exists(root_ + "/Quarvelt/Sonoptra/Sounds", ec)) return;
  if (learnerLesson > 0) {
    // The users file is written by the bench's own process with the program's code, so the global
    // data folder must point into the copy first.
    DataFolder = root_ + "/Quarvelt/Sonoptra/";
    fs::create_directories(DataFolder + "ResourceFiles");
    CreateUsersFile("Admin", "HushCode42");
    const int32_t id = AddUser("Tomas");
    SetUserTessitura(id, 3);
    SetUserLesson(id, learnerLesson);
    // Every lesson's overview alike, for the benches that go from lesson to lesson.
    for (int32_t lesson = 1; lesson <= 29; ++lesson) SetSkipIntroFlag(lesson, id, skipIntro);
    // OpenLessonMenu turns this row into the height of its click.
    learnerRow_ = FindUserIndex(id);
  }
  ok_ = true;
}

AppData::~AppData() {
  std::error_code ec;
  if (!root_.empty()) fs::remove_all(root_, ec);
}

// The trace goes to a file and not a pipe: the program cannot block on a full pipe, and Trace can
// reread the whole text at any time.
Program::Program(const std::string& program, const std::string& appDataRoot, const std::vector<std::string>& extraEnv) {
  char tmpl[] = "/tmp/sonoptra-bench-trace-XXXXXX";
  const int fd = ::mkstemp(tmpl);
  if (fd < 0) return;
  tracePath_ = tmpl;
  std::vector<std::string> env = {"SONOPTRA_APPDATA=" + appDataRoot, "SONOPTRA_TRACE=1"};
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  pid_ = Spawn({program}, EnvironmentWith(env), -1, fd);
  ::close(fd);
}

Program::~Program() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (!tracePath_.empty()) std::remove(tracePath_.c_str());
}

std::string Program::Trace() const { return ReadAll(tracePath_); }

// Searches the trace from its beginning, so a line written before the call counts at once. Gives
// up early when the program traced a stop or has ended; the text is looked for first, so it wins
// over both.
bool Program::WaitForTrace(const std::string& text, int timeoutMs) const {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string trace = Trace();
    if (trace.find(text) != std::string::npos) return true;
    if (StopTraced(trace)) return false;
    // Looked at without reaping it: the destructor still owns the pid, and a
    // reaped pid could name another process by then.
    siginfo_t info{};
    // With WNOHANG, waitid also returns 0 while the program still runs and leaves si_pid at 0, so
    // the pid has to be compared too.
    if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_)
      return false;
    SleepMs(5);
  }
  return false;
}

// The window id is kept once found, so later clicks skip the search.
unsigned long Program::Window(int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (window_ == 0 && std::chrono::steady_clock::now() < deadline) {
    const std::string out =
        CommandOutput({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid_), "--name", "^sonoptra$"});
    // No match prints nothing, which strtoul turns into 0, and the search is tried again.
    window_ = std::strtoul(out.c_str(), nullptr, 10);
    if (window_ == 0) SleepMs(50);
  }
  return window_;
}

// yUp counts from the window's bottom, while xdotool counts from the top: in the 775-pixel-high
// window, 555 becomes 220.
bool Program::ClickAt(int x, int yUp) {
  const unsigned long w = Window();
  if (w == 0) return false;
  CommandOutput({"xdotool", "mousemove", "--window", std::to_string(w), std::to_string(x), std::to_string(775 - yUp)});
  CommandOutput({"xdotool", "click", "1"});
  return true;
}

// Finds a line that starts with "stop", a number and "hint", such as "stop 12 hint 3", and returns
// where it begins. The same words further along a line do not count, nor does "stop" without a
// number.
std::size_t StopLineAt(const std::string& trace, std::size_t from) {
  const std::string tag = "stop ";
  for (std::size_t at = trace.find(tag, from); at != std::string::npos; at = trace.find(tag, at + 1)) {
    if (at > 0 && trace[at - 1] != '\n') continue;
    const char* number = trace.c_str() + at + tag.size();
    char* rest = nullptr;
    std::strtol(number, &rest, 10);
    if (rest != number && std::strncmp(rest, " hint ", 6) == 0) return at;
  }
  return std::string::npos;
}

bool StopTraced(const std::string& trace, std::size_t from) { return StopLineAt(trace, from) != std::string::npos; }

// The process-wide stat file sums all threads, including those that have ended; the one under
// task/ covers a single thread.
double ProcessCpuSeconds(pid_t pid) { return StatCpuSeconds("/proc/" + std::to_string(pid) + "/stat"); }

double ThreadCpuSeconds(pid_t pid, pid_t tid) {
  return StatCpuSeconds("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/stat");
}

// Waits for the command to end before reading, so the output is complete. The exit status is not
// reported: a command that fails without printing gives an empty string.
std::string CommandOutput(const std::vector<std::string>& argv) {
  char tmpl[] = "/tmp/sonoptra-bench-out-XXXXXX";
  const int fd = ::mkstemp(tmpl);
  if (fd < 0) return {};
  const pid_t pid = Spawn(argv, EnvironmentWith({}), fd, -1);
  ::close(fd);
  if (pid > 0) ::waitpid(pid, nullptr, 0);
  std::string out = ReadAll(tmpl);
  std::remove(tmpl);
  return out;
}

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Takes a copy because it sorts. An even count averages the middle two: 1, 2, 4, 10 gives 3.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Reads "tick cpu N wall N", optionally followed by "compiling N" and "waiting N", from lines that
// begin between from and to. The numbers are divided by 1000, so 1500 becomes 1.5 ms.
std::vector<TimedTick> TimedTicks(const std::string& trace, std::size_t from, std::size_t to) {
  const std::string tag = "tick cpu ";
  std::vector<TimedTick> ticks;
  for (std::size_t at = trace.find(tag, from); at != std::string::npos && at < to; at = trace.find(tag, at + 1)) {
    char* rest = nullptr;
    TimedTick t;
    t.cpuMs = std::strtod(trace.c_str() + at + tag.size(), &rest) / 1000.0;
    if (std::strncmp(rest, " wall ", 6) != 0) continue;  // cut off as the program was stopped
    t.wallMs = std::strtod(rest + 6, &rest) / 1000.0;
    // Moves rest on only when the part is there, so "waiting" is found with or without "compiling"
    // before it.
    if (std::strncmp(rest, " compiling ", 11) == 0) t.compilingMs = std::strtod(rest + 11, &rest) / 1000.0;
    if (std::strncmp(rest, " waiting ", 9) == 0) t.waitingMs = std::strtod(rest + 9, nullptr) / 1000.0;
    ticks.push_back(t);
  }
  return ticks;
}

void LongestTicks::Add(const LongestTicks& other) {
  cpuMs = std::max(cpuMs, other.cpuMs);
  // The compiling time belongs to the tick with the longest wall time and moves with it; the other
  // maxima are independent and may come from different ticks.
  if (other.wallMs > wallMs) wallMs = other.wallMs, compilingMs = other.compilingMs;
  ownMs = std::max(ownMs, other.ownMs);
  waitingMs = std::max(waitingMs, other.waitingMs);
}

void LongestTicks::Add(const TimedTick& t) {
  // A tick's own time is its wall time less compiling: 12 ms with 9 ms of compiling counts as 3
  // ms.
  Add(LongestTicks{t.cpuMs, t.wallMs, t.compilingMs, t.wallMs - t.compilingMs, t.waitingMs});
}

// Removes the option and its value from args, so the positional arguments move up to where callers
// index them. An option without a value after it stays in place.
std::string TakeBaseline(std::vector<std::string>& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "--baseline") continue;
    const std::string program = fs::absolute(args[i + 1]).string();
    args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    return program;
  }
  return {};
}

ShimmedRun ReadShimmedRun(int argc, char** argv, int defaultNumber) {
  std::vector<std::string> args(argv + 1, argv + argc);
  ShimmedRun r;
  r.baseline = TakeBaseline(args);
  if (const auto cold = std::find(args.begin(), args.end(), "--cold"); cold != args.end()) {
    r.cold = true;
    args.erase(cold);
  }
  r.program = ProgramNextTo(argv[0]);
  r.shim = (fs::absolute(argv[0]).parent_path() / "libtick_cpu_shim.so").string();
  // Read after the options are taken out, so args[0] is the number. Text that is not a number
  // becomes 1, not the default.
  r.number = !args.empty() ? std::max(1, std::atoi(args[0].c_str())) : defaultNumber;
  r.ok = fs::exists(r.shim);
  if (!r.ok) std::fprintf(stderr, "no %s\n", r.shim.c_str());
  return r;
}

int TakeLoad(std::vector<std::string>& args) {
  for (std::size_t i = 0; i + 1 < args.size(); ++i) {
    if (args[i] != "--load") continue;
    const int n = std::max(0, std::atoi(args[i + 1].c_str()));
    args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
    return n;
  }
  return 0;
}

Load::Load(int n) {
  for (int i = 0; i < n; ++i) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      // The empty asm uses x, so the compiler has to keep the loop. The child never leaves it and
      // ends only by the destructor's SIGKILL.
      for (unsigned long x = 0;; ++x) asm volatile("" : : "r"(x));
    }
    if (pid > 0) pids.push_back(pid);
  }
}

Load::~Load() {
  // All are killed before the first is waited for, so none keeps a core busy meanwhile.
  for (pid_t pid : pids) ::kill(pid, SIGKILL);
  for (pid_t pid : pids) ::waitpid(pid, nullptr, 0);
}

// The process id in the name keeps benches running side by side apart. pactl prints the new
// module's number, which the destructor needs for unloading; an empty module means there is no
// sink.
PrivateSink::PrivateSink(const std::string& prefix) : name(prefix + std::to_string(::getpid())) {
  module = CommandOutput({"pactl", "load-module", "module-null-sink", "sink_name=" + name, "rate=44100"});
  while (!module.empty() && (module.back() == '\n' || module.back() == ' ')) module.pop_back();
}

PrivateSink::~PrivateSink() {
  if (!module.empty()) CommandOutput({"pactl", "unload-module", module});
}

// With an output path the child records its standard output into that file; with an empty one it
// is a player fed endless zeros, which is silence.
pid_t SpawnRecorder(const std::vector<std::string>& argv, const std::string& output, const std::string& sink) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  ::setenv("PULSE_SINK", sink.c_str(), 1);
  const int out = output.empty() ? -1 : ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out >= 0) ::dup2(out, 1);
  const int in = ::open("/dev/zero", O_RDONLY);
  if (output.empty() && in >= 0) ::dup2(in, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

bool OpenLessonMenu(Program& p, const AppData& data, const std::string& program) {
  if (!p.WaitForTrace("-> 3\n", 120000) || p.Window() == 0) {
    std::fprintf(stderr, "%s: no user selection:\n%s\n", program.c_str(), p.Trace().c_str());
    return false;
  }
  for (int attempt = 0; attempt < 20; ++attempt) {
    // Rows lie 22 pixels apart going down: row 2 is clicked at 577 - 44 = 533. The click is
    // repeated until the menu's trace line comes, for up to 20 tries.
    p.ClickAt(260, 577 - 22 * data.learnerRow());
    if (p.WaitForTrace("-> 6\n", 1000)) return true;
  }
  std::fprintf(stderr, "%s: no lesson menu:\n%s\n", program.c_str(), p.Trace().c_str());
  return false;
}

void MonitorRecording::Start(const std::string& sink, const std::string& raw) {
  Stop();
  silence_ = SpawnRecorder({"pacat", "--playback", "--format=s16le", "--rate=44100", "--channels=1"}, "", sink);
  recorder_ = SpawnRecorder({"parec", "-d", sink + ".monitor", "--format=s16le", "--rate=44100", "--channels=1",
                             "--latency-msec=20"},
                            raw, sink);
  // Gives both processes time to connect before the caller makes any sound.
  SleepMs(1500);
}

void MonitorRecording::Stop() {
  // Returning here spares a Stop with nothing running, such as the one at the head of Start, the
  // wait below.
  if (silence_ <= 0 && recorder_ <= 0) return;
  // The recorder drops what it has not written out when stopped: let it catch up.
  SleepMs(1500);
  // The recorder goes first, so the silence plays on until the recording has ended.
  for (pid_t* pid : {&recorder_, &silence_}) {
    if (*pid <= 0) continue;
    ::kill(*pid, SIGINT);
    ::waitpid(*pid, nullptr, 0);
    *pid = 0;
  }
}

// May be called while the recorder still writes, and then gives what has reached the file. Two
// bytes make a sample; an odd last byte is left out, so 7 bytes give 3 samples.
std::vector<int16_t> ReadRawSamples(const std::string& raw) {
  const std::string s = ReadAll(raw);
  std::vector<int16_t> samples(s.size() / 2);
  std::copy_n(reinterpret_cast<const int16_t*>(s.data()), samples.size(), samples.data());
  return samples;
}

}  // namespace benchrun
