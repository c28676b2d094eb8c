// The arpeggiate-chord lesson driven through its real display, action and
// input routines in the test window, with a microphone that sings the
// arpeggio's notes at the times the test chooses: the rules' tables (help
// multiplier, count-off length, the chord given on each count-off beat), the
// course to the result screen, the points of a take sung on the beats and
// one beat late, Quit in every step, and the faults the screen mends.
#include <AL/al.h>
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "lesson_fixture.h"
#include "lessons/singing/arpeggio_lesson.h"
#include "music/generator.h"
#include "music/voices.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "core/screens.h"
#include "app/startup.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/capture.h"
#include "singing/song_player.h"
#include "singing/take_cells.h"
#include "support/list_keys.h"
#include "support/helpers.h"
#include "media/sample_bank.h"
#include "support/sung_notes.h"
#include "support/singing_fixture.h"
#include "singing/exercise_result.h"
#include "users/score_file.h"
#include "users/users_file.h"
#include "support/test_environment.h"

namespace {

ArpeggiateChordLessonCells& C = ArpeggiateChordLesson;

// ---- tables --------------------------------------------------------------------------

// Every combination of the five helps: the strongest help present sets the factor.
TEST(ArpeggioRules, HelpMultiplierInEveryCombination) {
  const int32_t factorOf[5] = {1, 2, 2, 3, 4};  // NotesOnStaff, Arpeggiated, first shown, Simultanious, first played
  for (int32_t bits = 0; bits < 32; ++bits) {
    int32_t expected = 5;
    for (int32_t h = 0; h < 5; ++h)
      if (bits & (1 << h)) expected = std::min(expected, factorOf[h]);
    EXPECT_EQ(ArpeggioHelpMultiplier(bits & 1, bits & 2, bits & 4, bits & 8, bits & 16), expected) << bits;
  }
}

// One bar by the meter, or the pickup when the song starts with an incomplete bar.
TEST(ArpeggioRules, CountOffLengthForMetersAndCountIns) {
  struct Case {
    double msPerBeat;
    int32_t countIn, beats, unit, ticks;
  };
  for (const Case& k : {Case{1500, 0, 3, 4, 96},   // 4500 ms
                        Case{1500, 0, 4, 4, 128},  // 6000 ms
                        Case{500, 0, 3, 4, 31},    // 1500 ms
                        Case{500, 0, 6, 8, 31},    // six eighths: 1500 ms
                        Case{1000, 0, 2, 2, 85},   // two halves: 4000 ms
                        Case{750, 0, 5, 4, 80},    // 3750 ms
                        Case{1500, 8, 4, 4, 15},   // half a beat of pickup: 750 ms
                        Case{500, 24, 3, 4, 15},   // a beat and a half: 750 ms
                        Case{1000, 16, 4, 4, 21},  // one beat: 1000 ms
                        Case{1500, 48, 4, 4, 96}}) {
    SCOPED_TRACE(std::to_string(k.msPerBeat) + " ms " + std::to_string(k.beats) + "/" + std::to_string(k.unit) +
                 " pickup " + std::to_string(k.countIn));
    EXPECT_EQ(CountOffBarTicks(k.msPerBeat, k.countIn, k.beats, k.unit), k.ticks);
  }
}

// ---- the screen in the test window ---------------------------------------------------------

// A microphone that sings, for every sample it gives, the tone the test's
// function names for the sample's place in the take (amplitude 0: silence).
// A block arrives with every tick, and while the program waits for one.
struct Tone {
  double frequency = 0, amplitude = 0;
};
class ArpeggioMicrophone : public CaptureDeviceIo {
 public:
  std::function<Tone(int64_t)> toneAt = [](int64_t) { return Tone{}; };
  // When set, the tone is named by the sample's place since the device
  // started (the sound the singer lives in) instead of in the take.
  std::function<Tone(int64_t)> toneSinceStart;
  // A device started afresh has delivered nothing yet.
  void Start() override { read_ = waiting_ = 0; }
  void Stop() override {}
  // The device's clock keeps pace with what it captures.
  void Arrive() { Add(std::max(0, kCaptureBlockSamples - waiting_)); }
  void Add(int32_t samples) {
    waiting_ += samples;
    clockMs_ += samples / 44.1;
  }
  // A slow frame: more blocks came meanwhile.
  void Queue(int32_t blocks) { Add(blocks * kCaptureBlockSamples); }
  // The samples the device has delivered since it started: now, in its sound.
  int64_t Delivered() const { return read_ + waiting_; }
  int32_t Waiting() override { return waiting_; }
  void Read(int16_t* destination, int32_t count) override {
    for (int32_t i = 0; i < count; ++i) {
      const Tone t = toneSinceStart ? toneSinceStart(read_ + i) : toneAt(static_cast<int64_t>(ConsumedSampleCount) + i);
      destination[i] = static_cast<int16_t>(t.amplitude * std::sin(phase_));
      phase_ += 2 * std::numbers::pi * t.frequency / 44100.0;
    }
    read_ += count;
    waiting_ = std::max(0, waiting_ - count);
  }
  void Sleep1Ms() override {
    clockMs_ += 1;
    Arrive();
  }
  int32_t NowMs() override { return static_cast<int32_t>(clockMs_); }

 private:
  double phase_ = 0;
  double clockMs_ = 0;
  int32_t waiting_ = kCaptureBlockSamples;
  int64_t read_ = 0;
};

// The song's sources, noting where in the microphone's sound each click of
// the count-off was played.
class ClickRecorder final : public SongSoundIo {
 public:
  explicit ClickRecorder(const ArpeggioMicrophone& microphone) : microphone_(microphone) {}
  void Start(int32_t source, int32_t, StartGain) override {
    if (source == kClickSource && C.Progress == 3) clicks.push_back(microphone_.Delivered());
  }
  void Stop(int32_t) override {}
  void Pause(int32_t) override {}
  void PlayFrom(int32_t, int32_t) override {}
  // A click track: each click where its samples begin after 100 ms of silence.
  void PlaySamples(int32_t source, const std::vector<int16_t>& samples) override {
    if (source != kClickSource || C.Progress != 3) return;
    ++tracks;
    std::size_t quiet = 4410;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (samples[i] != 0 && quiet >= 4410) clicks.push_back(microphone_.Delivered() + static_cast<int64_t>(i));
      quiet = samples[i] == 0 ? quiet + 1 : 0;
    }
  }
  std::vector<int64_t> clicks;
  int32_t tracks = 0;

 private:
  const ArpeggioMicrophone& microphone_;
};

using testsupport::SilentSong;

class ArpeggioLessonTest : public ::testing::Test {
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
    MeterUnit = 4;
    PickupUnits = 0;
    PixelsPerMs = 0.1f;
    testsupport::ResetPlainTakeOptions();
    LessonOptionsCells.AssistanceClick = 0;
    LessonOptionsCells.BeatAccuracy = 12;
    SeedRandom(91);
    CreateArpeggiateChordLessonButtons();
    C.Actions = ScreenCells{};
    C.Instrument = Flute;
    C.Progress = 1;
    C.Frame = 2;
    ScreenState = ScreenArpeggiateChordLesson;
    CurrentLesson = 25;
  }
  void TearDown() override {
    StopAllVoices();
    SetVoiceSoundLayer(previous_);
    SetCaptureDeviceIo(nullptr);
    SetSongSoundIo(nullptr);
  }

  // Parts of chords in 27..39: a triad, or a seventh chord (BaseNote 30); the last Kind 9.
  static void SetParts(std::initializer_list<bool> sevenths) {
    int32_t i = 0;
    for (bool seventh : sevenths) {
      ExercisePart p;
      p.FirstNote = 0;
      p.LastNote = seventh ? 3 : 2;
      p.Mode = 0;
      p.LowNote = 27;
      p.HighNote = 39;
      p.BaseNote = seventh ? 30 : 27;
      p.Kind = i + 1 == static_cast<int32_t>(sevenths.size()) ? 9 : 5;
      ExerciseParts[i++] = p;
    }
    ExerciseParts[i] = ExercisePart{};
  }

  // One display tick as the timer gives it: the audio clock follows the
  // samples taken, and in the count-off an event tick comes first when a
  // click is due; with takeEvents_ also in the take when a note, chord or
  // click is due (the ticks that hand the notes on).
  void Frame() {
    ++tick_;
    if (slowFrameEvery_ > 0)
      microphone_.Queue(tick_ % slowFrameEvery_ == 0 ? 3 : 1);
    else
      microphone_.Arrive();
    TickTime = SafeGlutGet(GLUT_ELAPSED_TIME) + tick_ * 47;
    AudioClock = Round(ConsumedSampleCount / 44.1);
    layer_.frame = tick_;
    const bool songEvent =
        takeEvents_ && C.Progress == 6 && AudioClock >= std::min({NextCountTime, NextNoteTime, NextChordTime});
    if ((C.Progress == 3 && C.Frame >= 0 && AudioClock >= NextCountTime) || songEvent) {
      EventDue = 1;
      ArpeggiateChordLessonDisplay();
      EventDue = 0;
    }
    ArpeggiateChordLessonDisplay();
  }
  bool RunUntil(int32_t progress, int32_t max = 3000) {
    for (int32_t i = 0; i < max; ++i) {
      if (ScreenState != ScreenArpeggiateChordLesson) return false;
      if (C.Progress == progress) return true;
      Frame();
    }
    return false;
  }
  void Act(int32_t code) {
    C.Actions.PendingAction = C.Actions.QueuedAction = code;
    Frame();
    EXPECT_EQ(C.Actions.PendingAction, 0) << "code " << code;
  }
  bool RunToResult(int32_t max = 4000) {
    for (int32_t i = 0; i < max && ScreenState == ScreenArpeggiateChordLesson; ++i) Frame();
    return ScreenState == ScreenExerciseResult;
  }
  void Save(const std::string& name) {
    ASSERT_TRUE(
        testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/arpeggio_lesson_" + name + ".png"));
  }
  // The microphone sings the arpeggio's notes, each on its beat shifted by
  // lateMs, as a singer with a clear attack: loud for 40 ms, then held softer.
  void SingArpeggio(int32_t lateMs, int32_t breathMs = 30) {
    microphone_.toneAt = [lateMs, breathMs](int64_t sample) {
      if (C.Progress != 6) return Tone{};
      const double ms = sample / 44.1 - lateMs;
      for (int32_t i = 0; i < NoteCount; ++i) {
        const SongEvent& n = SongNotes[i];
        if (ms >= n.StartMs && ms < n.StartMs + n.LengthMs - breathMs)
          return Tone{55.0 * std::pow(2.0, n.Pitch / 12.0), ms < n.StartMs + 40 ? 20000.0 : 5500.0};
      }
      return Tone{};
    };
  }
  // From the options to the result screen; the points of the run.
  int32_t RunLesson(const std::string& pictures = "") {
    EXPECT_TRUE(RunUntil(4));
    Frame();
    if (!pictures.empty()) Save(pictures + "_options");
    Act(kArpeggioGo);
    bool countOff = false, take = false, feedback = false;
    for (int32_t i = 0; i < 6000 && ScreenState == ScreenArpeggiateChordLesson; ++i) {
      Frame();
      if (pictures.empty()) continue;
      if (!countOff && C.Progress == 3 && C.Frame == C.CountOffTicks / 2) countOff = true, Save(pictures + "_countoff");
      if (!take && C.Progress == 6 && AudioClock > 1200) take = true, Save(pictures + "_take");
      if (!feedback && C.Progress == 7 && C.Frame == 10) feedback = true, Save(pictures + "_feedback");
    }
    EXPECT_EQ(ScreenState, ScreenExerciseResult);
    return SingleChordNotePoints;
  }

  ArpeggioMicrophone microphone_;
  SilentSong song_;
  lessontest::RecordingLayer layer_;
  VoiceSoundLayer* previous_ = nullptr;
  testsupport::TempDir dir_;
  int32_t tick_ = 0;
  bool takeEvents_ = false;
  // When set, a frame lasts a block of sound, and one in this many lasts three.
  int32_t slowFrameEvery_ = 0;
};

// A take sung on the beats scores high, the same notes a beat late lose
// their pitch points (each note then lies on the next note's beat) and their
// "On Beat" points; the course runs a triad and a seventh chord to the
// result screen and the exercise type names the points it reads.
TEST_F(ArpeggioLessonTest, OnTheBeatsScoresHighAndABeatLateScoresLower) {
  struct Result {
    int32_t points = 0, rhythm = 0;
  };
  std::vector<Result> results;
  for (int32_t late : {0, 500}) {
    SCOPED_TRACE("late " + std::to_string(late));
    SetParts({false, true});
    C.Progress = 1;
    C.Frame = 2;
    ScreenState = ScreenArpeggiateChordLesson;
    CurrentExerciseType = -1;
    SingArpeggio(late);
    std::vector<int32_t> rhythm;
    Result r;
    EXPECT_TRUE(RunUntil(4));
    Act(kArpeggioGo);
    int32_t noteCounts[2] = {0, 0}, takes = 0;
    for (int32_t i = 0; i < 6000 && ScreenState == ScreenArpeggiateChordLesson; ++i) {
      const int32_t before = C.Progress;
      Frame();
      if (before == 6 && C.Progress == 7) {
        r.rhythm += RhythmPoints;
        if (takes < 2) noteCounts[takes] = C.NoteCount;
        ++takes;
      }
      if (late == 0 && C.Progress == 3 && C.Frame == 12 && takes == 1) Save("seventh_countoff");
      if (late == 0 && C.Progress == 6 && AudioClock > 1200 && AudioClock < 1260 && takes == 1) Save("seventh_take");
      if (late == 0 && C.Progress == 7 && C.Frame == 10 && takes == 2) Save("seventh_feedback");
    }
    ASSERT_EQ(ScreenState, ScreenExerciseResult);
    r.points = SingleChordNotePoints;
    EXPECT_EQ(takes, 2);
    EXPECT_EQ(noteCounts[0], 3);
    EXPECT_EQ(noteCounts[1], 4);
    EXPECT_EQ(C.ExercisesToDo, 0);
    EXPECT_EQ(C.Progress, 1);
    EXPECT_EQ(CurrentExerciseType, ExerciseSingleChordNote);
    results.push_back(r);
  }
  // Seven notes of 500 ms: about ten blocks each inside the note's window, times 5.
  EXPECT_GT(results[0].points, 5 * 7 * 6) << results[0].points;
  EXPECT_LT(results[1].points, results[0].points / 3) << results[1].points;
  EXPECT_GT(results[0].rhythm, results[1].rhythm) << results[0].rhythm << " " << results[1].rhythm;
  std::printf("points on the beats %d, a beat late %d\n", results[0].points, results[1].points);
}

// At tempo 40 on a busy machine (one frame in three two blocks late), the
// count-off's clicks keep the beat within a slow frame (and a block) and the take starts
// where the bar ends in the sound: a singer who takes the beat from the
// clicks, where they sounded, and sings each note of the arpeggio on its beat
// scores high, and better than one a beat late.
//
// With the click samples at hand the bar's clicks play as one sound started
// with the bar, exactly a beat apart whatever the frames do.
TEST_F(ArpeggioLessonTest, OnABusyMachineSingingOnTheCountOffsBeatsScoresBest) {
  for (const bool track : {false, true}) {
    SCOPED_TRACE(track ? "clicks as one sound" : "clicks on the ticks");
    const std::string sounds = testsupport::BuiltSoundsFolder();
    if (track && !std::filesystem::exists(sounds + SampleFileName(kNumberClickSlot))) continue;
    for (int32_t slot = 220; slot <= 247; ++slot) SamplePaths[slot] = track ? sounds + SampleFileName(slot) : "";
    ClickRecorder song(microphone_);
    SetSongSoundIo(&song);
    MsPerBeat = 1500;
    slowFrameEvery_ = 3;
    std::vector<int32_t> points;
    for (int32_t late : {0, 1500}) {
      SCOPED_TRACE("late " + std::to_string(late));
      song.tracks = 0;
      SetParts({false});
      C.Progress = 1;
      C.Frame = 2;
      ScreenState = ScreenArpeggiateChordLesson;
      song.clicks.clear();
      // The singer keeps the tempo from the count-off's first click, where it
      // sounded: the take's first beat follows the bar of clicks, and each
      // note's beat follows from there.
      microphone_.toneSinceStart = [&song, late](int64_t sample) {
        const std::vector<int64_t>& k = song.clicks;
        if (C.Progress == 3 || k.size() < 2) return Tone{};
        const int64_t first = k[0] + Round(static_cast<double>(k.size()) * MsPerBeat * 44.1);
        const double ms = (sample - first) / 44.1 - late;
        for (int32_t i = 0; i < NoteCount; ++i) {
          const SongEvent& n = SongNotes[i];
          if (ms >= n.StartMs && ms < n.StartMs + n.LengthMs - 30)
            return Tone{55.0 * std::pow(2.0, n.Pitch / 12.0), ms < n.StartMs + 40 ? 20000.0 : 5500.0};
        }
        return Tone{};
      };
      ASSERT_TRUE(RunUntil(4));
      Act(kArpeggioGo);
      ASSERT_TRUE(RunToResult(20000));
      EXPECT_GE(song.clicks.size(), 2u);
      EXPECT_EQ(song.tracks, track ? 1 : 0);
      for (std::size_t i = 1; i < song.clicks.size(); ++i)
        EXPECT_NEAR((song.clicks[i] - song.clicks[i - 1]) / 44.1, MsPerBeat, track ? 0.5 : 4 * 2048 / 44.1)
            << "click " << i;
      points.push_back(SingleChordNotePoints);
    }
    microphone_.toneSinceStart = nullptr;
    // Three notes of 1500 ms: about thirty blocks each inside the note's window, times 5.
    EXPECT_GT(points[0], 5 * 3 * 25) << points[0];
    EXPECT_GT(points[0], points[1]);
    std::printf("points on the count-off's beats %d, a beat late %d\n", points[0], points[1]);
    SetSongSoundIo(&song_);
    for (int32_t slot = 220; slot <= 247; ++slot) SamplePaths[slot].clear();
  }
}

// A learner who sings every note of the arpeggio in tune from its beat to the
// next, at the lesson's own tempo, earns at least five points for every block
// of the take but the one across each note boundary: the least the course's
// grade counts on.
TEST_F(ArpeggioLessonTest, ATakeSungInTuneThroughoutEarnsEveryBlockButTheBoundaries) {
  MsPerBeat = 60000.0 / LessonOptionTable[25].Tempo;
  SetParts({false, true});
  SingArpeggio(0, 0);
  EXPECT_TRUE(RunUntil(4));
  Act(kArpeggioGo);
  ASSERT_TRUE(RunToResult(12000));
  const int32_t least =
      lessontest::PerfectArpeggioPointsAtLeast(3, MsPerBeat) + lessontest::PerfectArpeggioPointsAtLeast(4, MsPerBeat);
  EXPECT_GE(SingleChordNotePoints, least);
  std::printf("a triad and a seventh chord sung in tune at %.0f ms a beat: %d points (at least %d)\n", MsPerBeat,
              SingleChordNotePoints, least);
}

// The result screen counts the last take sung: each of the arpeggio's notes
// once in the learner's note statistics in the users file, with the blocks
// sung on it, and nothing at any other pitch; also when Quit is given during
// the first feedback and acts only when the next chord is due.
TEST_F(ArpeggioLessonTest, TheResultScreenCountsTheLastTakeSung) {
  CreateUsersFile("Admin", "HushCode42");
  CreateScoreFile();
  const int32_t id = AddUser("Ilse");
  SetUserTessitura(id, 2);
  const int32_t index = FindUserIndex(id);
  takeEvents_ = true;
  for (bool quitInFeedback : {false, true}) {
    SCOPED_TRACE(quitInFeedback ? "Quit in the feedback" : "the whole course");
    ResetUserStatistics(index);
    WriteUsersFile();
    CurrentUserIndex = index;
    CurrentUserId = id;
    CurrentTessitura = 2;
    SetParts({false, true});
    C.Progress = 1;
    C.Frame = 2;
    ScreenState = ScreenArpeggiateChordLesson;
    SingArpeggio(0);
    ASSERT_TRUE(RunUntil(4));
    Act(kArpeggioGo);
    std::vector<int32_t> sung;
    int32_t takes = 0;
    for (int32_t i = 0; i < 6000 && ScreenState == ScreenArpeggiateChordLesson; ++i) {
      const int32_t before = C.Progress;
      if (before == 6) {
        sung.clear();
        for (int32_t n = 0; n < NoteCount; ++n) sung.push_back(SongNotes[n].Pitch);
      }
      Frame();
      if (before == 6 && C.Progress == 7 && ++takes == 1 && quitInFeedback)
        C.Actions.PendingAction = C.Actions.QueuedAction = kArpeggioQuit;
    }
    ASSERT_EQ(ScreenState, ScreenExerciseResult);
    EXPECT_EQ(takes, quitInFeedback ? 1 : 2);
    ASSERT_EQ(sung.size(), quitInFeedback ? 3u : 4u);
    ExerciseResult.Cells.ScreenPhase = 0;
    ExerciseResultDisplay();  // the evaluation
    ReadUsersFile();
    const UserRecord& r = Users[index];
    for (int32_t p = 3; p <= 63; ++p) {
      const NoteSingingStats& e = r.NoteStats[p - 3];
      if (std::find(sung.begin(), sung.end(), p) == sung.end()) {
        EXPECT_EQ(e.Notes + e.BlocksSung, 0) << "pitch " << p;
        continue;
      }
      EXPECT_EQ(e.Notes, 1) << "pitch " << p;
      EXPECT_GT(e.BlocksSung, 6) << "pitch " << p;  // 500 ms: about ten blocks
      EXPECT_GT(e.BlocksOnPitch, 4) << "pitch " << p;
    }
  }
}

// The chord given on the count-off beats by each play mode: nothing, the
// lowest note on beat 1, all notes together on beat 1, or the k-th lowest
// note on beat k (four beats for a seventh chord). The bar lasts its ticks.
TEST_F(ArpeggioLessonTest, BeatScheduleOfEachPlayMode) {
  struct Case {
    const char* name;
    int32_t action;  // 0: none
    bool seventh;
    std::vector<std::vector<int32_t>> beats;  // the k-th lowest notes started on beats 1, 2, 3, 4
  };
  const std::vector<Case> cases = {
      {"no sound", 0, false, {{}, {}, {}}},
      {"first note", kArpeggioFirstNote, false, {{1}, {}, {}}},
      {"together", kArpeggioSimultaneous, false, {{1, 2, 3}, {}, {}}},
      {"together seventh", kArpeggioSimultaneous, true, {{1, 2, 3, 4}, {}, {}, {}}},
      {"arpeggiated", kArpeggioArpeggiated, false, {{1}, {2}, {3}}},
      {"arpeggiated seventh", kArpeggioArpeggiated, true, {{1}, {2}, {3}, {4}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    SetParts({k.seventh});
    C.Progress = 1;
    C.Frame = 2;
    ScreenState = ScreenArpeggiateChordLesson;
    ASSERT_TRUE(RunUntil(4));
    if (k.action != 0) Act(k.action);
    Act(kArpeggioGo);
    ASSERT_TRUE(RunUntil(3));
    layer_.starts.clear();
    // The voice numbers of the k-th lowest notes.
    std::vector<int32_t> byRank(5, 0);
    for (int32_t j = 1; j <= 4; ++j) byRank[j] = PlayedVoices[j].Number;
    std::vector<int32_t> beatTicks;
    int32_t drawn = 0, lastBeat = 0;
    while (C.Progress == 3) {
      Frame();
      if (C.Frame > 0) ++drawn;
      if (CountOffBeat != lastBeat) beatTicks.push_back(tick_), lastBeat = CountOffBeat;
    }
    EXPECT_EQ(drawn, C.CountOffTicks);
    EXPECT_EQ(C.CountOffTicks, CountOffBarTicks(500, 0, k.seventh ? 4 : 3, 4));
    ASSERT_EQ(beatTicks.size(), k.beats.size());
    for (std::size_t b = 0; b < k.beats.size(); ++b) {
      // The chord of a beat sounds on the event tick after the beat's click:
      // beat 1's click is given on the first count-off tick itself.
      const int32_t from = beatTicks[b], to = b + 1 < beatTicks.size() ? beatTicks[b + 1] : tick_ + 1;
      std::vector<int32_t> started;
      for (const lessontest::VoiceStart& s : layer_.starts)
        if (s.frame >= from && s.frame < to) started.push_back(s.voice);
      std::vector<int32_t> expected;
      for (int32_t rank : k.beats[b]) expected.push_back(byRank[rank]);
      std::sort(started.begin(), started.end());
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(started, expected) << "beat " << b + 1;
    }
    for (int32_t i = 0; i < 400 && ScreenState == ScreenArpeggiateChordLesson; ++i) {
      C.Actions.PendingAction = C.Actions.QueuedAction = kArpeggioQuit;
      Frame();
    }
    EXPECT_EQ(ScreenState, ScreenExerciseResult);
  }
  // The pure rule for beats past the notes: first-note and arpeggiated modes
  // silence what sounds, together keeps it.
  EXPECT_TRUE(ArpeggioCountOffBeatSound(ArpeggioFirstNote, 2, 3).Stop);
  EXPECT_TRUE(ArpeggioCountOffBeatSound(ArpeggioOnBeats, 5, 4).Stop);
  EXPECT_FALSE(ArpeggioCountOffBeatSound(ArpeggioTogether, 2, 3).Stop);
  EXPECT_EQ(ArpeggioCountOffBeatSound(ArpeggioOnBeats, 3, 3).State, 9);
  EXPECT_EQ(ArpeggioCountOffBeatSound(ArpeggioTogether, 1, 4).Together, 4);
}

// The instrument list of the options step takes the keys while it is open.
TEST_F(ArpeggioLessonTest, AnOpenInstrumentListTakesTheKeys) {
  SetParts({false});
  ASSERT_TRUE(RunUntil(4));
  testsupport::ExpectListKeys({"arpeggiate the chord", &C.InstrumentButton,
                               testsupport::ClickOpener(C.InstrumentButton, [&] { Frame(); }), [&] { Frame(); }});
  EXPECT_EQ(C.Progress, 4);
}

// The option buttons: a play option clicked twice shows not chosen and the
// factor is back to 5 (the mode stays); Arpeggiated after Simultanious
// clears it; the show options set and clear the blind exercise; No Sound
// clears everything and brings the flute back.
TEST_F(ArpeggioLessonTest, OptionsAndTheirMultiplier) {
  SetParts({false});
  ASSERT_TRUE(RunUntil(4));
  Act(kArpeggioSimultaneous);
  EXPECT_EQ(C.HelpMultiplier, 3);
  EXPECT_EQ(C.SimultaneousButton.Kind, ToggleButton);
  Act(kArpeggioSimultaneous);
  EXPECT_EQ(C.HelpMultiplier, 5);
  EXPECT_EQ(C.SimultaneousButton.Kind, PushButton);
  EXPECT_EQ(C.PlayMode, ArpeggioTogether);
  Act(kArpeggioSimultaneous);
  Act(kArpeggioArpeggiated);
  EXPECT_EQ(C.PlaySimultaneous, 0);
  EXPECT_EQ(C.HelpMultiplier, 2);
  Act(kArpeggioFirstNote);
  EXPECT_EQ(C.PlayArpeggiated, 0);
  EXPECT_EQ(C.HelpMultiplier, 4);
  Act(kArpeggioShowFirstNote);
  EXPECT_EQ(LessonOptionsCells.BlindExercise, 0);
  EXPECT_EQ(C.HelpMultiplier, 2);
  Act(kArpeggioNotesOnStaff);
  EXPECT_EQ(C.HelpMultiplier, 1);
  Act(kArpeggioShowFirstNote);
  EXPECT_EQ(LessonOptionsCells.BlindExercise, 1);
  EXPECT_EQ(C.HelpMultiplier, 1);
  Frame();
  Save("options_chosen");

  // The instrument list: Sinus chosen, then No Sound brings the flute back.
  Act(kArpeggioInstrumentList);
  ASSERT_EQ(ListOpen, 1);
  ASSERT_EQ(ListItemCount, 3);
  const ButtonRecord& sinus = ListItems[2];
  ArpeggiateChordLessonMouse(0, 0, (sinus.X1 + sinus.X2) / 2, WindowHeight - (sinus.Y1 + sinus.Y2) / 2);
  ArpeggiateChordLessonMouse(0, 1, (sinus.X1 + sinus.X2) / 2, WindowHeight - (sinus.Y1 + sinus.Y2) / 2);
  Frame();
  EXPECT_EQ(C.Instrument, Sinus);
  Act(kArpeggioNoSound);
  EXPECT_EQ(C.HelpMultiplier, 5);
  EXPECT_EQ(C.PlayMode, ArpeggioNoSound);
  EXPECT_EQ(C.ShowNotes + C.ShowFirstNote + C.PlayFirstNote + C.PlayArpeggiated + C.PlaySimultaneous, 0);
  EXPECT_EQ(std::string(C.InstrumentButton.Caption), "Flute");
  EXPECT_EQ(C.Instrument, Flute);

  // A click on the Go button itself starts the exercise.
  const ButtonRecord& go = C.GoButton;
  ArpeggiateChordLessonMouse(0, 0, (go.X1 + go.X2) / 2, WindowHeight - (go.Y1 + go.Y2) / 2);
  ArpeggiateChordLessonMouse(0, 1, (go.X1 + go.X2) / 2, WindowHeight - (go.Y1 + go.Y2) / 2);
  Frame();
  Frame();
  EXPECT_EQ(C.Progress, 5);
}

// Faults mended: the chosen instrument plays the chords; with note
// assistance the lesson keeps its course to the result screen; a Quit left
// pending from the last visit does not end the next one.
TEST_F(ArpeggioLessonTest, InstrumentNoteAssistanceAndStaleQuit) {
  SetParts({false, false});
  ASSERT_TRUE(RunUntil(4));
  Act(kArpeggioInstrumentList);
  const ButtonRecord& sinus = ListItems[2];
  ArpeggiateChordLessonMouse(0, 0, (sinus.X1 + sinus.X2) / 2, WindowHeight - (sinus.Y1 + sinus.Y2) / 2);
  ArpeggiateChordLessonMouse(0, 1, (sinus.X1 + sinus.X2) / 2, WindowHeight - (sinus.Y1 + sinus.Y2) / 2);
  Frame();
  ASSERT_EQ(C.Instrument, Sinus);
  Act(kArpeggioArpeggiated);
  LessonOptionsCells.NoteAssistance = 1;
  Act(kArpeggioGo);
  ASSERT_TRUE(RunUntil(5));
  Frame();
  for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(LiveVoices[PlayedVoices[k].Number].Instrument, Sinus);
  EXPECT_EQ(std::string(C.InstrumentButton.Caption), "Sine");
  ASSERT_TRUE(RunUntil(6, 400)) << "the count-off did not lead to the take with note assistance";
  ASSERT_TRUE(RunUntil(7, 400)) << "the take did not end with note assistance";
  // A Quit released during the last feedback is left pending as the lesson ends...
  ASSERT_TRUE(RunUntil(5, 400));
  ASSERT_TRUE(RunUntil(7, 800));
  ASSERT_EQ(C.ExercisesToDo, 0);
  C.Actions.PendingAction = C.Actions.QueuedAction = kArpeggioQuit;
  ASSERT_TRUE(RunToResult());
  LessonOptionsCells.NoteAssistance = 0;
  // ...and the next visit runs to its options and stays there.
  ScreenState = ScreenArpeggiateChordLesson;
  ASSERT_TRUE(RunUntil(4));
  for (int32_t i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(ScreenState, ScreenArpeggiateChordLesson);
  EXPECT_EQ(C.Progress, 4);
}

// Quit in every step that takes input ends on the result screen: at once,
// or (posted during the feedback) at the first tick of the next chord.
// Clicks while waiting are ignored.
TEST_F(ArpeggioLessonTest, QuitInEveryStepEndsOnTheResultScreen) {
  for (int32_t step : {4, 5, 2, 3, 6, 7}) {
    SCOPED_TRACE("step " + std::to_string(step));
    SetParts({false, true});
    C.Progress = 1;
    C.Frame = 2;
    ScreenState = ScreenArpeggiateChordLesson;
    SingArpeggio(0);
    ASSERT_TRUE(RunUntil(4));
    if (step != 4) {
      Act(kArpeggioGo);
      ASSERT_TRUE(RunUntil(step));
      Frame();
      Frame();
    }
    const int32_t before = SingleChordNotePoints;
    const ButtonRecord& quit = C.QuitButton;
    ArpeggiateChordLessonMouse(0, 0, (quit.X1 + quit.X2) / 2, WindowHeight - (quit.Y1 + quit.Y2) / 2);
    ArpeggiateChordLessonMouse(0, 1, (quit.X1 + quit.X2) / 2, WindowHeight - (quit.Y1 + quit.Y2) / 2);
    if (step == 2) {
      // The pause before the count-off takes no clicks; a posted code still acts.
      EXPECT_EQ(C.Actions.PendingAction, 0);
      C.Actions.PendingAction = C.Actions.QueuedAction = kArpeggioQuit;
    }
    int32_t ticks = 0;
    while (ScreenState == ScreenArpeggiateChordLesson && ticks < 200) Frame(), ++ticks;
    EXPECT_EQ(ScreenState, ScreenExerciseResult);
    if (step == 7) {
      EXPECT_GT(ticks, 2);  // the feedback ran to its end first
      EXPECT_GE(SingleChordNotePoints, before);
    } else {
      EXPECT_LE(ticks, 2);
      EXPECT_EQ(SingleChordNotePoints, before);  // an unfinished take adds nothing
    }
    EXPECT_EQ(C.Progress, 1);
  }
}

}  // namespace
