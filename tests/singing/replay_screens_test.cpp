// The replay screens driven through their real display, input and action
// routines in the test window: a take left in memory and in its raw file
// (as a singing screen leaves it), the options screen's controls and field
// rules, the export through the save box, and the player's run, pause, seek,
// resume and end. Pictures: build/replay_options.png, build/replay_player.png.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include "app/screen_table.h"
#include "gui/picture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/save_box.h"
#include "music/generator.h"
#include "music/song_transpose.h"
#include "core/glut_guard.h"
#include "core/learner.h"
#include "singing/screen_sounds.h"
#include "core/screens.h"
#include "app/startup.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/block_analysis.h"
#include "singing/capture.h"
#include "singing/replay_judging.h"
#include "singing/replay_options.h"
#include "singing/replay_player.h"
#include "singing/replay_player_screen.h"
#include "singing/mascot_sprites.h"
#include "singing/song_player.h"
#include "singing/song_score.h"
#include "singing/take_cells.h"
#include "support/helpers.h"
#include "support/list_keys.h"
#include "support/singing_fixture.h"
#include "support/busy_timer.h"
#include "support/stop_check.h"
#include "support/picture_packs.h"
#include "users/lesson_menu.h"
#include "support/test_environment.h"
#include "support/virtual_time.h"

namespace {

constexpr int32_t kBlocks = 86;  // the song's 4 s
constexpr int32_t kSungSamples = kCaptureBlockSamples * (kBlocks + 1);

// The replay's clock: a microphone whose next block arrives while the
// program waits for it; a test can leave blocks queued, as a slow frame does.
class ClockMicrophone : public CaptureDeviceIo {
 public:
  void Start() override { ++starts; }
  void Stop() override {}
  int32_t Waiting() override { return waiting_; }
  void Read(int16_t* destination, int32_t count) override {
    for (int32_t i = 0; i < count; ++i) destination[i] = 0;
    waiting_ = std::max(0, waiting_ - count);
  }
  // The device's clock keeps pace with what it captures.
  void Sleep1Ms() override {
    clockMs_ += 1;
    Add(std::max(0, kCaptureBlockSamples - waiting_));
  }
  int32_t NowMs() override { return static_cast<int32_t>(clockMs_); }
  void Queue(int32_t blocks) { Add(blocks * kCaptureBlockSamples); }
  int32_t starts = 0;

 private:
  void Add(int32_t samples) {
    waiting_ += samples;
    clockMs_ += samples / 44.1;
  }
  double clockMs_ = 0;
  int32_t waiting_ = kCaptureBlockSamples;
};

using testsupport::SilentSong;

// The replay's source: what it was given and where it plays from.
struct ReplaySource final : ReplaySoundIo {
  void PlayFrom(int32_t offset) override {
    playedFrom.push_back(offset);
    playing = true;
  }
  void Pause() override { playing = false; }
  bool Load(const int16_t* samples, int32_t count) override {
    loaded.assign(samples, samples + std::min(count, kSungSamples));
    loadedCount = count;
    return true;
  }
  std::vector<int32_t> playedFrom;
  std::vector<int16_t> loaded;
  int32_t loadedCount = 0;
  bool playing = false;
};

int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// A source that plays in real time from where it was started, as OpenAL's
// does: its sample offset is what it has played.
struct PlayingSource final : ReplaySoundIo {
  void PlayFrom(int32_t offset) override {
    from = offset;
    since = WallMs();
    started = offset;
    playing = true;
  }
  void Pause() override {
    from = SampleOffset();
    playing = false;
  }
  int32_t SampleOffset() override {
    return playing ? from + static_cast<int32_t>((WallMs() - since) * 441 / 10) : from;
  }
  int32_t from = 0, started = -1;
  int64_t since = 0;
  bool playing = false;
};

// A capture device in real time that, as a busy sound server does, hands
// over at once, just after it starts, a second it had held back: its pace
// is not the sound's.
class BurstMicrophone : public CaptureDeviceIo {
 public:
  void Start() override {
    start_ = WallMs();
    read_ = 0;
  }
  void Stop() override {}
  int32_t Waiting() override {
    const int64_t ms = WallMs() - start_;
    return static_cast<int32_t>(ms * 441 / 10 + (ms >= 60 ? 44100 : 0) - read_);
  }
  void Read(int16_t* destination, int32_t count) override {
    for (int32_t i = 0; i < count; ++i) destination[i] = 0;
    read_ += count;
  }
  void Sleep1Ms() override { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }
  int32_t NowMs() override { return static_cast<int32_t>(WallMs() - start_); }

 private:
  int64_t start_ = 0;
  int64_t read_ = 0;
};

double Hz(int32_t pitch) { return 55.0 * std::pow(2.0, pitch / 12.0); }

// Four notes of a second each; the learner sang the first and the third 40
// cents sharp, the second and the fourth 15 cents flat, so the pitch
// sensitivity decides the hits.
void SetTake() {
  NoteCount = 4;
  for (int32_t i = 0; i <= NoteCount + 1; ++i) SongNotes[i] = SongEvent{};
  for (int32_t i = 0; i < NoteCount; ++i) {
    SongEvent& e = SongNotes[i];
    e.Letter = "cdef"[i];
    e.Pitch = 27 + 2 * i;
    e.StaffCode = 100 + 10 * i;
    e.StartMs = 1000 * i;
    e.LengthMs = 1000;
  }
  SongNotes[NoteCount].StartMs = 4000;
  SongNotes[NoteCount].LengthMs = 1000;
  SongNotes[NoteCount + 1].StartMs = 999999;
  ChordCount = 0;
  SongChords[0] = SongEvent{};
  SongChords[0].StartMs = 999999;
  CountEventCount = 0;
  CountEventTable[0] = CountEvent{};
  CountEventTable[0].TimeMs = 999999;
  ExerciseParts[0] = ExercisePart{};
  ExerciseParts[0].FirstNote = 0;
  ExerciseParts[0].LastNote = 3;
  ExerciseParts[0].Kind = 9;
  SongPitchWindowCents = 50;
  for (int32_t i = 0; i <= NoteCount; ++i) SetSongNoteFrequencyWindow(i);
  for (int32_t b = 0; b < kPitchCurveRows; ++b) {
    OnsetTime[b] = 0;
    BlockFrequency[b] = 0;
    BlockPitchHit[b] = 0;
    BlockPeak[b] = 0;
  }
  for (int32_t b = 0; b < kBlocks; ++b) {
    const int32_t t = Round(b * 2048 / 44.1);
    const int32_t n = std::min(3, t / 1000);
    const double cents = n % 2 ? -15 : 40;
    BlockFrequency[b] = Hz(SongNotes[n].Pitch) * std::pow(2.0, cents / 1200);
    BlockPeak[b] = 18000;
  }
  for (int32_t b = 0; b < kSkipMarkCount; ++b) SkipMarks[b] = 0;
  RecordedBlockCount = kBlocks - 1;
  RecordedSampleCount = kSungSamples;
}

int32_t PitchHits() {
  int32_t hits = 0;
  for (int32_t b = 0; b < kBlocks; ++b) hits += ReplayPitchHit[b] == 2;
  return hits;
}

// GLUT's pointer y for a window y (upwards).
int GlutY(int yUp) { return WindowHeight - yUp; }

void Click(void (*mouse)(int, int, int, int), const ButtonRecord& r, int x = -1) {
  const int px = x >= 0 ? x : (r.X1 + r.X2) / 2;
  const int py = GlutY((r.Y1 + r.Y2) / 2);
  mouse(0, 0, px, py);
  mouse(0, 1, px, py);
}

class ReplayScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "needs the test display (scripts/test.sh starts it)";
    testsupport::EnsureTestWindow();
    SetCaptureDeviceIo(&microphone_);
    SetSongSoundIo(&song_);
    SetReplaySoundIo(&source_);
    testsupport::ReadBuiltPicturePacks();
    std::filesystem::create_directories(dir_.path() + "/ResourceFiles");
    DataFolder = dir_.path() + "/";
    SetTake();
    // The take's sound as the take saved it: a ramp that names each sample.
    std::vector<int16_t> raw(kSungSamples);
    for (int32_t i = 0; i < kSungSamples; ++i) raw[i] = static_cast<int16_t>(i % 30000 - 15000);
    testsupport::WriteFile(DataFolder + "ResourceFiles/soundout.raw",
                           std::string(reinterpret_cast<const char*>(raw.data()), raw.size() * 2));
    for (int32_t i = 0; i < kSungSamples; ++i) RecordingBuffer[i] = raw[i];
    CurrentLesson = 8;
    LessonOptionsCells.WaitTillHit = 0;
    LessonOptionsCells.Tempo = 120;
    MsPerBeat = 1000;
    MeterBeats = 4;
    MeterUnit = 4;
    PixelsPerMs = 0.1f;
    NextTickDelay = 30;
    EventDue = 0;
    FixedTickReference = 0;
    ListOpen = 0;
    EditFieldCode = 0;
    EditingActive = 0;
    ClearAlertLines();
    ShowExerciseOptions = 1;
    ReplayOptions.Cells = ScreenCells{};
    CreateReplayPlayerButtons();
    CreateReplayOptionsButtons();
    ReplayFromResult = 1;
    ScreenState = ScreenReplayOptions;
  }
  void TearDown() override {
    SetCaptureDeviceIo(nullptr);
    SetSongSoundIo(nullptr);
    SetReplaySoundIo(nullptr);
    ReplayExportPump = nullptr;
    DropKeyboardFocus();
  }
  static void Options() {
    TickTime = SafeGlutGet(GLUT_ELAPSED_TIME);
    ReplayOptionsDisplay();
  }
  static void Player() {
    TickTime = SafeGlutGet(GLUT_ELAPSED_TIME);
    ReplayPlayerDisplay();
  }
  // A frame that starts the capture, and those after it while its start
  // settles: the one it settles on goes on as the start's own.
  static void PlayerThroughCaptureStart() {
    Player();
    for (int32_t k = 0; k < 50 && CaptureStartSettling(); ++k) Player();
  }
  // Edits a number field as a learner does: click, clear, type, Return.
  static void TypeIntoField(ButtonRecord& field, const std::string& text) {
    Click(ReplayOptionsMouse, field);
    Options();
    ASSERT_EQ(EditingActive, 1);
    for (int i = 0; i < 6; ++i) ReplayOptionsKeyboard(8, 0, 0);
    for (char ch : text) ReplayOptionsKeyboard(static_cast<unsigned char>(ch), 0, 0);
    ReplayOptionsKeyboard(13, 0, 0);
    Options();
    Options();
  }
  ClockMicrophone microphone_;
  SilentSong song_;
  ReplaySource source_;
  testsupport::TempDir dir_;
};

TEST_F(ReplayScreensTest, CreationResetsTheSoundOptionsAndEntryChoosesTheFocus) {
  const LessonOptions& r = LessonOptionTable[8];
  LessonOptions& o = LessonOptionsCells;
  o.CountOff = 3, o.SongPartVoice = 2, o.BeatClicks = 4, o.PlayGuitarChords = 1, o.PlayAccompaniment = 1;
  o.WaitTillHit = 1, o.Tempo = 77, o.Transpose = -5, o.AssistanceClick = 3, o.PitchSensitivity = 333;
  CreateReplayOptionsButtons();
  EXPECT_EQ(o.CountOff + o.SongPartVoice + o.BeatClicks + o.PlayGuitarChords + o.PlayAccompaniment, 0);
  EXPECT_EQ(o.WaitTillHit, 1) << "the take's own";
  EXPECT_EQ(o.Tempo, 77);
  EXPECT_EQ(o.Transpose, -5);
  EXPECT_EQ(o.AssistanceClick, 3);
  EXPECT_EQ(o.PitchSensitivity, r.PitchSensitivity);
  EXPECT_EQ(ReplayOptions.Controls.PitchSensitivityField.Caption, std::to_string(r.PitchSensitivity));
  EXPECT_EQ(ReplayOptions.Controls.CountOff.Caption, "NoCountOff");
  EXPECT_EQ(ReplayOptions.Controls.GuitarChords.On, 1) << "a switch shows the negation of its option";

  struct Case {
    uint8_t fromResult, showOptions;
    int32_t state, phase;
    const ButtonRecord* focus;
  } cases[] = {
      {1, 1, ScreenReplayOptions, 1, &ReplayOptions.Controls.Replay},
      {0, 1, ScreenReplayOptions, 1, &ReplayOptions.Controls.Quit},
      {0, 0, ScreenReplayOptions, 1, &ReplayOptions.Controls.Quit},
      {1, 0, ScreenReplayPlayer, 0, nullptr},  // passed over: the replay starts at once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.fromResult) << int(c.showOptions));
    ScreenState = ScreenReplayOptions;
    ReplayOptionsPhase = 0;
    ReplayFromResult = c.fromResult;
    ShowExerciseOptions = c.showOptions;
    Options();
    EXPECT_EQ(ScreenState, c.state);
    EXPECT_EQ(ReplayOptionsPhase, c.phase);
    EXPECT_EQ(FocusedButton, c.focus);
    EXPECT_EQ(ReplayFromResult, 0);
  }
}

TEST_F(ReplayScreensTest, NumberFieldsCommitByTheirRulesAndReturnStartsTheReplay) {
  Options();
  ButtonRecord& pitch = ReplayOptions.Controls.PitchSensitivityField;
  ButtonRecord& beat = ReplayOptions.Controls.BeatAccuracyField;
  struct Case {
    ButtonRecord* field;
    uint8_t waitTillHit;
    const char* typed;
    const char* caption;
    int32_t value;
    const char* hint;
  } cases[] = {
      {&pitch, 0, "0", "50", 50, "-- !!! Pitch Sensitivity reset to default !!!! --"},
      {&pitch, 0, "501", "50", 50, "-- !!! Pitch Sensitivity reset to default !!!! --"},
      {&pitch, 0, "", "10", 10, "pitch sensitivity changed to 10"},
      {&pitch, 0, "+120", "+120", 120, "pitch sensitivity changed to 120"},
      {&pitch, 1, "80", "+120", 120, "Wait til Hit disables pitch sensitivity changes in replay"},
      {&beat, 0, "21", "12", 12, "-- !!! BeatAccuracy reset to default !!!! --"},
      {&beat, 0, "", "12", 12, "BeatAccuracy changed to 12"},
      {&beat, 0, "7", "7", 7, "BeatAccuracy changed to 7"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    LessonOptionsCells.WaitTillHit = c.waitTillHit;
    TypeIntoField(*c.field, c.typed);
    EXPECT_EQ(c.field->Caption, c.caption);
    EXPECT_EQ(c.field == &pitch ? LessonOptionsCells.PitchSensitivity : LessonOptionsCells.BeatAccuracy, c.value);
    EXPECT_EQ(AlertLines[1], c.hint);
    EXPECT_EQ(EditingActive, 0);
    EXPECT_EQ(FocusedButton, &ReplayOptions.Controls.Replay) << "Return moves the focus to Replay";
  }
  // The note windows follow the sensitivity: 120 cents about the note.
  EXPECT_NEAR(SongNotes[0].UpperFrequency, Hz(27) * std::pow(2.0, 120 / 1200.0), 0.01);
  // Letters are not taken; a second Return starts the replay.
  LessonOptionsCells.WaitTillHit = 0;
  Click(ReplayOptionsMouse, pitch);
  Options();
  ReplayOptionsKeyboard('x', 0, 0);
  ReplayOptionsKeyboard('-', 0, 0);
  EXPECT_EQ(EditedText(), "+120");
  ReplayOptionsKeyboard(13, 0, 0);
  Options();
  Options();
  ReplayOptionsKeyboard(13, 0, 0);
  Options();
  EXPECT_EQ(ScreenState, ScreenReplayPlayer);
  EXPECT_EQ(ReplayOptionsPhase, 0);
}

// Each list takes the keys while it is open: Return chooses and never
// starts the replay.
TEST_F(ReplayScreensTest, AnOpenListTakesTheKeys) {
  Options();
  ReplayOptionsControls& c = ReplayOptions.Controls;
  for (ButtonRecord* opener : {&c.CountOff, &c.SongPartVoice, &c.BeatClicks}) {
    testsupport::ExpectListKeys({opener->Caption, opener,
                                 [opener] {
                                   ReplayOptionsMouse(0, 0, (opener->X1 + opener->X2) / 2, GlutY(opener->Y1 + 9));
                                   Options();
                                 },
                                 [] { Options(); }});
  }
  EXPECT_EQ(ScreenState, ScreenReplayOptions);
}

TEST_F(ReplayScreensTest, ListsOfferTheirEntriesAndSwitchesSetTheirOptions) {
  Options();
  ReplayOptionsControls& c = ReplayOptions.Controls;
  struct Case {
    ButtonRecord* opener;
    int32_t items;
    int32_t* option;
    const char* chosen;
  } cases[] = {{&c.CountOff, 5, &LessonOptionsCells.CountOff, "withFirstNote"},
               {&c.SongPartVoice, 4, &LessonOptionsCells.SongPartVoice, "male"},
               {&c.BeatClicks, 6, &LessonOptionsCells.BeatClicks, "halfbeatClicks"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.chosen);
    ReplayOptionsMouse(0, 0, (k.opener->X1 + k.opener->X2) / 2, GlutY(k.opener->Y1 + 9));
    Options();
    ASSERT_EQ(ListOpen, 1);
    EXPECT_EQ(ListItemCount, k.items);
    Click(ReplayOptionsMouse, ListItems[2]);
    Options();
    EXPECT_EQ(ListOpen, 0);
    EXPECT_EQ(*k.option, 2);
    EXPECT_EQ(k.opener->Caption, k.chosen);
  }
  for (ButtonRecord* b : {&c.GuitarChords, &c.Accompaniment, &c.Scope}) {
    Click(ReplayOptionsMouse, *b);
    Options();
  }
  EXPECT_EQ(LessonOptionsCells.PlayGuitarChords + LessonOptionsCells.PlayAccompaniment, 2);
  EXPECT_EQ(c.GuitarChords.On, 0);
  EXPECT_EQ(LessonOptionsCells.Scope, LessonOptionTable[8].Scope ? 0 : 1);
  Options();
  ASSERT_TRUE(testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/replay_options.png"));
}

// The save box's keys as the window hands them over, one per round.
std::vector<unsigned char> BoxKeys;
void PressBoxKey() {
  if (BoxKeys.empty()) return SaveBoxKey(27);
  const unsigned char k = BoxKeys.front();
  BoxKeys.erase(BoxKeys.begin());
  SaveBoxKey(k);
}

TEST_F(ReplayScreensTest, ExportWritesTheTakeThroughTheSaveBox) {
  // The working folder lies outside the data folder, where recordings go.
  testsupport::TempDir home;
  WorkingFolder = home.path() + "/";
  ReplayExportPump = PressBoxKey;
  Options();
  const std::string file = std::filesystem::canonical(home.path()).string() + "/soundout.wav";
  auto exportNow = [] {
    ReplayOptions.Cells.PendingAction = ReplayOptions.Cells.QueuedAction = ReplayOptionsExport;
    Options();
  };
  BoxKeys = {13};  // the preset name, a new file
  exportNow();
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::file_size(file), 44u + 2u * kSungSamples);
  EXPECT_EQ(AlertLines[0], "File exported successfully to " + file);
  ClearAlertLines();
  RecordedSampleCount = 4096;
  BoxKeys = {13, 'n', 27};  // the file exists: not replaced, then cancelled
  exportNow();
  EXPECT_EQ(std::filesystem::file_size(file), 44u + 2u * kSungSamples);
  EXPECT_TRUE(AlertLines[0].empty());
  BoxKeys = {13, 'y'};  // replaced after the confirmation
  exportNow();
  EXPECT_EQ(std::filesystem::file_size(file), 44u + 2u * 4096);
  EXPECT_EQ(ScreenState, ScreenReplayOptions);
}

// What the learner does at the box, one step per round of the window's loop.
std::vector<std::function<void()>> BoxSteps;
std::size_t BoxStepAt = 0;
void TakeBoxStep() {
  if (BoxStepAt >= BoxSteps.size()) return SaveBoxKey(27);
  BoxSteps[BoxStepAt++]();
}
void ReplaceBoxText(const std::string& text) {
  const std::size_t old = SaveBox.Text.size();
  for (std::size_t i = 0; i < old; ++i) KeyboardCallback(8, 0, 0);
  for (char c : text) KeyboardCallback(static_cast<unsigned char>(c), 0, 0);
  KeyboardCallback(13, 0, 0);
}

TEST_F(ReplayScreensTest, TheExportRefusesTheDataFolderAndTriesAgainAfterAFailedWrite) {
  testsupport::TempDir away;
  std::filesystem::create_directories(away.path() + "/work");
  WorkingFolder = away.path() + "/work/";
  const std::string raw = DataFolder + "ResourceFiles/soundout.raw";
  const std::string rawBefore = testsupport::ReadFile(raw);
  const std::vector<int16_t> take(RecordingBuffer, RecordingBuffer + kSungSamples);
  ReplayExportPump = TakeBoxStep;
  Options();
  BoxSteps = {
      [&] { ReplaceBoxText(raw); },
      [&] {
        EXPECT_EQ(SaveBox.Message, "Recordings cannot be saved in the program's data folder");
        ReplaceBoxText("/sys/take");  // a folder no one may write
      },
      [&] {
        EXPECT_EQ(SaveBox.Message, "You may not write in this folder: choose another one");
        EXPECT_EQ(SaveBox.Text, "/sys/take.wav");
        ReplaceBoxText("../escape");
      },
  };
  BoxStepAt = 0;
  ReplayOptions.Cells.PendingAction = ReplayOptions.Cells.QueuedAction = ReplayOptionsExport;
  Options();
  EXPECT_EQ(BoxStepAt, BoxSteps.size());
  EXPECT_FALSE(SaveBoxOpen());
  EXPECT_EQ(testsupport::ReadFile(raw), rawBefore) << "the data folder untouched";
  const std::string escape = std::filesystem::canonical(away.path()).string() + "/escape.wav";
  ASSERT_TRUE(std::filesystem::exists(escape));
  EXPECT_EQ(std::filesystem::file_size(escape), 44u + 2u * kSungSamples);
  EXPECT_EQ(AlertLines[0], "File exported successfully to " + escape);
  EXPECT_TRUE(std::equal(take.begin(), take.end(), RecordingBuffer)) << "the take stays";
  EXPECT_EQ(ScreenState, ScreenReplayOptions);
}

TEST_F(ReplayScreensTest, TheReplayRunsPausesSeeksResumesAndEndsOnTheOptions) {
  // A narrow sensitivity first: fewer of the take's blocks are hits.
  Options();
  TypeIntoField(ReplayOptions.Controls.PitchSensitivityField, "20");
  ReplayOptionsKeyboard(13, 0, 0);
  Options();
  ASSERT_EQ(ScreenState, ScreenReplayPlayer);
  ReplayPlayerProgress = 0;
  for (int32_t b = 0; b < kSungSamples; ++b) RecordingBuffer[b] = 0;
  Player();  // preparation: the raw file reloaded and the take judged again
  EXPECT_EQ(ReplayPlayerProgress, 6);
  EXPECT_EQ(RecordingBuffer[kSungSamples - 1], static_cast<int16_t>((kSungSamples - 1) % 30000 - 15000));
  const int32_t narrowHits = PitchHits();
  int32_t flat = 0;
  for (int32_t b = 0; b < kBlocks; ++b) flat += std::min(3, Round(b * 2048 / 44.1) / 1000) % 2;
  EXPECT_EQ(narrowHits, flat) << "only the blocks of the notes sung 15 cents off";
  Player();  // initialisation: the source gets the take and what its end plays, not all 300 s
  EXPECT_GE(source_.loadedCount, kSungSamples);
  EXPECT_GE(source_.loadedCount, (RecordedBlockCount + 2) * kCaptureBlockSamples);
  EXPECT_LT(source_.loadedCount, kRecordingBufferSamples / 10);
  EXPECT_EQ(source_.loaded[12345], RecordingBuffer[12345]);
  EXPECT_EQ(ReplayPlayerProgress, 7);
  PlayerThroughCaptureStart();  // the sound starts
  EXPECT_EQ(source_.playedFrom, std::vector<int32_t>{0});
  EXPECT_EQ(PitchPoints, 0);
  for (int32_t k = 0; k < 30; ++k) Player();
  EXPECT_EQ(SongBlockCounter, 29);
  // After a slow frame the blocks that came meanwhile are taken in the next
  // one, so the score keeps up with the sound; at most ten at a time.
  microphone_.Queue(3);
  Player();
  EXPECT_EQ(SongBlockCounter, 32);
  microphone_.Queue(12);
  Player();
  EXPECT_EQ(SongBlockCounter, 43);
  Player();
  EXPECT_EQ(SongBlockCounter, 44) << "the one left over in the frame after";
  Player();
  EXPECT_EQ(SongBlockCounter, 45);

  Click(ReplayPlayerMouse, ReplayPlayer.Pause);
  Player();
  EXPECT_EQ(ReplayPlayerProgress, 8);
  EXPECT_FALSE(source_.playing);
  EXPECT_EQ(ReplayPlayer.Pause.Caption, "Resume");
  EXPECT_EQ(PausedClock, AudioClock);
  Player();
  ASSERT_TRUE(testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/replay_player.png"));
  {
    // The band after the part ends with the time axis at x 1023, inside the window.
    const guitest::Picture p = guitest::Picture::Read();
    EXPECT_GT(p.Near(900, 258, 1020, 278, 0.6f, 0.5f, 0.3f), 2000);
    EXPECT_EQ(p.Near(1026, 250, 1124, 285, 0.6f, 0.5f, 0.3f), 0);
  }

  // A seek with the analyse cursor: released at RelX 200 of 450.
  const ButtonRecord& cursor = ReplayPlayer.Cursor;
  Click(ReplayPlayerMouse, cursor, cursor.X1 + 200);
  Player();  // the release asks for the seek, which runs in the same call
  EXPECT_EQ(SeekRequested, 0);
  const int32_t b = Round(200 / 450.0 * RecordedBlockCount);
  EXPECT_EQ(JudgedBlock, b);
  EXPECT_EQ(SongBlockCounter, b);
  EXPECT_EQ(ReplayPlayerProgress, 8);

  Click(ReplayPlayerMouse, ReplayPlayer.Pause);  // Resume
  Player();
  EXPECT_EQ(ReplayPlayerProgress, 9);
  Player();
  PlayerThroughCaptureStart();  // the sound restarts at the seek's block, the score clock with it
  EXPECT_EQ(ReplayPlayerProgress, 7);
  EXPECT_TRUE(source_.playing);
  EXPECT_EQ(source_.playedFrom.back(), b * 2048);
  EXPECT_EQ(AudioClock, Round(b * 2048 / 44.1));
  EXPECT_EQ(ReplayPlayer.Pause.Caption, "Pause");
  Player();
  EXPECT_EQ(SongBlockCounter, b + 1);

  for (int32_t k = 0; k < 200 && ScreenState == ScreenReplayPlayer; ++k) Player();
  EXPECT_EQ(ScreenState, ScreenReplayOptions);
  EXPECT_EQ(SongBlockCounter, RecordedBlockCount);
  EXPECT_FALSE(source_.playing);
  Options();
  EXPECT_EQ(FocusedButton, &ReplayOptions.Controls.Quit) << "back from the replay";

  // A wider sensitivity: every block of the take is a hit.
  TypeIntoField(ReplayOptions.Controls.PitchSensitivityField, "60");
  ReplayOptions.Cells.PendingAction = ReplayOptions.Cells.QueuedAction = ReplayOptionsReplay;
  Options();
  ASSERT_EQ(ScreenState, ScreenReplayPlayer);
  Player();
  EXPECT_EQ(PitchHits(), kBlocks);
  EXPECT_GT(PitchHits(), narrowHits);
  // Quit from the player goes back to the options; Quit there to the menu.
  Player();
  PlayerThroughCaptureStart();
  Click(ReplayPlayerMouse, ReplayPlayer.Quit);
  Player();
  EXPECT_EQ(ScreenState, ScreenReplayOptions);
  Options();
  Click(ReplayOptionsMouse, ReplayOptions.Controls.Quit);
  Options();
  EXPECT_EQ(ScreenState, ScreenLessonMenu);
  EXPECT_EQ(CurrentLesson, 0);
  // The menu's first frame takes the take's sound back from the source.
  ASSERT_GT(source_.loadedCount, 0);
  ReleaseScreenSounds(ScreenReplayOptions);
  ReleaseScreenSounds(ScreenLessonMenu);
  EXPECT_EQ(source_.loadedCount, 0);
}

// On a busy machine (late frames, long stalls) with a capture whose pace is
// not the sound's, the score follows the sound the source has played: it is
// never ahead of it, a pause shows the block the sound stopped in, and the
// replay ends once the take's sound has been played, not before.
// The part bands lie on the strip (y 255 to 280) where the conducting
// mascot's head stands: no band shows through the empty corners of its
// picture (between its ears, beside its head), in any frame of the replay,
// nor through the count-off conductor's; outside the mascot the bands are
// drawn as before.
TEST_F(ReplayScreensTest, NoPartBandShowsThroughTheMascots) {
  // The part begins with the song's second note: a stretch before it to pass.
  ExerciseParts[0].FirstNote = 1;
  Options();
  ASSERT_EQ(LessonOptionsCells.ShowMascot, 1) << "the lesson shows Purrlo";
  ReplayOptionsKeyboard(13, 0, 0);
  Options();
  ASSERT_EQ(ScreenState, ScreenReplayPlayer);
  ReplayPlayerProgress = 0;
  Player();
  Player();
  PlayerThroughCaptureStart();  // the sound starts
  auto bandPixels = [](const guitest::Picture& p, int x1, int x2) {
    x1 = std::max(x1, 0);
    x2 = std::min(x2, p.w);
    return x2 <= x1 ? 0 : p.Near(x1, 256, x2, 280, 1, 0.5f, 0.3f) + p.Near(x1, 256, x2, 280, 0.6f, 0.5f, 0.3f);
  };
  int32_t frames = 0, bandsBeside = 0;
  for (int32_t k = 0; k < 80 && ReplayPlayerProgress == 7; ++k) {
    Player();
    const guitest::Picture p = guitest::Picture::Read();
    const int left = static_cast<int>(std::floor(ConductingMascotPose().Left));
    const int seen = bandPixels(p, left, left + 190);
    EXPECT_EQ(seen, 0) << "block " << SongBlockCounter << ": the mascot at x " << left;
    if (seen != 0 && frames == 0) {
      testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/replay_band_through_mascot.png");
    }
    if (SongBlockCounter == 10) {
      ASSERT_TRUE(testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/replay_mascot_before_part.png"));
    }
    bandsBeside += bandPixels(p, 0, left) + bandPixels(p, left + 190, 1124) > 0;
    frames += seen != 0;
  }
  EXPECT_EQ(frames, 0);
  EXPECT_GT(bandsBeside, 40) << "the bands are still drawn beside the mascot";
  // The count-off conductor stands left of the axis, over the stretch before the part.
  DrawSongScreenCompact(0, 0, 0);
  DrawCountOffSprite(11);
  const guitest::Picture countOff = guitest::Picture::Read();
  ASSERT_TRUE(testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/replay_count_off.png"));
  EXPECT_EQ(bandPixels(countOff, ScoreStartX - 190, ScoreStartX), 0);
  EXPECT_GT(bandPixels(countOff, ScoreStartX, 1124), 1000) << "the bands beside it";
}

TEST_F(ReplayScreensTest, OnABusyMachineTheScoreFollowsTheSoundPlayedAndEndsWithIt) {
  PlayingSource source;
  BurstMicrophone microphone;
  SetReplaySoundIo(&source);
  SetCaptureDeviceIo(&microphone);
  RegisterAllScreens();
  StopCapture();
  ScreenState = ScreenReplayPlayer;
  ReplayPlayerProgress = 0;
  // The player is entered as the options screen leaves it: its tick count
  // begins afresh. The load comes once the sound plays.
  TickNumber = 0;
  TickOrigin = SafeGlutGet(GLUT_ELAPSED_TIME);
  testsupport::BusyTimer timer(5, {5, 0, 0});
  timer.waiting = [&] { return CaptureRunning ? microphone.Waiting() : 0; };
  ASSERT_TRUE(timer.RunUntil([] { return ReplayStarted != 0; }, 20000));
  timer.SetLoad({40, 300, 10});

  int32_t aheadTicks = 0, ticks = 0;
  const auto watch = [&](int32_t) {
    if (ReplayPlayerProgress != 7 || !source.playing || SongBlockCounter < 0) return;
    ++ticks;
    if (SongBlockCounter * kCaptureBlockSamples > source.SampleOffset()) ++aheadTicks;
  };
  ASSERT_TRUE(timer.RunUntil([] { return ReplayPlayerProgress == 7 && SongBlockCounter >= 30; }, 20000, watch));
  Click(ReplayPlayerMouse, ReplayPlayer.Pause);
  ASSERT_TRUE(timer.RunUntil([] { return ReplayPlayerProgress == 8; }, 5000));
  EXPECT_FALSE(source.playing);
  EXPECT_GE(source.from, SongBlockCounter * kCaptureBlockSamples) << "the score was ahead of the sound";
  EXPECT_LT(source.from, (SongBlockCounter + 1) * kCaptureBlockSamples) << "the score was behind the sound";
  const int32_t pausedBlock = SongBlockCounter;

  Click(ReplayPlayerMouse, ReplayPlayer.Pause);  // Resume
  ASSERT_TRUE(timer.RunUntil([] { return ScreenState != ScreenReplayPlayer; }, 20000, watch));
  EXPECT_EQ(source.started, pausedBlock * kCaptureBlockSamples);
  EXPECT_EQ(ScreenState, ScreenReplayOptions);
  EXPECT_EQ(SongBlockCounter, RecordedBlockCount);
  EXPECT_GE(source.from, (RecordedBlockCount + 1) * kCaptureBlockSamples) << "ended before its sound";
  EXPECT_GT(ticks, 20);
  EXPECT_EQ(aheadTicks, 0) << "frames on which the score was ahead of the sound, of " << ticks;
}

// The replay's count-off on the program's own timer, on a clock of the
// test's own (the capture's samples come at the sample rate on it): the
// take's sound starts on the count-off's next beat, after the count-off's
// last frame; on a busy machine the count-off still ends with its sound,
// and the take's follows on the next tick.
TEST_F(ReplayScreensTest, TheSoundStartsOnTheBeatAfterTheCountOff) {
  struct StartSource final : ReplaySoundIo {
    explicit StartSource(testsupport::VirtualTime& t) : time(t) {}
    void PlayFrom(int32_t) override { startedAt.push_back(time.now); }
    void Pause() override {}
    testsupport::VirtualTime& time;
    std::vector<double> startedAt;
  };
  struct Load {
    const char* name;
    int32_t displayMs, stallEvery, stallMs;
  };
  for (const Load load : {Load{"idle", 0, 0, 0}, Load{"busy", 30, 7, 250}}) {
    SCOPED_TRACE(load.name);
    testsupport::VirtualTime time;
    StartSource source(time);
    SetReplaySoundIo(&source);
    SetCaptureDeviceIo(&time);
    StopCapture();
    LessonOptionsCells.CountOff = 1;
    MsPerBeat = 500;
    MeterBeats = 3;
    ScreenState = ScreenReplayPlayer;
    ReplayPlayerProgress = 0;
    time.display = ReplayPlayerDisplay;
    TickNumber = 0;
    TickOrigin = time.NowMs();
    for (int32_t i = 0; i < 50 && ReplayPlayerProgress != 1; ++i) time.Tick();
    ASSERT_EQ(ReplayPlayerProgress, 1) << "the replay did not prepare its count-off";
    time.displayMs = load.displayMs;
    time.stallEvery = load.stallEvery;
    time.stallMs = load.stallMs;
    double lastCountOffFrame = -1, countOffFrom = -1;
    for (int32_t i = 0; i < 2000 && source.startedAt.empty(); ++i) {
      const int32_t before = ReplayPlayerProgress;
      time.Tick();
      if (ReplayPlayerProgress == 2 && countOffFrom < 0 && CaptureRunning != 0) countOffFrom = time.StartedAt();
      if (before == 2 && ReplayPlayerProgress == 7) lastCountOffFrame = time.now;
    }
    ASSERT_GE(lastCountOffFrame, 0) << "no count-off";
    ASSERT_EQ(source.startedAt.size(), 1u) << "no sound";
    // Three beats of 500 ms: the next beat is the fourth.
    const double beat = countOffFrom + 3 * MsPerBeat;
    std::printf("replay, %s: the sound starts %.1f ms after the count-off's last frame, %.1f ms after its beat\n",
                load.name, source.startedAt[0] - lastCountOffFrame, source.startedAt[0] - beat);
    EXPECT_GE(source.startedAt[0] - beat, -1) << "the sound starts before the count-off's beat";
    EXPECT_GE(source.startedAt[0], lastCountOffFrame);
    if (load.displayMs == 0) {
      EXPECT_LE(source.startedAt[0] - beat, kTickPeriodMs) << "the sound starts a tick after the count-off's beat";
    } else {
      // A late frame ends the count-off no later than its own cost allows,
      // and the sound follows it on the next tick.
      EXPECT_LE(lastCountOffFrame - beat, load.displayMs + load.stallMs + kTickPeriodMs)
          << "the count-off's bar lasted longer than its sound";
      EXPECT_LE(source.startedAt[0] - lastCountOffFrame, kTickPeriodMs);
    }
    StopCapture();
    SetReplaySoundIo(&source_);
    SetCaptureDeviceIo(&microphone_);
  }
}

using ReplayScreensDeathTest = ReplayScreensTest;

TEST_F(ReplayScreensDeathTest, NoLessonAndAnUnknownProgressStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_STOP(9001, CurrentLesson = 0; CreateReplayOptionsButtons());
  EXPECT_STOP(9261, ReplayPlayerProgress = 3; ReplayPlayerDisplay());
}

}  // namespace
