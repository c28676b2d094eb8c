// Singing takes end to end in the test sound server, as a learner sings: a
// lesson's song plays through the program's sources (count-off, clicks,
// melody, chords) while a melody rendered from the built sung samples is
// written into the pipe microphone; the real capture, analysis, judging and
// song position run on the capture-locked clock. Also the round trip from a
// note the song player starts to the same note coming back through the
// microphone.
#include <AL/al.h>
#include <AL/alc.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <mutex>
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
#include "support/sung_notes.h"
#include "support/synthetic_voice.h"
#include "support/test_environment.h"

extern char** environ;

namespace {

constexpr int32_t kRate = 44100;
constexpr int32_t kChunk = 441;  // 10 ms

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
    if (!std::getenv("SONOPTRA_MIC_PIPE")) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
    if (!FileExists(SoundsFolder() + "maleC4.ogg")) SONOPTRA_MISSING() << "build the data folder first";
    MediaUnitInit();
    mic_ = std::make_unique<testsupport::MicrophoneLock>();
    dir_ = std::make_unique<testsupport::TempDir>();
    MakeFolders(dir_->path() + "/ResourceFiles");
    DataFolder = dir_->path() + "/";
    output_ = alcOpenDevice(nullptr);
    ASSERT_NE(output_, nullptr);
    context_ = alcCreateContext(output_, nullptr);
    alcMakeContextCurrent(context_);
    OpenCaptureDevice();
    ASSERT_NE(CaptureDevice, nullptr);
    alGenBuffers(kSampleBufferCount, SampleBuffers);
    alGenSources(kSourceCount, Sources);
    SetSongSoundIo(nullptr);
  }
  void TearDown() override {
    if (output_ == nullptr) return;
    for (ALuint s : Sources) alSourceStop(s);
    alDeleteSources(kSourceCount, Sources);
    alDeleteBuffers(kSampleBufferCount, SampleBuffers);
    if (CaptureDevice != nullptr) alcCaptureCloseDevice(CaptureDevice);
    CaptureDevice = nullptr;
    CaptureRunning = 0;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(context_);
    alcCloseDevice(output_);
  }

  static int32_t Waiting() {
    ALCint n = 0;
    alcGetIntegerv(CaptureDevice, CaptureSamplesEnum, 1, &n);
    return n;
  }

  // The cells a singing screen sets when its song starts.
  static void ResetSongCells() {
    NoteTrackIndex = ChordTrackIndex = CountTrackIndex = 0;
    SongStartTime = SongNoteIndex = SongChordIndex = SongTimeMs = ConsumedSampleCount = AudioClock = 0;
    SungHitCount = HoldBlockCount = 0;
    NextCountTime = NextNoteTime = NextChordTime = 0;
    SoundingNoteSample = SoundingChordSample = SoundingClick = 0;
    SongBlockCounter = -1;
    CountOffBeat = 0;
    PitchPoints = LoudnessPoints = NoteOkPoints = RhythmPoints = 0;
    PitchPointsAtNoteStart = PartAtNoteStart = 0;
    AccompanimentHeld = 0;
    PageTurnRunning = PageTurnGrowing = 0;
    PageTurnOffsetMs = ScoreViewTime = ScoreScrollOrigin = FirstVisibleNote = 0;
    PageTurnSpanMs = PixelsPerMs > 0 ? Round(700 / PixelsPerMs) : 0;
    PageTurnPhaseMs = Round(PageTurnSpanMs / 5.0);
    // Every event is to be played again, and the notes' peaks are new.
    for (int32_t i = 0; i <= NoteCount; ++i) {
      SongEvent& e = SongNotes[i];
      e.PlayedAt = -1;
      e.PassedStartTime = e.OnsetPeakPosition = e.OnsetPeakLevel = e.MidPeakLevel = 0;
    }
    for (int32_t i = 0; i <= ChordCount; ++i) SongChords[i].PlayedAt = -1;
    for (int32_t i = 0; i <= CountEventCount; ++i) CountEventTable[i].PlayedAt = -1;
    for (int32_t b = 0; b < kPitchCurveRows; ++b) {
      OnsetTime[b] = 0;
      BlockPitchHit[b] = BlockLoudnessHit[b] = OnsetPitchHit[b] = 0;
    }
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

  std::unique_ptr<testsupport::MicrophoneLock> mic_;
  std::unique_ptr<testsupport::TempDir> dir_;
  ALCdevice* output_ = nullptr;
  ALCcontext* context_ = nullptr;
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

    ResetSongCells();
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
    ResetSongCells();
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

// Runs a program with an argument vector, its standard output into fd (-1: none).
pid_t Spawn(const std::vector<std::string>& args, int stdoutFd, int stdinFd) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = 0;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Feeds what the output sink plays back into the microphone: the sink's
// monitor recorded and written into the pipe as it arrives, with a silent
// stream keeping the sink running.
class MonitorToMicrophone {
 public:
  explicit MonitorToMicrophone(const std::string& monitor) {
    const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    silence_ = Spawn({"/usr/bin/pacat", "--playback", "--format=s16le", "--rate=44100", "--channels=1"}, -1, zero);
    ::close(zero);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    recorder_ = Spawn({"/usr/bin/parec", "-d", monitor, "--format=s16le",
                       "--rate=44100", "--channels=1", "--latency-msec=10"},
                      fds[1], -1);
    ::close(fds[1]);
    from_ = fds[0];
    thread_ = std::thread([this] { Run(); });
  }
  ~MonitorToMicrophone() {
    for (pid_t* p : {&recorder_, &silence_})
      if (*p != 0) {
        ::kill(*p, SIGTERM);
        ::waitpid(*p, nullptr, 0);
        *p = 0;
      }
    // With the capture closed nothing may read the microphone pipe, and the
    // loop can sit in a write to it: empty the pipe until the loop has ended.
    while (thread_.joinable() && !ended_) testsupport::DrainMicrophonePipe();
    if (thread_.joinable()) thread_.join();
    if (from_ >= 0) ::close(from_);
  }
  bool running() const { return recorder_ != 0 && silence_ != 0; }

 private:
  void Run() {
    std::vector<int16_t> chunk(kChunk);
    for (;;) {
      const ssize_t n = ::read(from_, chunk.data(), chunk.size() * sizeof(int16_t));
      if (n <= 0) break;
      chunk.resize(static_cast<std::size_t>(n) / sizeof(int16_t));
      testsupport::WriteMicrophoneSamples(chunk);
      chunk.resize(kChunk);
    }
    ended_ = true;
  }
  pid_t silence_ = 0, recorder_ = 0;
  int from_ = -1;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

// The round trip listens to what the output plays, so it plays into a sink of
// its own: other tests' sound on the shared sink would come back as its notes.
class PrivateSinkTakeTest : public SoundServerTakeTest {
 protected:
  void SetUp() override {
    if (!std::getenv("SONOPTRA_MIC_PIPE")) SONOPTRA_MISSING() << "needs the test sound server (scripts/test.sh)";
    sink_ = "roundtrip" + std::to_string(::getpid());
    // pactl prints the new module's index, which unloads it again.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    const pid_t pactl =
        Spawn({"/usr/bin/pactl", "load-module", "module-null-sink", "sink_name=" + sink_, "rate=44100"}, fds[1], -1);
    ::close(fds[1]);
    char text[64] = {};
    const ssize_t n = pactl != 0 ? ::read(fds[0], text, sizeof text - 1) : -1;
    ::close(fds[0]);
    int status = 0;
    if (pactl != 0) ::waitpid(pactl, &status, 0);
    ASSERT_TRUE(n > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "pactl could not make a sink";
    module_ = std::to_string(std::atoi(text));
    // New streams of this process, OpenAL's and pacat's, go to the private sink.
    ::setenv("PULSE_SINK", sink_.c_str(), 1);
    SoundServerTakeTest::SetUp();
  }
  void TearDown() override {
    SoundServerTakeTest::TearDown();
    ::unsetenv("PULSE_SINK");
    if (!module_.empty()) testsupport::RunProcess({"/usr/bin/pactl", "unload-module", module_}, {}, 10000);
  }
  std::string Monitor() const { return sink_ + ".monitor"; }

 private:
  std::string sink_, module_;
};

TEST_F(PrivateSinkTakeTest, RoundTripFromAStartedNoteBackThroughTheMicrophone) {
  MonitorToMicrophone loop(Monitor());
  ASSERT_TRUE(loop.running());
  // A sine A4 every 1.2 s from 1 s on, each 200 ms long, on the melody source.
  // The gap is wide so that a slow round trip (several hundred ms on a busy
  // machine) cannot let one note's echo be taken for the next one's.
  constexpr int32_t kNotes = 5, kEveryMs = 1200;
  NoteCount = kNotes * 2;
  for (int32_t i = 0; i <= NoteCount + 1; ++i) SongNotes[i] = SongEvent{};
  for (int32_t i = 0; i < NoteCount; ++i) {
    SongNotes[i].StartMs = i == 0 ? 0 : 1000 + kEveryMs * ((i - 1) / 2) + (i % 2 == 0 ? 200 : 0);
    SongNotes[i].Letter = i % 2 == 1 ? 'a' : 'r';
    SongNotes[i].Pitch = 36;
    SongNotes[i].ChordStyle = 'L';
  }
  for (int32_t i = 0; i < NoteCount; ++i) SongNotes[i].LengthMs = SongNotes[i + 1].StartMs - SongNotes[i].StartMs;
  SongNotes[NoteCount].StartMs = 1000 + kEveryMs * kNotes;
  SongNotes[NoteCount + 1].StartMs = 999999;
  LoadSlot(36 + 108);
  LessonOptionsCells.SongPartVoice = 3;
  ResetSongCells();

  ASSERT_TRUE(testsupport::StartCaptureSettled());
  BeginTakeRecording(SingTriadNoteLessonTake);
  std::vector<int32_t> startedAt;  // the clock when each A4 was started
  const int32_t blocks = (SongNotes[NoteCount].StartMs + kEveryMs) * kRate / 1000 / kCaptureBlockSamples;
  for (int32_t b = 0; b < blocks; ++b) {
    WaitForBlock(ConsumedSampleCount, [&] {
      const int32_t before = NoteTrackIndex;
      SongPartVoiceTick(AudioClock, NoteTrackIndex);
      if (NoteTrackIndex != before && SongNotes[before].Letter != 'r') startedAt.push_back(AudioClock);
    });
    SongTimingTick(0);
    ASSERT_TRUE(CaptureSingTriadNoteLessonBlock()) << "the capture went silent";
    AnalyseSingTriadNoteLessonBlock();
  }
  StopSingTriadNoteLessonSinging();
  ASSERT_EQ(startedAt.size(), static_cast<std::size_t>(kNotes));

  // Where each note comes back: the first loud sample after its start.
  std::vector<double> roundTrips;
  for (int32_t n = 0; n < kNotes; ++n) {
    const int32_t from = startedAt[n] * kRate / 1000, to = std::min(from + kRate * (kEveryMs - 200) / 1000, RecordedSampleCount - 2048);
    int32_t arrival = -1;
    for (int32_t t = from; t < to && arrival < 0; ++t)
      if (std::abs(RecordingBuffer[t + 2048]) > 800) arrival = t;
    ASSERT_GE(arrival, 0) << "note " << n << " did not come back";
    roundTrips.push_back(arrival * 1000.0 / kRate - startedAt[n]);
  }
  std::sort(roundTrips.begin(), roundTrips.end());
  std::printf("round trip, started note to captured note (ms):");
  for (double r : roundTrips) std::printf(" %.1f", r);
  std::printf("; median %.1f\n", roundTrips[kNotes / 2]);
  RecordProperty("RoundTripMedianMs", std::to_string(roundTrips[kNotes / 2]));
  // The note comes back after it was started, not before.
  EXPECT_GT(roundTrips.front(), 0);
}

}  // namespace
