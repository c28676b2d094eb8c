// The exercise sample screen through the real callbacks: the sample played
// on entry and again after its cycle, Close by the lesson-to-screen rule with
// the sample stopped and its three buffers released, its keys and picture;
// and the built samples themselves (length, level, voice, key and tempo).
#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cmath>

#include "course_test_support.h"
#include "exercise_screens_test_support.h"
#include "platform/paths.h"
#include "core/stop.h"
#include "support/test_environment.h"

namespace {
using namespace screentest;

constexpr int kOptionsLessons[] = {8, 11, 12, 13, 14, 17, 19, 20, 24, 25, 26, 27};

// A data folder holding the built samples of lessons 13 and 27, and lesson
// 13's also in Lesson7, where lesson 10 (a lesson without its own sample in
// the course) looks for it.
struct SampleData {
  testsupport::TempDir dir;
  SampleData() {
    const std::string sample = testsupport::ReadFile(BuiltDataFolder() + "Lesson10/SampleSound.ogg");
    EXPECT_FALSE(sample.empty()) << "build the data folder first";
    for (const char* f : {"Lesson10", "Lesson7"}) {
      MakeFolders(dir / f);
      testsupport::WriteFile(dir / (std::string(f) + "/SampleSound.ogg"), sample);
    }
    MakeFolders(dir / "Lesson24");
    testsupport::WriteFile(dir / "Lesson24/SampleSound.ogg",
                           testsupport::ReadFile(BuiltDataFolder() + "Lesson24/SampleSound.ogg"));
    DataFolder = dir.path() + "/";
  }
};

void EnterSample(int32_t lesson) {
  FreshScreens();
  CurrentLesson = lesson;
  ScreenState = ScreenExerciseSample;
  Tick();  // entering: buffers and focus, nothing drawn
  ASSERT_EQ(ExerciseSample.Cells.ScreenPhase, 1);
}

TEST(ExerciseSampleTable, LinesLengthsAndCycles) {
  // Each sample is named by its lesson's title, not its folder.
  EXPECT_EQ(ExerciseSampleDescription(10).title, "Playing Sample: Ear Training 50 cents");
  EXPECT_EQ(ExerciseSampleDescription(10).line1, "Voice: Flute; Tempo: 60;  Key: C Major; ");
  EXPECT_EQ(ExerciseSampleDescription(10).line2, "GuitarChords: On; Accompaniment: Off; BeatClicks: noClicks");
  EXPECT_EQ(ExerciseSampleDescription(27).line1, "Voice: Mute; Tempo: 60;  Key: C Major; ");
  EXPECT_EQ(ExerciseSampleDescription(25).title, "Playing Sample: Arpeggiate chord");
  EXPECT_EQ(ExerciseSampleDescription(25).line1, "Voice: Flute; Tempo: 100;  Key: A Major; ");
  EXPECT_EQ(ExerciseSampleDescription(4).line1, ExerciseSampleDescription(5).line1);
  EXPECT_EQ(ExerciseSampleDescription(29).line1, "No Sample recorded");
  EXPECT_EQ(ExerciseSampleDescription(29).line2, "");
  EXPECT_EQ(ExerciseSampleDescription(1).line1, "Not Possible");
  EXPECT_EQ(ExerciseSampleDescription(3).line1, "No Information available yet");
  EXPECT_EQ(ExerciseSampleDescription(3).line2, "for this Lesson: ChordExplorer");
  EXPECT_EQ(ExerciseSampleDescription(0).lengthMs, 3000);
  EXPECT_EQ(ExerciseSampleDescription(28).lengthMs, 2900);
  // Lesson 10 starts again after 1120 drawn frames.
  EXPECT_GT(ExerciseSampleCycleFrames(10), 1119.0);
  EXPECT_LT(ExerciseSampleCycleFrames(10), 1120.0);
}

TEST(ExerciseSampleScreen, PlaysReplaysAndCloseReleasesEverything) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  SoundSession sound;
  if (!sound.ok()) SONOPTRA_MISSING() << "no sound server";
  SampleData data;
  EnterSample(10);
  const ALuint first[3] = {ExerciseSample.Buffers[0], ExerciseSample.Buffers[1], ExerciseSample.Buffers[2]};
  for (ALuint b : first) EXPECT_TRUE(alIsBuffer(b));
  EXPECT_EQ(FocusedButton, &ExerciseSample.CloseButton);

  Tick();  // the first drawn frame starts the sample
  EXPECT_EQ(SourceBuffer(Sources[1]), static_cast<ALint>(first[1]));
  EXPECT_EQ(SourceState(Sources[1]), AL_PLAYING);
  EXPECT_GT(BufferBytes(first[1]), 28 * 44100 * 2 - 1000);  // the whole decoded sample
  EXPECT_EQ(ExerciseSample.Cells.FrameCounter, 1);

  // The last frame of the cycle wraps the counter, the next frame restarts.
  alSourceStop(Sources[1]);
  ExerciseSample.Cells.FrameCounter = 1119;
  Tick();
  EXPECT_EQ(ExerciseSample.Cells.FrameCounter, 0);
  EXPECT_EQ(SourceState(Sources[1]), AL_STOPPED);
  Tick();
  EXPECT_EQ(SourceState(Sources[1]), AL_PLAYING);

  // Close: straight to lesson 10's screen, the sample stopped and detached,
  // the three buffers released, and the next visit starts afresh.
  Click(ExerciseSample.CloseButton);
  Tick();
  EXPECT_EQ(ScreenState, ScreenEarTraining50CentsLesson);
  EXPECT_EQ(ExerciseSample.Cells.ScreenPhase, 0);
  EXPECT_EQ(FocusedButton, nullptr);
  EXPECT_EQ(SourceBuffer(Sources[1]), 0);
  EXPECT_NE(SourceState(Sources[1]), AL_PLAYING);
  for (ALuint b : first) EXPECT_FALSE(alIsBuffer(b));
  for (ALuint b : ExerciseSample.Buffers) EXPECT_EQ(b, 0u);

  // Three visits hold three buffer names at a time, never more.
  for (int visit = 0; visit < 3; ++visit) {
    EnterSample(13);
    Tick();
    Keys("\r");  // Return right after entry acts as Close
    Tick();
    EXPECT_EQ(ScreenState, ScreenExerciseOptions);
    for (ALuint b : ExerciseSample.Buffers) EXPECT_EQ(b, 0u);
  }
}

TEST(ExerciseSampleScreen, CloseGoesThroughTheOptionsForOptionsLessons) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  SoundSession sound;
  if (!sound.ok()) SONOPTRA_MISSING() << "no sound server";
  SampleData data;
  for (int32_t lesson : {13, 27}) {
    SCOPED_TRACE(lesson);
    EnterSample(lesson);
    Tick();
    LessonOptionsCells.Tempo = 999;
    Click(ExerciseSample.CloseButton);
    Tick();
    EXPECT_EQ(ScreenState, ScreenExerciseOptions);
    EXPECT_EQ(LessonOptionsCells.Tempo, LessonOptionTable[lesson].Tempo);
    EXPECT_EQ(ExerciseOptionsPhase, 0);
  }
}

TEST(ExerciseSampleScreen, KeysExplainHowToLeave) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  SoundSession sound;
  if (!sound.ok()) SONOPTRA_MISSING() << "no sound server";
  SampleData data;
  EnterSample(13);
  Tick();
  Keys("a");
  EXPECT_EQ(AlertLines[0], "Click \"Close\" or hit <Return>");
  EXPECT_EQ(AlertLines[1], "to return");
  Keys("\r");  // dismisses, and the focus goes with it
  EXPECT_FALSE(AlertShown());
  Keys("\r");
  EXPECT_EQ(AlertLines[0], "Click \"Close\" to return");
  MouseCallback(0, 1, 10, 10);
  Tick();
  EXPECT_EQ(ScreenState, ScreenExerciseSample);
  const ButtonRecord& close = ExerciseSample.CloseButton;
  PassiveMotionCallback(PointerX(close), PointerY(close));
  EXPECT_EQ(HelpLine, "Click to return to exercise choices");
  Press(close);
  MotionCallback(PointerX(close), PointerY(close));
  EXPECT_EQ(HelpLine, "Release Button to return to exercise choices");
  Release(close);
  Tick();
  EXPECT_EQ(ScreenState, ScreenExerciseOptions);
}

TEST(ExerciseSampleDeath, AMissingSampleEndsTheProgram) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  SoundSession sound;
  if (!sound.ok()) SONOPTRA_MISSING() << "no sound server";
  UseFreshProcessDeathTests();
  testsupport::TempDir empty;
  EXPECT_STOP(kStopSampleDecode, {
    DataFolder = empty.path() + "/";
    EnterSample(13);
    Tick();
  });
}

TEST(ExerciseSampleWindow, TheSampleLinesAreDrawn) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  SoundSession sound;
  if (!sound.ok()) SONOPTRA_MISSING() << "no sound server";
  SampleData data;
  EnterSample(27);
  CurrentUserName = "Mira";
  CurrentTessitura = 3;
  Tick();
  testsupport::SaveWindowPng(PicturePath("exercise_sample.png"));
  const auto p = guitest::Picture::Read();
  EXPECT_GT(p.Dark(205, 587, 420, 603), 100);  // "Move the notes into place"
  EXPECT_GT(p.Dark(430, 617, 470, 633), 10);  // "high"
  const int title = static_cast<int>(ExerciseSampleDescription(27).title.size());
  EXPECT_GT(p.Dark(130, 537, 130 + 9 * (title - 2), 551), 100);
  EXPECT_GT(p.Dark(130, 517, 450, 531), 100);
  EXPECT_GT(p.Dark(130, 497, 600, 511), 100);
  EXPECT_EQ(p.Dark(130, 320, 900, 490), 0);
  EXPECT_GT(p.Dark(130, 288, 240, 303), 10);  // "start lesson"
  alSourceStop(Sources[1]);
}

// ---- the built samples ----------------------------------------------------------------

struct Decoded {
  int channels = 0;
  long rate = 0;
  std::vector<float> samples;
};

Decoded Decode(const std::string& path) {
  Decoded d;
  OggVorbis_File f;
  if (ov_fopen(path.c_str(), &f) != 0) return d;
  const vorbis_info* info = ov_info(&f, -1);
  d.channels = info->channels;
  d.rate = info->rate;
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    const long n = ov_read_float(&f, &pcm, 4096, &section);
    if (n <= 0) break;
    d.samples.insert(d.samples.end(), pcm[0], pcm[0] + n);
  }
  ov_clear(&f);
  return d;
}

double Rms(const std::vector<float>& s, std::size_t from, std::size_t to) {
  double sum = 0;
  for (std::size_t i = from; i < to && i < s.size(); ++i) sum += double(s[i]) * s[i];
  return std::sqrt(sum / std::max<std::size_t>(1, to - from));
}

// The strongest period of a steady tone by autocorrelation, as a frequency.
double Pitch(const std::vector<float>& s, std::size_t from, std::size_t length, double lo, double hi) {
  double best = 0, bestFrequency = 0;
  for (int lag = static_cast<int>(44100 / hi); lag <= static_cast<int>(44100 / lo); ++lag) {
    double c = 0;
    for (std::size_t i = from; i < from + length; ++i) c += double(s[i]) * s[i + lag];
    if (c > best) {
      best = c;
      bestFrequency = 44100.0 / lag;
    }
  }
  return bestFrequency;
}

TEST(ExerciseSampleFiles, EveryOptionsLessonHasItsSampleAsDescribed) {
  for (int32_t lesson : kOptionsLessons) {
    SCOPED_TRACE(lesson);
    const std::string path = BuiltDataFolder() + LessonFolderNames[lesson] + "/SampleSound.ogg";
    ASSERT_TRUE(FileExists(path)) << "build the data folder first";
    const Decoded d = Decode(path);
    EXPECT_EQ(d.channels, 1);
    EXPECT_EQ(d.rate, 44100);
    // As long as the screen's table says: it starts again 20 s after its end.
    EXPECT_NEAR(d.samples.size() / 44100.0, ExerciseSampleDescription(lesson).lengthMs / 1000.0, 0.05);
    EXPECT_GT(Rms(d.samples, 0, 44100 * 4), 0.02);
  }
  // Lesson 12: a male voice alone at tempo 50 in C major, so C3 for the
  // first beat (1.2 s) and D3 for the second.
  const Decoded d = Decode(BuiltDataFolder() + "Lesson9/SampleSound.ogg");
  ASSERT_GT(d.samples.size(), 44100u * 3);
  const double c3 = 130.81, d3 = 146.83;
  EXPECT_NEAR(Pitch(d.samples, 44100 * 3 / 10, 8192, 100, 400), c3, c3 * 0.02);
  EXPECT_NEAR(Pitch(d.samples, 44100 * 15 / 10, 8192, 100, 400), d3, d3 * 0.02);
  // Lesson 27 has no melody voice but clicks on the rhythm: a loud onset on
  // every beat (60 per minute) and quiet between them.
  const Decoded m = Decode(BuiltDataFolder() + "Lesson24/SampleSound.ogg");
  ASSERT_GT(m.samples.size(), 44100u * 5);
  for (int beat = 1; beat < 4; ++beat) {
    const std::size_t at = static_cast<std::size_t>(beat) * 44100;
    EXPECT_GT(Rms(m.samples, at, at + 2205), 3 * Rms(m.samples, at + 30000, at + 40000)) << "beat " << beat;
  }
}

}  // namespace
