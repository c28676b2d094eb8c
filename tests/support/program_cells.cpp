#include "support/program_cells.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>
#include <GL/freeglut.h>
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "app/start_screen.h"
#include "app/startup.h"
#include "app/terminate_screen.h"
#include "core/learner.h"
#include "core/page_trim.h"
#include "core/program_cells.h"
#include "core/screens.h"
#include "core/sound_watch.h"
#include "core/stop.h"
#include "core/timer.h"
#include "course/exercise_info.h"
#include "course/exercise_options.h"
#include "course/exercise_sample.h"
#include "course/lesson_overview.h"
#include "course/score_scale.h"
#include "gui/buttons.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/mascot.h"
#include "gui/save_box.h"
#include "gui/text.h"
#include "lessons/chord_intro/explorer.h"
#include "lessons/chord_intro/move_notes.h"
#include "lessons/chords/chord_lessons.h"
#include "lessons/chords/describe_sound.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "lessons/ear/ear_training_lesson.h"
#include "lessons/ear/how_many_notes_lesson.h"
#include "lessons/ear/left_or_right_lesson.h"
#include "lessons/ear/match_note_lesson.h"
#include "lessons/ear/name_interval_lesson.h"
#include "lessons/ear/note_in_chord_lesson.h"
#include "lessons/ear/which_note_lesson.h"
#include "lessons/intro/intro_lesson.h"
#include "lessons/narrated/narrated_film.h"
#include "lessons/singing/arpeggio_lesson.h"
#include "lessons/singing/sing_lessons.h"
#include "media/accompaniment_load.h"
#include "media/aiff_to_wav.h"
#include "media/image_sets.h"
#include "media/media_export.h"
#include "media/midi_convert.h"
#include "media/ogg_prefetch.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "media/texture_pack.h"
#include "music/abc_reader.h"
#include "music/chord_player.h"
#include "music/exercise_reader.h"
#include "music/generator.h"
#include "music/lesson_tables.h"
#include "music/media_voices.h"
#include "music/note_names.h"
#include "music/pitch.h"
#include "music/playback.h"
#include "music/recognition.h"
#include "music/song_events.h"
#include "music/song_transpose.h"
#include "music/voices.h"
#include "platform/file_saves.h"
#include "platform/paths.h"
#include "platform/sound_output.h"
#include "singing/block_analysis.h"
#include "singing/capture.h"
#include "singing/count_curve.h"
#include "singing/exercise_result.h"
#include "singing/lesson_loader.h"
#include "singing/pitch_detect.h"
#include "singing/replay_options.h"
#include "singing/replay_player.h"
#include "singing/replay_player_screen.h"
#include "singing/replay_judging.h"
#include "singing/scope.h"
#include "singing/song_player.h"
#include "singing/sung_judging.h"
#include "singing/take_cells.h"
#include "support/toolkit_state.h"
#include "users/about.h"
#include "users/install_screen.h"
#include "users/lesson_menu.h"
#include "users/score_file.h"
#include "users/statistics.h"
#include "users/user_select.h"
#include "users/users_file.h"

namespace testsupport {
namespace {

class Cell {
 public:
  virtual ~Cell() = default;
  virtual void Restore() = 0;
};

template <class T>
class Value final : public Cell {
 public:
  explicit Value(T& cell) : cell_(cell), initial_(cell) {}
  void Restore() override { cell_ = initial_; }

 private:
  T& cell_;
  const T initial_;
};

template <class T, std::size_t N>
class Table final : public Cell {
 public:
  explicit Table(T (&cell)[N]) : cell_(cell), initial_(std::begin(cell), std::end(cell)) {}
  void Restore() override { std::copy(initial_.begin(), initial_.end(), std::begin(cell_)); }

 private:
  T (&cell_)[N];
  const std::vector<T> initial_;
};

std::vector<std::unique_ptr<Cell>>& Recorded() {
  static std::vector<std::unique_ptr<Cell>> cells;
  return cells;
}

// A table made on use goes back to unmade.
template <class T, std::size_t N>
class TableOnUseCell final : public Cell {
 public:
  explicit TableOnUseCell(TableOnUse<T, N>& cell) : cell_(cell) {}
  void Restore() override { cell_.Reset(); }

 private:
  TableOnUse<T, N>& cell_;
};

template <class T, std::size_t N>
void Keep(TableOnUse<T, N>& cell) {
  Recorded().push_back(std::make_unique<TableOnUseCell<T, N>>(cell));
}

template <class T>
void Keep(T& cell) {
  if constexpr (std::is_array_v<T>)
    Recorded().push_back(std::make_unique<Table<std::remove_extent_t<T>, std::extent_v<T>>>(cell));
  else
    Recorded().push_back(std::make_unique<Value<T>>(cell));
}

std::vector<std::string>& KeptNames() {
  static std::vector<std::string> names;
  return names;
}
std::vector<std::string>& Constants() {
  static std::vector<std::string> names;
  return names;
}

// The names of the cells kept and of the constants left out, as the KEEP
// and CONSTANT lists below write them, for the check against the cells the
// floors' libraries define (tests/core/program_cells_test.cpp).
void AddNames(std::vector<std::string>& to, const char* written) {
  std::stringstream list(written);
  for (std::string name; std::getline(list, name, ',');) {
    name.erase(0, name.find_first_not_of(" \n"));
    name.erase(name.find_last_not_of(" \n") + 1);
    to.push_back(name);
  }
}

template <class... T>
void KeepNamed(const char* names, T&... cells) {
  AddNames(KeptNames(), names);
  (Keep(cells), ...);
}

template <class... T>
void NoteConstants(const char* names, T&...) {
  static_assert((std::is_const_v<T> && ...), "only a constant may be left out of the reset");
  AddNames(Constants(), names);
}

// A pointer to memory the program allocated for the run: put back, it frees
// what a test had allocated, which the program would allocate afresh.
class Freed final : public Cell {
 public:
  explicit Freed(uint8_t*& cell) : cell_(cell), initial_(cell) {}
  void Restore() override {
    if (cell_ != initial_) std::free(cell_);
    cell_ = initial_;
  }

 private:
  uint8_t*& cell_;
  uint8_t* const initial_;
};

#define KEEP(...) KeepNamed(#__VA_ARGS__, __VA_ARGS__)
#define CONSTANT(...) NoteConstants(#__VA_ARGS__, __VA_ARGS__)
#define KEEP_FREED(cell) (KeptNames().push_back(#cell), Recorded().push_back(std::make_unique<Freed>(cell)))

// The environment as the binary started: a test that sets or removes a
// variable leaves it so for every later test.
std::vector<std::string>& InitialEnvironment() {
  static std::vector<std::string> variables;
  return variables;
}

// The death tests' style as the binary started: a test that asks for the
// "threadsafe" style would leave it to every later test.
std::string& InitialDeathTestStyle() {
  static std::string style;
  return style;
}

void RestoreEnvironment() {
  std::map<std::string, std::string> initial;
  for (const std::string& v : InitialEnvironment())
    initial.emplace(v.substr(0, v.find('=')), v.substr(v.find('=') + 1));
  std::vector<std::string> added;
  for (char** variable = environ; *variable != nullptr; ++variable) {
    const std::string v = *variable;
    const std::string name = v.substr(0, v.find('='));
    if (initial.count(name) == 0) added.push_back(name);
  }
  for (const std::string& name : added) unsetenv(name.c_str());
  for (const auto& [name, value] : initial) {
    const char* now = std::getenv(name.c_str());
    if (now == nullptr || value != now) setenv(name.c_str(), value.c_str(), 1);
  }
}

// The textures of the picture tables, made by an earlier test in the test
// window, which outlives the tests: the tables' own release routines say
// their pictures are no longer loaded, and every texture a table still
// names (a test's own pictures too) is deleted.
void DeleteTexturesLeft() {
  if (glutGet(GLUT_INIT_STATE) == 0 || glutGetWindow() == 0) return;
  ReleaseSongMascotPictures();
  ReleaseNotationPictures();
  const auto drop = [](uint32_t* names, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (names[i] != 0) DeletePackedTexture(std::exchange(names[i], 0));
  };
  drop(MascotFrames, std::size(MascotFrames));
  drop(MascotPortraits, std::size(MascotPortraits));
  drop(SongMascotFramesA, std::size(SongMascotFramesA));
  drop(SongMascotFramesB, std::size(SongMascotFramesB));
  drop(CursorSpriteTextures, std::size(CursorSpriteTextures));
  drop(&IntroSceneTexture, 1);
  drop(&TrebleClefTexture, 1);
  drop(&BassClefTexture, 1);
  drop(KeySignatureTextures, std::size(KeySignatureTextures));
  drop(TimeSignatureTextures, std::size(TimeSignatureTextures));
  drop(NoteTextures, std::size(NoteTextures));
  drop(RestTextures, std::size(RestTextures));
  drop(ExtraNoteTextures, std::size(ExtraNoteTextures));
  drop(WideScoreTextures, std::size(WideScoreTextures));
  drop(SymbolTextures, std::size(SymbolTextures));
  drop(ColumnCoverTextures, std::size(ColumnCoverTextures));
}

// The program opens its sound devices at start-up; before that none is open.
// A device, context or ALUT session an earlier test left open would decide
// what the next one gets (ALUT refuses a second start, a current context is
// taken as the program's), so each is closed here. The workers an earlier
// test left decoding or filling buffers end first, as the program ends them
// before it closes its devices: they work in the context noted when they
// started, and would fill the next test's buffer names in a closed one.
void CloseSoundLeftOpen() {
  StartSampleBankAfresh();
  FinishOggPrefetch();
  EndPackPrefetches();
  FinishAccompanimentLoad();
  // A narrated film's clip left waiting would start, in the next test's
  // context, from a buffer name that names another sound there.
  StopFilmClip();
  if (CaptureDevice != nullptr) {
    alcCaptureCloseDevice(CaptureDevice);
    CaptureDevice = nullptr;
  }
  if (alcGetCurrentContext() == nullptr) return;
  alGetError();  // ALUT stops only without an error waiting
  alcGetError(alcGetContextsDevice(alcGetCurrentContext()));
  alutExit();  // fails, and does nothing, where ALUT did not make the context
  if (ALCcontext* left = alcGetCurrentContext()) {
    ALCdevice* device = alcGetContextsDevice(left);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(left);
    if (device != nullptr) alcCloseDevice(device);
  }
}

}  // namespace

void RecordInitialProgramCells() {
  if (!Recorded().empty()) return;
  for (char** variable = environ; *variable != nullptr; ++variable) InitialEnvironment().emplace_back(*variable);
  InitialDeathTestStyle() = GTEST_FLAG_GET(death_test_style);
  // The sound library's names of the program's sources and buffers, the
  // exercise sample's among them: they name nothing once the reset has closed
  // the context they were made in.
  KEEP(Sources, SampleBuffers, ExerciseSample, ToneBuffers, SpareToneBuffers, ReplaySource, ReplayBuffers);
  // The sample bank's files, and the work buffer the samples are decoded in.
  KEEP(SamplePaths);
  KEEP_FREED(PcmWorkBuffer);
  // The pictures' texture names, made in the test window that outlives the
  // tests: the reset deletes the textures first.
  KEEP(MascotFrames, MascotPortraits, SongMascotFramesA, SongMascotFramesB, IntroSceneTexture, CursorSpriteTextures,
       TrebleClefTexture, BassClefTexture, KeySignatureTextures, TimeSignatureTextures, NoteTextures, RestTextures,
       ExtraNoteTextures, WideScoreTextures, SymbolTextures, ColumnCoverTextures);
  // Where the program's files are: a test that points it at a folder of its
  // own removes that folder when it ends. The log a test opened is closed.
  KEEP(DataFolder, WorkingFolder, LogFileName);
  // The window, the screen shown and what start-up found.
  KEEP(ScreenState, DrawingInProgress, AllowNestedDrawing, ProgressName, InputEvents, WindowWidth, WindowHeight,
       StartFailure, CaptureDevice, CaptureSamplesEnum, CaptureDeviceSilent, SoundDeviceLost);
  // Whether the screen now current has shown a frame yet, where the mouse
  // buttons' presses went and where the last click was released.
  KEEP(ScreenAwaitingFirstFrame, PressedOnScreen, PressedOnOpenList, LastClickRelease);
  // The routines start-up registers, and the seams tests replace.
  KEEP(StartScreenClock, StartStepObserver, ExportProgressObserver, ReplayExportPump, AtomicWriteCalls,
       BlockAnalysisJudges, ProgramVoiceLayer, NarratedPacks);
  // The learner and the users and score files read.
  KEEP(CurrentLesson, CurrentUserIndex, CurrentUserId, CurrentUserName, CurrentTessitura, CurrentExerciseType,
       PointsToEarn, ShowExerciseOptions, SkipLessonIntro);
  KEEP(Users, UsedUserIdMask, Scores);
  // Every screen's own cells: its buttons, phase and what it shows.
  KEEP(InstallScreen, StartScreen, TerminateScreen, UserSelect, LessonMenu, About, Statistics, LessonOverview,
       ExerciseInfo, ExerciseOptions, ExerciseResult, SaveBox);
  KEEP(IntroLesson, ChordsIntroLesson, ChordExplorer, MoveNotesLesson, ChordLessons, DescribeSound, EarTraining,
       HowManyNotes, LeftOrRight, MatchNote, NameInterval, NoteInChord, WhichNote, SingTriadNoteLesson,
       SingMissingNoteLesson, ArpeggiateChordLesson);
  KEEP(ReplayOptions, ReplayOptionsPhase, ReplayFromResult, ReplayPlayer, ReplayPlayerProgress, ReplayStarted,
       ReplayResuming, SeekRequested, CountOffTickCounter, CountOffTicks, ReplayRunning, ReplaySampleOffset);
  // The toolkit's shared state: fonts, the pressed button, the edit field,
  // the open list, the hint bar's lines.
  KEEP(TextFont, ButtonFont, HeldMouseButton, PressedButton);
  KEEP(CaretX, CaretY1, CaretY2, EditCommitted, EditCursor, EditField, EditFieldCode, EditLastKey, EditLength,
       EditSavedText, EditText, EditingActive, FocusedButton, TabFocusedButton);
  KEEP(HitListItem, ListBeside, ListFrame, ListItemCount, ListItems, ListOpen, OpenListId);
  KEEP(AlertFollowUp, AlertLines, HelpLine, PromptLine);
  // The clocks and the capture's counts a take runs on.
  KEEP(TickTime, TickNumber, TickOrigin, NextTickDelay, LastTimerArm, AudioClock, NextTickTime, ClockResync, EventDue,
       EventTickRun, FixedTickReference, FixedTickReferenceTime, TickDrawing, QuietTicks, QuietTickWorld, TimerArms,
       WorkBetweenTicks, CaptureRunning, CaptureStartPending, ConsumedSampleCount, CaptureSamplesHeld, NextCountTime,
       NextNoteTime, NextChordTime);
  // The lesson's options and points.
  KEEP(LessonOptionsCells);
  // A chord being played, the voices sounding and the points panel's flash.
  KEEP(ChordPlaybackState, ChordPlaybackCountdown, ChordPlaybackWait, ChordPlaybackSingleWait, ChordSequenceTimes,
       ChordSequenceVoiceCount, MarkSoundingVoices, PlayedVoiceCount, PointsHighlightPhase, PointsHighlightTicks);
  KEEP(LiveVoices, PlayedVoices, VoiceSaveAreas, WobbleCounter, WobbleOffsetX, WobbleOffsetY, VoiceSampleSlot,
       VoicePlayingSlot, TwoToneParamsA, TwoToneParamsB);
  KEEP(PitchPoints, RhythmPoints, LoudnessPoints, NoteOkPoints, NameIntervalPoints, LeftOrRightPoints,
       HowManyNotesPoints, WhichNotePoints, NoteInChordPoints, SingleChordNotePoints, EarTrainingPoints, TriadPoints,
       SeventhChordPoints, MoveNotesPoints, LearningBoxPoints, SingleNoteRecognitionPoints,
       IntervalRecognitionPoints, ExerciseOptionsPhase, ExerciseOptionsFont);
  // The lesson's song as read, loaded and varied, and its exercise parts.
  KEEP(AbcNoteEvents, AbcChordEvents, CountEventTable, CountEventCount, AbcNoteCount, SongTitle, SongComposer,
       SongSource, CurrentKey, MeterBeats, MeterUnit, PickupUnits, ReadingChordFile, MidiTempo, MidiTranspose,
       AiffReadRecords);
  KEEP(SongNotes, SongChords, LoadedSongNotes, LoadedSongChords, NoteCount, ChordCount, MsPerBeat, HalfBeatMs,
       CountCurveSlope, TupletDivisor, LoadedKey, LoadedTempo, ScoreStartX, TimeSignatureX, PreferFlats,
       SongPitchWindowCents, LoadedCountEvents, KeyAccidentals, SongNoteIndex, NamedChordRoot, PixelsPerMs,
       VisibleSpanMs);
  KEEP(ExerciseParts, CentsSetting, CurrentPartFirst, CurrentPartLast, CurrentPartAssist, CurrentBaseNote,
       CurrentRandomNote, FirstSongPitch, ExercisePartCount);
  // A take's place in the song and what it was judged.
  KEEP(NoteTrackIndex, ChordTrackIndex, CountTrackIndex, AccompanimentOffset, SoundingNoteSample,
       SoundingChordSample, SoundingClick, PitchPointsAtNoteStart, BlockStartSample, ScoreScrollOrigin, ScoreViewTime,
       SongStartTime, SongTimeMs, SongBlockCounter, CountOffBeat);
  // What was captured: a take's blocks are read back from it.
  KEEP(RecordingBuffer, CaptureBlock, RecordedBlockCount, RecordedSampleCount, SingTriadNoteLessonTake,
       SingMissingNoteLessonTake, ArpeggiateChordLessonTake, PitchDetection, SmoothedWindow, ScopeTriggerKind);
  KEEP(SungHitCount, HoldBlockCount, AccompanimentHeld, PartStartBlock, AccompanimentBlockShift, HeardNoteIndex,
       HeardNoteFirstBlock);
  KEEP(SongChordIndex, PartAtNoteStart, FirstVisibleNote, PageTurnSpanMs, PageTurnPhaseMs, PageTurnStartClock,
       PageTurnOffsetMs, PageTurnRunning, PageTurnGrowing, SkipMarks);
  KEEP(BlockFrequency, BlockStaffPosition, BlockLevel, BlockTimeMs, BlockPeak, BlockPeakPosition, BlockScoreX,
       BlockPitchHit, BlockLoudnessHit, OnsetTime, OnsetFrequency, OnsetStaffPosition, OnsetPitchHit);
  KEEP(CountCurvePointCount, CountCurveX, CountCurveY, CountCurveBreak);
  KEEP(JudgedBlock, JudgedBlockTimeMs, ReplayPitchHit, ReplayOnsetPitchHit, ReplayPartIndex, ReplayAnalysisIndex,
       PausedClock, PausedNoteTrackIndex, PausedChordTrackIndex);
  // Tables the program computes as it starts and never changes after.
  CONSTANT(FrequencyTable, KeyNoteNameTables);
}

std::vector<std::string> ResetCellNames() { return KeptNames(); }
std::vector<std::string> ConstantCellNames() { return Constants(); }

void ResetProgramCells() {
  CloseSoundLeftOpen();
  // Saves go on their thread only where a test starts it, and never into a later test.
  EndFileSaves();
  // No worker of an earlier test runs on: a death test's child forked later
  // would hold a copy of its queue without the thread.
  EndPageTrims();
  // The test window's clear colour as it was made, and as the program's
  // start-up sets it: a test that clears to a colour of its own would paint
  // every later test's page with it.
  if (glutGet(GLUT_INIT_STATE) != 0 && glutGetWindow() != 0) glClearColor(0.9f, 0.9f, 0.9f, 1.0f);
  DeleteTexturesLeft();
  CloseLogFile();
  for (const std::unique_ptr<Cell>& cell : Recorded()) cell->Restore();
  ResetToolkitState();
  // The floors wired as start-up wires them: a routine a test registered in
  // place of the program's (or none) is gone before the next test.
  RegisterFloorRoutines();
  KeepSoundOutputAwake(false);
  RestoreEnvironment();
  GTEST_FLAG_SET(death_test_style, InitialDeathTestStyle());
}

}  // namespace testsupport
