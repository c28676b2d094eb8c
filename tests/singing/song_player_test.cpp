// The song player's tracks, song position and page turn, the sung-pitch
// judging and the count curve, over small song tables and a sound layer that
// records what it is asked to play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "singing/lesson_loader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "music/generator.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/block_analysis.h"
#include "singing/count_curve.h"
#include "singing/song_player.h"
#include "singing/sung_judging.h"
#include "singing/take_cells.h"
#include "singing_test_support.h"
#include "support/helpers.h"
#include "support/singing_fixture.h"
#include "platform/paths.h"
#include "media/sample_bank.h"
#include "support/sung_notes.h"
#include "support/test_environment.h"

namespace {

struct Call {
  char what;  // 's' start, 'x' stop, 'p' pause, 'r' play from an offset
  int32_t source;
  int32_t value;  // slot or offset
  StartGain gain;
  bool operator==(const Call&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Call& c) {
  return o << c.what << " src" << c.source << " " << c.value << " g" << static_cast<int>(c.gain);
}

struct RecordingSound final : SongSoundIo {
  std::vector<Call> calls;
  void Start(int32_t source, int32_t slot, StartGain gain) override { calls.push_back({'s', source, slot, gain}); }
  void Stop(int32_t source) override { calls.push_back({'x', source, 0, StartGain::Plain}); }
  void Pause(int32_t source) override { calls.push_back({'p', source, 0, StartGain::Plain}); }
  void PlayFrom(int32_t source, int32_t offset) override { calls.push_back({'r', source, offset, StartGain::Plain}); }
  void PlaySamples(int32_t source, const std::vector<int16_t>& samples) override {
    calls.push_back({'t', source, static_cast<int32_t>(samples.size()), StartGain::Plain});
    track = samples;
  }
  std::vector<int16_t> track;
  std::vector<Call> Starts(int32_t source) const {
    std::vector<Call> out;
    for (const Call& c : calls)
      if (c.what == 's' && c.source == source) out.push_back(c);
    return out;
  }
};

// The cells a screen sets when a song starts, and the options of a take
// with guitar chords and nothing held.
void ResetSong() {
  testsupport::StartSongCells();
  AccompanimentBlockShift = PartStartBlock = 0;
  PageTurnRunning = PageTurnGrowing = 0;
  PageTurnOffsetMs = ScoreViewTime = ScoreScrollOrigin = FirstVisibleNote = 0;
  LessonOptionsCells.WaitTillHit = 0;
  LessonOptionsCells.PlayAccompaniment = 0;
  LessonOptionsCells.PlayGuitarChords = 1;
  LessonOptionsCells.BeatAccuracy = 12;
  for (int32_t b = 0; b < 64; ++b) {
    OnsetTime[b] = 0;
    BlockPitchHit[b] = BlockLoudnessHit[b] = OnsetPitchHit[b] = 0;
  }
}

// A note table: one note per entry of (letter, pitch, start, length), the
// window +-3 % around the pitch's frequency, and the end entry after them.
struct NoteSpec {
  char letter;
  int32_t pitch;
  int32_t start, length;
  char style = ' ';
  int32_t tie = 0;
};
void SetNotes(const std::vector<NoteSpec>& notes) {
  NoteCount = static_cast<int32_t>(notes.size());
  for (int32_t i = 0; i <= NoteCount + 1; ++i) SongNotes[i] = SongEvent{};
  int32_t end = 0;
  for (int32_t i = 0; i < NoteCount; ++i) {
    SongEvent& e = SongNotes[i];
    e.Letter = notes[i].letter;
    e.Pitch = notes[i].pitch;
    e.StartMs = notes[i].start;
    e.LengthMs = notes[i].length;
    e.ChordStyle = notes[i].style;
    e.TieState = notes[i].tie;
    const double f = 55.0 * std::pow(2.0, notes[i].pitch / 12.0);
    e.UpperFrequency = f * 1.03;
    e.LowerFrequency = f / 1.03;
    end = e.StartMs + e.LengthMs;
  }
  SongNotes[NoteCount].StartMs = end;
  SongNotes[NoteCount].LengthMs = 1000;
  SongNotes[NoteCount + 1].StartMs = 999999;
}

class SongPlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSongSoundIo(&sound);
    ResetSong();
  }
  void TearDown() override { SetSongSoundIo(nullptr); }
  RecordingSound sound;
};

// --- the sample starters ----------------------------------------------------

TEST_F(SongPlayerTest, NoteStartersPlayTheirRangeWithTheStyleGain) {
  struct Case {
    void (*starter)(int32_t, char);
    int32_t pitch;
    char style;
    int32_t slot;  // 0: nothing starts and the sounding cell keeps its value
    StartGain gain;
  } cases[] = {
      {PlayFluteNote, 3, ' ', 1, StartGain::Half},       {PlayFluteNote, 63, 'L', 61, StartGain::Full},
      {PlayFluteNote, 64, ' ', 0, {}},                   {PlayFluteNote, 2, ' ', 0, {}},
      {PlayMaleVoiceNote, 3, 'T', 62, StartGain::Quarter}, {PlayMaleVoiceNote, 51, ' ', 110, StartGain::Half},
      {PlayMaleVoiceNote, 52, ' ', 0, {}},               {PlaySineNote, 3, ' ', 111, StartGain::Half},
      {PlaySineNote, 51, 'L', 159, StartGain::Full},     {PlaySineNote, 52, ' ', 0, {}},
      {PlayFemaleVoiceNote, 27, ' ', 25, StartGain::Half}, {PlayFemaleVoiceNote, 52, ' ', 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pitch << " '" << c.style << "'");
    sound.calls.clear();
    SoundingNoteSample = 0;
    c.starter(c.pitch, c.style);
    EXPECT_EQ(SoundingNoteSample, c.slot);
    if (c.slot == 0)
      EXPECT_TRUE(sound.calls.empty());
    else
      EXPECT_EQ(sound.calls, (std::vector<Call>{{'s', kMelodySource, c.slot, c.gain}}));
  }
  // A style that is none of the three sets the cell but starts nothing.
  sound.calls.clear();
  PlayFluteNote(30, 'M');
  EXPECT_EQ(SoundingNoteSample, 28);
  EXPECT_TRUE(sound.calls.empty());
}

TEST_F(SongPlayerTest, OnlyGuitarChordCodesHaveSamples) {
  const std::pair<int32_t, bool> cases[] = {{160, true}, {219, true}, {159, false}, {220, false},
                                            {280, false}, {500, false}, {-3, false}, {0, false}};
  for (const auto& [code, plays] : cases) {
    SCOPED_TRACE(code);
    sound.calls.clear();
    SoundingChordSample = 0;
    PlayChordSample(code, 'T');
    EXPECT_EQ(SoundingChordSample, plays ? code : 0);
    EXPECT_EQ(sound.calls.size(), plays ? 1u : 0u);
    if (plays) {
      EXPECT_EQ(sound.calls[0], (Call{'s', kChordSource, code, StartGain::Quarter}));
    }
  }
}

// --- the count track ---------------------------------------------------------

// One bar of sixteenths with triplets: number (on a note), e, and, a, number
// (on a rest), trip, let, and (note starts), e (note starts), a (note starts),
// then a number with CountNumber 16 on a note.
void SetCountFixture() {
  SetNotes({{'c', 27, 0, 500}, {'r', 0, 500, 500}, {'d', 29, 1000, 500}});
  struct Row {
    int32_t kind, number, note;
    uint8_t starts;
  } rows[] = {{1, 0, 0, 1}, {3, 0, 0, 0}, {2, 0, 0, 0}, {4, 0, 0, 0}, {1, 1, 1, 1}, {5, 1, 1, 0},
              {6, 1, 1, 0}, {2, 1, 2, 1}, {3, 1, 2, 1}, {4, 1, 2, 1}, {1, 16, 2, 1}, {1, 2, 2, 0}};
  CountEventCount = static_cast<int32_t>(std::size(rows));
  for (int32_t i = 0; i <= CountEventCount; ++i) {
    CountEvent& c = CountEventTable[i];
    c = CountEvent{};
    if (i < CountEventCount) {
      c.CountKind = rows[i].kind;
      c.CountNumber = rows[i].number;
      c.NoteIndex = rows[i].note;
      c.NoteStarts = rows[i].starts;
    }
    c.TimeMs = 100 * i;
    c.GapMs = 100;
  }
}

TEST_F(SongPlayerTest, CountTrackClickPatternsPerSetting) {
  // Per setting, what each of the 12 counts plays: slot, or -slot for a soft
  // (quarter gain) number, 0 for nothing.
  struct Case {
    int32_t setting;
    bool beatClicks;  // the song's track (numbers on rests are soft) or the demonstration's
    std::vector<int32_t> slots;
  } cases[] = {
      {0, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {1, true, {220, 0, 0, 0, -220, 0, 0, 0, 0, 0, 220, -220}},
      {2, true, {220, 0, 222, 0, -220, 224, 225, 222, 0, 0, 220, -220}},
      {3, true, {220, 221, 222, 223, -220, 224, 225, 222, 221, 223, 220, -220}},
      {4, true, {220, 0, 0, 0, -220, 224, 225, 222, 221, 223, 220, -220}},
      {5, true, {226, 0, 0, 0, -227, 246, 247, 244, 243, 245, 242, -228}},
      {1, false, {220, 0, 0, 0, 220, 0, 0, 0, 0, 0, 220, -220}},
      {5, false, {226, 0, 0, 0, 227, 246, 247, 244, 243, 245, 242, -228}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "setting " << c.setting << (c.beatClicks ? " song" : " demonstration"));
    SetCountFixture();
    ResetSong();
    sound.calls.clear();
    LessonOptionsCells.BeatClicks = LessonOptionsCells.AssistanceClick = c.setting;
    std::vector<int32_t> heard;
    for (int32_t i = 0; i < CountEventCount; ++i) {
      const std::size_t before = sound.calls.size();
      const int32_t now = 100 * i;
      if (c.beatClicks)
        BeatClicksTick(now, CountTrackIndex);
      else
        AssistanceClickTick(now, CountTrackIndex);
      EXPECT_EQ(CountTrackIndex, i + 1);
      EXPECT_EQ(NextCountTime, 100 * (i + 1));
      int32_t slot = 0;
      for (std::size_t k = before; k < sound.calls.size(); ++k)
        if (sound.calls[k].what == 's')
          slot = sound.calls[k].gain == StartGain::Quarter ? -sound.calls[k].value : sound.calls[k].value;
      heard.push_back(slot);
    }
    EXPECT_EQ(heard, c.slots);
  }
}

TEST_F(SongPlayerTest, DueRuleWaitsAndStandsStillOnAPlayedEvent) {
  SetCountFixture();
  LessonOptionsCells.BeatClicks = 1;
  SongStartTime = 40;
  BeatClicksTick(39, CountTrackIndex);  // count 0 is due at 40
  EXPECT_EQ(CountTrackIndex, 0);
  EXPECT_EQ(NextCountTime, 40);
  EXPECT_TRUE(sound.calls.empty());
  BeatClicksTick(40, CountTrackIndex);
  EXPECT_EQ(CountTrackIndex, 1);
  EXPECT_EQ(CountEventTable[0].PlayedAt, 40);
  EXPECT_EQ(NextCountTime, 140);
  // A click still sounding is stopped before the next count.
  BeatClicksTick(140, CountTrackIndex);
  ASSERT_GE(sound.calls.size(), 2u);
  EXPECT_EQ(sound.calls[1], (Call{'x', kClickSource, 0, StartGain::Plain}));
  // An event that was played before: its time is renewed, nothing sounds, the index stays.
  CountEventTable[2].PlayedAt = 5;
  sound.calls.clear();
  BeatClicksTick(900, CountTrackIndex);
  EXPECT_EQ(CountTrackIndex, 2);
  EXPECT_EQ(CountEventTable[2].PlayedAt, 240);
  EXPECT_EQ(NextCountTime, 240);
  EXPECT_TRUE(sound.calls.empty());

  // The melody track aims at the end of the note before the waiting one.
  SetNotes({{'c', 27, 0, 300}, {'d', 29, 300, 400}});
  LessonOptionsCells.SongPartVoice = 1;
  SongStartTime = 0;
  SongPartVoiceTick(0, NoteTrackIndex);
  EXPECT_EQ(NextNoteTime, 300);
  SongPartVoiceTick(299, NoteTrackIndex);
  EXPECT_EQ(NoteTrackIndex, 1);
  EXPECT_EQ(NextNoteTime, 300);
  SongPartVoiceTick(300, NoteTrackIndex);
  EXPECT_EQ(NextNoteTime, 700);
}

TEST_F(SongPlayerTest, CountOffSlotsPerAssistanceClickInThreeFour) {
  MeterBeats = 3;
  MeterUnit = 4;
  MsPerBeat = 600;
  VisibleSpanMs = 5000;
  struct Case {
    int32_t setting;
    std::vector<int32_t> slots;  // per quarter of a beat, 0 nothing
  } cases[] = {
      {5, {226, 0, 0, 0, 227, 0, 0, 0, 228, 0, 0, 0, 226, 0, 0, 0}},
      {1, {220, 0, 0, 0, 220, 0, 0, 0, 220, 0, 0, 0, 220, 0, 0, 0}},
      {0, {220, 0, 0, 0, 220, 0, 0, 0, 220, 0, 0, 0, 220, 0, 0, 0}},
      {2, {220, 0, 222, 0, 220, 0, 222, 0, 220, 0, 222, 0, 220, 0, 222, 0}},
      {3, {220, 221, 222, 221, 220, 221, 222, 221, 220, 221, 222, 221, 220, 221, 222, 221}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    ResetSong();
    sound.calls.clear();
    LessonOptionsCells.AssistanceClick = c.setting;
    std::vector<int32_t> heard;
    for (int32_t k = 0; k < 16; ++k) {
      const int32_t now = NextCountTime;
      CountOffTick(now - 1, CountTrackIndex);  // not yet: nothing moves
      EXPECT_EQ(CountTrackIndex, k);
      const std::size_t before = sound.calls.size();
      CountOffTick(now, CountTrackIndex);
      int32_t slot = 0;
      for (std::size_t i = before; i < sound.calls.size(); ++i)
        if (sound.calls[i].what == 's') slot = sound.calls[i].value;
      heard.push_back(slot);
      EXPECT_EQ(NextCountTime, std::lround((k + 1) * 150.0));
      EXPECT_EQ(NextNoteTime, NextCountTime + 5000);
      EXPECT_EQ(NextChordTime, NextCountTime + 5000);
    }
    EXPECT_EQ(heard, c.slots);
  }
  // Spacing by a quarter of a beat is rounded half to even: 250 ms beats give 62.5 ms.
  ResetSong();
  MsPerBeat = 250;
  CountOffTick(0, CountTrackIndex);
  EXPECT_EQ(NextCountTime, 62);
  CountOffTick(62, CountTrackIndex);
  EXPECT_EQ(NextCountTime, 125);
  CountOffTick(125, CountTrackIndex);
  EXPECT_EQ(NextCountTime, 188);
}

// The samples of a mono 16-bit WAV file at 44,100 Hz (empty for any other).
std::vector<int16_t> WavPcm16(const std::string& path) {
  const std::string b = testsupport::ReadFile(path);
  auto u32 = [&b](std::size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
                                 static_cast<uint8_t>(b[at + 2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24);
  };
  bool mono16 = false;
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string id = b.substr(at, 4);
    const uint32_t size = u32(at + 4);
    if (id == "fmt ") mono16 = (u32(at + 8) & 0xffff) == 1 && (u32(at + 8) >> 16) == 1 && u32(at + 12) == 44100 &&
                               (u32(at + 20) >> 16) == 16;
    if (id == "data" && mono16) {
      std::vector<int16_t> out(std::min<std::size_t>(size, b.size() - at - 8) / 2);
      std::memcpy(out.data(), b.data() + at + 8, out.size() * 2);
      return out;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

// The count-off's clicks as one sound: every click of the bar at its count's
// sample offset, sounding until the next begins, as the ticks would start
// and stop them; started on the click source.
TEST_F(SongPlayerTest, CountOffClickTrackPlacesEachClickAtItsCountsSample) {
  const std::string sounds = testsupport::BuiltSoundsFolder();
  if (!FileExists(sounds + SampleFileName(kNumberClickSlot))) SONOPTRA_MISSING() << "build the data folder first";
  for (int32_t slot = 220; slot <= 247; ++slot) SamplePaths[slot] = sounds + SampleFileName(slot);
  MeterBeats = 3;
  MeterUnit = 4;
  MsPerBeat = 610;
  VisibleSpanMs = 5000;
  for (const int32_t setting : {0, 3, 5}) {
    SCOPED_TRACE(setting);
    ResetSong();
    sound.calls.clear();
    LessonOptionsCells.AssistanceClick = setting;
    // The slots the ticks give, and where.
    std::vector<std::pair<int64_t, int32_t>> clicks;
    for (int32_t k = 0; NextCountTime < 1830; ++k) {
      const int32_t at = NextCountTime;
      const std::size_t before = sound.calls.size();
      CountOffTick(at, CountTrackIndex);
      for (std::size_t i = before; i < sound.calls.size(); ++i)
        if (sound.calls[i].what == 's') clicks.push_back({std::lround(at * 44.1), sound.calls[i].value});
    }
    ASSERT_EQ(clicks.size(), setting == 3 ? 12u : 3u);
    ResetSong();
    sound.calls.clear();
    SoundingClick = 0;
    ASSERT_TRUE(StartCountOffClickTrack(1830));
    ASSERT_EQ(sound.calls.size(), 1u);
    EXPECT_EQ(sound.calls[0].what, 't');
    EXPECT_EQ(sound.calls[0].source, kClickSource);
    EXPECT_NE(SoundingClick, 0);
    const std::vector<int16_t>& track = sound.track;
    for (std::size_t i = 0; i < clicks.size(); ++i) {
      SCOPED_TRACE(i);
      const std::vector<int16_t> click = WavPcm16(sounds + SampleFileName(clicks[i].second));
      ASSERT_FALSE(click.empty());
      const int64_t from = clicks[i].first;
      const int64_t to = i + 1 < clicks.size() ? std::min<int64_t>(clicks[i + 1].first, from + click.size())
                                               : from + static_cast<int64_t>(click.size());
      ASSERT_LE(to, static_cast<int64_t>(track.size()));
      int64_t differing = 0;
      for (int64_t j = from; j < to; ++j) differing += track[j] != click[j - from];
      EXPECT_EQ(differing, 0);
      // Silence from the click's end to the next.
      const int64_t next = i + 1 < clicks.size() ? clicks[i + 1].first : static_cast<int64_t>(track.size());
      for (int64_t j = to; j < next; ++j) ASSERT_EQ(track[j], 0) << j;
    }
  }
  // Counting beside the track keeps the ticks' cells but sounds nothing.
  ResetSong();
  sound.calls.clear();
  for (int32_t k = 0; k < 8; ++k) CountOffCountTick(NextCountTime, CountTrackIndex);
  EXPECT_TRUE(sound.calls.empty());
  EXPECT_EQ(CountTrackIndex, 8);
  EXPECT_EQ(CountOffBeat, 2);
  EXPECT_EQ(NextCountTime, std::lround(8 * 610 / 4.0));
  for (int32_t slot = 220; slot <= 247; ++slot) SamplePaths[slot].clear();
}

// --- melody and chords ------------------------------------------------------

TEST_F(SongPlayerTest, MelodyTiesRestsAndOnsets) {
  SetNotes({{'r', 0, 0, 200},
            {'c', 27, 200, 200},
            {'c', 27, 400, 200, ' ', 2},  // tied, same style: rings on
            {'c', 27, 600, 200, 'L', 3},  // tied, another style: restarts loud
            {'d', 70, 800, 200},          // beyond the flute's samples: silence
            {'e', 31, 1000, 200, ' ', 3}, // tied continuation with nothing sounding: silent
            {'f', 32, 1200, 200, 'T'}});
  LessonOptionsCells.SongPartVoice = 1;
  const std::vector<std::vector<Call>> expected = {
      {},
      {{'s', kMelodySource, 25, StartGain::Half}},
      {},
      {{'x', kMelodySource, 0, StartGain::Plain}, {'s', kMelodySource, 25, StartGain::Full}},
      {{'x', kMelodySource, 0, StartGain::Plain}},
      {},
      {{'s', kMelodySource, 30, StartGain::Quarter}},
  };
  for (int32_t i = 0; i < 7; ++i) {
    SCOPED_TRACE(i);
    sound.calls.clear();
    SongBlockCounter = 3 * i - 1;
    SongPartVoiceTick(200 * i, NoteTrackIndex);
    EXPECT_EQ(sound.calls, expected[i]);
    EXPECT_EQ(SongNotes[i].PlayedAt, 200 * i);
    // The note start falls into the next analysed block.
    EXPECT_EQ(OnsetTime[3 * i], i == 0 ? 0 : 200 * i);
  }
  // The replay's and the demonstration's melody mark no onsets.
  ResetSong();
  sound.calls.clear();
  SetNotes({{'c', 27, 0, 200}, {'d', 29, 200, 200}});
  LessonOptionsCells.AssistanceVoice = 2;
  SongBlockCounter = 4;
  AssistanceVoiceTick(0, NoteTrackIndex);
  ReplaySongPartVoiceTick(200, NoteTrackIndex);
  EXPECT_EQ(OnsetTime[5], 0);
  EXPECT_EQ(sound.Starts(kMelodySource)[0].value, 27 + 59);
}

// A note tied over the end of a line of the song's ABC goes on into the
// next line: the melody starts it once and lets it ring through its tied
// continuation, as it does a tie within a line, however the line ends and
// whatever comment line stands between.
TEST_F(SongPlayerTest, ANoteTiedOverALinesEndSoundsAsOneNote) {
  struct Case {
    const char* what;
    const char* body;
  } cases[] = {
      {"within a line", "C D E C-C F\n"},
      {"over a line's end", "C D E C-\nC F\n"},
      {"over a Windows line's end", "C D E C-\r\nC F\r\n"},
      {"over a comment line", "C D E C-\n% the C goes on\nC F\n"},
      {"over a continued line", "C D E C-\\\nC F\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "ABC-Notes.txt", std::string("X:1\nM:4/4\nL:1/4\nQ:1/4=120\nK:C\n") + c.body);
    ReadAbcFile(dir / "ABC-Notes.txt", AbcNoteEvents, kAbcEventCapacity, AbcNoteCount, CountEventTable,
                kCountCapacity, CountEventCount, CurrentKey, MeterBeats, MeterUnit, LessonOptionsCells.Tempo, PickupUnits,
                SongTitle, SongComposer, SongSource);
    BuildSongNotes();
    ASSERT_EQ(NoteCount, 6);
    ResetSong();
    sound.calls.clear();
    LessonOptionsCells.SongPartVoice = 1;
    for (int32_t i = 0; i < NoteCount; ++i) SongPartVoiceTick(SongNotes[i].StartMs, NoteTrackIndex);
    // C, D, E, the tied C once, F: each stops the note before it, the tied C's
    // continuation none.
    const std::vector<Call> starts = sound.Starts(kMelodySource);
    ASSERT_EQ(starts.size(), 5u);
    EXPECT_EQ(starts[3].value, starts[0].value);
    EXPECT_NE(starts[4].value, starts[3].value);
    EXPECT_EQ(std::count(sound.calls.begin(), sound.calls.end(), Call{'x', kMelodySource, 0, StartGain::Plain}), 4);
  }
}

TEST_F(SongPlayerTest, ChordTrackSymbolsSwitchAndCodesOutsideTheSamplesAreSilent) {
  NoteCount = 0;
  struct ChordSpec {
    const char* symbol;
    int32_t code;
  } chords[] = {{"C", 160}, {"", 0}, {"X", 300}, {"G", 219}, {"D", 170}};
  ChordCount = 5;
  for (int32_t i = 0; i <= ChordCount; ++i) {
    SongChords[i] = SongEvent{};
    SongChords[i].StartMs = 100 * i;
    SongChords[i].LengthMs = i == ChordCount - 1 ? 999999 : 100;
    if (i < ChordCount) {
      SongChords[i].SymbolText = chords[i].symbol;
      SongChords[i].ChordCode = chords[i].code;
    }
  }
  LessonOptionsCells.PlayGuitarChords = 1;
  const std::vector<std::vector<Call>> expected = {
      {{'s', kChordSource, 160, StartGain::Half}},
      {},  // no symbol: C rings on
      {{'x', kChordSource, 0, StartGain::Plain}},  // no sample for the code: silence
      {{'s', kChordSource, 219, StartGain::Half}},
      {},  // chords switched off: G rings on
  };
  for (int32_t i = 0; i < ChordCount; ++i) {
    SCOPED_TRACE(i);
    if (i == 4) LessonOptionsCells.PlayGuitarChords = 0;
    sound.calls.clear();
    GuitarChordsTick(100 * i, ChordTrackIndex);
    EXPECT_EQ(sound.calls, expected[i]);
    EXPECT_EQ(ChordTrackIndex, i + 1);
  }
  EXPECT_EQ(SoundingChordSample, 219);
  EXPECT_EQ(NextChordTime, 400 + 999999);
}

// --- song position ------------------------------------------------------------

TEST_F(SongPlayerTest, TimingPointsAtTheWindowsEdgesAndCentre) {
  // A note due at 1000 ms (44,100 samples) with BeatAccuracy 20: the window
  // is 1000 +- 200 ms, 8,820 samples; the peak lies offset samples from the start.
  struct Case {
    int32_t offset, onsetLevel, midLevel, accuracy;
    char letter;
    int32_t points;
  } cases[] = {
      {0, 9000, 0, 20, 'c', 10},      {441, 9000, 0, 20, 'c', 10},    // 0.05 w rounds to 0
      {-441, 9000, 0, 20, 'c', 10},   {1323, 9000, 0, 20, 'c', 8},    // 1.5 rounds to 2
      {2205, 9000, 0, 20, 'c', 8},    {3087, 9000, 0, 20, 'c', 6},    // 2.5 to 2, 3.5 to 4
      {7938, 9000, 0, 20, 'c', 1},    {-7938, 9000, 0, 20, 'c', 1},
      {8820, 9000, 0, 20, 'c', 0},    {-8820, 9000, 0, 20, 'c', 0},   // the edges: d = 10
      {8821, 9000, 0, 20, 'c', 0},    {-8821, 9000, 0, 20, 'c', 0},
      {0, 7999, 0, 20, 'c', 0},       {0, 8000, 0, 20, 'c', 10},      // no clear attack
      {0, 9000, 8000, 20, 'c', 0},    {0, 9000, 7999, 20, 'c', 10},   // a second attack
      {0, 9000, 0, 0, 'c', 0},        {0, 9000, 0, -3, 'c', 0},       // an empty window
      {0, 7999, 7999, 20, 'r', 1},    {0, 8000, 0, 20, 'r', 0},       // rests: silence earns one
      {0, 0, 8000, 20, 'r', 0},       {5000, 0, 0, 0, 'r', 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.offset << " samples, levels " << c.onsetLevel << "/" << c.midLevel
                                      << ", accuracy " << c.accuracy << " '" << c.letter << "'");
    ResetSong();
    SetNotes({{c.letter, 27, 700, 300}, {'d', 29, 1000, 300}, {'e', 31, 1300, 300}});
    // The note was held up by 300 ms of song start: it is due at 700 + 300.
    SongNoteIndex = 0;
    SongStartTime = 300;
    LessonOptionsCells.BeatAccuracy = c.accuracy;
    SongNotes[0].OnsetPeakPosition = 44100 + c.offset;
    SongNotes[0].OnsetPeakLevel = c.onsetLevel;
    SongNotes[0].MidPeakLevel = c.midLevel;
    ConsumedSampleCount = 57330;  // 1300 ms: the second note has begun
    ASSERT_TRUE(SongTimingTick(0));
    EXPECT_EQ(SongNoteIndex, 1);
    EXPECT_EQ(SongNotes[0].PassedStartTime, 300);
    EXPECT_EQ(RhythmPoints, c.points);
  }
}

TEST_F(SongPlayerTest, NoteBoundariesCountWellSungNotesAndMarkMissedParts) {
  SetNotes({{'c', 27, 0, 100}, {'d', 29, 100, 100}, {'e', 31, 200, 100}, {'f', 32, 300, 100}});
  ChordCount = 2;
  SongChords[0] = SongEvent{};
  SongChords[1] = SongEvent{};
  SongChords[1].StartMs = 150;
  SongChords[2] = SongEvent{};
  SongChords[2].StartMs = 999999;
  ExerciseParts[3].NoRepeat = 1;
  ExerciseParts[4].NoRepeat = 1;
  PartAtNoteStart = 3;
  // Block 0 at 0 ms: nothing passed. Then 6 points during note 0 (one more
  // than five): note-ok. Note 1 earns 5: its part (3) is marked missed.
  ASSERT_TRUE(SongTimingTick(3));
  EXPECT_EQ(SongBlockCounter, 0);
  EXPECT_EQ(SongNoteIndex, 0);
  PitchPoints = 6;
  SungHitCount = 4;
  ConsumedSampleCount = 4410;  // 100 ms
  ASSERT_TRUE(SongTimingTick(3));
  EXPECT_EQ(BlockStartSample, 4410);
  EXPECT_EQ(SongTimeMs, 100);
  EXPECT_EQ(SongNoteIndex, 1);
  EXPECT_EQ(NoteOkPoints, 1);
  EXPECT_EQ(SungHitCount, 0);
  EXPECT_EQ(PitchPointsAtNoteStart, 6);
  EXPECT_EQ(SongChordIndex, 0);
  PitchPoints = 11;
  ConsumedSampleCount = 8820;  // 200 ms: both the note and the chord boundary
  ASSERT_TRUE(SongTimingTick(3));
  EXPECT_EQ(NoteOkPoints, 1);
  EXPECT_EQ(ExerciseParts[3].NoRepeat, 0);
  EXPECT_EQ(SongChordIndex, 1);
  // A miss in another part than the one the note began in leaves the parts alone.
  ConsumedSampleCount = 13230;
  ASSERT_TRUE(SongTimingTick(4));
  EXPECT_EQ(ExerciseParts[4].NoRepeat, 1);
  // At most one note per block, however far the clock has run.
  ConsumedSampleCount = 44100;
  SongTimingTick(4);
  EXPECT_EQ(SongNoteIndex, 4);
}

TEST_F(SongPlayerTest, TheTakeEndsAtItsLastBlocks) {
  SetNotes({{'c', 27, 0, 999999}});
  SongNotes[1].StartMs = 2000000000;
  for (int32_t expected = 0; expected < 6459; ++expected) ASSERT_TRUE(SongTimingTick(0)) << expected;
  EXPECT_FALSE(SongTimingTick(0));  // block 6,459: the 6,460th
  EXPECT_EQ(SongBlockCounter, 6459);
  EXPECT_FALSE(SongTimingTick(0));
  EXPECT_EQ(SongBlockCounter, 6460);
  EXPECT_STOP(5003, SongTimingTick(0));
}

TEST_F(SongPlayerTest, PassingTheSongsEndEntryIsAFatalStop) {
  SetNotes({{'c', 27, 0, 100}});
  SongNoteIndex = 1;  // on the end entry; the entry after it has begun
  SongNotes[2].StartMs = 150;
  ConsumedSampleCount = 44100;
  EXPECT_STOP(5005, SongTimingTick(0));
}

TEST_F(SongPlayerTest, PageTurnWaitsOnePhaseThenSlidesOnePage) {
  SetNotes({{'c', 27, 0, 1000}, {'d', 29, 1000, 1000}, {'e', 31, 2000, 1000}, {'f', 32, 3000, 1000}});
  for (int32_t i = 0; i < 3; ++i) SongNotes[i].PlayedAt = 1000 * i;
  SongNotes[2].ScoreX = 40;
  PageTurnSpanMs = 2000;
  PageTurnPhaseMs = 400;
  AudioClock = 1999;
  StartScorePageTurn();
  EXPECT_EQ(PageTurnRunning, 0);
  AudioClock = 2500;
  StartScorePageTurn();
  ASSERT_EQ(PageTurnRunning, 1);
  EXPECT_EQ(PageTurnStartClock, 2500);
  struct Step {
    int32_t clock, offset, view;
    uint8_t running, growing;
  } steps[] = {
      {2600, 500, 0, 1, 1},    // growing band, the view stands still
      {2900, 2000, 0, 1, 1},
      {2901, 2005, 0, 1, 0},   // past the page: the second phase begins
      {3000, 1500, 1000, 1, 0}, // slides: view = start - offset
      {3200, 500, 2000, 1, 0},
      {3300, 0, 2000, 0, 0},   // over
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.clock);
    AudioClock = s.clock;
    StepScorePageTurn();
    EXPECT_EQ(PageTurnOffsetMs, s.offset);
    EXPECT_EQ(ScoreViewTime, s.view);
    EXPECT_EQ(PageTurnRunning, s.running);
    EXPECT_EQ(PageTurnGrowing, s.growing);
  }
  EXPECT_EQ(FirstVisibleNote, 2);
  EXPECT_EQ(ScoreScrollOrigin, 2000 + 40);
}

TEST_F(SongPlayerTest, SkipMarksTheBlockBeingAnalysedAndNothingBeforeTheFirst) {
  for (uint8_t& m : SkipMarks) m = 0;
  SongBlockCounter = -1;
  SkipSungNote();
  EXPECT_EQ(SungHitCount, 6);
  for (int32_t b = 0; b < kSkipMarkCount; ++b) ASSERT_EQ(SkipMarks[b], 0) << b;
  SongBlockCounter = 7;
  SkipSungNote();
  EXPECT_EQ(SkipMarks[7], 1);
  SongBlockCounter = kSkipMarkCount;  // past the marks: nothing written
  SkipSungNote();
  EXPECT_EQ(SkipMarks[kSkipMarkCount - 1], 0);
}

// --- judging ------------------------------------------------------------------

class JudgingTest : public SongPlayerTest {
 protected:
  // Judges block B with the given frequency and peak.
  void Judge(int32_t B, double frequency, int32_t peak = 20000) {
    SongBlockCounter = B;
    SongTimeMs = Round(B * 2048 / 44.1);
    BlockFrequency[B] = frequency;
    BlockPeak[B] = peak;
    JudgeSungPitchTick();
  }
  static double Hz(int32_t pitch) { return 55.0 * std::pow(2.0, pitch / 12.0); }
};

TEST_F(JudgingTest, BlocksAndOnsetsAgainstTheWindows) {
  SetNotes({{'c', 27, 0, 2000}, {'d', 29, 2000, 2000}});
  SongNotes[0].PlayedAt = 0;
  struct Case {
    double frequency;
    int32_t code;
  } cases[] = {{Hz(27), 2}, {Hz(27) * 1.029, 2}, {Hz(27) * 1.031, 3}, {Hz(27) / 1.031, 1}, {0, 1}, {6, 1}};
  // Each block alone in its vibrato cycle: the blocks before it have no pitch.
  int32_t B = kHeardBlocks, points = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frequency);
    Judge(B, c.frequency);
    EXPECT_EQ(BlockPitchHit[B], c.code);
    points += c.code == 2;
    EXPECT_EQ(PitchPoints, points);
    B += kHeardBlocks;
  }
  // A note began in the previous block: its onset is judged against the next
  // note's window, and a hit counts like a block.
  SungHitCount = 0;
  OnsetTime[B - 1] = 2000;
  OnsetFrequency[B - 1] = Hz(29);
  Judge(B, Hz(27));
  EXPECT_EQ(OnsetPitchHit[B - 1], 2);
  EXPECT_EQ(PitchPoints, points + 2);
  EXPECT_EQ(SungHitCount, 2);
  OnsetTime[B] = 2000;
  OnsetFrequency[B] = Hz(27);  // the current note's pitch is below the next one's window
  Judge(B + 1, Hz(27));
  EXPECT_EQ(OnsetPitchHit[B], 1);

  // Once the position has moved onto the note that started in the previous
  // block, the onset is judged against that note, not the one after it.
  ResetSong();
  SetNotes({{'c', 27, 0, 2000}, {'d', 29, 2000, 2000}, {'e', 31, 4000, 2000}});
  SongNoteIndex = 1;
  SongNotes[1].PlayedAt = 2000;
  const struct {
    double frequency;
    int32_t code;
  } started[] = {{Hz(29), 2}, {Hz(31), 3}, {Hz(27), 1}};
  for (const auto& c : started) {
    SCOPED_TRACE(c.frequency);
    OnsetTime[9] = 2000;
    OnsetFrequency[9] = c.frequency;
    Judge(10, Hz(29));
    EXPECT_EQ(OnsetPitchHit[9], c.code);
  }
}

// A block is judged on the pitch heard over the last vibrato cycle (four
// blocks) of its note: the mean, in cents, of the readings near its own.
// Readings in cents from note 27 (kNone: no pitch), block by block from the
// take's first, and the code each block earns; the window is +-3 % (51 cents).
TEST_F(JudgingTest, ABlockIsJudgedOnThePitchHeardOverAVibratoCycle) {
  constexpr double kNone = -9999;
  struct Case {
    const char* name;
    std::vector<double> cents;
    std::vector<int32_t> codes;
  } cases[] = {
      {"steady on the note", {0, 5, -5, 0, 5, -5}, {2, 2, 2, 2, 2, 2}},
      {"80 cents either way around the note", {0, 80, 0, -80, 0, 80, 0, -80}, {2, 2, 2, 2, 2, 2, 2, 2}},
      {"around a centre 100 cents sharp", {100, 180, 100, 20, 100, 180, 100, 20}, {3, 3, 3, 3, 3, 3, 3, 3}},
      {"around a centre 100 cents flat", {-100, -20, -100, -180, -100, -20}, {1, 1, 1, 1, 1, 1}},
      {"a wide swing, off for a moment", {0, 80, 0, -80, 0, 150, 150, 150, 150}, {2, 2, 2, 2, 2, 2, 3, 3, 3}},
      {"an octave off among on-pitch readings", {0, 1200, 0, 10, -1200, 0}, {2, 3, 2, 2, 1, 2}},
      {"a block without pitch is below", {0, kNone, 0, kNone}, {2, 1, 2, 1}},
      {"a scoop from a minor third below", {-300, -150, -40, 0, 0, 0}, {1, 1, 1, 1, 2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetSong();
    SetNotes({{'c', 27, 0, 2000}});
    SongNotes[0].PlayedAt = 0;
    for (std::size_t b = 0; b < c.cents.size(); ++b) {
      const int32_t B = static_cast<int32_t>(b);
      Judge(B, c.cents[b] == kNone ? 1 : Hz(27) * std::pow(2.0, c.cents[b] / 1200));
      EXPECT_EQ(BlockPitchHit[B], c.codes[b]) << "block " << B;
    }
  }
  // A new note is heard afresh: the readings of the note before are not part of it.
  ResetSong();
  SetNotes({{'c', 27, 0, 140}, {'d', 29, 140, 2000}});
  SongNotes[0].PlayedAt = 0;
  for (int32_t B = 0; B < 3; ++B) Judge(B, Hz(27) * std::pow(2.0, 40 / 1200.0));
  SongNoteIndex = 1;
  SongNotes[1].PlayedAt = 140;
  const int32_t codes[] = {2, 2, 2};
  for (int32_t B = 3; B < 6; ++B) {
    Judge(B, Hz(29) * std::pow(2.0, -40 / 1200.0));
    EXPECT_EQ(BlockPitchHit[B], codes[B - 3]) << "block " << B << " of the second note";
  }
}

TEST_F(JudgingTest, RestsAreSilenceWhateverIsSung) {
  SetNotes({{'r', 0, 0, 2000}, {'d', 29, 2000, 2000}});
  OnsetTime[0] = 5;
  OnsetFrequency[0] = Hz(29);
  for (int32_t B = 1; B <= 4; ++B) {
    Judge(B, Hz(27), 30000);
    EXPECT_EQ(BlockLoudnessHit[B], 2);
    EXPECT_EQ(BlockPitchHit[B], 0);
  }
  EXPECT_EQ(OnsetPitchHit[0], 0);
  EXPECT_EQ(PitchPoints, 4);
  EXPECT_EQ(LoudnessPoints, 4);
}

TEST_F(JudgingTest, LoudnessThresholds) {
  struct Case {
    char dynamic;
    int32_t peak, code;
  } cases[] = {
      {'L', 24000, 2}, {'L', 23999, 1}, {'L', 32767, 2},
      {'T', 16000, 2}, {'T', 16001, 3}, {'T', 0, 2},
      {' ', 16000, 1}, {' ', 16001, 2}, {' ', 23999, 2}, {' ', 24000, 3},
      {'M', 16000, 1}, {'M', 20000, 2}, {'M', 24000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "'" << c.dynamic << "' " << c.peak);
    ResetSong();
    SetNotes({{'c', 27, 0, 2000, c.dynamic}});
    Judge(3, 0, c.peak);  // loudness is judged whatever the pitch
    EXPECT_EQ(BlockLoudnessHit[3], c.code);
    EXPECT_EQ(LoudnessPoints, c.code == 2 ? 1 : 0);
  }
}

TEST_F(JudgingTest, WaitTillHitHoldsPausesAndResumes) {
  SetNotes({{'c', 27, 0, 1000}, {'d', 29, 1000, 1000}});
  LessonOptionsCells.WaitTillHit = 1;
  LessonOptionsCells.PlayAccompaniment = 1;
  AccompanimentBlockShift = 2;
  SongNotes[0].PlayedAt = 0;
  // Silence: below, no hold until the note was played more than 200 ms ago.
  for (int32_t B = 0; B <= 4; ++B) {
    SCOPED_TRACE(B);
    Judge(B, 0);
    EXPECT_EQ(BlockPitchHit[B], 1);
    EXPECT_EQ(HoldBlockCount, 0);  // block 4 ends at 186 ms
  }
  EXPECT_TRUE(sound.calls.empty());
  // From block 5 (232 ms) on, each missed block holds the song one block more.
  struct Held {
    int32_t block, holds, songStart;
  } held[] = {{5, 1, 46}, {6, 2, 93}, {7, 3, 139}, {8, 4, 186}};
  for (const Held& h : held) {
    SCOPED_TRACE(h.block);
    Judge(h.block, Hz(27) * 1.2);
    EXPECT_EQ(BlockPitchHit[h.block], 3);
    EXPECT_EQ(HoldBlockCount, h.holds);
    EXPECT_EQ(SongStartTime, h.songStart);
    EXPECT_EQ(SongNotes[0].PlayedAt, SongTimeMs - 200);
    EXPECT_EQ(AccompanimentHeld, 1);
    EXPECT_EQ(SungHitCount, 0);
  }
  EXPECT_EQ(sound.calls.size(), 4u);
  EXPECT_EQ(sound.calls[0], (Call{'p', kAccompanimentSource, 0, StartGain::Plain}));
  // The first hit resumes at (B - shift - held + 5) blocks.
  sound.calls.clear();
  Judge(9, Hz(27));
  EXPECT_EQ(BlockPitchHit[9], 2);
  EXPECT_EQ(AccompanimentHeld, 0);
  EXPECT_EQ(sound.calls, (std::vector<Call>{{'r', kAccompanimentSource, (9 - 2 - 4 + 5) * 2048, StartGain::Plain}}));
  // A later miss holds again from this block's time.
  Judge(10, 0);
  EXPECT_EQ(HoldBlockCount, 5);
  // Five hits in a row end the hold for this note: a miss afterwards neither
  // holds nor resets the hits, and a held accompaniment resumes first.
  for (int32_t B = 11; B < 16; ++B) Judge(B, Hz(27));
  EXPECT_EQ(SungHitCount, 5);
  EXPECT_EQ(AccompanimentHeld, 0);  // the first of them resumed it
  sound.calls.clear();
  AccompanimentHeld = 1;
  Judge(16, 0);
  EXPECT_EQ(HoldBlockCount, 5);
  EXPECT_EQ(SungHitCount, 5);
  EXPECT_EQ(BlockPitchHit[16], 1);
  EXPECT_EQ(sound.calls, (std::vector<Call>{{'r', kAccompanimentSource, (16 - 2 - 5 + 5) * 2048, StartGain::Plain}}));
  // The next note boundary starts the count again.
  ConsumedSampleCount = 1000 * 441 / 10 + SongStartTime * 441 / 10 + 441;
  SongBlockCounter = 16;
  SongTimingTick(0);
  EXPECT_EQ(SungHitCount, 0);
}

TEST_F(JudgingTest, WithoutAccompanimentTheHoldPausesNothing) {
  SetNotes({{'c', 27, 0, 1000}, {'d', 29, 1000, 1000}});
  LessonOptionsCells.WaitTillHit = 1;
  SongNotes[0].PlayedAt = 0;
  Judge(10, 0);
  EXPECT_EQ(HoldBlockCount, 1);
  EXPECT_EQ(AccompanimentHeld, 0);
  EXPECT_TRUE(sound.calls.empty());
}

TEST_F(JudgingTest, OnsetAndMiddlePeaksOfANote) {
  // Note 0 of 1000 ms at 1000 (song start 0): first quarter to 1250, middle
  // to 1750, the approach to note 1 from 1750.
  struct Step {
    int32_t songMs, level, offset;
    int32_t onset0, onsetPos0, mid0, midPos0, onset1, onsetPos1;
  } steps[] = {
      {1000, 0, 5, 0, 0, 0, 0, 0, 0},              // first quarter, level 0: nothing stored
      {1100, 9000, 10, 9000, 110, 0, 0, 0, 0},
      {1250, 9000, 20, 9000, 110, 0, 0, 0, 0},     // equal level at the start: the earlier stays
      {1251, 0, 30, 9000, 110, 1, 130, 0, 0},      // middle, empty: a level of 0 stores 1
      {1500, 500, 40, 9000, 110, 500, 140, 0, 0},
      {1600, 500, 50, 9000, 110, 500, 140, 0, 0},  // equal level in the middle: the earlier stays
      {1750, 0, 60, 9000, 110, 500, 140, 1, 160},  // the approach: 1 for an empty field
      {1800, 700, 70, 9000, 110, 500, 140, 700, 170},
      {1900, 700, 80, 9000, 110, 500, 140, 700, 180},  // equal level: the later wins
      {1950, 600, 90, 9000, 110, 500, 140, 700, 180},
  };
  SetNotes({{'c', 27, 1000, 1000}, {'d', 29, 2000, 1000}});
  int32_t base = 100;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.songMs);
    SongTimeMs = s.songMs;
    RecordNoteOnsetLevel(base, s.level, s.offset);
    EXPECT_EQ(SongNotes[0].OnsetPeakLevel, s.onset0);
    EXPECT_EQ(SongNotes[0].OnsetPeakPosition, s.onsetPos0);
    EXPECT_EQ(SongNotes[0].MidPeakLevel, s.mid0);
    if (s.mid0 != 0) {
      EXPECT_EQ(SongNotes[0].MidPeakPosition, s.midPos0);
    }
    EXPECT_EQ(SongNotes[1].OnsetPeakLevel, s.onset1);
    EXPECT_EQ(SongNotes[1].OnsetPeakPosition, s.onsetPos1);
  }
  // A held song moves the quarters with it.
  ResetSong();
  SetNotes({{'c', 27, 1000, 1000}, {'d', 29, 2000, 1000}});
  SongStartTime = 500;
  SongTimeMs = 1700;  // the first quarter of the held note
  RecordNoteOnsetLevel(0, 9000, 3);
  EXPECT_EQ(SongNotes[0].OnsetPeakLevel, 9000);
  EXPECT_EQ(SongNotes[0].MidPeakLevel, 0);
}

// --- count curve ----------------------------------------------------------------

class CountCurveTest : public SongPlayerTest {
 protected:
  // A 4/4 bar at 120 bpm in eighths: number, and, number, and, ... every 250 ms.
  void SetCounts(const std::vector<int32_t>& kinds, int32_t gapMs = 250) {
    CountEventCount = static_cast<int32_t>(kinds.size());
    for (int32_t i = 0; i <= CountEventCount; ++i) {
      CountEvent& c = CountEventTable[i];
      c = CountEvent{};
      c.CountKind = i < CountEventCount ? kinds[i] : 0;
      c.TimeMs = gapMs * i;
      c.GapMs = gapMs;
    }
    SetNotes({{'c', 27, 0, 100000}});
    MsPerBeat = 500;
    MeterUnit = 4;
    CountCurveSlope = 30 / (MsPerBeat / 2) * MeterUnit / 4;
  }
  static void Play(int32_t i, int32_t at) { CountEventTable[i].PlayedAt = at; }
  struct Point {
    double x, y;
    int brk;
  };
  static std::vector<Point> Points() {
    std::vector<Point> out;
    for (int32_t i = 0; i < CountCurvePointCount; ++i) out.push_back({CountCurveX[i], CountCurveY[i], CountCurveBreak[i]});
    return out;
  }
  static void ExpectPoints(const std::vector<Point>& expected) {
    const std::vector<Point> got = Points();
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_NEAR(got[i].x, expected[i].x, 1e-9);
      EXPECT_NEAR(got[i].y, expected[i].y, 1e-9);
      EXPECT_EQ(got[i].brk, expected[i].brk);
    }
  }
};

TEST_F(CountCurveTest, BeforeAndAtTheFirstCount) {
  SetCounts({1, 2, 1, 2});
  CountEventTable[0].ScoreX = 12;
  AudioClock = 0;
  BuildCountCurve();
  ASSERT_EQ(CountCurvePointCount, 1);
  EXPECT_EQ(CountCurveX[0], 12);  // the first count's ScoreX
  Play(0, 0);
  AudioClock = 100;  // the live end slopes down from the number
  BuildCountCurve();
  ExpectPoints({{12, 30, 0}, {112, 30 - 100 * 0.12, 0}});
}

TEST_F(CountCurveTest, PlayedCountsAHeldCountAndTheStall) {
  SetCounts({1, 2, 1, 2, 1});
  Play(0, 0);
  Play(1, 250);
  Play(2, 700);  // held: due at 500, played at 700
  AudioClock = 800;
  BuildCountCurve();
  ExpectPoints({{0, 30, 0},
                {250, 0, 0},
                {500, 30, 0},
                {700, 30, 0},  // the flat stretch while the song was held
                {800, 30 - 100 * 0.12, 0}});
  // The next count more than 200 ms overdue: the live end lies flat at the stalled height.
  AudioClock = 1200;
  BuildCountCurve();
  ExpectPoints({{0, 30, 0}, {250, 0, 0}, {500, 30, 0}, {700, 30, 0}, {950, 30, 0}, {1200, 30, 0}});
  // Stalled on an "a" the line waits high; on an "and" low.
  SetCounts({1, 3, 2, 4});
  for (int32_t i = 0; i < 4; ++i) Play(i, 125 * i);
  AudioClock = 1000;
  BuildCountCurve();
  EXPECT_EQ(CountCurveY[CountCurvePointCount - 1], 30);
  Play(3, -1);
  BuildCountCurve();
  EXPECT_EQ(CountCurveY[CountCurvePointCount - 1], 0);
}

TEST_F(CountCurveTest, LiveEndHeightsByTheLastCount) {
  struct Case {
    std::vector<int32_t> kinds;  // the last one is the last played
    double live, stalled;        // at e = 50 ms, and when stalled
  } cases[] = {
      {{1}, 30 - 6, 30},      {{1, 2}, 6, 0},        {{1, 3}, 15 - 6, 15},  {{1, 2, 4}, 15 + 6, 30},
      {{1, 5}, 10 - 6, 0},    {{1, 2, 5}, 20 + 6, 30}, {{1, 3, 6}, 20 - 6, 15}, {{1, 4, 6}, 10 + 6, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kinds.size());
    std::vector<int32_t> kinds = c.kinds;
    kinds.push_back(1);
    SetCounts(kinds, 100);
    const int32_t last = static_cast<int32_t>(c.kinds.size()) - 1;
    for (int32_t i = 0; i <= last; ++i) Play(i, 100 * i);
    AudioClock = 100 * last + 50;
    BuildCountCurve();
    EXPECT_NEAR(CountCurveY[CountCurvePointCount - 1], c.live, 1e-9);
    AudioClock = 100 * last + 301;
    BuildCountCurve();
    EXPECT_NEAR(CountCurveY[CountCurvePointCount - 1], c.stalled, 1e-9);
    EXPECT_NEAR(CountCurveY[CountCurvePointCount - 2], c.stalled, 1e-9);
  }
}

TEST_F(CountCurveTest, ALayoutGapInterruptsTheLine) {
  SetCounts({1, 2, 1, 2});
  CountEventTable[2].HasBar = 1;
  CountEventTable[2].BarSpace = 40;
  CountEventTable[2].ScoreX = CountEventTable[3].ScoreX = 40;
  Play(0, 0);
  Play(1, 250);
  Play(2, 500);
  AudioClock = 500;
  BuildCountCurve();
  ExpectPoints({{0, 30, 0}, {250, 0, 0}, {500, 30, 0}, {540, 30, 1}});
}

TEST_F(CountCurveTest, TheViewsLeftEdgeInsideACount) {
  SetCounts({1, 2, 1, 2, 1, 2});
  SetNotes({{'c', 27, 0, 500}, {'d', 29, 500, 500}, {'e', 31, 1000, 500}});
  SongNotes[1].BeatIndex = 2;
  for (int32_t i = 0; i < 5; ++i) Play(i, 250 * i);
  SongNotes[0].PlayedAt = 0;
  SongNotes[1].PlayedAt = 500;
  SongNotes[2].PlayedAt = 1000;
  ScoreViewTime = ScoreScrollOrigin = 600;  // inside count 2's span (500..750), note 2 not passed
  AudioClock = 1100;
  BuildCountCurve();
  ASSERT_GE(CountCurvePointCount, 1);
  EXPECT_EQ(CountCurveX[0], 600);  // not left of the origin
  EXPECT_NEAR(CountCurveY[0], 30 - 30 * 100.0 / 250, 1e-9);
  ExpectPoints({{600, 18, 0}, {750, 0, 0}, {1000, 30, 0}, {1100, 30 - 100 * 0.12, 0}});
}

TEST_F(CountCurveTest, TheListStopsAtItsCapacity) {
  // 600 counts played, each 10 ms late: two points per count would pass 502.
  std::vector<int32_t> kinds;
  for (int32_t i = 0; i < 600; ++i) kinds.push_back(i % 2 == 0 ? 1 : 2);
  SetCounts(kinds, 100);
  for (int32_t i = 0; i < 600; ++i) Play(i, 110 * i);
  AudioClock = 100000;
  BuildCountCurve();
  EXPECT_EQ(CountCurvePointCount, kCountCurveCapacity);
  // The last slots still hold the walk's points in order.
  EXPECT_LT(CountCurveX[kCountCurveCapacity - 2], CountCurveX[kCountCurveCapacity - 1]);
}

}  // namespace
