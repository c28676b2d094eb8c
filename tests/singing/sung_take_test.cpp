// Singing takes end to end in the test sound server, as a learner sings: a
// lesson's song plays through the program's sources (count-off, clicks,
// melody, chords) while a melody rendered from the built sung samples is
// written into the pipe microphone; the real capture, analysis, judging and
// song position run on the capture-locked clock. Also the round trip of
// notes the song player starts, back through the microphone.
#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "music/abc_reader.h"
#include "course/exercise_options.h"
#include "singing/lesson_loader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/generator.h"
#include "music/pitch.h"
#include "platform/paths.h"
#include "core/learner.h"
#include "app/startup.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/block_analysis.h"
#include "singing/capture.h"
#include "singing/count_curve.h"
#include "singing/replay_judging.h"
#include "singing/song_player.h"
#include "singing/sung_judging.h"
#include "singing/wav_export.h"
#include "support/capture_start.h"
#include "support/helpers.h"
#include "support/round_trip.h"
#include "support/singing_fixture.h"
#include "support/sung_notes.h"
#include "support/synthetic_voice.h"
#include "support/test_environment.h"

namespace {

constexpr int32_t kRate = 44100;

using testsupport::ScriptedMicrophone;
using testsupport::SungNote;

std::string SoundsFolder() { return testsupport::BuiltSoundsFolder(); }

void LoadSlot(int32_t slot) {
  if (slot < 1 || slot > kSampleFileCount) return;
  const std::string name = SampleFileName(slot);
  if (name.ends_with(".ogg"))
    LoadOggIntoBuffer(SoundsFolder() + name, SampleBuffers[slot]);
  else
    LoadWavIntoBuffer(SoundsFolder() + name, SampleBuffers[slot]);
}

// The program's sound at start-up: output and capture devices, the shared
// sources and the sample bank's buffers of the song's samples.
class SoundServerTakeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sound_ = std::make_unique<testsupport::TakeSound>();
    if (sound_->problem().starts_with("needs the test sound server")) SONOPTRA_MISSING() << sound_->problem();
    if (sound_->problem().starts_with("the data folder is not built")) SONOPTRA_MISSING() << sound_->problem();
    ASSERT_EQ(sound_->problem(), "");
  }
  void TearDown() override { sound_.reset(); }

  static int32_t Waiting() {
    ALCint n = 0;
    alcGetIntegerv(CaptureDevice, CaptureSamplesEnum, 1, &n);
    return n;
  }

  // Until the next block has been captured, the tracks run whenever one of
  // their events is due, as on the timer's event ticks.
  template <typename Tracks>
  static void WaitForBlock(int32_t consumed, Tracks tracks) {
    for (;;) {
      const int32_t waiting = Waiting();
      AudioClock = Round((consumed + waiting) * 1000.0 / kRate);
      if (AudioClock >= std::min({NextCountTime, NextNoteTime, NextChordTime})) tracks();
      if (waiting >= kCaptureBlockSamples) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  std::unique_ptr<testsupport::TakeSound> sound_;
};

// --- the scripted takes -------------------------------------------------------

struct TakeResult {
  int32_t pitchPoints = 0, rhythmPoints = 0, noteOkPoints = 0;
  std::vector<int32_t> insideBlocks, judgedBlocks, onsetCodes, timing;
  double microphoneDelayMs = 0;
};

class SungTakeTest : public SoundServerTakeTest {
 protected:
  static constexpr int32_t kNotes = 4;
  int32_t notes_ = kNotes;  // the notes sung, from the song's first

  void LoadLessonSong() {
    const std::string lesson = testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Lesson21/";
    ASSERT_TRUE(FileExists(lesson + "ABC-Notes.txt"));
    CurrentTessitura = 0;
    SongPitchWindowCents = 50;
    ReadAbcFile(lesson + "ABC-Notes.txt", AbcNoteEvents, kAbcEventCapacity, AbcNoteCount, CountEventTable,
                kCountCapacity, CountEventCount, CurrentKey, MeterBeats, MeterUnit, LessonOptionsCells.Tempo,
                PickupUnits, SongTitle, SongComposer, SongSource);
    BuildSongNotes();
    ReadAbcChordFile(lesson + "ABC-Chords.txt", AbcChordEvents, kAbcEventCapacity, ChordCount);
    BuildSongChords();
    PixelsPerMs = static_cast<float>(2100 / MsPerBeat * 0.034 * 1.0);
    VisibleSpanMs = Round(1280 / PixelsPerMs);
    ASSERT_GE(NoteCount, kNotes + 1);
    for (int32_t i = 0; i < kNotes; ++i) ASSERT_NE(SongNotes[i].Letter, 'r');
    for (int32_t slot = 220; slot <= 247; ++slot) LoadSlot(slot);
    for (int32_t i = 0; i < NoteCount; ++i) LoadSlot(SongNotes[i].Pitch - 2);
    for (int32_t i = 0; i < ChordCount; ++i) LoadSlot(SongChords[i].ChordCode);
    LessonOptionsCells.BeatClicks = 1;
    LessonOptionsCells.AssistanceClick = 1;
    LessonOptionsCells.SongPartVoice = 1;
    LessonOptionsCells.PlayGuitarChords = 1;
    LessonOptionsCells.PlayAccompaniment = 0;
    LessonOptionsCells.WaitTillHit = 0;
    LessonOptionsCells.BeatAccuracy = 12;
  }

  // One take: a bar of count-off (in which a quiet marker written into the
  // microphone finds the pipe's delay), then the song's first notes sung
  // shifted by semitones and late by lateMs, each as sing renders it.
  using Singer = std::function<std::vector<int16_t>(int32_t pitch, int32_t lengthMs)>;
  TakeResult RunTake(int32_t semitones, int32_t lateMs, const Singer& sing = SungNote) {
    TakeResult result;
    constexpr int32_t kMarkerAt = kRate * 3 / 10;
    std::vector<int16_t> script(kRate * 20, 0);
    const std::vector<int16_t> marker = testsupport::SineSamples(1000, 0.05, 0.08);
    std::copy(marker.begin(), marker.end(), script.begin() + kMarkerAt);
    ScriptedMicrophone microphone(script);

    testsupport::StartSongCells();
    EXPECT_TRUE(testsupport::StartCaptureSettled());
    // The count-off: the clock runs from 0 over the drained blocks.
    const int32_t countOffBlocks =
        static_cast<int32_t>(std::ceil(MeterBeats * MsPerBeat / (1000.0 * kCaptureBlockSamples / kRate)));
    int32_t drained = 0, markerFound = -1;
    for (int32_t b = 0; b < countOffBlocks; ++b) {
      WaitForBlock(drained, [] { CountOffTick(AudioClock, CountTrackIndex); });
      EXPECT_TRUE(DrainCaptureBlock());
      for (int32_t i = 0; i < kCaptureBlockSamples && markerFound < 0; ++i)
        if (std::abs(CaptureBlock[i]) > 1000) markerFound = drained + i;
      drained += kCaptureBlockSamples;
      if (markerFound >= 0 && b == countOffBlocks / 2) {
        // Sample k of the script reaches the capture at k + delay: the
        // melody is placed so that each note arrives at its time in the take.
        const int32_t delay = markerFound - kMarkerAt;
        result.microphoneDelayMs = delay * 1000.0 / kRate;
        const int32_t takeStart = countOffBlocks * kCaptureBlockSamples;
        for (int32_t n = 0; n < notes_; ++n) {
          const SongEvent& e = SongNotes[n];
          const int64_t at = takeStart + int64_t(e.StartMs + lateMs) * kRate / 1000 - delay;
          EXPECT_GT(at, static_cast<int64_t>(microphone.Written()) + kRate / 10) << "placed too late";
          microphone.Place(static_cast<std::size_t>(at), sing(e.Pitch + semitones, e.LengthMs - 10));
        }
      }
    }
    EXPECT_GE(markerFound, 0) << "the marker never arrived";

    // The take.
    BeginTakeRecording(SingTriadNoteLessonTake);
    NextCountTime = NextNoteTime = NextChordTime = 0;
    CountTrackIndex = 0;
    AudioClock = 0;
    while (SongNoteIndex < notes_) {
      WaitForBlock(ConsumedSampleCount, [] {
        BeatClicksTick(AudioClock, CountTrackIndex);
        SongPartVoiceTick(AudioClock, NoteTrackIndex);
        GuitarChordsTick(AudioClock, ChordTrackIndex);
      });
      if (!SongTimingTick(0)) break;
      if (!CaptureSingTriadNoteLessonBlock()) {
        ADD_FAILURE() << "the capture went silent";
        break;
      }
      AnalyseSingTriadNoteLessonBlock();
      BuildCountCurve();
      SingTriadNoteLessonStartPageTurn(nullptr, NoteTrackIndex);
    }
    StopSingTriadNoteLessonSinging();
    microphone.Stop();

    result.pitchPoints = PitchPoints;
    result.rhythmPoints = RhythmPoints;
    result.noteOkPoints = NoteOkPoints;
    // Per note: the blocks whose window lies wholly inside the sung note.
    for (int32_t n = 0; n < notes_; ++n) {
      const SongEvent& e = SongNotes[n];
      int32_t inside = 0, judged = 0;
      for (int32_t b = 0; b < RecordedBlockCount; ++b) {
        const int32_t windowFrom = Round((b - 1) * 2048 * 1000.0 / kRate), windowTo = BlockTimeMs[b];
        if (windowFrom < e.StartMs + lateMs + 60 || windowTo > e.StartMs + lateMs + e.LengthMs - 60) continue;
        if (windowFrom < e.StartMs || windowTo > e.StartMs + e.LengthMs) continue;  // the note judged is this one
        ++judged;
        inside += BlockPitchHit[b] == 2;
      }
      result.insideBlocks.push_back(inside);
      result.judgedBlocks.push_back(judged);
      int32_t onset = 0;
      for (int32_t b = 0; b < RecordedBlockCount; ++b)
        if (OnsetTime[b] == e.StartMs && n > 0) onset = OnsetPitchHit[b];
      result.onsetCodes.push_back(onset);
    }
    return result;
  }
};

// The take just sung, judged again from its rows as the replay judges it:
// the same hits block for block and the same points at the same settings.
void ExpectReplayAgreesWithTheTake() {
  const int32_t points[] = {PitchPoints, RhythmPoints, NoteOkPoints, LoudnessPoints, SongNoteIndex};
  const std::vector<int32_t> hits(BlockPitchHit, BlockPitchHit + RecordedBlockCount + 1);
  const std::vector<int32_t> onsets(OnsetPitchHit, OnsetPitchHit + RecordedBlockCount + 1);
  for (int32_t b = 0; b < kPitchCurveRows; ++b) ReplayPitchHit[b] = ReplayOnsetPitchHit[b] = 0;
  ReanalyseReplayRecording();
  const int32_t rejudged[] = {PitchPoints, RhythmPoints, NoteOkPoints, LoudnessPoints, SongNoteIndex};
  for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(rejudged[i], points[i]) << "points cell " << i;
  for (int32_t b = 0; b <= RecordedBlockCount; ++b) {
    EXPECT_EQ(ReplayPitchHit[b], hits[b]) << "block " << b;
    EXPECT_EQ(ReplayOnsetPitchHit[b], onsets[b]) << "onset of block " << b;
  }
}

std::string Describe(const TakeResult& r) {
  std::string s = "pitch " + std::to_string(r.pitchPoints) + ", on beat " + std::to_string(r.rhythmPoints) +
                  ", note ok " + std::to_string(r.noteOkPoints) + ", microphone delay " +
                  std::to_string(r.microphoneDelayMs) + " ms; inside/judged per note:";
  for (std::size_t i = 0; i < r.insideBlocks.size(); ++i)
    s += " " + std::to_string(r.insideBlocks[i]) + "/" + std::to_string(r.judgedBlocks[i]);
  s += "; onsets:";
  for (int32_t c : r.onsetCodes) s += " " + std::to_string(c);
  return s;
}

TEST_F(SungTakeTest, RightNotesOnTimeScoreAndFlatOrLateNotesScoreLower) {
  LoadLessonSong();
  const TakeResult right = RunTake(0, 0);
  std::printf("on time: %s\n", Describe(right).c_str());
  ExpectReplayAgreesWithTheTake();
  const TakeResult flat = RunTake(-1, 0);
  std::printf("a semitone flat: %s\n", Describe(flat).c_str());
  ExpectReplayAgreesWithTheTake();
  const TakeResult late = RunTake(0, 300);
  std::printf("300 ms late: %s\n", Describe(late).c_str());
  ExpectReplayAgreesWithTheTake();

  // The right notes: nearly every block in each note's middle is a hit, the
  // later notes' onsets are judged inside their windows, every note is well
  // sung and its start earns timing points.
  for (int32_t n = 0; n < kNotes; ++n) {
    SCOPED_TRACE(n);
    ASSERT_GE(right.judgedBlocks[n], 4);
    EXPECT_GE(right.insideBlocks[n], right.judgedBlocks[n] - 1);
    if (n > 0) {
      EXPECT_EQ(right.onsetCodes[n], 2);
    }
  }
  EXPECT_EQ(right.noteOkPoints, kNotes);
  EXPECT_GE(right.rhythmPoints, 4 * kNotes) << "on-beat points of four notes sung on time";

  // A semitone flat: the middle blocks fall below the windows.
  for (int32_t n = 0; n < kNotes; ++n) EXPECT_EQ(flat.insideBlocks[n], 0) << n;
  EXPECT_LT(flat.pitchPoints * 4, right.pitchPoints);
  EXPECT_EQ(flat.noteOkPoints, 0);

  for (int32_t n = 1; n < kNotes; ++n) EXPECT_EQ(flat.onsetCodes[n], 1) << n;

  // 300 ms late: outside every note's timing window; the right pitches
  // still earn more than the flat ones where they overlap their notes.
  EXPECT_EQ(late.rhythmPoints, 0);
  EXPECT_GT(late.pitchPoints, flat.pitchPoints);
}

// A vowel whose harmonics lie in random phase, as a voice's do, sung quietly
// (its loudest sample at -30 dBFS, where a laptop microphone at normal gain
// puts a soft singer), fading in and out over 20 ms.
std::vector<int16_t> QuietVowel(int32_t pitch, int32_t lengthMs) {
  testsupport::VoiceSpec spec;
  spec.hz = FrequencyTable[pitch];
  spec.vowel = testsupport::kA;
  spec.seed = static_cast<uint32_t>(pitch);
  testsupport::Voice v = testsupport::SingVowel(spec, kRate * lengthMs / 1000);
  testsupport::ScaleToPeak(v.s, -30);
  const int32_t fade = kRate / 50, n = static_cast<int32_t>(v.s.size());
  std::vector<int16_t> note(v.s.size());
  for (int32_t i = 0; i < n; ++i) {
    const double gain = std::min({1.0, double(i) / fade, double(n - 1 - i) / fade});
    note[i] = static_cast<int16_t>(std::lround(v.s[i] * gain * 32767));
  }
  return note;
}

TEST_F(SungTakeTest, AQuietVoiceIsJudgedOnPitch) {
  LoadLessonSong();
  const TakeResult quiet = RunTake(0, 0, QuietVowel);
  std::printf("quiet vowel: %s\n", Describe(quiet).c_str());
  for (int32_t n = 0; n < kNotes; ++n) {
    SCOPED_TRACE(n);
    ASSERT_GE(quiet.judgedBlocks[n], 4);
    EXPECT_GE(quiet.insideBlocks[n], quiet.judgedBlocks[n] - 1);
  }
  EXPECT_EQ(quiet.noteOkPoints, kNotes);
}

// Two takes started as the sing lessons start them, with no count-off to
// read the capture between them. A note a fifth above the song's first is
// sung from shortly before the first take's end until just before the
// second begins: it shows in the first take's last blocks and nowhere in the
// second, silent take: not in its blocks, its points, its saved recording or
// its exported file.
TEST_F(SungTakeTest, WhatIsSungAfterATakesEndStaysOutOfTheNextTake) {
  LoadLessonSong();
  ClearRecordingBufferStart();
  const int32_t pitch = SongNotes[0].Pitch + 7;
  const std::vector<int16_t> marker = SungNote(pitch, 1400);
  ASSERT_FALSE(marker.empty());
  auto nearMarker = [&](double hz) { return hz >= 10 && std::fabs(1200 * std::log2(hz / FrequencyTable[pitch])) < 100; };
  // The singer keeps time while no take listens; the microphone holds back
  // up to 0.7 s of what it heard meanwhile and hands it over when the next
  // capture starts.
  ScriptedMicrophone microphone(std::vector<int16_t>(kRate * 30, 0), true, 65536);
  // The marker starts 16 blocks (0.74 s) before the take's end: on a busy
  // server what the capture reads lags what was written by some hundred ms,
  // and the first take must still hear the marker for the second to prove
  // anything.
  constexpr int32_t kBlocks = 30, kMarkerBlock = 14;
  std::size_t markerEnd = 0;
  auto take = [&](bool sing) {
    testsupport::StartSongCells();
    EXPECT_TRUE(testsupport::StartCaptureSettled());
    BeginTakeRecording(SingTriadNoteLessonTake);
    NextCountTime = NextNoteTime = NextChordTime = 0;
    for (int32_t b = 0; b < kBlocks; ++b) {
      if (sing && b == kMarkerBlock) {
        const std::size_t at = microphone.Written() + kRate / 20;
        microphone.Place(at, marker);
        markerEnd = at + marker.size();
      }
      WaitForBlock(ConsumedSampleCount, [] {
        BeatClicksTick(AudioClock, CountTrackIndex);
        SongPartVoiceTick(AudioClock, NoteTrackIndex);
        GuitarChordsTick(AudioClock, ChordTrackIndex);
      });
      if (!SongTimingTick(0)) break;
      ASSERT_TRUE(CaptureSingTriadNoteLessonBlock()) << "the capture went silent";
      AnalyseSingTriadNoteLessonBlock();
    }
    StopSingTriadNoteLessonSinging();
  };

  take(true);
  int32_t heard = 0;
  for (int32_t b = 0; b < RecordedBlockCount; ++b) heard += nearMarker(BlockFrequency[b]);
  EXPECT_GE(heard, 2) << "the marker sung into the first take's end";

  // The second take begins as soon as the marker's last sample is sung.
  for (int32_t waited = 0; microphone.Written() < markerEnd + kRate / 100 && waited < 10000; waited += 2)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_GE(microphone.Written(), markerEnd);
  take(false);
  microphone.Stop();

  ASSERT_GE(RecordedBlockCount, kBlocks - 1);
  for (int32_t b = 0; b < RecordedBlockCount; ++b)
    EXPECT_LT(BlockFrequency[b], 10) << "block " << b << " heard " << BlockFrequency[b] << " Hz";
  EXPECT_EQ(PitchPoints, 0);
  EXPECT_EQ(NoteOkPoints, 0);
  EXPECT_EQ(RhythmPoints, 0);
  auto loudest = [](const std::string& bytes, std::size_t from) {
    int32_t peak = 0;
    for (std::size_t i = from; i + 1 < bytes.size(); i += 2) {
      const auto s = static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | static_cast<uint8_t>(bytes[i + 1]) << 8);
      peak = std::max(peak, std::abs(static_cast<int32_t>(s)));
    }
    return peak;
  };
  const std::string saved = testsupport::ReadFile(DataFolder + "ResourceFiles/soundout.raw");
  EXPECT_EQ(saved.size(), static_cast<std::size_t>(RecordedSampleCount) * 2);
  EXPECT_LE(loudest(saved, 0), 50) << "the saved recording";
  // Exported where a learner keeps takes: never into the data folder.
  const testsupport::TempDir takes;
  const std::string exported = takes.path() + "/take.wav";
  ASSERT_EQ(ExportRecordingWav(exported), "");
  const std::string wav = testsupport::ReadFile(exported);
  EXPECT_EQ(wav.size(), 44 + saved.size());
  EXPECT_LE(loudest(wav, 44), 50) << "the exported file";
}

// A pitch sensitivity typed on the options page widens the window of every
// note of the song, the last one included: the whole song sung a semitone
// sharp is off pitch at 50 cents and on pitch at 150.
TEST_F(SungTakeTest, ASensitivityChangedOnTheOptionsPageJudgesEveryNote) {
  LoadLessonSong();
  notes_ = NoteCount;
  ASSERT_NE(SongNotes[notes_ - 1].Letter, 'r');
  ASSERT_EQ(SongNotes[notes_].Letter, 'r') << "the song's notes end before the table's last row";
  struct Case {
    const char* typed;
    bool onPitch;
  };
  for (const Case& c : {Case{"50", false}, Case{"150", true}}) {
    SCOPED_TRACE(c.typed);
    ButtonRecord field;
    field.Caption = c.typed;
    CommitPitchSensitivityField(field);
    const TakeResult sharp = RunTake(1, 0);
    std::printf("a semitone sharp at %s cents: %s\n", c.typed, Describe(sharp).c_str());
    for (int32_t n = 0; n < notes_; ++n) {
      SCOPED_TRACE(n);
      ASSERT_GE(sharp.judgedBlocks[n], 4);
      if (c.onPitch)
        EXPECT_GT(2 * sharp.insideBlocks[n], sharp.judgedBlocks[n]);
      else
        EXPECT_EQ(sharp.insideBlocks[n], 0);
    }
    EXPECT_EQ(sharp.noteOkPoints, c.onPitch ? notes_ : 0);
  }
}

// --- the round trip -------------------------------------------------------------

// Notes the song player starts come back through the microphone into the
// take: every note played is captured, in the order played, each after it
// was started. How long the way through the sound server takes, which a
// busy machine stretches, is measured by bench_round_trip, not here: the
// take runs until every note is back, or 30 s of the take past the last.
TEST(RoundTrip, EveryStartedNoteComesBackThroughTheMicrophoneInOrder) {
  testsupport::RoundTripRig rig;
  if (rig.problem().find("needs the test sound server") == 0) SONOPTRA_MISSING() << rig.problem();
  ASSERT_EQ(rig.problem(), "");
  const std::vector<int32_t> played = {36, 40, 43, 31, 38, 36};
  const testsupport::RoundTripTake take = rig.Take(
      played, 900, 400,
      [&](const testsupport::RoundTripTake& t) {
        // Every note back, the last one whole: 400 ms, and a margin.
        const std::vector<testsupport::HeardNote> heard = testsupport::NotesHeard(t.captured, played);
        return heard.size() >= played.size() &&
               t.captured.size() > static_cast<std::size_t>(heard[played.size() - 1].startSample + kRate * 6 / 10);
      },
      30000);
  ASSERT_EQ(take.failure, "");
  ASSERT_EQ(take.startedAtMs.size(), played.size());
  const std::vector<testsupport::HeardNote> heard = testsupport::NotesHeard(take.captured, played);
  std::vector<int32_t> pitches;
  for (const testsupport::HeardNote& h : heard) pitches.push_back(h.pitch);
  EXPECT_EQ(pitches, played) << "-1: a sound of none of the pitches played";
  for (std::size_t i = 0; i < std::min(heard.size(), played.size()); ++i)
    EXPECT_GT(heard[i].startSample * 1000.0 / kRate, take.startedAtMs[i]) << "note " << i << " came back before it was started";
}

}  // namespace
