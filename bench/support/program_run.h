// What the benches of the real program share: an application-data folder
// of their own, the program run with its trace on, input through xdotool,
// the CPU time the kernel counts for it, and medians. The benches need a
// display and a sound server, as the program does (scripts/test-env.sh).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace benchrun {

// The program next to the bench (build/sonoptra) and its built data root,
// the folder that holds Quarvelt/Sonoptra.
std::string ProgramNextTo(const char* self);
std::string DataRootNextTo(const std::string& program);

// A copy of a built data root in a temporary folder, removed at the end.
// With a learner, the users and score files hold the administrator and
// "Tomas" at that lesson (skipIntro: the lessons' overviews are skipped).
class AppData {
 public:
  AppData(const std::string& sourceRoot, int learnerLesson = 0, bool skipIntro = false);
  ~AppData();
  AppData(const AppData&) = delete;
  AppData& operator=(const AppData&) = delete;
  bool ok() const { return ok_; }
  const std::string& root() const { return root_; }
  // The record row of the learner on the user selection (0 when none).
  int learnerRow() const { return learnerRow_; }

 private:
  std::string root_;
  bool ok_ = false;
  int learnerRow_ = 0;
};

// The program running on $DISPLAY with the trace on; killed when destroyed.
class Program {
 public:
  Program(const std::string& program, const std::string& appDataRoot, const std::vector<std::string>& extraEnv = {});
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;
  pid_t pid() const { return pid_; }
  std::string Trace() const;
  // Waits for a trace text (for example "-> 6\n"); false on a stop (StopTraced) or time out.
  bool WaitForTrace(const std::string& text, int timeoutMs) const;
  // The program's window (0 when none appeared in time).
  unsigned long Window(int timeoutMs = 20000);
  // A left click at window pixels (x, y), y upwards from the bottom.
  bool ClickAt(int x, int yUp);

 private:
  pid_t pid_ = 0;
  std::string tracePath_;
  unsigned long window_ = 0;
};

// Whether trace[from, end) holds the program's stop line ("stop 4010 hint 0"
// at a line's start). Other lines may hold the word ("voices stop at ...",
// traced whenever a chord ends) and are no stop.
bool StopTraced(const std::string& trace, std::size_t from = 0);
// Where the first stop line from `from` on begins; npos when there is none.
std::size_t StopLineAt(const std::string& trace, std::size_t from = 0);

// CPU seconds the kernel counted for the whole process (all its threads,
// ended ones too) and for one thread of it; negative when unreadable.
double ProcessCpuSeconds(pid_t pid);
double ThreadCpuSeconds(pid_t pid, pid_t tid);

// Runs a command with an argument vector; its standard output.
std::string CommandOutput(const std::vector<std::string>& argv);

void SleepMs(int ms);
double Median(std::vector<double> values);

// One callback of the program as the preloaded tick shim timed it
// (bench/tick_cpu): the main thread's CPU time and the wall time it took,
// and how much of that wall time the software renderer spent compiling
// shaders for drawing states met for the first time.
struct TimedTick {
  double cpuMs = 0;
  double wallMs = 0;
  double compilingMs = 0;
  double waitingMs = 0;  // blocked: neither running nor ready to run
};
// The longest of some ticks, each measure its own longest: CPU time, wall
// time (with that tick's compiling share), and wall time less the compiling
// share; -1 where there were no ticks.
struct LongestTicks {
  double cpuMs = -1;
  double wallMs = -1;
  double compilingMs = -1;
  double ownMs = -1;
  double waitingMs = -1;  // the longest wait inside one tick
  void Add(const TimedTick& t);
  void Add(const LongestTicks& other);
};
// The shim's ticks in trace[from, to), in order.
std::vector<TimedTick> TimedTicks(const std::string& trace, std::size_t from = 0,
                                  std::size_t to = std::string::npos);

// Splits "--baseline PROGRAM" off the arguments; the rest stays in args.
std::string TakeBaseline(std::vector<std::string>& args);
// Splits "--load N" off the arguments: N, or 0 without it.
int TakeLoad(std::vector<std::string>& args);

// What the benches that time the program's callbacks start from: this
// build's program, the baseline's (empty without --baseline), the preloaded
// tick shim (libtick_cpu_shim.so next to the bench) and the one number
// argument (its default when not given). ok is false, said on standard
// error, when the shim is missing.
struct ShimmedRun {
  std::string program;
  std::string baseline;
  std::string shim;
  int number = 0;
  bool ok = false;
  // --cold: Mesa's shader cache on disk is left unread, so that each run
  // compiles every drawing state it draws afresh, as a machine's first run does.
  bool cold = false;
  // The environment that preloads the shim into a program.
  std::vector<std::string> Env() const {
    std::vector<std::string> env = {"LD_PRELOAD=" + shim};
    if (cold) env.push_back("MESA_SHADER_CACHE_DISABLE=true");
    return env;
  }
};
ShimmedRun ReadShimmedRun(int argc, char** argv, int defaultNumber);

// Busy processes that load every core while they live.
struct Load {
  std::vector<pid_t> pids;
  explicit Load(int n);
  ~Load();
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;
};

// A null sink of the bench's own (named prefix and the bench's pid), so no
// other sound mixes into a recording of its monitor.
struct PrivateSink {
  std::string name;
  std::string module;  // empty when pactl could not make it
  explicit PrivateSink(const std::string& prefix);
  ~PrivateSink();
  PrivateSink(const PrivateSink&) = delete;
  PrivateSink& operator=(const PrivateSink&) = delete;
};

// Runs a sound client with PULSE_SINK set to sink, its standard output into
// the file output (none when empty: then its input is /dev/zero).
pid_t SpawnRecorder(const std::vector<std::string>& argv, const std::string& output, const std::string& sink);

// Waits for the program's user selection and opens the learner's lesson
// menu; false, with the trace on standard error, when either did not come.
bool OpenLessonMenu(Program& p, const AppData& data, const std::string& program);

// A sink's monitor recorded into a raw file (44.1 kHz mono s16le), with
// silence played into the sink beside it so that the sink never idles.
// Start waits 1.5 s for both to run; Stop (or the end) lets the recorder
// write out what it holds, then ends both.
class MonitorRecording {
 public:
  MonitorRecording() = default;
  ~MonitorRecording() { Stop(); }
  MonitorRecording(const MonitorRecording&) = delete;
  MonitorRecording& operator=(const MonitorRecording&) = delete;
  void Start(const std::string& sink, const std::string& raw);
  void Stop();

 private:
  pid_t silence_ = 0, recorder_ = 0;
};

// The 16-bit samples of a raw recording.
std::vector<int16_t> ReadRawSamples(const std::string& raw);

}  // namespace benchrun
