// The song score screen drawn in the test window from a take made here: a
// short tune (beams, a slur, a triplet, accidentals, style marks, lyrics and
// chords) read by the ABC reader, sung half way with a wavering pitch, a
// late and an early attack. Both layouts are saved under build/ for review
// (song_score_full.png, song_score_compact.png) and read back.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "singing/lesson_loader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "gui/picture.h"
#include "media/image_sets.h"
#include "music/generator.h"
#include "app/startup.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/block_analysis.h"
#include "singing/count_curve.h"
#include "singing/replay_judging.h"
#include "singing/song_player.h"
#include "singing/song_score.h"
#include "singing/song_score_pieces.h"
#include "singing/take_cells.h"
#include "support/helpers.h"
#include "support/test_environment.h"

namespace {
using guitest::Picture;

// The tests depend on the exact contents of this string. At L:1/8 each bar holds six eighths, and
// the lyric line has fifteen syllables for the fifteen sung notes (4 + 6 + 4 + 1), the rest z2
// taking none. Adding or removing a note shifts the syllables after it and the note indices that
// SingFixtureTake treats specially.
constexpr const char* kTune =
    "X:1\n"
    "T:Little Fixture Song\n"
    "C:Test Composer\n"
    "S:Test Lyricist\n"
    "M:3/4\n"
    "L:1/8\n"
    "Q:1/4=90\n"
    "K:D\n"
    "(DF A2) =c2 | G/A/B/c/ .d2 LB2 | (3ABc ^G2 z2 | TD6 |]\n"
    "w: Hap-py lit-tle fix-ture song we sing a-long to-day with you\n";
// Each bar is one chord over a rest of six eighths, so four events span the four bars of kTune.
// Metre, unit length and key repeat those of kTune so that both files count time alike.
constexpr const char* kChords =
    "X:1\n"
    "M:3/4\n"
    "L:1/8\n"
    "K:D\n"
    "\"D\"z6 | \"G\"Lz6 | \"A7\"z6 | \"D\"z6 |]\n";

constexpr int kSungNotes = 9;  // the take stands at note 9 (the "A" of the triplet)

std::string ReviewPath(const std::string& name) { return std::string(SONOPTRA_BUILD_DIR) + "/" + name + ".png"; }

// Writes both tunes to temporary files, since the readers take paths, and then sets the horizontal
// scale. The scale comes last because it divides by MsPerBeat, which must hold this tune's beat by
// then. With Q:1/4=90 a beat is 666.67 ms, so PixelsPerMs is 2100 / 666.67 * 0.034 = 0.107 and
// VisibleSpanMs about 11950.
void LoadFixtureSong() {
  testsupport::TempDir dir;
  testsupport::WriteFile(dir / "ABC-Notes.txt", kTune);
  testsupport::WriteFile(dir / "ABC-Chords.txt", kChords);
  ReadAbcFile(dir / "ABC-Notes.txt", AbcNoteEvents, kAbcEventCapacity, AbcNoteCount, CountEventTable, kCountCapacity,
              CountEventCount, CurrentKey, MeterBeats, MeterUnit, LessonOptionsCells.Tempo, PickupUnits, SongTitle,
              SongComposer, SongSource);
  BuildSongNotes();
  ReadAbcChordFile(dir / "ABC-Chords.txt", AbcChordEvents, kAbcEventCapacity, ChordCount);
  BuildSongChords();
  CentsSetting = 1.0;
  PixelsPerMs = static_cast<float>((2100.0 / MsPerBeat) * 0.034 * CentsSetting);
  VisibleSpanMs = Round(1280.0 / PixelsPerMs);
}

// The take: the song started at audio-clock 1000 ms; notes 0 .. 8 sung (note
// 3 late, note 5 early, note 6 with a second attack; the first bar sharp,
// above the slur and the natural sign), note 9 just started.
void SingFixtureTake() {
  // Song time and clock time differ by this offset: an event's PlayedAt is its StartMs plus 1000.
  SongStartTime = 1000;
  ScoreScrollOrigin = ScoreViewTime = 0;
  for (int i = 0; i <= kSungNotes; ++i) {
    SongEvent& e = SongNotes[i];
    e.PlayedAt = e.StartMs + SongStartTime;
    e.PassedStartTime = SongStartTime;
    // Offsets in ms from the written start; 10 is small enough to be drawn as on time. The factor
    // 44.1 below turns ms into sample positions, so a note due at 1000 with attack 10 peaks at
    // sample 44541.
    const int attack = i == 3 ? 200 : i == 5 ? -180 : 10;
    e.OnsetPeakPosition = static_cast<int32_t>((e.PlayedAt + attack) * 44.1);
    e.OnsetPeakLevel = e.Letter == 'r' ? 2000 : 12000 + 1000 * i;
    e.MidPeakLevel = i == 6 ? 15000 : 0;
    e.MidPeakPosition = static_cast<int32_t>((e.PlayedAt + e.LengthMs / 2) * 44.1);
  }
  // Note 9 is the current note and 10 the next one to start, so these two indices must stay one
  // apart. The clock is set 60 ms into note 9, so its attack at 10 ms already lies in the past.
  SongNoteIndex = kSungNotes;
  NoteTrackIndex = kSungNotes + 1;
  ChordTrackIndex = 3;
  for (int c = 0; c < ChordTrackIndex; ++c) SongChords[c].PlayedAt = SongChords[c].StartMs + SongStartTime;
  AudioClock = SongNotes[kSungNotes].PlayedAt + 60;
  SongTimeMs = AudioClock;
  // Counts before the clock get their time, later ones -1. The curve loop below stops at the first
  // -1 and so relies on the table being in time order.
  for (int k = 0; k < CountEventCount; ++k)
    CountEventTable[k].PlayedAt =
        CountEventTable[k].TimeMs + SongStartTime < AudioClock ? CountEventTable[k].TimeMs + SongStartTime : -1;
  // The count curve: high on beats, low on "and", from the first count to now.
  CountCurvePointCount = 0;
  for (int k = 0; k < CountEventCount && CountEventTable[k].PlayedAt != -1; ++k) {
    // ScoreX is added to a time, so it is a layout shift in ms and not in pixels.
    CountCurveX[CountCurvePointCount] = CountEventTable[k].PlayedAt + CountEventTable[k].ScoreX;
    CountCurveY[CountCurvePointCount] = CountEventTable[k].CountKind == 1 ? 30 : 0;
    CountCurveBreak[CountCurvePointCount] = 0;
    ++CountCurvePointCount;
  }
  // One analysed block every 46.44 ms, the sung pitch wavering about the note.
  int note = 0;
  // Starts at -1 so that after the loop it holds the index of the last block that ended by the
  // clock.
  SongBlockCounter = -1;
  for (int b = 0;; ++b) {
    // A block is stamped with its end: block 0 with 1046, block 1 with 1093. Rounding the whole
    // product each time keeps the error from adding up over the take.
    const int t = SongStartTime + Round((b + 1) * 2048 / 44.1);
    if (t > SongTimeMs) break;
    SongBlockCounter = b;
    BlockTimeMs[b] = t;
    OnsetTime[b] = 0;
    // Moves on to the last note begun by the block's end and records its start in that block. If
    // several notes began within one block, the last one's time would remain. Note 0 is current
    // from the outset and gets no onset entry here.
    while (note + 1 <= kSungNotes && SongNotes[note + 1].PlayedAt <= t) {
      ++note;
      OnsetTime[b] = SongNotes[note].PlayedAt;
    }
    const SongEvent& e = SongNotes[note];
    const bool rest = e.Letter == 'r';
    // Notes 0 to 3 lie 21 to 29 above the written pitch, note 4 between 5 and 13, and later ones
    // within 4 either way. ReplayPitchHit follows from these ranges: 3 up to note 4, then 2.
    const float wobble = static_cast<float>(4 * std::sin(b * 0.9) + (note <= 3 ? 25 : note == 4 ? 9 : 0));
    BlockStaffPosition[b] = rest ? 0.0f : static_cast<float>(e.StaffCode - 20) + wobble;
    OnsetStaffPosition[b] = OnsetTime[b] != 0 && !rest ? static_cast<float>(e.StaffCode - 20) : 0.0f;
    BlockLevel[b] = rest ? 0 : 3 + b % 5;
    BlockScoreX[b] = e.ScoreX;
    ReplayPitchHit[b] = std::fabs(wobble) < 5 ? 2 : wobble > 0 ? 3 : 1;
    ReplayOnsetPitchHit[b] = 2;
    BlockPeak[b] = rest ? 0 : 6000 + 700 * (b % 30);
    BlockLoudnessHit[b] = 1 + b % 3;
  }
}

// Gives each test the same song, take and options; the test itself sets the score's start and
// draws. The window must exist before the picture steps, because textures need a current GL
// context.
struct SongScoreScreen : ::testing::Test {
  void SetUp() override {
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
    const std::string root = std::string(SONOPTRA_BUILD_DIR) + "/data/Quarvelt/Sonoptra/";
    if (!std::filesystem::exists(root + "images.prod/Images7")) SONOPTRA_MISSING() << "the data folder's Images7 is not built";
    guitest::EnsureMappedWindow();
    DataFolder = root;
    for (int step = 187; step <= 302; ++step) LoadImages7Step(step);
    LoadFixtureSong();
    SingFixtureTake();
    LessonOptionsCells.BlindExercise = 0;
    LessonOptionsCells.PitchProgression = LessonOptionsCells.AmplitudeProgression = LessonOptionsCells.OnBeatHints =
        LessonOptionsCells.CountingHints = 1;
    LessonOptionsCells.PitchWithAmplitudeEnvelope = 0;
    LessonOptionsCells.Scope = LessonOptionsCells.ShowMascot = 0;
    CurrentPartFirst = CurrentPartLast = -1;
    PageTurnRunning = 0;
    // A delay above zero keeps the slow-processor line off the screen; the blind test sets 0 to
    // bring it up.
    NextTickDelay = 10;
    RhythmPoints = 37, NoteOkPoints = 8, LoudnessPoints = 21, PitchPoints = 54;
  }
  // These switches belong to the GL context and outlive the fixture, so they are put back for
  // whatever draws next.
  void TearDown() override {
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
  }
  // Counts the pixels within 3 of the colour in each channel. That absorbs rounding, but blended
  // edge pixels fall outside it, so the tests ask for a minimum and not for an exact area.
  static int Colour(const Picture& p, int x1, int y1, int x2, int y2, int r, int g, int b) {
    return p.Count(x1, y1, x2, y2, [=](int pr, int pg, int pb) {
      return std::abs(pr - r) <= 3 && std::abs(pg - g) <= 3 && std::abs(pb - b) <= 3;
    });
  }
};

// Checks the input of the drawing tests: a colour count there proves nothing about a mark that the
// reader dropped. One note with the mark is enough for each flag.
TEST_F(SongScoreScreen, TheFixtureSongHasEveryMark) {
  bool beamed = false, slurred = false, tuplet = false, sharp = false, natural = false, loud = false;
  for (int i = 0; i < NoteCount; ++i) {
    beamed |= SongNotes[i].BeamGroup[0] != 0;
    slurred |= SongNotes[i].SlurState == 1;
    tuplet |= SongNotes[i].TupletKind == 2;
    sharp |= SongNotes[i].Mark == '^';
    natural |= SongNotes[i].Mark == '=';
    loud |= SongNotes[i].ChordStyle == 'L';
  }
  EXPECT_TRUE(beamed && slurred && tuplet && sharp && natural && loud);
  EXPECT_EQ(CurrentKey, 1) << "D major";
  EXPECT_EQ(ScoreStartXForKey(CurrentKey), 177);
}

TEST_F(SongScoreScreen, FullLayout) {
  ScoreStartX = ScoreStartXForKey(CurrentKey);
  TimeSignatureX = ScoreStartX - 60;
  DrawSongScreen(AudioClock, NoteTrackIndex, ChordTrackIndex);
  testsupport::SaveWindowPng(ReviewPath("song_score_full"));
  const Picture p = Picture::Read();
  // The sung curve in the judgement colours, over the staff.
  EXPECT_GT(Colour(p, 170, 300, 1124, 600, 0, 140, 0), 100) << "curve inside the window";
  // This colour comes from the raised pitch of notes 0 to 4.
  EXPECT_GT(Colour(p, 170, 300, 1124, 600, 204, 204, 0), 5) << "curve above the window";
  // The cursor at the play position.
  const int cursor = static_cast<int>(SongScoreCursorX(AudioClock, NoteTrackIndex));
  // The box reaches a pixel to each side because the cast cuts off the fraction of the cursor's
  // place.
  EXPECT_GT(Colour(p, cursor - 1, 200, cursor + 2, 260, 102, 0, 255), 40);
  // Sung beams in the past colour, coming beams in grey.
  EXPECT_GT(Colour(p, 170, 450, 1124, 640, 0, 173, 239), 20) << "past beams";
  EXPECT_GT(Colour(p, 170, 450, 1124, 640, 90, 90, 90), 20) << "coming beams";
  // On-beat hints: a late (blue), an early (yellow) and on-time (green) attack lines and attack marks.
  EXPECT_GT(Colour(p, 170, 600, 1124, 640, 0, 0, 255), 10) << "late";
  // This is note 5 with its attack of -180 ms; the late line is note 3 with 200 ms.
  EXPECT_GT(Colour(p, 170, 600, 1124, 640, 255, 255, 0), 10) << "early";
  EXPECT_GT(Colour(p, 170, 600, 1124, 640, 0, 192, 0), 30) << "on time";
  EXPECT_GT(Colour(p, 170, 640, 1124, 681, 0, 255, 102), 30) << "attack marks";
  EXPECT_GT(Colour(p, 170, 600, 1124, 640, 255, 0, 0), 5) << "the second attack";
  // Lyrics in three colours and the panel.
  EXPECT_GT(Colour(p, 170, 290, 1124, 310, 0, 0, 255), 20) << "sung syllables";
  EXPECT_GT(p.Dark(5, 665, 170, 745), 100) << "score panel";
  EXPECT_EQ(p.Dark(18, 626, 250, 642), 0) << "no slow-processor line";
}

TEST_F(SongScoreScreen, CompactLayoutAndBlindFull) {
  ScoreStartX = ScoreStartXForKey(CurrentKey);
  TimeSignatureX = ScoreStartX - 60;
  // The take and the hint options are those of FullLayout, so the zero counts below are due to the
  // layout alone.
  DrawSongScreenCompact(AudioClock, NoteTrackIndex, ChordTrackIndex);
  testsupport::SaveWindowPng(ReviewPath("song_score_compact"));
  Picture p = Picture::Read();
  EXPECT_EQ(Colour(p, 170, 300, 1124, 600, 0, 140, 0), 0) << "no curve";
  EXPECT_EQ(Colour(p, 170, 450, 1124, 640, 0, 173, 239), 0) << "no past colour";
  EXPECT_GT(Colour(p, 170, 450, 1124, 640, 90, 90, 90), 40) << "every beam grey";
  EXPECT_EQ(Colour(p, 170, 600, 1124, 681, 0, 255, 102), 0) << "no hints";
  EXPECT_GT(p.Dark(5, 665, 170, 745), 100) << "score panel";

  NextTickDelay = 0;
  LessonOptionsCells.BlindExercise = 1;
  DrawSongScreen(AudioClock, NoteTrackIndex, ChordTrackIndex);
  testsupport::SaveWindowPng(ReviewPath("song_score_blind"));
  p = Picture::Read();
  EXPECT_GT(p.Dark(18, 626, 250, 642), 30) << "processor speed too slow";
  EXPECT_EQ(Colour(p, 170, 450, 1124, 640, 0, 173, 239), 0) << "a blind exercise shows no beams";
  EXPECT_GT(Colour(p, 170, 300, 1124, 600, 0, 140, 0), 100) << "but the curve";
  EXPECT_GT(Colour(p, 170, 290, 1124, 310, 0, 0, 255), 20) << "and the syllables";
  // Set again so that the last check does not depend on what DrawSongScreen leaves in the delay.
  NextTickDelay = 0;
  DrawSongScreenCompact(AudioClock, NoteTrackIndex, ChordTrackIndex);
  p = Picture::Read();
  EXPECT_EQ(p.Dark(18, 626, 250, 642), 0) << "never in the compact layout";
}

}  // namespace
