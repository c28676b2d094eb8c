// End to end with the real program on a display of its own and the test
// sound server: a learner sings lesson 8 (the lowest note) and lesson 19
// (the missing note) into the pipe microphone. For every chord the learner
// starts as its take begins, singing the asked note from the built sung
// samples; the run ends on the exercise result screen and the score file
// and the users file hold what the program wrote.
//
// The lesson folders draw their chords at random; the runs here give each
// part a range of one root, so the asked note is known: the root in root
// position (lesson 8's lowest note), the third of a major triad an octave
// lower (lesson 19's missing "b"). Screenshots of every step go to build/screenshots.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/startup.h"
#include "support/helpers.h"
#include "support/program_run.h"
#include "support/program_driver.h"
#include "support/sung_notes.h"
#include "support/x11.h"
#include "users/score_file.h"
#include "users/users_file.h"
#include "support/test_environment.h"

namespace {
constexpr int32_t kRate = 44100;
constexpr int32_t kRoot = 27;  // C, inside the sung samples and a normal voice

struct SungRun {
  int32_t lesson;
  std::string folder, state;
  std::string parts;  // the exercise file of the run
  int32_t takes;
  int32_t sungPitch;
  std::string picturePrefix;  // empty: no pictures
};

struct Outcome {
  std::string failure;
  int32_t score = -1;
  int32_t place = -1;
  int32_t takesSung = 0;
  std::string debugLog;
  NoteSingingStats sungStats;  // the learner's statistics of the sung pitch, from the users file
};

struct Session : testsupport::ProgramRun {
  int learnerRow = 0;
  int32_t takesSung = 0;
};

unsigned long Pixel(const Session& s, int x, int yUp) {
  return testsupport::WindowPixel(s.display, s.window.id, x, 774 - yUp);
}

// The trace's length just past its first line `line` at or after `from`,
// once the program has written it; npos when it does not come.
std::size_t After(const Session& s, const std::string& line, std::size_t from) {
  std::size_t end = std::string::npos;
  s.WaitFor([&] {
    const std::string trace = testsupport::TraceSoFar(s.pid);
    const std::size_t at = trace.find(line, from);
    if (at != std::string::npos) end = at + line.size();
    return end != std::string::npos;
  });
  return end;
}

// Clef ink: the lesson staff's clefs stand at x 20, the treble clef over
// y 445..596; none of their ink lies left of x 30.
bool Dark(unsigned long p) { return ((p >> 16) & 0xff) < 90 && ((p >> 8) & 0xff) < 90 && (p & 0xff) < 90; }
std::string ClefPlace(const Session& s) {
  int inkLeft = 0, inkRight = 0;
  for (int y = 505; y <= 595; y += 10) {  // between and above the staff lines
    for (int x = 2; x <= 94; x += 2) {
      if (!Dark(Pixel(s, x, y))) continue;
      ++(x < 30 ? inkLeft : inkRight);
    }
  }
  if (inkLeft != 0 || inkRight == 0)
    return "clef ink left of x 30: " + std::to_string(inkLeft) + ", right of it: " + std::to_string(inkRight);
  return "";
}

void Screenshot(const Session& s, const SungRun& run, const std::string& name) {
  if (run.picturePrefix.empty()) return;
  const std::string folder = std::string(SONOPTRA_BUILD_DIR) + "/screenshots";
  std::filesystem::create_directories(folder);
  if (!s.SavePicture(folder + "/" + run.picturePrefix + "-" + name + ".png"))
    std::fprintf(stderr, "no picture %s\n", name.c_str());
}

// From the user selection through the lesson menu into the lesson's screen.
// Each screen takes input from its first frame on, which its trace line
// follows: one click goes on.
std::string EnterLesson(Session& s, const SungRun& run) {
  if (!s.TraceSince("-> 3\n")) return "no user selection";
  s.Click(260, 577 - 22 * s.learnerRow);
  if (!s.TraceSince("-> 6\n")) return "no lesson menu";
  const int row = (run.lesson - 1) % 8;
  s.Click(160, 568 - 22 * row + 9);
  if (!s.TraceSince("-> " + run.state + "\n")) return "the lesson did not start";
  return "";
}

// The learner's part: Go in the options step, then for every chord sing the
// asked note from the moment its take begins until past the take's four beats.
std::string SingTheCourse(Session& s, const SungRun& run, testsupport::ScriptedMicrophone& microphone) {
  const std::string entered = EnterLesson(s, run);
  if (!entered.empty()) return entered;
  std::size_t at = After(s, "progress MakeSelections\n", 0);
  if (at == std::string::npos) return "no options step";
  Screenshot(s, run, "options");
  s.Click(820, 162);
  // Four beats at 50 a minute with a margin, in two breaths.
  const std::vector<int16_t> note = testsupport::SungNote(run.sungPitch, 2700);
  if (note.empty()) return "no sung sample for pitch " + std::to_string(run.sungPitch);
  for (int32_t take = 0; take < run.takes; ++take) {
    const std::string which = "take " + std::to_string(take + 1);
    if ((at = After(s, "progress PrepareChord\n", at)) == std::string::npos)
      return which + (take == 0 ? ": Go started no chord" : ": no chord step");
    if (take == 0) Screenshot(s, run, "chord");
    if ((at = After(s, "progress animation1\n", at)) == std::string::npos) return which + ": the take did not start";
    const std::size_t written = microphone.Written();
    microphone.Place(written, note);
    microphone.Place(written + note.size(), note);
    ++s.takesSung;
    if (take == 0) Screenshot(s, run, "take");
    if ((at = After(s, "progress showPitchCurve\n", at)) == std::string::npos) return which + ": no feedback";
    if (take == 0) {
      Screenshot(s, run, "feedback");
      const std::string clefs = ClefPlace(s);
      if (!clefs.empty()) return clefs;
    }
  }
  if (!s.TraceSince(run.state + " -> 135\n")) return "no exercise result screen";
  // Its Exit button (710..830 x 230..248) comes with its first drawn frame.
  if (!s.WaitFor([&s] {
        return testsupport::CountWindowPixels(s.display, s.window.id, 712, 828, 232, 246, 2,
                                              [](int r, int g, int b) { return g > r + 30 && g > b + 30; }) > 20;
      }))
    return "the exercise result screen was not drawn";
  Screenshot(s, run, "result");
  s.Close();
  return "";
}

Outcome RunLesson(const SungRun& run) {
  Outcome out;
  if (!std::getenv("SONOPTRA_MIC_PIPE")) return out.failure = "skip", out;
  testsupport::MicrophoneLock lock;
  testsupport::TempDir dir;
  if (!testsupport::CopyBuiltData(dir.path())) return out.failure = "the data folder is not built", out;
  testsupport::PrivateDisplay display;
  if (display.Name().empty()) return out.failure = "Xvfb could not be started", out;
  DataFolder = dir / "Quarvelt/Sonoptra/";
  CreateUsersFile("Admin", "HushCode42");
  const int32_t id = AddUser("Ilse");
  SetUserTessitura(id, 3);  // the parts' own pitches, not an octave lower
  SetUserLesson(id, run.lesson);
  SetSkipIntroFlag(run.lesson, id, true);
  testsupport::WriteFile(DataFolder + run.folder + "/ExerciseParts.txt", run.parts);
  Session session;
  session.display = display.Name();
  session.learnerRow = FindUserIndex(id);
  testsupport::ScriptedMicrophone microphone(std::vector<int16_t>(static_cast<std::size_t>(kRate) * 150, 0));
  const testsupport::ProcessResult r = testsupport::RunProgramWindow(
      session, dir.path(), 140000, [&] { session.failure = SingTheCourse(session, run, microphone); },
      {{"SONOPTRA_SEED", "1919"}});
  microphone.Stop();
  const std::string& failure = session.failure;
  out.failure = failure.empty() ? failure : failure + "; the program said: " + r.stderrText;
  out.takesSung = session.takesSung;
  if (out.failure.empty() && (r.timedOut || r.exitCode != 0)) out.failure = "the program ended badly: " + r.stderrText;
  ReadUsersFile();
  ReadScoreFile();
  out.score = GetUserScore(run.lesson, id);
  out.place = GetUserLesson(id);
  out.sungStats = Users[FindUserIndex(id)].NoteStats[run.sungPitch - 3];
  out.debugLog = testsupport::ReadFile(DataFolder + "ResourceFiles/debug.txt");
  std::printf("lesson %d, %d take(s) sung at pitch %d: score %d\n", run.lesson, out.takesSung, run.sungPitch,
              out.score);
  return out;
}

// n one-note parts with the root fixed, alternating major chords and chords
// of any quality (all in root position: the root stays the lowest note).
std::string FixedRootParts(const std::string& type, int32_t n, char assist, bool anyQuality) {
  std::string text = type + "\n1\n";
  // The generator draws a root above the range's low end, up to its high end.
  const std::string range = std::to_string(kRoot - 1) + "-" + std::to_string(kRoot);
  for (int32_t i = 0; i < n; ++i) {
    const char mode = anyQuality && i % 2 == 1 ? 's' : 'f';
    text += std::to_string(i) + ";" + std::to_string(i) + ";" + mode + ";" + range + ";" + assist + ";" +
            std::to_string(kRoot) + ";n.\n";
  }
  return text;
}

#define SKIP_WITHOUT_SOUND_SERVER(out) \
  if ((out).failure == "skip") SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)"

// Six chords sung right: about 100 pitch points a take, times 4 without
// help, reach the lesson's second grade and move the learner on to lesson 9.
// One chord sung a fourth too high earns nothing: the score is recorded as
// 0 and the learner stays at lesson 8.
TEST(SingLessonsProgram, LessonEightSungRightAndAFourthAway) {
  const SungRun right{8, "Lesson5", "20", FixedRootParts("SingleChordNote", 6, 'a', true), 6, kRoot, "sing-lowest"};
  const Outcome high = RunLesson(right);
  SKIP_WITHOUT_SOUND_SERVER(high);
  ASSERT_EQ(high.failure, "");
  EXPECT_EQ(high.takesSung, 6);
  EXPECT_GE(high.score, 6 * 4 * 82);
  EXPECT_LE(high.score, 6 * 4 * 110);
  EXPECT_GE(GradeScore(high.score, 8), 2);
  EXPECT_EQ(high.place, 9) << "a passed lesson moves the learner on";
  EXPECT_EQ(high.debugLog, "");

  const SungRun wrong{8, "Lesson5", "20", FixedRootParts("SingleChordNote", 1, 'a', true), 1, kRoot + 5, ""};
  const Outcome low = RunLesson(wrong);
  ASSERT_EQ(low.failure, "");
  EXPECT_EQ(low.takesSung, 1);
  EXPECT_GE(low.score, 0) << "the score file holds the lesson's entry";
  EXPECT_LT(low.score, 4 * 10);
  EXPECT_EQ(low.place, 8);
  EXPECT_EQ(low.debugLog, "");
}

// Lesson 19, one chord: C major without its third; the learner sings E. The
// third lies above the part's range, so the chord is played an octave lower.
TEST(SingLessonsProgram, LessonNineteenOneMissingNote) {
  const SungRun run{19, "Lesson16", "31", FixedRootParts("SingleChordNote", 1, 'b', false), 1, kRoot + 4 - 12,
                   "sing-missing"};
  const Outcome out = RunLesson(run);
  SKIP_WITHOUT_SOUND_SERVER(out);
  ASSERT_EQ(out.failure, "");
  EXPECT_EQ(out.takesSung, 1);
  EXPECT_GE(out.score, 4 * 80) << "most of the take's blocks on the missing note";
  EXPECT_LE(out.score, 4 * 110);
  EXPECT_EQ(out.place, 19) << "one take cannot pass the lesson";
  EXPECT_EQ(out.sungStats.Notes, 1);
  EXPECT_GT(out.sungStats.BlocksOnPitch, 40) << "the take's blocks counted for the sung note";
  EXPECT_EQ(out.debugLog, "");
}

}  // namespace
