// The singing lesson screens driven through their real display, action and
// input routines in the test window, with a microphone that sings a steady
// tone: the course from the options to the result screen, the points of
// right and wrong notes, the helps, the missing note and the faults the
// screens mend.
#include <AL/al.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "music/exercise_reader.h"
#include "singing/lesson_loader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "lesson_fixture.h"
#include "lessons/singing/sing_lessons.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/pitch.h"
#include "music/voices.h"
#include "core/frame_record.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "core/screens.h"
#include "app/startup.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/capture.h"
#include "singing/song_player.h"
#include "singing/sung_judging.h"
#include "support/list_keys.h"
#include "support/helpers.h"
#include "support/singing_fixture.h"
#include "support/synthetic_voice.h"
#include "gui/picture.h"
#include "singing/block_analysis.h"
#include "singing/pitch_graph.h"
#include "singing/exercise_result.h"
#include "users/score_file.h"
#include "users/users_file.h"
#include "support/test_environment.h"

namespace {

// A microphone that sings one steady tone (0 Hz: silence), or what `voice`
// holds over and over while the frequency is not 0; a block arrives with
// every tick, and while the program waits for one.
class ToneMicrophone : public CaptureDeviceIo {
 public:
  double frequency = 0;
  std::vector<int16_t> voice;
  void Start() override {}
  void Stop() override {}
  // The device's clock keeps pace with what it captures.
  void Arrive() { Add(std::max(0, kCaptureBlockSamples - waiting_)); }
  void Add(int32_t samples) {
    waiting_ += samples;
    clockMs_ += samples / 44.1;
  }
  int32_t Waiting() override { return waiting_; }
  void Read(int16_t* destination, int32_t count) override {
    for (int32_t i = 0; i < count; ++i) {
      if (!voice.empty()) {
        destination[i] = frequency > 0 ? voice[voiceAt_++ % voice.size()] : 0;
        continue;
      }
      destination[i] = static_cast<int16_t>(frequency > 0 ? 9000 * std::sin(phase_) : 0);
      phase_ += 2 * std::numbers::pi * frequency / 44100.0;
    }
    waiting_ = std::max(0, waiting_ - count);
  }
  void Sleep1Ms() override {
    clockMs_ += 1;
    Arrive();
  }
  int32_t NowMs() override { return static_cast<int32_t>(clockMs_); }

 private:
  double phase_ = 0;
  std::size_t voiceAt_ = 0;
  double clockMs_ = 0;
  int32_t waiting_ = kCaptureBlockSamples;
};

using testsupport::SilentSong;

struct ScreenCase {
  const char* name;
  int32_t lesson;
  int32_t state;
  SingLessonCells* cells;
  void (*display)();
  void (*mouse)(int, int, int, int);
  void (*keyboard)(unsigned char, int, int);
};

const ScreenCase kLowest = {"lowest", 8, ScreenSingLowestNoteLesson, &SingTriadNoteLesson,
                            SingTriadNoteLessonDisplay, SingTriadNoteLessonMouse, SingTriadNoteLessonKeyboard};
const ScreenCase kMissing19 = {"missing", 19, ScreenSingMissingNoteLesson, &SingMissingNoteLesson,
                               SingMissingNoteLessonDisplay, SingMissingNoteLessonMouse,
                               SingMissingNoteLessonKeyboard};
const ScreenCase kMissing24 = {"missing7", 24, ScreenSingMissingSeventhNoteLesson, &SingMissingNoteLesson,
                               SingMissingNoteLessonDisplay, SingMissingNoteLessonMouse,
                               SingMissingNoteLessonKeyboard};

class SingLessonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs the test display (scripts/test.sh starts it)";
    testsupport::EnsureTestWindow();
    previous_ = lessontest::UseRecordingLayer(layer_);
    SetCaptureDeviceIo(&microphone_);
    SetSongSoundIo(&song_);
    std::filesystem::create_directories(dir_.path() + "/ResourceFiles");
    DataFolder = dir_.path() + "/";
    CurrentTessitura = 2;
    CurrentKey = 0;
    NextTickDelay = 30;
    MsPerBeat = 500;
    PixelsPerMs = 0.1f;
    testsupport::ResetPlainTakeOptions();
    SeedRandom(77);
    CreateSingTriadNoteLessonButtons();
    CreateSingMissingNoteLessonButtons();
    SingTriadNoteLesson.Actions = ScreenCells{};
    SingMissingNoteLesson.Actions = ScreenCells{};
    SingTriadNoteLesson.Instrument = SingMissingNoteLesson.Instrument = Flute;
  }
  void TearDown() override {
    StopAllVoices();
    SetVoiceSoundLayer(previous_);
    SetCaptureDeviceIo(nullptr);
    SetSongSoundIo(nullptr);
  }

  // Two parts of chords in 27..39, the second the last.
  static void SetParts(int32_t count, int32_t assist) {
    for (int32_t i = 0; i < count; ++i) {
      ExercisePart p;
      p.FirstNote = p.LastNote = 0;
      p.Mode = 0;
      p.LowNote = 27;
      p.HighNote = 39;
      p.BaseNote = 27;
      p.Assist = assist;
      p.Kind = i + 1 == count ? 9 : 5;
      ExerciseParts[i] = p;
    }
    ExerciseParts[count] = ExercisePart{};
  }

  void Enter(const ScreenCase& s) {
    screen_ = &s;
    CurrentLesson = s.lesson;
    ScreenState = s.state;
  }
  SingLessonCells& C() { return *screen_->cells; }
  void Frame() {
    microphone_.Arrive();
    TickTime = SafeGlutGet(GLUT_ELAPSED_TIME);
    // The cursor's clock as the program's timer sets it on a capture tick:
    // what was taken in and what waits.
    if (CaptureRunning) AudioClock = static_cast<int32_t>(std::lround((ConsumedSampleCount + microphone_.Waiting()) / 44.1));
    // The sung tone follows the note of the take.
    if (C().Progress == 6 && sungOffset_ != kSilent)
      microphone_.frequency = 55.0 * std::pow(2.0, (SongNotes[0].Pitch + sungOffset_) / 12.0);
    else if (C().Progress != 6)
      microphone_.frequency = 0;
    screen_->display();
  }
  bool RunUntil(int32_t progress, int32_t max = 3000) {
    for (int32_t i = 0; i < max; ++i) {
      if (ScreenState != screen_->state) return false;
      if (C().Progress == progress) return true;
      Frame();
    }
    return false;
  }
  // The take's first frames: the capture's start settles over a few of
  // them, and the take is set up on the last. True once it is.
  bool StartTake() {
    for (int32_t i = 0; i < 50 && C().Progress == 6 && C().TakeStarted == 0; ++i) Frame();
    return C().Progress == 6 && C().TakeStarted != 0;
  }
  // Enters the screen with one part of chords and runs it to its options
  // step (arpeggiated chosen when asked), the microphone silent.
  bool ReachOptions(const ScreenCase& s, bool arpeggiated) {
    SetParts(1, 0);
    s.cells->Progress = 1;
    s.cells->Frame = 2;
    Enter(s);
    sungOffset_ = kSilent;
    if (!RunUntil(4)) return false;
    if (arpeggiated) Act(kSingArpeggiated);
    return true;
  }
  void Act(int32_t code) {
    C().Actions.PendingAction = code;
    C().Actions.QueuedAction = code;
    Frame();
    EXPECT_EQ(C().Actions.PendingAction, 0) << "code " << code;
  }
  // Quit posted as a release does; it acts at the next call that runs the
  // action handler (the take's set-up call and the feedback do not).
  void QuitAndLeave() {
    C().Actions.PendingAction = C().Actions.QueuedAction = kSingQuit;
    for (int32_t i = 0; i < 300 && ScreenState == screen_->state; ++i) Frame();
    EXPECT_EQ(ScreenState, ScreenExerciseResult);
  }
  void Save(const std::string& name) {
    ASSERT_TRUE(testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/sing_lesson_" + screen_->name + "_" +
                                           name + ".png"));
  }
  // Options step to the result screen, saving a picture of each step.
  int32_t RunExercise(bool pictures) {
    EXPECT_TRUE(RunUntil(4));
    Frame();
    if (pictures) Save("options");
    Act(kSingGo);
    Frame();  // the options frame that sees Go
    EXPECT_EQ(C().Progress, 5);
    int32_t drawn = 0;
    while (C().Progress == 5 && drawn < 400) {
      Frame();
      ++drawn;
      if (pictures && drawn == 60) Save("chord");
    }
    chordTicks_ = drawn;
    int32_t takeCalls = 0;
    while (C().Progress == 6 && takeCalls < 2000) {
      Frame();
      if (pictures && ++takeCalls == 25) Save("take");
    }
    EXPECT_EQ(C().Progress, 7);
    Frame();
    if (pictures) Save("feedback");
    for (int32_t i = 0; i < 3000 && ScreenState == screen_->state; ++i) {
      if (pictures && C().Progress == 9 && C().Frame == 50) Save("statistics");
      Frame();
    }
    EXPECT_EQ(ScreenState, ScreenExerciseResult);
    return SingleChordNotePoints;
  }

  static constexpr int32_t kSilent = 1000;
  ToneMicrophone microphone_;
  SilentSong song_;
  lessontest::RecordingLayer layer_;
  VoiceSoundLayer* previous_ = nullptr;
  testsupport::TempDir dir_;
  const ScreenCase* screen_ = nullptr;
  int32_t sungOffset_ = 0;
  int32_t chordTicks_ = 0;
};

// The right note scores high, a fourth away (5 semitones) or silence scores
// nothing, through the whole course to the result screen.
TEST_F(SingLessonTest, SungNoteScoresAndTheCourseEndsOnTheResultScreen) {
  struct Case {
    const ScreenCase* screen;
    int32_t offset;
    bool high;
  };
  for (const Case& k : {Case{&kLowest, 0, true}, Case{&kLowest, 5, false}, Case{&kLowest, kSilent, false},
                        Case{&kMissing19, 0, true}, Case{&kMissing24, 5, false}}) {
    SCOPED_TRACE(std::string(k.screen->name) + " offset " + std::to_string(k.offset));
    SetParts(2, 0);
    k.screen->cells->Progress = 1;
    k.screen->cells->Frame = 2;
    CurrentExerciseType = -1;
    Enter(*k.screen);
    sungOffset_ = k.offset;
    const int32_t points = RunExercise(k.offset == 0);
    EXPECT_EQ(CurrentExerciseType, ExerciseSingleChordNote);
    EXPECT_EQ(C().ExercisesToDo, 0);
    // Two takes of four beats at 500 ms: about 43 blocks each, times the multiplier 4.
    if (k.high)
      EXPECT_GT(points, 2 * 4 * 20) << points;
    else
      EXPECT_LT(points, 2 * 4 * 5) << points;
    EXPECT_EQ(C().Progress, 1);
  }
}

// A pixel in one of the sung pitch curve's colours.
bool IsCurvePixel(const unsigned char* px) {
  auto near = [](int a, int want) { return std::abs(a - want) <= 3; };
  const int r = px[0], g = px[1], b = px[2];
  return (near(r, 0) && near(g, 140) && near(b, 0)) || (near(r, 255) && near(g, 0) && near(b, 255)) ||
         (near(r, 204) && near(g, 204) && near(b, 0));
}

// A quiet singer (a vowel at -30 dBFS peak) sees the sung pitch drawn where
// it lies on the staff; noise at that level draws no more than silence does.
TEST_F(SingLessonTest, AQuietTakeDrawsItsCurveAtThePitchSung) {
  LessonOptionsCells.PitchProgression = 1;
  LessonOptionsCells.PitchWithAmplitudeEnvelope = 0;
  const auto curve = IsCurvePixel;
  enum Kind { kSilence, kNoise, kVowel };
  std::vector<bool> silent;  // the curve's colours in the silent take's picture
  for (const Kind kind : {kSilence, kNoise, kVowel}) {
    SCOPED_TRACE(kind);
    SetParts(1, 0);
    SingTriadNoteLesson.Progress = 1;
    SingTriadNoteLesson.Frame = 2;
    Enter(kLowest);
    sungOffset_ = kind == kSilence ? kSilent : 0;
    ASSERT_TRUE(RunUntil(4));
    Act(kSingGo);
    ASSERT_TRUE(RunUntil(6));
    const double hz = 55.0 * std::pow(2.0, SongNotes[0].Pitch / 12.0);
    std::vector<float> sound;
    if (kind == kVowel) {
      testsupport::VoiceSpec spec;
      spec.hz = hz;
      spec.vibratoCents = 15;
      spec.jitter = 0.005;
      sound = testsupport::SingVowel(spec, 44100 * 4).s;
    } else {
      std::mt19937 rng(5);
      sound = testsupport::Noise(false, 44100 * 4, rng);
    }
    testsupport::ScaleToPeak(sound, -30);
    microphone_.voice.assign(sound.size(), 0);
    for (std::size_t i = 0; i < sound.size(); ++i)
      microphone_.voice[i] = static_cast<int16_t>(std::lround(sound[i] * 32767));
    ASSERT_TRUE(StartTake());
    for (int32_t i = 0; i < 29 && C().Progress == 6; ++i) Frame();
    ASSERT_EQ(C().Progress, 6) << "the take is still running";
    Save(kind == kVowel ? "quiet_vowel" : kind == kNoise ? "quiet_noise" : "quiet_silence");
    const guitest::Picture p = guitest::Picture::Read();
    // Over the staves: pixels of the curve's colours the silent take lacks.
    const int y = static_cast<int>(std::lround(StaffPositionToY(FrequencyToStaffPosition(hz))));
    int onPitch = 0, elsewhere = 0;
    for (int py = 290; py < 611; ++py)
      for (int px = 0; px < p.w; ++px) {
        const bool now = curve(p.At(px, py));
        if (kind == kSilence) {
          silent.push_back(now);
          continue;
        }
        if (!now || silent[static_cast<std::size_t>((py - 290) * p.w + px)]) continue;
        ++(std::abs(py - y) <= 4 ? onPitch : elsewhere);
      }
    if (kind == kVowel) {
      EXPECT_GE(y, 290);
      EXPECT_LE(y, 610);
      // The curve's run at the pitch; a line may join its first point to it.
      EXPECT_GT(onPitch, 150) << "curve pixels at y " << y;
      EXPECT_GT(onPitch, 2 * elsewhere) << "curve pixels away from the pitch sung";
    } else if (kind == kNoise) {
      EXPECT_EQ(onPitch + elsewhere, 0);
    }
    microphone_.voice.clear();
    QuitAndLeave();
  }
}

// Late frames, as a loaded machine gives them: now and then the capture
// hands over at once the blocks that came meanwhile, while the tick's clock
// (the cursor's time) moves on by its own time only, so the analysed blocks
// run ahead of the cursor; and the view is wide, so the take would reach past
// the staff. The curve stops at the cursor and at the staff's end.
TEST_F(SingLessonTest, OnLateFramesTheCurveStopsAtTheCursorAndAtTheStaffsEnd) {
  LessonOptionsCells.PitchProgression = 1;
  LessonOptionsCells.PitchWithAmplitudeEnvelope = 0;
  const auto curve = IsCurvePixel;
  SetParts(1, 0);
  SingTriadNoteLesson.Progress = 1;
  SingTriadNoteLesson.Frame = 2;
  Enter(kLowest);
  ASSERT_TRUE(RunUntil(4));
  Act(kSingGo);
  ASSERT_TRUE(RunUntil(6));
  PixelsPerMs = 0.3f;
  double clock = 0;
  int32_t frames = 0, drawn = 0, pastCursor = 0, pastStaff = 0, lateFrames = 0;
  bool saved = false, savedStaff = false;
  for (int32_t i = 0; i < 400 && C().Progress == 6; ++i) {
    microphone_.Arrive();
    if (i % 4 == 3) {
      microphone_.Add(3 * kCaptureBlockSamples);  // three blocks came while the frame was late
      ++lateFrames;
    }
    microphone_.frequency = 55.0 * std::pow(2.0, SongNotes[0].Pitch / 12.0);
    clock += 2048 / 44.1;
    AudioClock = static_cast<int32_t>(std::lround(clock));
    TickTime = SafeGlutGet(GLUT_ELAPSED_TIME);
    screen_->display();
    if (C().Progress != 6) break;
    ++frames;
    const guitest::Picture p = guitest::Picture::Read();
    // The cursor: the violet line between the staves, if it is inside the window.
    int cursor = -1;
    for (int x = 600; x < p.w; ++x) {
      const unsigned char* c = p.At(x, 450);
      if (std::abs(c[0] - 102) <= 3 && c[1] <= 3 && std::abs(c[2] - 255) <= 3) cursor = x;
    }
    const int limit = cursor >= 0 ? std::min(cursor, 1090) : 1090;
    int left = 0, right = 0, beyondStaff = 0;
    // Over the staves and their ledger lines, below the help multiplier's "x4".
    for (int y = 290; y < 570; ++y)
      for (int x = 600; x < p.w; ++x) {
        if (!curve(p.At(x, y))) continue;
        ++(x <= limit + 2 ? left : right);
        beyondStaff += x > 1092;
      }
    drawn += left + right > 0;
    pastCursor += right > 0;
    pastStaff += beyondStaff > 0;
    if (right > 0 && !saved) {
      Save("curve_past_the_cursor");
      saved = true;
    }
    if (beyondStaff > 0 && !savedStaff) {
      Save("curve_past_the_staff");
      savedStaff = true;
    }
    if (i == 20) Save("late_frames");
  }
  std::printf("%d frames (%d late), %d with a curve, %d past the cursor, %d past the staff\n", frames, lateFrames,
              drawn, pastCursor, pastStaff);
  EXPECT_GT(drawn, 20) << "the curve is drawn";
  EXPECT_EQ(pastCursor, 0);
  EXPECT_EQ(pastStaff, 0);
  QuitAndLeave();
}

// The chord step lasts 131 drawn ticks on the triad screen and 91, 121 or
// 131 on the missing-note screen by the notes heard and the Arpeggiated help.
TEST_F(SingLessonTest, ChordStepLengthAndHelpMultiplier) {
  EXPECT_EQ(PrepareChordDuration(2, true), 90);
  EXPECT_EQ(PrepareChordDuration(3, true), 130);
  EXPECT_EQ(PrepareChordDuration(2, false), 120);
  EXPECT_EQ(PrepareChordDuration(3, false), 120);
  struct M {
    bool spatial, arpeggiated, notes;
    int32_t factor;
  };
  for (const M& m : {M{false, false, false, 4}, M{true, false, false, 3}, M{true, true, false, 2},
                     M{true, false, true, 1}, M{false, true, true, 1}})
    EXPECT_EQ(SingHelpMultiplier(m.spatial, m.arpeggiated, m.notes), m.factor);

  struct Run {
    const ScreenCase* screen;
    bool arpeggiated;
    int32_t ticks;
  };
  for (const Run& r : {Run{&kLowest, false, 131}, Run{&kLowest, true, 131}, Run{&kMissing19, true, 91},
                       Run{&kMissing24, true, 131}, Run{&kMissing19, false, 121}}) {
    SCOPED_TRACE(std::string(r.screen->name) + (r.arpeggiated ? " arpeggiated" : ""));
    ASSERT_TRUE(ReachOptions(*r.screen, r.arpeggiated));
    EXPECT_EQ(C().HelpMultiplier, r.arpeggiated ? 2 : 4);
    Act(kSingGo);
    Frame();
    ASSERT_EQ(C().Progress, 5);
    int32_t drawn = 0;
    while (C().Progress == 5 && drawn < 400) {
      Frame();
      ++drawn;
    }
    EXPECT_EQ(drawn, r.ticks);
    QuitAndLeave();
  }
}

// The chord (or its first note) sounds before its frame is finished: a
// frame's calls are drawn when it is shown, and the chord must not wait for
// that drawing. Each frame runs as the program's display runs it, recorded.
TEST_F(SingLessonTest, TheChordStartsBeforeItsFrameIsFinished) {
  struct StartOrder : lessontest::RecordingLayer {
    std::vector<int64_t> finishedAtStart;  // frames shown or kept when a voice started
    void PlaySource(uint32_t source) override {
      const FrameCounts n = RecordedFrameCounts();
      finishedAtStart.push_back(n.shown + n.kept);
      RecordingLayer::PlaySource(source);
    }
  } order;
  for (int32_t v = 1; v <= 4; ++v) order.sources[v] = layer_.sources[v];
  SetVoiceSoundLayer(&order);
  struct Run {
    const ScreenCase* screen;
    bool arpeggiated;
  };
  for (const Run& r : {Run{&kLowest, false}, Run{&kMissing19, true}}) {
    SCOPED_TRACE(std::string(r.screen->name) + (r.arpeggiated ? " arpeggiated" : ""));
    ASSERT_TRUE(ReachOptions(*r.screen, r.arpeggiated));
    Act(kSingGo);
    order.starts.clear();
    order.finishedAtStart.clear();
    for (int32_t drawn = 0; drawn < 400 && order.starts.empty() && C().Progress <= 5; ++drawn) {
      const FrameCounts before = RecordedFrameCounts();
      {
        const RecordedDisplay recording(true);
        Frame();
      }
      for (int64_t finished : order.finishedAtStart) EXPECT_EQ(finished, before.shown + before.kept);
    }
    EXPECT_FALSE(order.starts.empty()) << "no chord sounded";
    QuitAndLeave();
  }
}

// The instrument list of the options step takes the keys while it is open.
TEST_F(SingLessonTest, AnOpenInstrumentListTakesTheKeys) {
  ASSERT_TRUE(ReachOptions(kLowest, false));
  testsupport::ExpectListKeys({"sing the lowest note", &C().InstrumentButton,
                               testsupport::ClickOpener(C().InstrumentButton, [&] { Frame(); }), [&] { Frame(); }});
  EXPECT_EQ(C().Progress, 4);
  QuitAndLeave();
}

// Spatial spreads the triad to 236, 332, 428; a second click gathers every
// voice at 332; reset shows Flute but keeps the chosen instrument.
TEST_F(SingLessonTest, SpatialResetAndTheInstrumentList) {
  SetParts(1, 0);
  SingTriadNoteLesson.Progress = 1;
  SingTriadNoteLesson.Frame = 2;
  Enter(kLowest);
  ASSERT_TRUE(RunUntil(4));
  Act(kSingSpatial);
  EXPECT_EQ(C().HelpMultiplier, 3);
  std::vector<int32_t> xs;
  for (int32_t j = 1; j <= 3; ++j) xs.push_back(LiveVoices[PlayedVoices[j].Number].X);
  EXPECT_EQ(xs, (std::vector<int32_t>{236, 332, 428}));
  Act(kSingNotesOnStaff);
  EXPECT_EQ(C().HelpMultiplier, 1);
  Act(kSingNotesOnStaff);
  EXPECT_EQ(C().HelpMultiplier, 3);
  Act(kSingSpatial);
  for (int32_t k = 1; k <= 4; ++k) EXPECT_EQ(LiveVoices[k].X, 332);

  Act(kSingInstrumentList);
  ASSERT_EQ(ListOpen, 1);
  ASSERT_EQ(ListItemCount, 3);
  EXPECT_EQ(std::string(ListItems[2].Caption), "Sine");
  const ButtonRecord& sinus = ListItems[2];
  kLowest.mouse(0, 0, (sinus.X1 + sinus.X2) / 2, WindowHeight - (sinus.Y1 + sinus.Y2) / 2);
  kLowest.mouse(0, 1, (sinus.X1 + sinus.X2) / 2, WindowHeight - (sinus.Y1 + sinus.Y2) / 2);
  Frame();
  EXPECT_EQ(ListOpen, 0);
  EXPECT_EQ(C().Instrument, Sinus);
  Act(kSingResetOptions);
  EXPECT_EQ(std::string(C().InstrumentButton.Caption), "Flute");
  EXPECT_EQ(C().Instrument, Sinus);
  EXPECT_EQ(C().HelpMultiplier, 4);
  Act(kSingGo);
  Frame();
  Frame();  // the chord is made
  EXPECT_EQ(LiveVoices[1].Instrument, Sinus);
  EXPECT_EQ(std::string(C().InstrumentButton.Caption), "Sine");
}

// The missing note: one voice fewer is heard, the note left out is the
// note judged, the feedback shows the whole chord, and the chosen instrument
// plays the chord.
TEST_F(SingLessonTest, TheMissingNoteIsTheNoteJudged) {
  struct Case {
    const ScreenCase* screen;
    int32_t assist;
    int32_t size;
  };
  for (const Case& k : {Case{&kMissing19, 0, 3}, Case{&kMissing19, 1, 3}, Case{&kMissing19, 2, 3},
                        Case{&kMissing24, 2, 4}, Case{&kMissing24, 3, 4}}) {
    SCOPED_TRACE(std::string(k.screen->name) + " assist " + std::to_string(k.assist));
    SetParts(1, k.assist);
    SingMissingNoteLesson.Progress = 1;
    SingMissingNoteLesson.Frame = 2;
    SingMissingNoteLesson.Instrument = Sinus;
    Enter(*k.screen);
    sungOffset_ = kSilent;
    ASSERT_TRUE(RunUntil(4));
    Act(kSingGo);
    Frame();
    Frame();  // the chord is made and played without its missing note
    const int32_t missing = C().MissingVoice;
    ASSERT_GE(missing, 1);
    EXPECT_EQ(C().NoteCount, k.size - 1);
    EXPECT_EQ(LiveVoices[missing].Active, 0);
    EXPECT_EQ(LiveVoices[missing].Pitch, SongNotes[0].Pitch);
    EXPECT_EQ(LiveVoices[missing].Pitch, C().FullChord[C().TargetPosition - 1].Pitch);
    for (int32_t k2 = 1; k2 <= k.size; ++k2) EXPECT_EQ(LiveVoices[k2].Instrument, Sinus);
    EXPECT_EQ(std::string(C().InstrumentButton.Caption), "Sine");
    ASSERT_TRUE(RunUntil(7));
    Frame();
    EXPECT_EQ(C().NoteCount, k.size);
    EXPECT_EQ(LiveVoices[missing].Active, 1);
    QuitAndLeave();
  }
}

// The result screen counts the take the screen leaves behind: the learner's
// note statistics in the users file grow at the pitch of the last take sung
// and nowhere else, also when Quit is given during the feedback and acts
// only when the next chord is due.
TEST_F(SingLessonTest, TheResultScreenCountsTheLastTakeSung) {
  CreateUsersFile("Admin", "HushCode42");
  CreateScoreFile();
  const int32_t id = AddUser("Ilse");
  SetUserTessitura(id, 2);
  const int32_t index = FindUserIndex(id);
  for (bool quitInFeedback : {false, true}) {
    SCOPED_TRACE(quitInFeedback ? "Quit in the feedback" : "the whole course");
    ResetUserStatistics(index);
    WriteUsersFile();
    CurrentUserIndex = index;
    CurrentUserId = id;
    CurrentTessitura = 2;
    SetParts(2, 0);
    SingTriadNoteLesson.Progress = 1;
    SingTriadNoteLesson.Frame = 2;
    Enter(kLowest);
    sungOffset_ = 0;
    ASSERT_TRUE(RunUntil(4));
    Act(kSingGo);
    int32_t sung = -1, takes = 0;
    for (int32_t i = 0; i < 6000 && ScreenState == kLowest.state; ++i) {
      const int32_t before = C().Progress;
      if (before == 6) sung = SongNotes[0].Pitch;
      Frame();
      if (before == 6 && C().Progress == 7 && ++takes == 1 && quitInFeedback)
        C().Actions.PendingAction = C().Actions.QueuedAction = kSingQuit;
    }
    ASSERT_EQ(ScreenState, ScreenExerciseResult);
    EXPECT_EQ(takes, quitInFeedback ? 1 : 2);
    ASSERT_GE(sung, 3);
    ExerciseResult.Cells.ScreenPhase = 0;
    ExerciseResultDisplay();  // the evaluation
    ReadUsersFile();
    const UserRecord& r = Users[index];
    const NoteSingingStats& e = r.NoteStats[sung - 3];
    EXPECT_EQ(e.Notes, 1);
    EXPECT_GT(e.BlocksSung, 30);  // four beats of 500 ms: about 43 blocks
    EXPECT_GT(e.BlocksOnPitch, 25);
    EXPECT_GT(e.BlocksNear, 25);
    EXPECT_NEAR(e.SumFrequency / e.BlocksNear, 55.0 * std::pow(2.0, sung / 12.0), 3.0);
    for (int32_t p = 3; p <= 63; ++p) {
      EXPECT_EQ(r.NoteStats[p - 3].BlocksSung, p == sung ? e.BlocksSung : 0) << "pitch " << p;
    }
  }
}

// Faults mended: a Quit left pending from the last visit does not end the
// next one; a take with note assistance ends at the note's end; Return ends
// a take only while the Quit button has the focus.
TEST_F(SingLessonTest, StaleQuitNoteAssistanceAndTheKeyboard) {
  SetParts(1, 0);
  SingTriadNoteLesson.Progress = 1;
  SingTriadNoteLesson.Frame = 2;
  SingTriadNoteLesson.Actions.PendingAction = kSingQuit;
  SingTriadNoteLesson.Actions.QueuedAction = kSingQuit;
  Enter(kLowest);
  ASSERT_TRUE(RunUntil(4));
  for (int32_t i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(ScreenState, ScreenSingLowestNoteLesson);
  EXPECT_EQ(C().Progress, 4);

  LessonOptionsCells.NoteAssistance = 1;
  sungOffset_ = 0;
  Act(kSingGo);
  ASSERT_TRUE(RunUntil(6));
  ASSERT_TRUE(StartTake());
  kLowest.keyboard('x', 0, 0);
  EXPECT_EQ(AlertLines[0], "Click \"Quit\" or hit <Return>");
  EXPECT_EQ(AlertLines[1], "to end exercise");
  // A take's frame whose work ran past its time is not drawn (on a loaded
  // machine, now and then): the alert shows in the next frame that is.
  for (int32_t i = 0; i < 100 && C().Progress == 6 && !lessontest::AlertLayoutShown(); ++i) Frame();
  EXPECT_TRUE(lessontest::AlertLayoutShown()) << "the whole alert in the hint bar";
  FocusedButton = nullptr;
  kLowest.keyboard(13, 0, 0);
  EXPECT_EQ(AlertLines[0], "Click \"Quit\"");
  ASSERT_TRUE(RunUntil(7, 400)) << "the take did not end with note assistance";
  LessonOptionsCells.NoteAssistance = 0;
  ASSERT_TRUE(RunUntil(9));
  FocusedButton = &C().QuitButton;
  kLowest.keyboard(13, 0, 0);  // outside the take: nothing
  EXPECT_EQ(C().Actions.PendingAction, 0);
  for (int32_t i = 0; i < 200 && ScreenState == kLowest.state; ++i) Frame();
  EXPECT_EQ(ScreenState, ScreenExerciseResult);

  // The first take after the program start: Return with the focus on Quit ends it.
  SingTriadNoteLesson.Progress = 0;
  SingTriadNoteLesson.Frame = 0;
  Enter(kLowest);
  ASSERT_TRUE(RunUntil(4));
  Act(kSingGo);
  ASSERT_TRUE(RunUntil(6));
  ASSERT_TRUE(StartTake());
  ASSERT_EQ(FocusedButton, &C().QuitButton);
  kLowest.keyboard(13, 0, 0);
  Frame();
  EXPECT_EQ(ScreenState, ScreenExerciseResult);
}

}  // namespace

namespace {

// A missed take with "Repeat Part on Miss" inserts a copy of its part to be
// sung next; Skip during the take, or a hit, inserts none. The exercise still
// ends after as many takes as the lesson had parts.
TEST_F(SingLessonTest, AMissedPartIsRepeated) {
  struct Case {
    int32_t offset;
    bool skip;
    bool repeated;
  };
  for (const Case& k : {Case{kSilent, false, true}, Case{kSilent, true, false}, Case{0, false, false}}) {
    SCOPED_TRACE("offset " + std::to_string(k.offset) + (k.skip ? " skip" : ""));
    SetParts(2, 0);
    ExerciseParts[1].HighNote = 38;  // tells the parts apart
    LessonOptionsCells.RepeatPartOnMiss = 1;
    SingTriadNoteLesson.Progress = 1;
    SingTriadNoteLesson.Frame = 2;
    Enter(kLowest);
    sungOffset_ = k.offset;
    AccompanimentBlockShift = -1;
    ASSERT_TRUE(RunUntil(4));
    Act(kSingGo);
    ASSERT_TRUE(RunUntil(6));
    ASSERT_TRUE(StartTake());
    Frame();
    if (k.skip) Act(kSingSkip);
    ASSERT_TRUE(RunUntil(7));
    EXPECT_EQ(ExerciseParts[1].HighNote, k.repeated ? 39 : 38);
    EXPECT_EQ(ExerciseParts[1].Kind, k.repeated ? 5 : 9);
    // The take's one part began at block 0: a held accompaniment of the
    // copy resumes where the part began.
    EXPECT_GT(SongBlockCounter, 30);
    EXPECT_EQ(AccompanimentBlockShift, k.repeated ? SongBlockCounter : -1);
    EXPECT_EQ(C().ExercisesToDo, 1);
    for (int32_t i = 0; i < 3000 && ScreenState == kLowest.state; ++i) Frame();
    EXPECT_EQ(ScreenState, ScreenExerciseResult);
    LessonOptionsCells.RepeatPartOnMiss = 0;
  }
}

}  // namespace

namespace {

// The singing lessons' folders as built: their type line lets the points
// reach the result screen, a learner who sings every take right can reach
// the lesson's top grade (and one who sings a third of them right its
// second), and every chord of every part, in each tessitura, is played
// from the sampled pitches with the asked note inside two octaves of the
// learner's voice.
TEST(SingLessonFolders, CoursesALearnerCanSing) {
  const std::string data = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/";
  if (!std::filesystem::exists(data + "Lesson5/ExerciseParts.txt")) SONOPTRA_MISSING() << "build the data folder first";
  const std::string saved = DataFolder;
  DataFolder = data;
  for (const int32_t lesson : {8, 11, 13, 19, 24}) {
    SCOPED_TRACE("lesson " + std::to_string(lesson));
    CurrentLesson = lesson;
    PrepareExerciseOptions();
    LoadLessonFiles();
    EXPECT_EQ(CurrentExerciseType, ExerciseSingleChordNote);
    int32_t parts = 0;
    while (parts < kMaxExerciseParts && ExerciseParts[parts].Kind != 9) ++parts;
    ++parts;
    // A take judges the blocks of the asked note's four beats (less the last
    // one) and its onset; without help each point counts four times.
    const int32_t perfectTake = 4 * static_cast<int32_t>(4 * MsPerBeat / (2048 * 1000.0 / 44100));
    const int32_t best = parts * perfectTake, maximum = MaxExercisePoints[lesson - 1];
    EXPECT_GE(GradeAgainstMaximum(best, maximum), 4) << parts << " parts of " << perfectTake;
    EXPECT_LE(best, maximum + perfectTake) << "more takes than the maximum counts";
    const int32_t chordSize = lesson == 24 ? 4 : 3;
    for (int32_t tessitura = 1; tessitura <= 3; ++tessitura) {
      CurrentTessitura = tessitura;
      const int32_t voiceLow = 3 + 12 * (tessitura - 1), voiceHigh = voiceLow + 24;
      SeedRandom(100 + tessitura);
      for (int32_t part = 0; part < parts; ++part) {
        for (int32_t draw = 0; draw < 12; ++draw) {
          VoiceRecord root;
          int32_t quality = 0, inversion = 0;
          const int32_t target = GenerateExerciseChord(false, false, chordSize, part, root, quality, inversion);
          ASSERT_GE(target, 1);
          for (int32_t k = 1; k <= chordSize; ++k) {
            EXPECT_GE(PlayedVoices[k].Pitch, kLowestSampledPitch) << "part " << part;
            EXPECT_LE(PlayedVoices[k].Pitch, kHighestSampledPitch) << "part " << part;
          }
          EXPECT_GE(SongNotes[0].Pitch, voiceLow) << "tessitura " << tessitura << " part " << part;
          EXPECT_LE(SongNotes[0].Pitch, voiceHigh) << "tessitura " << tessitura << " part " << part;
        }
      }
    }
  }
  CurrentTessitura = 2;
  DataFolder = saved;
}

}  // namespace
