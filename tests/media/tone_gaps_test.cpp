// Unbroken tones: the analysis that finds holes in recorded tones, and the
// real program's ear-training tones recorded from the sound server's output.
#include "tone_gaps.h"

#include <AL/alc.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "media_fixtures.h"
#include "app/startup.h"
#include "platform/sound_output.h"
#include "support/helpers.h"
#include "support/program_driver.h"
#include "support/x11.h"
#include "users/score_file.h"
#include "users/users_file.h"
#include "support/test_environment.h"

namespace {

constexpr int kRate = 44100;

// Sound and silence pieces in milliseconds: positive a sine, negative silence.
std::vector<int16_t> Pieces(std::initializer_list<double> pieces) {
  std::vector<int16_t> s;
  for (double ms : pieces) {
    const std::size_t n = static_cast<std::size_t>(std::abs(ms) * kRate / 1000.0);
    for (std::size_t i = 0; i < n; ++i)
      s.push_back(ms > 0 ? static_cast<int16_t>(std::lround(7000 * std::sin(2 * M_PI * 440.0 * s.size() / kRate))) : 0);
  }
  return s;
}

struct GapCase {
  const char* name;
  std::vector<int16_t> recording;
  std::vector<double> toneMs;
  std::vector<double> gapsMs;
};

TEST(ToneGaps, FindsEverySilenceInsideATone) {
  const GapCase cases[] = {
      {"two whole tones", Pieces({-300, 2000, -1500, 2000, -400}), {2000, 2000}, {}},
      {"a starved output's hole in the first tone", Pieces({-300, 700, -20, 1300, -1500, 2000}), {2000, 2000}, {20}},
      {"holes in both tones, the second lost", Pieces({-10, 500, -6, 1500, -1500, 400, -515, 1200}), {2000, 1600},
       {6, 515}},
      {"a dropout shorter than a millisecond is no gap", Pieces({-300, 1000, -0.5, 1000, -1500}), {2000}, {}},
      {"the silences before, between and after the tones are not gaps", Pieces({-2000, 100, -1200, 100, -3000}),
       {100, 100}, {}},
  };
  for (const GapCase& c : cases) {
    SCOPED_TRACE(c.name);
    const mediatest::ToneGapReport r = mediatest::FindToneGaps(c.recording, kRate, 1000);
    ASSERT_EQ(r.toneMs.size(), c.toneMs.size());
    for (std::size_t t = 0; t < c.toneMs.size(); ++t) EXPECT_NEAR(r.toneMs[t], c.toneMs[t], 1.0) << "tone " << t;
    ASSERT_EQ(r.gapsMs.size(), c.gapsMs.size());
    for (std::size_t g = 0; g < c.gapsMs.size(); ++g) EXPECT_NEAR(r.gapsMs[g], c.gapsMs[g], 0.1) << "gap " << g;
  }
}

TEST(ToneGaps, PlacesTonesAndGapsInTheRecording) {
  const mediatest::ToneGapReport r =
      mediatest::FindToneGaps(Pieces({-250, 300, -12, 1700, -1500, 2000}), kRate, 1000);
  ASSERT_EQ(r.toneAtMs.size(), 2u);
  EXPECT_NEAR(r.toneAtMs[0], 250, 0.1);
  EXPECT_NEAR(r.toneAtMs[1], 3762, 0.1);
  ASSERT_EQ(r.gapsAtMs.size(), 1u);
  EXPECT_NEAR(r.gapsAtMs[0], 550, 0.1);
  EXPECT_NEAR(r.longestGapMs(), 12, 0.1);
}

// The frequency of a recorded sine from its rising zero crossings, over the
// longest stretch of the tone from fromMs to toMs that no silence of 1 ms or
// more breaks (a starved output's hole would shift the crossings); 0 when no
// stretch is long enough to tell.
double SineFrequency(const std::vector<int16_t>& s, double fromMs, double toMs) {
  const std::size_t from = static_cast<std::size_t>(fromMs * kRate / 1000);
  const std::size_t to = std::min(s.size(), static_cast<std::size_t>(toMs * kRate / 1000));
  const std::size_t hole = kRate / 1000;
  std::size_t best = from, bestEnd = from;
  for (std::size_t i = from; i < to;) {
    std::size_t j = i, quiet = 0;
    while (j < to && quiet < hole) {
      quiet = std::abs(static_cast<int>(s[j])) <= 4 ? quiet + 1 : 0;
      ++j;
    }
    const std::size_t end = j - quiet;
    if (end - i > bestEnd - best) best = i, bestEnd = end;
    while (j < to && std::abs(static_cast<int>(s[j])) <= 4) ++j;
    i = j;
  }
  // The tone's edges may be faded: keep 10 ms off each end.
  best += hole * 10;
  if (bestEnd < best + hole * 10 + kRate / 10) return 0;
  bestEnd -= hole * 10;
  double first = -1, last = -1;
  int crossings = 0;
  for (std::size_t i = best + 1; i < bestEnd; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      const double at = i - 1 + double(-s[i - 1]) / (s[i] - s[i - 1]);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  return crossings < 2 ? 0 : (crossings - 1) * kRate / (last - first);
}

double Cents(double f, double against) { return 1200 * std::log2(f / against); }

TEST(ToneGaps, MeasuresASineFrequencyAcrossAHole) {
  // 440 Hz with a 20 ms hole early on: the longer stretch after it is measured.
  const std::vector<int16_t> s = Pieces({-300, 400, -20, 1500, -1500});
  EXPECT_NEAR(SineFrequency(s, 300, 2300), 440.0, 0.2);
  EXPECT_EQ(SineFrequency(Pieces({-300, 50, -1000}), 300, 400), 0.0) << "too short to tell";
}

// The sink latency the sound server has settled on for a sink, in
// milliseconds, as `pactl list sinks` reports it; -1 while it reports none.
double ConfiguredSinkLatencyMs(const std::string& sink, const std::string& scratch) {
  const std::string all = mediatest::CommandOutput({"/usr/bin/pactl", "list", "sinks"}, scratch);
  const std::size_t at = all.find("Name: " + sink + "\n");
  if (at == std::string::npos) return -1;
  const std::size_t configured = all.find("configured ", at);
  if (configured == std::string::npos || all.find("Name: ", at + 1) < configured) return -1;
  const long usec = std::atol(all.c_str() + configured + 11);
  return usec > 0 ? usec / 1000.0 : -1;
}

// A tone breaks when the sound path stalls for longer than the sound server
// has queued. On a loaded machine any thread, real-time or not, may stall for
// about 100 ms, and a stream of 116 ms (1024 x 5) left holes about three
// times as often as one of 186 ms. The queue the server grants the program's stream follows
// from the built settings: tlength = sink latency x 2 + 2 periods, the sink
// latency being what the stream asks of its sink. It must outlast such a stall
// and keep a tone at most 190 ms behind the click that starts it.
//
// OpenAL reads its settings and back ends once per process, at its first
// call, as the program does at its start; a test before this one in the same
// process has long made that call. So the stream is opened in a process
// started afresh, which says what the server granted and ends with 0 when it
// is enough and not too much.
int QueueOfTheBuiltSettings(const std::string& settings) {
  testsupport::TempDir dir;
  mediatest::PrivateSink sink(dir / "pactl.out");
  if (!sink.ok()) return std::fprintf(stderr, "pactl could not make a sink\n"), 2;
  ::setenv("ALSOFT_DRIVERS", "pulse", 1);
  ::unsetenv("ALSOFT_CONF");
  UseSoundOutputSettings(settings);
  ALCdevice* device = alcOpenDevice(nullptr);
  if (device == nullptr) return std::fprintf(stderr, "no sound output on the test sound server\n"), 2;
  ALCcontext* context = alcCreateContext(device, nullptr);
  if (context == nullptr) return std::fprintf(stderr, "no context\n"), 2;
  alcMakeContextCurrent(context);

  // The stream's request reaches the sink once the server has set it up.
  double sinkMs = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((sinkMs = ConfiguredSinkLatencyMs(sink.name(), dir / "sinks.out")) < 0 &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ALCint refresh = 0;
  alcGetIntegerv(device, ALC_REFRESH, 1, &refresh);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);

  if (sinkMs <= 0) return std::fprintf(stderr, "the server never reported the stream's sink latency\n"), 2;
  if (refresh <= 0) return std::fprintf(stderr, "no refresh rate\n"), 2;
  const double periodMs = 1000.0 / refresh;
  const double queuedMs = 2 * sinkMs + 2 * periodMs;
  std::fprintf(stderr, "queued %.1f ms: sink %.2f ms, periods of %.2f ms\n", queuedMs, sinkMs, periodMs);
  return queuedMs >= 180.0 && queuedMs <= 190.0 ? 0 : 1;
}

TEST(ToneGapsOutput, TheSoundServerQueuesEnoughForTheBuiltSettings) {
  if (!std::getenv("SONOPTRA_MIC_PIPE")) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  const std::string settings = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/alsoft.conf";
  ASSERT_EQ(::access(settings.c_str(), R_OK), 0) << "the data folder is not built (build/data)";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        const int verdict = QueueOfTheBuiltSettings(settings);
        std::fflush(stderr);
        std::_Exit(verdict);
      },
      ::testing::ExitedWithCode(0), "queued")
      << "180 to 190 ms queued";
}

// Lesson 10 plays each question as two 2-second sine tones 1.5 s apart: a
// note of the equal-tempered scale, then the same note or one 50 cents above
// or below it. They are recorded from a sink of the test's own. How long the
// holes a loaded machine makes in them last is measured by bench_sound_gaps;
// here the question must be right on any machine: both tones sound, in order,
// at their pitches.
TEST(ToneGapsProgram, TheEarTrainingTonesAreUnbroken) {
  testsupport::TempDir dir;
  ASSERT_TRUE(testsupport::CopyBuiltData(dir.path())) << "the data folder is not built (build/data)";
  testsupport::PrivateDisplay display;
  ASSERT_FALSE(display.Name().empty()) << "Xvfb could not be started";
  if (!std::getenv("SONOPTRA_MIC_PIPE")) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  mediatest::PrivateSink sink(dir / "pactl.out");
  ASSERT_TRUE(sink.ok()) << "pactl could not make a sink";
  DataFolder = dir / "Quarvelt/Sonoptra/";
  CreateUsersFile("Admin", "HushCode42");
  const int32_t id = AddUser("Tomas");
  SetUserTessitura(id, 3);
  SetUserLesson(id, 10);
  SetSkipIntroFlag(10, id, true);
  const int row = FindUserIndex(id);

  std::vector<int16_t> recorded;
  std::string failure;
  const testsupport::ProcessResult r = testsupport::RunProgramSession(
      dir.path(), display.Name(), 180000,
      [&](int pid) -> std::string {
        const testsupport::WindowInfo w = testsupport::WaitForWindow("sonoptra", 30000, 0, display.Name());
        if (w.id == 0) return "no window";
        // Each screen takes input from its first frame on, which its trace
        // line follows: one click goes on.
        if (!testsupport::WaitForTrace(pid, "-> 3\n", testsupport::kProgramStepMs)) return "no user selection";
        testsupport::ClickAt(display.Name(), w.id, 260, 577 - 22 * row);
        if (!testsupport::WaitForTrace(pid, "-> 6\n", testsupport::kProgramStepMs)) return "no lesson menu";
        // Recorded from the menu on.
        mediatest::MonitorRecording monitor(dir / "monitor.raw");
        if (!monitor.started()) return "no recorder";
        testsupport::ClickAt(display.Name(), w.id, 160, 546 + 9);
        if (!testsupport::WaitForTrace(pid, "-> 22\n", testsupport::kProgramStepMs)) return "the lesson did not start";
        // What came before the lesson is left out: the loading tune may still
        // fade out as the menu comes, and the question comes a lead-in later.
        const std::size_t from = static_cast<std::size_t>(monitor.RecordedSeconds() * kRate);
        const auto fromLesson = [from](std::vector<int16_t> so) {
          so.erase(so.begin(), so.begin() + static_cast<std::ptrdiff_t>(std::min(from, so.size())));
          return so;
        };
        // The first question plays at once; both tones are over when the
        // recording runs 3 s past the second tone's start.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        for (;;) {
          const std::vector<int16_t> so = fromLesson(monitor.SamplesSoFar());
          const mediatest::ToneGapReport heard = mediatest::FindToneGaps(so, kRate, 1000);
          if (heard.toneAtMs.size() >= 2 && so.size() * 1000.0 / kRate > heard.toneAtMs[1] + 3000) break;
          if (std::chrono::steady_clock::now() > deadline) return "the two tones were not heard";
          std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        recorded = fromLesson(monitor.Samples());
        testsupport::RequestWindowClose(w.id, display.Name());
        return "";
      },
      failure, {{"SONOPTRA_SEED", "4242"}});
  ASSERT_TRUE(testsupport::EndedCleanly(r, failure, DataFolder));

  const mediatest::ToneGapReport report = mediatest::FindToneGaps(recorded, kRate, 1000);
  // A starved output's hole takes the place of the sound it should have
  // played, so how long each tone sounds is the benchmark's to measure too.
  ASSERT_EQ(report.toneMs.size(), 2u) << "the question's two tones, and nothing else";
  double pitch[2];
  for (int t = 0; t < 2; ++t) {
    const double end = t == 0 ? report.toneAtMs[1] : recorded.size() * 1000.0 / kRate;
    pitch[t] = SineFrequency(recorded, report.toneAtMs[t], end);
    ASSERT_GT(pitch[t], 0.0) << "tone " << t << " too broken to measure";
  }
  const double onScale = Cents(pitch[0], 440.0) - 100 * std::round(Cents(pitch[0], 440.0) / 100);
  EXPECT_NEAR(onScale, 0.0, 3.0) << "the first tone, " << pitch[0] << " Hz, is a note of the scale";
  // The second: the same note, or 50 cents above or below it.
  const double step = Cents(pitch[1], pitch[0]);
  EXPECT_NEAR(std::abs(step), std::abs(step) < 25 ? 0.0 : 50.0, 3.0) << "second tone " << pitch[1] << " Hz";
}

}  // namespace
