// The replay's re-judging of a take: a take is judged live block by block
// (song player and sung-pitch judging over analysis rows written as a
// learner's singing would leave them), then judged again from those rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "music/generator.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/block_analysis.h"
#include "singing/capture.h"
#include "singing/replay_judging.h"
#include "singing/replay_player.h"
#include "singing/song_player.h"
#include "singing/sung_judging.h"
#include "singing/take_cells.h"
#include "support/stop_check.h"

namespace {

// The song's sources: only where the accompaniment is told to play from.
struct SilentSound final : SongSoundIo {
  void Start(int32_t, int32_t, StartGain) override {}
  void Stop(int32_t) override {}
  void Pause(int32_t) override {}
  void PlayFrom(int32_t source, int32_t offset) override {
    if (source == kAccompanimentSource) accompanimentFrom.push_back(offset);
  }
  void PlaySamples(int32_t, const std::vector<int16_t>&) override {}
  std::vector<int32_t> accompanimentFrom;
};

// The replay's source: where it plays from, and whether it is playing.
struct ReplaySourceRecorder final : ReplaySoundIo {
  void PlayFrom(int32_t offset) override {
    playedFrom.push_back(offset);
    playing = true;
  }
  void Pause() override { playing = false; }
  std::vector<int32_t> playedFrom;
  bool playing = false;
};

double Hz(int32_t pitch) { return 55.0 * std::pow(2.0, pitch / 12.0); }

struct Snapshot {
  int32_t pitch, rhythm, noteOk, loudness, noteIndex, songStart, holds;
  bool operator==(const Snapshot&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Snapshot& s) {
  return o << "pitch " << s.pitch << " rhythm " << s.rhythm << " ok " << s.noteOk << " loud " << s.loudness
           << " note " << s.noteIndex << " start " << s.songStart << " holds " << s.holds;
}
Snapshot Now() {
  return {PitchPoints, RhythmPoints, NoteOkPoints, LoudnessPoints, SongNoteIndex, SongStartTime, HoldBlockCount};
}

constexpr int32_t kBlocks = 110;  // about 5.1 s

// A four-bar song: a plain note, a rest, a loud note, a soft note, a plain note.
void SetSong() {
  struct FixtureNote {
    char letter;
    int32_t pitch, start, length;
    char style;
  } notes[] = {{'c', 27, 0, 1000, ' '},
               {'r', 27, 1000, 500, ' '},
               {'d', 29, 1500, 1000, 'L'},
               {'e', 31, 2500, 1000, 'T'},
               {'f', 32, 3500, 1000, ' '}};
  NoteCount = 5;
  for (int32_t i = 0; i <= NoteCount + 1; ++i) SongNotes[i] = SongEvent{};
  for (int32_t i = 0; i < NoteCount; ++i) {
    SongEvent& e = SongNotes[i];
    e.Letter = notes[i].letter;
    e.Pitch = notes[i].pitch;
    e.StartMs = notes[i].start;
    e.LengthMs = notes[i].length;
    e.ChordStyle = notes[i].style;
    e.UpperFrequency = Hz(e.Pitch) * 1.03;
    e.LowerFrequency = Hz(e.Pitch) / 1.03;
  }
  SongNotes[NoteCount].StartMs = 4500;
  SongNotes[NoteCount].LengthMs = 1000;
  SongNotes[NoteCount + 1].StartMs = 999999;
  ChordCount = 2;
  for (int32_t i = 0; i <= ChordCount + 1; ++i) SongChords[i] = SongEvent{};
  SongChords[0].StartMs = 0;
  SongChords[0].LengthMs = 2000;
  SongChords[1].StartMs = 2000;
  SongChords[1].LengthMs = 2500;
  SongChords[2].StartMs = 4500;
  SongChords[3].StartMs = 999999;
  CountEventCount = 9;
  for (int32_t i = 0; i <= CountEventCount; ++i) {
    CountEventTable[i] = CountEvent{};
    CountEventTable[i].TimeMs = i < CountEventCount ? i * 500 : 999999;
  }
  ExerciseParts[0] = ExercisePart{};
  ExerciseParts[0].FirstNote = 0;
  ExerciseParts[0].LastNote = 1;
  ExerciseParts[0].Kind = 5;
  ExerciseParts[1] = ExercisePart{};
  ExerciseParts[1].FirstNote = 2;
  ExerciseParts[1].LastNote = 4;
  ExerciseParts[1].BaseNote = 29;
  ExerciseParts[1].Kind = 9;
}

// What the learner sang, per block: a deterministic wobble of up to +-6 %
// around the sung note (the windows are +-3 %), sung lateMs late, loud
// through the rest, with peaks by the note's dynamic.
struct Singing {
  int32_t lateMs = 60;
  int32_t seed = 7;
};

void WriteBlockRows(int32_t B, const Singing& s, uint32_t& random) {
  const int32_t t = Round(B * 2048 / 44.1) - s.lateMs;
  int32_t n = 0;
  while (n + 1 < NoteCount && SongNotes[n + 1].StartMs <= t) ++n;
  const SongEvent& e = SongNotes[n].Letter == 'r' ? SongNotes[n > 0 ? n - 1 : 0] : SongNotes[n];
  random = random * 1103515245u + 12345u;
  const double wobble = ((random >> 16) % 1201) / 10000.0 - 0.06;
  BlockFrequency[B] = t < 0 ? 0 : Hz(e.Pitch) * (1 + wobble);
  const bool attack = t >= SongNotes[n].StartMs && t < SongNotes[n].StartMs + 50;
  const int32_t held = SongNotes[n].ChordStyle == 'L' ? (B % 3 ? 25000 : 20000)
                       : SongNotes[n].ChordStyle == 'T' ? (B % 3 ? 15000 : 17000)
                                                       : 18000 + (B % 4) * 2000;
  BlockPeak[B] = t < 0 ? 500 : attack ? 26000 : held;
  BlockPeakPosition[B] = 700;
  if (OnsetTime[B] != 0) OnsetFrequency[B] = BlockFrequency[B] * (B % 2 ? 1.0 : 1.05);
}

void ClearRows() {
  for (int32_t b = 0; b < kPitchCurveRows; ++b) {
    OnsetTime[b] = 0;
    OnsetFrequency[b] = BlockFrequency[b] = 0;
    BlockPeak[b] = BlockPeakPosition[b] = 0;
    BlockPitchHit[b] = BlockLoudnessHit[b] = OnsetPitchHit[b] = 0;
    ReplayPitchHit[b] = ReplayOnsetPitchHit[b] = 0;
  }
  for (int32_t b = 0; b < kSkipMarkCount; ++b) SkipMarks[b] = 0;
}

// The live take: per block the timing step, the block's rows, the peaks and
// the judging, as the singing screens run them; the song tracks play while
// the next block is awaited. Returns the state after each block.
std::vector<Snapshot> RunLiveTake(const Singing& s, const std::vector<int32_t>& skipAfter) {
  ClearRows();
  for (int32_t i = 0; i <= NoteCount; ++i) {
    SongEvent& e = SongNotes[i];
    e.PlayedAt = -1;
    e.PassedStartTime = e.OnsetPeakPosition = e.OnsetPeakLevel = e.MidPeakPosition = e.MidPeakLevel = 0;
  }
  for (int32_t i = 0; i <= ChordCount; ++i) SongChords[i].PlayedAt = -1;
  NoteTrackIndex = ChordTrackIndex = CountTrackIndex = 0;
  SongStartTime = SongNoteIndex = SongChordIndex = SongTimeMs = ConsumedSampleCount = AudioClock = 0;
  SungHitCount = HoldBlockCount = 0;
  NextCountTime = NextNoteTime = NextChordTime = 0;
  SongBlockCounter = -1;
  PitchPoints = LoudnessPoints = NoteOkPoints = RhythmPoints = 0;
  PitchPointsAtNoteStart = PartAtNoteStart = 0;
  AccompanimentHeld = 0;
  LessonOptionsCells.PlayAccompaniment = 0;
  LessonOptionsCells.SongPartVoice = 1;
  uint32_t random = static_cast<uint32_t>(s.seed);
  std::vector<Snapshot> after;
  SongPartVoiceTick(0, NoteTrackIndex);
  for (int32_t B = 0; B < kBlocks; ++B) {
    SongTimingTick(0);
    WriteBlockRows(B, s, random);
    RecordNoteOnsetLevel(BlockStartSample, BlockPeak[B], BlockPeakPosition[B]);
    JudgeSungPitchTick();
    after.push_back(Now());
    for (int32_t b : skipAfter)
      if (b == B) SkipSungNote();
    ConsumedSampleCount += 2048;
    // The tracks while the next block is captured: the clock reaches its end.
    for (int32_t step = 0; step <= 4; ++step) {
      AudioClock = Round((ConsumedSampleCount + step * 512) / 44.1);
      SongPartVoiceTick(AudioClock, NoteTrackIndex);
    }
  }
  RecordedBlockCount = kBlocks - 1;
  return after;
}

class ReplayJudgingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSongSoundIo(&sound_);
    SetSong();
    LessonOptionsCells.WaitTillHit = 0;
    LessonOptionsCells.RepeatPartOnMiss = 0;
    LessonOptionsCells.BeatAccuracy = 12;
    PageTurnSpanMs = 400;
    PageTurnPhaseMs = 80;
  }
  void TearDown() override { SetSongSoundIo(nullptr); }
  SilentSound sound_;
};

TEST_F(ReplayJudgingTest, AgreesWithTheLiveJudgingBlockForBlock) {
  struct Case {
    const char* name;
    uint8_t waitTillHit;
    int32_t lateMs;
    std::vector<int32_t> skipAfter;
  } cases[] = {
      {"plain", 0, 60, {}},
      {"late", 0, 150, {}},
      {"held", 1, 60, {}},
      {"held, skipped twice", 1, 120, {30, 71}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LessonOptionsCells.WaitTillHit = c.waitTillHit;
    const std::vector<Snapshot> live = RunLiveTake({c.lateMs, 7}, c.skipAfter);
    std::vector<int32_t> liveHits(BlockPitchHit, BlockPitchHit + kBlocks);
    std::vector<int32_t> liveOnsets(OnsetPitchHit, OnsetPitchHit + kBlocks);
    std::vector<int32_t> passed;
    for (int32_t i = 0; i < NoteCount; ++i) passed.push_back(SongNotes[i].PassedStartTime);
    if (c.waitTillHit) {
      EXPECT_GT(live.back().holds, 0) << "the fixture's take is held";
    }

    ReanalyseReplayRecording();
    EXPECT_EQ(JudgedBlock, kBlocks - 1);
    EXPECT_EQ(Now(), live.back());
    for (int32_t b = 0; b < kBlocks; ++b) {
      SCOPED_TRACE(b);
      EXPECT_EQ(ReplayPitchHit[b], liveHits[b]);
      EXPECT_EQ(ReplayOnsetPitchHit[b], liveOnsets[b]);
    }
    for (int32_t i = 0; i < NoteCount; ++i) EXPECT_EQ(SongNotes[i].PassedStartTime, passed[i]) << i;
    // The frozen screen's position is the take's end.
    EXPECT_EQ(SongTimeMs, Round(kBlocks * 2048 / 44.1));
    EXPECT_EQ(PausedClock, SongTimeMs);
    EXPECT_EQ(AudioClock, SongTimeMs);

    // Block for block: the state after each block of a judging to the end.
    static std::vector<Snapshot>* sink;
    std::vector<Snapshot> rejudged;
    sink = &rejudged;
    SeekReplayRecording(kBlocks - 1, [] { sink->push_back(Now()); });
    ASSERT_EQ(rejudged.size(), live.size());
    for (std::size_t b = 0; b < live.size(); ++b) EXPECT_EQ(rejudged[b], live[b]) << "block " << b;
  }
}

TEST_F(ReplayJudgingTest, AWiderSensitivityGivesAtLeastAsManyHits) {
  RunLiveTake({60, 11}, {});
  ReanalyseReplayRecording();
  const Snapshot narrow = Now();
  std::vector<int32_t> narrowHits(ReplayPitchHit, ReplayPitchHit + kBlocks);
  for (int32_t i = 0; i < NoteCount; ++i) {
    SongEvent& e = SongNotes[i];
    e.UpperFrequency = Hz(e.Pitch) * 1.05;
    e.LowerFrequency = Hz(e.Pitch) / 1.05;
  }
  ReanalyseReplayRecording();
  int32_t narrowCount = 0, wideCount = 0;
  for (int32_t b = 0; b < kBlocks; ++b) {
    if (narrowHits[b] == 2) {
      EXPECT_EQ(ReplayPitchHit[b], 2) << "a hit stays a hit, block " << b;
    }
    narrowCount += narrowHits[b] == 2;
    wideCount += ReplayPitchHit[b] == 2;
  }
  EXPECT_GT(wideCount, narrowCount);
  EXPECT_GT(PitchPoints, narrow.pitch);
  // Loudness and timing do not depend on the windows.
  EXPECT_EQ(LoudnessPoints, narrow.loudness);
  EXPECT_EQ(RhythmPoints, narrow.rhythm);
}

TEST_F(ReplayJudgingTest, ASeekEqualsJudgingUpToItsBlock) {
  LessonOptionsCells.WaitTillHit = 1;
  RunLiveTake({90, 5}, {40});
  // Another sensitivity than the take's, so the re-judged state is its own.
  for (int32_t i = 0; i < NoteCount; ++i) SongNotes[i].LowerFrequency = Hz(SongNotes[i].Pitch) / 1.045;
  static std::vector<Snapshot>* sink;
  std::vector<Snapshot> whole;
  sink = &whole;
  SeekReplayRecording(kBlocks - 1, [] { sink->push_back(Now()); });
  const std::vector<int32_t> wholeHits(ReplayPitchHit, ReplayPitchHit + kBlocks);
  ReanalyseReplayRecording();
  EXPECT_EQ(Now(), whole.back()) << "a seek to the last block equals the whole take";

  for (int32_t b : {0, 1, 21, 22, 43, 54, 80, kBlocks - 2}) {
    SCOPED_TRACE(b);
    for (int32_t k = 0; k < kBlocks; ++k) ReplayPitchHit[k] = 0;
    int32_t blocks = 0;
    static int32_t* counter;
    counter = &blocks;
    SeekReplayRecording(b, [] { ++*counter; });
    EXPECT_EQ(blocks, b + 1);
    EXPECT_EQ(JudgedBlock, b);
    EXPECT_EQ(SongBlockCounter, b);
    EXPECT_EQ(Now(), whole[b]);
    for (int32_t k = 0; k <= b; ++k) EXPECT_EQ(ReplayPitchHit[k], wholeHits[k]) << k;
    EXPECT_EQ(ReplayPitchHit[b + 1], 0) << "nothing judged past the seek";
    // The position the replay resumes from.
    EXPECT_EQ(ConsumedSampleCount, (b + 1) * 2048);
    EXPECT_EQ(PausedClock, Round((b + 1) * 2048 / 44.1));
    EXPECT_EQ(PausedNoteTrackIndex, NoteTrackIndex);
    EXPECT_EQ(PausedChordTrackIndex, ChordTrackIndex);
    // The chord and count tracks follow the judged time (held by the song's
    // holds): between the events due without and with the holds so far.
    const int32_t t = Round(b * 2048 / 44.1);
    int32_t early = 0, late = 0;
    for (int32_t i = 0; i < CountEventCount; ++i) {
      early += CountEventTable[i].TimeMs <= t;
      late += CountEventTable[i].TimeMs + SongStartTime <= t;
    }
    EXPECT_GE(CountTrackIndex, late);
    EXPECT_LE(CountTrackIndex, early);
    int32_t chords = 0;
    for (int32_t i = 0; i <= ChordCount; ++i) chords += SongChords[i].StartMs + SongStartTime <= t;
    EXPECT_EQ(ChordTrackIndex, chords);
  }
}

// --- the replay's play position ----------------------------------------------

class ReplayPositionTest : public ReplayJudgingTest {
 protected:
  void SetUp() override {
    ReplayJudgingTest::SetUp();
    SetReplaySoundIo(&replay_);
    LessonOptionsCells.PlayAccompaniment = 1;
    RunLiveTake({60, 3}, {});
    LessonOptionsCells.PlayAccompaniment = 1;
    ReanalyseReplayRecording();  // as the replay is prepared: the position at the take's end
  }
  void TearDown() override {
    SetReplaySoundIo(nullptr);
    ReplayJudgingTest::TearDown();
  }
  // Sound and score on one block: the source's sample offset, the
  // accompaniment's and the score clock all name the block the song reached.
  void ExpectSameBlock(int32_t block) {
    ASSERT_FALSE(replay_.playedFrom.empty());
    EXPECT_TRUE(replay_.playing);
    const int32_t offset = replay_.playedFrom.back();
    EXPECT_EQ(offset, block * 2048);
    EXPECT_EQ(ReplaySampleOffset, offset);
    ASSERT_FALSE(sound_.accompanimentFrom.empty());
    EXPECT_EQ(sound_.accompanimentFrom.back(), offset);
    EXPECT_EQ(AudioClock, Round(offset / 44.1)) << "the score clock at the sound's block";
    EXPECT_EQ(SongBlockCounter, block);
  }
  ReplaySourceRecorder replay_;
};

TEST_F(ReplayPositionTest, PauseAndResumeKeepSoundAndScoreOnTheSameBlock) {
  StartReplaySound();
  EXPECT_EQ(replay_.playedFrom, std::vector<int32_t>{0});
  EXPECT_EQ(PitchPoints, 0) << "the points of the preparation are cleared";
  for (int32_t k = 0; k < 40; ++k) {
    AudioClock = Round((k + 1) * 2048 / 44.1);
    ASSERT_TRUE(StepReplayBlock());
  }
  const Snapshot atPause = Now();
  FreezeReplay();
  EXPECT_FALSE(replay_.playing);
  EXPECT_EQ(PausedClock, AudioClock);
  ResumeReplay();
  ExpectSameBlock(39);
  EXPECT_EQ(Now(), atPause) << "a plain resume keeps the song where it was";
  // The replay goes on from the next block, to the take's end.
  int32_t blocks = 0;
  while (StepReplayBlock()) ++blocks;
  EXPECT_EQ(SongBlockCounter, kBlocks - 1);
  EXPECT_EQ(blocks, kBlocks - 1 - 40);
}

TEST_F(ReplayPositionTest, ASeekWhileFrozenResumesSoundAndScoreAtTheSeekBlock) {
  StartReplaySound();
  for (int32_t k = 0; k < 70; ++k) StepReplayBlock();
  FreezeReplay();
  for (int32_t b : {12, 55, 90}) {
    SCOPED_TRACE(b);
    SeekReplayRecording(b, nullptr);
    const Snapshot judged = Now();
    ResumeReplay();
    ExpectSameBlock(b);
    EXPECT_EQ(Now(), judged);
    StepReplayBlock();
    EXPECT_EQ(SongBlockCounter, b + 1);
    EXPECT_EQ(SongTimeMs, Round((b + 1) * 2048 / 44.1)) << "the score goes on from the sound's block";
    FreezeReplay();
  }
}

using ReplayPositionDeathTest = ReplayPositionTest;

TEST_F(ReplayPositionDeathTest, ImpossiblePauseAndResumeAndPassingTheSongsEndStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  StartReplaySound();
  EXPECT_STOP(9258, ResumeReplay());
  EXPECT_STOP(9255, FreezeReplay(); FreezeReplay());
  // A take longer than its song: the song's end entry is passed.
  SongNotes[NoteCount + 1].StartMs = 2000;
  EXPECT_STOP(9266, ReanalyseReplayRecording());
}

}  // namespace
