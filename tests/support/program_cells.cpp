#include "support/program_cells.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alut.h>
#include <GL/freeglut.h>
#include <GL/gl.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

#include "app/startup.h"
#include "app/terminate_screen.h"
#include "core/learner.h"
#include "core/program_cells.h"
#include "core/screens.h"
#include "core/sound_watch.h"
#include "core/timer.h"
#include "course/exercise_sample.h"
#include "lessons/narrated/narrated_film.h"
#include "media/accompaniment_load.h"
#include "media/ogg_prefetch.h"
#include "media/sample_bank.h"
#include "media/texture_pack.h"
#include "music/abc_reader.h"
#include "music/chord_player.h"
#include "music/exercise_reader.h"
#include "music/generator.h"
#include "music/lesson_tables.h"
#include "music/pitch.h"
#include "music/recognition.h"
#include "music/song_events.h"
#include "music/song_transpose.h"
#include "platform/file_saves.h"
#include "platform/sound_output.h"
#include "singing/block_analysis.h"
#include "singing/capture.h"
#include "singing/count_curve.h"
#include "singing/lesson_loader.h"
#include "singing/replay_judging.h"
#include "singing/song_player.h"
#include "singing/sung_judging.h"
#include "singing/take_cells.h"
#include "support/toolkit_state.h"
#include "users/install_screen.h"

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

template <class T>
void Keep(T& cell) {
  if constexpr (std::is_array_v<T>)
    Recorded().push_back(std::make_unique<Table<std::remove_extent_t<T>, std::extent_v<T>>>(cell));
  else
    Recorded().push_back(std::make_unique<Value<T>>(cell));
}

template <class... T>
void KeepAll(T&... cells) {
  (Keep(cells), ...);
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
  FinishPackPrefetch();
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
  // The sound library's names of the program's sources and buffers, the
  // exercise sample's among them: they name nothing once the reset has closed
  // the context they were made in.
  KeepAll(Sources, SampleBuffers, ExerciseSample.Buffers);
  // Where the program's files are: a test that points it at a folder of its
  // own removes that folder when it ends.
  KeepAll(DataFolder);
  // The screen shown, why the program cannot go on, and a lost sound device
  // with the terminate screen that explains it.
  KeepAll(ScreenState, StartFailure, SoundDeviceLost, CaptureDeviceSilent, TerminateScreen.Cells);
  // The learner.
  KeepAll(CurrentLesson, CurrentUserIndex, CurrentUserId, CurrentUserName, CurrentTessitura, CurrentExerciseType,
          PointsToEarn, ShowExerciseOptions, SkipLessonIntro);
  // The screens' own cells that only the first frame of the program's run
  // sets: the installation's typed name and password.
  KeepAll(InstallScreen);
  // The clocks and the capture's counts a take runs on.
  KeepAll(TickTime, TickNumber, TickOrigin, NextTickDelay, LastTimerArm, AudioClock, NextTickTime, ClockResync,
          EventDue, EventTickRun, FixedTickReference, FixedTickReferenceTime, TickDrawing, QuietTicks, QuietTickWorld,
          TimerArms, CaptureRunning, ConsumedSampleCount, CaptureSamplesHeld, NextCountTime, NextNoteTime,
          NextChordTime);
  // The lesson's options and points.
  KeepAll(LessonOptionsCells);
  // A chord being played and the points panel's flash.
  KeepAll(ChordPlaybackState, ChordPlaybackCountdown, ChordPlaybackWait, ChordPlaybackSingleWait, ChordSequenceTimes,
          ChordSequenceVoiceCount, MarkSoundingVoices, PlayedVoiceCount, PointsHighlightPhase, PointsHighlightTicks);
  KeepAll(PitchPoints, RhythmPoints, LoudnessPoints, NoteOkPoints, NameIntervalPoints, LeftOrRightPoints,
          HowManyNotesPoints, WhichNotePoints, NoteInChordPoints, SingleChordNotePoints, EarTrainingPoints,
          TriadPoints, SeventhChordPoints, MoveNotesPoints, LearningBoxPoints, SingleNoteRecognitionPoints,
          IntervalRecognitionPoints, ExerciseOptionsPhase, ExerciseOptionsFont);
  // The lesson's song as read, loaded and varied, and its exercise parts.
  KeepAll(AbcNoteEvents, AbcChordEvents, CountEventTable, CountEventCount, AbcNoteCount, SongTitle, SongComposer,
          SongSource, CurrentKey, MeterBeats, MeterUnit, PickupUnits, ReadingChordFile);
  KeepAll(SongNotes, SongChords, LoadedSongNotes, LoadedSongChords, NoteCount, ChordCount, MsPerBeat, HalfBeatMs,
          CountCurveSlope, TupletDivisor, LoadedKey, LoadedTempo, ScoreStartX, TimeSignatureX, PreferFlats,
          SongPitchWindowCents, LoadedCountEvents, KeyAccidentals, SongNoteIndex, NamedChordRoot);
  KeepAll(ExerciseParts, CentsSetting, CurrentPartFirst, CurrentPartLast, CurrentPartAssist, CurrentBaseNote,
          CurrentRandomNote, FirstSongPitch, ExercisePartCount);
  // A take's place in the song and what it was judged.
  KeepAll(NoteTrackIndex, ChordTrackIndex, CountTrackIndex, AccompanimentOffset, SoundingNoteSample,
          SoundingChordSample, SoundingClick, PitchPointsAtNoteStart, BlockStartSample, ScoreScrollOrigin,
          ScoreViewTime, SongStartTime, SongTimeMs, SongBlockCounter, CountOffBeat);
  // What was captured: a take's blocks are read back from it.
  KeepAll(RecordingBuffer);
  KeepAll(SungHitCount, HoldBlockCount, AccompanimentHeld, PartStartBlock, AccompanimentBlockShift);
  KeepAll(SongChordIndex, PartAtNoteStart, FirstVisibleNote, PageTurnSpanMs, PageTurnPhaseMs, PageTurnStartClock,
          PageTurnOffsetMs, PageTurnRunning, PageTurnGrowing, SkipMarks);
  KeepAll(BlockFrequency, BlockStaffPosition, BlockLevel, BlockTimeMs, BlockPeak, BlockPeakPosition, BlockScoreX,
          BlockPitchHit, BlockLoudnessHit, OnsetTime, OnsetFrequency, OnsetStaffPosition, OnsetPitchHit);
  KeepAll(CountCurvePointCount, CountCurveX, CountCurveY, CountCurveBreak);
  KeepAll(JudgedBlock, JudgedBlockTimeMs, ReplayPitchHit, ReplayOnsetPitchHit, ReplayPartIndex, ReplayAnalysisIndex,
          PausedClock, PausedNoteTrackIndex, PausedChordTrackIndex);
}

void ResetProgramCells() {
  CloseSoundLeftOpen();
  // Saves go on their thread only where a test starts it, and never into a later test.
  EndFileSaves();
  // The test window's clear colour as it was made, and as the program's
  // start-up sets it: a test that clears to a colour of its own would paint
  // every later test's page with it.
  if (glutGet(GLUT_INIT_STATE) != 0 && glutGetWindow() != 0) glClearColor(0.9f, 0.9f, 0.9f, 1.0f);
  for (const std::unique_ptr<Cell>& cell : Recorded()) cell->Restore();
  ResetToolkitState();
  // The floors wired as start-up wires them: a routine a test registered in
  // place of the program's (or none) is gone before the next test.
  RegisterFloorRoutines();
  KeepSoundOutputAwake(false);
}

}  // namespace testsupport
