// End to end with the real program on a display of its own and the test
// sound server: a learner opens lesson 25 and sings the arpeggio of each
// chord into the pipe microphone, notes rendered from the built sung
// samples, one per beat after the count-off bar. Sung on the beats the
// lesson scores high; the same notes a beat late score lower; Quit in the
// middle of a take ends on the exercise result screen at once. The lesson's
// exercise file is the test's own: major chords on C, a triad and then a
// seventh chord, so the learner knows the notes.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "app/screen_table.h"
#include "core/screens.h"
#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_run.h"
#include "support/program_driver.h"
#include "support/sung_notes.h"
#include "support/x11.h"
#include "media/media_fixtures.h"
#include "media/sound.h"
#include "users/score_file.h"
#include "users/users_file.h"
#include "support/test_environment.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int64_t kRate = 44100;
constexpr double kBeatMs = 1500;  // the lesson's tempo 40
constexpr double kBlockMs = 46.439909297052154;
constexpr int64_t kBlockSamples = 2048;
// A medium voice sings the C an octave below the file's range: C3 E3 G3 (B3).
const std::vector<int32_t> kChordPitches[2] = {{15, 19, 22}, {15, 19, 22, 26}};

struct Session : testsupport::ProgramRun {
  int learnerRow = 0;
  testsupport::ScriptedMicrophone* microphone = nullptr;
  bool pictures = false;
  std::size_t traceMark = 0;  // the trace read so far for capture starts
};

void Sleep(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void Shot(const Session& s, const std::string& name) {
  testsupport::SaveXWindowPng(s.display, s.window.id,
                              std::string(SONOPTRA_BUILD_DIR) + "/arpeggio_lesson_program_" + name + ".png");
}

// The count-off bar (600..747 x 305..325) is drawn only during the count-off.
bool CountOffBarShown(const Session& s) {
  const unsigned long p = testsupport::WindowPixel(s.display, s.window.id, 745, 775 - 315);
  const int r = static_cast<int>(p >> 16), g = static_cast<int>((p >> 8) & 0xff), b = static_cast<int>(p & 0xff);
  return r > 170 && g > 190 && b < 90;
}

bool WaitBar(const Session& s, bool shown, int timeoutMs) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    if (CountOffBarShown(s) == shown) return true;
    Sleep(5);
  }
  return false;
}

// The microphone script's index of the first sample of the program's next
// capture, once its trace says the capture began (after trace position
// `from`, which moves past the line); -1 when none comes in time. The line
// tells how many samples the program held then: the last ones written, less
// what the pipe and the sound server still carried.
int64_t CaptureStart(int pid, const Session& s, std::size_t& from, int timeoutMs) {
  static const std::string kLine = "capture started, ";
  constexpr int64_t kOnTheWay = kRate * 20 / 1000;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (int looks = 0; Clock::now() < deadline; ++looks) {
    const std::string trace = testsupport::TraceSoFar(pid);
    const int64_t written = static_cast<int64_t>(s.microphone->Written());
    const std::size_t at = trace.find(kLine, from);
    const std::size_t end = at == std::string::npos ? std::string::npos : trace.find('\n', at);
    if (end != std::string::npos) {
      from = end + 1;
      return written - std::stoll(trace.substr(at + kLine.size())) - kOnTheWay;
    }
    if (looks % 50 == 0 && !testsupport::ProgramStopped(pid).empty()) return -1;
    Sleep(2);
  }
  return -1;
}

// Waits for the count-off of a chord and places its arpeggio in the
// microphone's script, one note per beat from the take's start, lateBeats
// beats late. The take's time is the program's captured samples: its
// count-off bar, a beat per note in whole capture blocks, begins with the
// capture, and the take with the block after it. However late the program
// draws on a loaded machine, the notes keep to that. Returns the script
// index where the take starts (-1 on failure).
int64_t SingChord(int pid, Session& s, int32_t chord, int32_t lateBeats, int timeoutMs) {
  const int64_t first = CaptureStart(pid, s, s.traceMark, timeoutMs);
  if (first < 0) return s.failure = "no capture for chord " + std::to_string(chord), -1;
  const int32_t beats = static_cast<int32_t>(kChordPitches[chord].size());
  const int64_t takeStart = first + std::llround(beats * kBeatMs / kBlockMs) * kBlockSamples;
  for (int32_t n = 0; n < beats; ++n) {
    const int64_t at = takeStart + static_cast<int64_t>((n + lateBeats) * kBeatMs * kRate / 1000);
    s.microphone->Place(static_cast<std::size_t>(at), testsupport::SungNote(kChordPitches[chord][n], kBeatMs - 10));
  }
  if (!WaitBar(s, true, timeoutMs)) return s.failure = "no count-off for chord " + std::to_string(chord), -1;
  if (s.pictures && chord == 1) Shot(s, "countoff");
  return takeStart;
}

// Whether the window shows a green button in the box (the window's pixels,
// y upwards).
bool GreenButtonShown(const Session& s, int x1, int x2, int y1, int y2) {
  return testsupport::CountWindowPixels(s.display, s.window.id, x1, x2, y1, y2, 2,
                                        [](int r, int g, int b) { return g > r + 30 && g > b + 30; }) > 20;
}

// Each screen and step takes input from its first frame on, which its trace
// line follows: one click goes on.
bool OpenLesson(int pid, Session& s) {
  if (!s.TraceSince("-> 3\n")) return s.failure = "no user selection", false;
  s.Click(260, 577 - 22 * s.learnerRow);
  if (!s.TraceSince("-> 6\n")) return s.failure = "no lesson menu", false;
  s.Click(160, 568 + 9);  // lesson 25, the first row of the learner's page
  if (!s.TraceSince("-> 37\n")) return s.failure = "lesson 25 did not start", false;
  if (!s.TraceSince("progress MakeSelections\n")) return s.failure = "no options step", false;
  if (s.pictures) Shot(s, "options");
  const std::size_t mark = s.TraceMark();
  s.Click(820, 162);  // Go
  if (!s.TraceSince("progress PrepareChord\n", mark)) return s.failure = "Go did not start the exercise", false;
  return testsupport::ProgramStopped(pid).empty();
}

bool ResultScreen(Session& s) {
  if (!s.TraceSince("37 -> 135\n")) return s.failure = "no exercise result screen", false;
  // Its buttons, Exit among them (710..830 x 230..248), come with its first drawn frame.
  if (s.pictures) {
    if (!s.WaitFor([&s] { return GreenButtonShown(s, 712, 828, 232, 246); }))
      return s.failure = "the exercise result screen was not drawn", false;
    Shot(s, "result");
  }
  s.Close();
  return true;
}

// Both chords sung on the beats, to the result screen.
void OnTheBeats(int pid, Session& s) {
  constexpr int kStep = testsupport::kProgramStepMs;
  if (!OpenLesson(pid, s)) return;
  if (SingChord(pid, s, 0, 0, kStep) < 0) return;
  if (!WaitBar(s, false, kStep)) return void(s.failure = "the first count-off did not end");
  if (s.pictures) Shot(s, "take");
  if (SingChord(pid, s, 1, 0, kStep) < 0) return;
  ResultScreen(s);
}

// The triad a beat late; Quit in the middle of the seventh chord's take,
// once the microphone has sung two of its four beats.
void LateThenQuit(int pid, Session& s) {
  constexpr int kStep = testsupport::kProgramStepMs;
  if (!OpenLesson(pid, s)) return;
  if (SingChord(pid, s, 0, 1, kStep) < 0) return;
  if (!WaitBar(s, false, kStep)) return void(s.failure = "the first count-off did not end");
  const int64_t takeStart = SingChord(pid, s, 1, 0, kStep);
  if (takeStart < 0) return;
  if (!WaitBar(s, false, kStep)) return void(s.failure = "the second count-off did not end");
  const auto middle = static_cast<std::size_t>(takeStart + std::llround(2 * kBeatMs * kRate / 1000));
  if (!s.WaitFor([&s, middle] { return s.microphone->Written() >= middle; }))
    return void(s.failure = "the seventh chord's take was not sung");
  const std::size_t mark = s.TraceMark();
  s.Click(945, 70);  // "Quit"
  if (!s.TraceSince("37 -> 135\n", mark)) return void(s.failure = "Quit did not end the take");
  ResultScreen(s);
}

// The learner Mara, of the middle tessitura, whose next lesson is 25 (its
// overview skipped), and the lesson's exercise of the chords `chordLines`;
// id is hers.
void MaraAtLessonTwentyFive(const std::string& chordLines, int32_t& id) {
  CreateUsersFile("Admin", "HushCode42");
  id = AddUser("Mara");
  ASSERT_GT(id, 0);
  SetUserTessitura(id, 2);
  SetSkipIntroFlag(25, id, true);
  SetUserLesson(id, 25);
  testsupport::WriteFile(DataFolder + "Lesson22/ExerciseParts.txt", "SingleChordNote\n1\n" + chordLines);
}

class ArpeggioLessonProgram : public testsupport::ProgramTest {};

TEST_F(ArpeggioLessonProgram, SungOnTheBeatsScoresHighALateTakeLowerAndQuitEndsATake) {
  if (!std::getenv("SONOPTRA_MIC_PIPE")) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  RegisterAllScreens();
  ASSERT_FALSE(testsupport::SungNote(15, 1490).empty()) << "no sung sample of C3";
  testsupport::MicrophoneLock lock;

  // Major chords on C (the root is drawn above 26 and below 28): a triad, then a seventh chord.
  int32_t id = 0;
  ASSERT_NO_FATAL_FAILURE(MaraAtLessonTwentyFive("0;2;f;26-27;a;27;n.\n0;3;f;26-27;a;30;n.\n", id));

  // The late run first: the score file keeps a learner's best score.
  const struct {
    const char* name;
    void (*steps)(int, Session&);
  } kRuns[] = {{"late", LateThenQuit}, {"on the beats", OnTheBeats}};
  std::vector<int32_t> scores;
  for (const auto& run : kRuns) {
    SCOPED_TRACE(run.name);
    ReadUsersFile();
    // The second run starts once the first one's window has gone, and drives its own.
    testsupport::ScriptedMicrophone microphone(std::vector<int16_t>(kRate * 120, 0), true);
    Session session{{}, FindUserIndex(id), &microphone, run.steps == OnTheBeats};
    const testsupport::ProcessResult r = Run(session, 150000, [&] { run.steps(session.pid, session); });
    microphone.Stop();
    ASSERT_EQ(session.failure, "") << r.stderrText;
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    ReadScoreFile();
    scores.push_back(GetUserScore(25, id));
  }
  // Seven notes of 1.5 s on the beats, about 30 blocks each in the note's
  // window, times 5 (no help); the late triad's notes each lie on the next
  // note's beat and the quit take adds nothing.
  std::printf("lesson 25 scores: a beat late %d, on the beats %d\n", scores[0], scores[1]);
  EXPECT_GT(scores[1], 5 * 7 * 15);
  EXPECT_LT(scores[0], scores[1] / 4);
  EXPECT_EQ(testsupport::ReadFile(DataFolder + "ResourceFiles/debug.txt"), "");
}

// The samples of one of the data folder's click sounds (empty when unreadable).
std::vector<int16_t> ClickSample(const std::string& name) {
  WavSamples w;
  std::vector<int16_t> samples;
  if (!DecodeWav(DataFolder + "Sounds/" + name + ".wav", w)) return samples;
  if (w.format == AL_FORMAT_MONO16 && w.frequency == 44100) {
    samples.resize(w.pcm.size() / 2);
    std::memcpy(samples.data(), w.pcm.data(), samples.size() * 2);
  }
  return samples;
}

// The first count-off of a run, as the sound server plays it: the run's
// first click must sound whole, its attack too, though the sound output
// rested in the silence before it. The click is found by its sound from
// 10 to 30 ms, which an attack gone unheard leaves intact; its first 10 ms
// must then be in the recording as loud as the click's own.
TEST_F(ArpeggioLessonProgram, TheFirstClickOfARunSoundsWhole) {
  if (!std::getenv("SONOPTRA_MIC_PIPE")) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
  RegisterAllScreens();
  testsupport::MicrophoneLock lock;
  mediatest::PrivateSink sink(dir_.path() + "/pactl.out");
  ASSERT_TRUE(sink.ok());

  std::vector<std::vector<int16_t>> clicks;
  for (const char* name : {"CountNumClick", "CountNumClick1"}) {
    clicks.push_back(ClickSample(name));
    ASSERT_GT(clicks.back().size(), 1400u) << name;
  }
  int32_t id = 0;
  ASSERT_NO_FATAL_FAILURE(MaraAtLessonTwentyFive("0;2;f;26-27;a;27;n.\n", id));
  ReadUsersFile();

  mediatest::MonitorRecording recording(dir_.path() + "/monitor.raw");
  ASSERT_TRUE(recording.started());
  testsupport::ScriptedMicrophone microphone(std::vector<int16_t>(kRate * 60, 0), true);
  Session session{{}, FindUserIndex(id), &microphone, false};
  double goAt = 0, endAt = 0;
  const testsupport::ProcessResult r = Run(session, 120000, [&] {
    if (!OpenLesson(session.pid, session)) return;
    goAt = recording.RecordedSeconds();
    if (!WaitBar(session, true, testsupport::kProgramStepMs)) return void(session.failure = "no count-off");
    if (!WaitBar(session, false, testsupport::kProgramStepMs))
      return void(session.failure = "the count-off did not end");
    endAt = recording.RecordedSeconds();
    session.Close();
  });
  microphone.Stop();
  ASSERT_EQ(session.failure, "") << r.stderrText;
  const std::vector<int16_t> heard = recording.Samples();

  // The earliest place after Go where a click's 10..30 ms match the recording.
  constexpr int32_t kFrom = 441, kTo = 1323, kAttack = 441;
  const auto match = [&heard](long start, const std::vector<int16_t>& c) {
    double dot = 0, ec = 0, eh = 0;
    for (int32_t j = kFrom; j < kTo; ++j) {
      const double h = heard[static_cast<std::size_t>(start + j)];
      dot += h * c[static_cast<std::size_t>(j)];
      ec += static_cast<double>(c[static_cast<std::size_t>(j)]) * c[static_cast<std::size_t>(j)];
      eh += h * h;
    }
    return eh > 0 ? dot / std::sqrt(ec * eh) : 0.0;
  };
  long first = -1;
  const std::vector<int16_t>* click = nullptr;
  const long lo = std::max(0L, std::lround((goAt - 0.5) * kRate));
  const long hi = std::min(static_cast<long>(heard.size()) - kTo - 64, std::lround(endAt * kRate));
  for (long p = lo; p < hi && first < 0; ++p) {
    for (const std::vector<int16_t>& c : clicks) {
      if (match(p, c) < 0.9) continue;
      first = p;
      click = &c;
      break;
    }
  }
  ASSERT_GE(first, 0) << "no click heard between Go (" << goAt << " s) and the bar's end (" << endAt << " s)";
  // The best alignment next to where the match first passed.
  for (long p = first + 1, best = first; p < first + 64; ++p) {
    if (match(p, *click) > match(best, *click)) first = best = p;
  }
  // The gain it is played at, from the matched part; the attack must carry
  // at least half the energy that gain gives the click's own attack.
  double dot = 0, ec = 0, attackHeard = 0, attackOwn = 0;
  for (int32_t j = kFrom; j < kTo; ++j) {
    dot += static_cast<double>(heard[static_cast<std::size_t>(first + j)]) * (*click)[static_cast<std::size_t>(j)];
    ec += static_cast<double>((*click)[static_cast<std::size_t>(j)]) * (*click)[static_cast<std::size_t>(j)];
  }
  const double gain = dot / ec;
  for (int32_t j = 0; j < kAttack; ++j) {
    attackHeard += static_cast<double>(heard[static_cast<std::size_t>(first + j)]) * heard[static_cast<std::size_t>(first + j)];
    attackOwn += gain * gain * (*click)[static_cast<std::size_t>(j)] * (*click)[static_cast<std::size_t>(j)];
  }
  EXPECT_GT(gain, 0.1);
  EXPECT_GE(attackHeard, 0.5 * attackOwn) << "the first click at " << first / 44.1 << " ms lost its attack";
}

}  // namespace
