// Singing lessons in a room with mains hum, run by the program's own timer:
// the test sound server's pipe microphone hears the hum (with its harmonics,
// as a microphone picks it up), over a room's noise floor where a test says,
// through each take. A bass (the lowest tessitura) who sings nothing earns no
// point in lesson 8, though the hum is in every take's recording; nor does
// hum over a noise floor give any block a pitch, for the bass or for a
// middle voice in lesson 24 (seventh chords). A bass who already sings the
// asked note over hum when the take begins has the take's curve begin at
// the note.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/learner.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/util.h"
#include "lessons/singing/sing_lessons.h"
#include "media/sample_bank.h"
#include "music/exercise_reader.h"
#include "music/generator.h"
#include "music/lesson_tables.h"
#include "music/pitch.h"
#include "music/song_events.h"
#include "singing/block_analysis.h"
#include "singing/capture.h"
#include "singing/exercise_result.h"
#include "singing/song_player.h"
#include "support/busy_timer.h"
#include "support/helpers.h"
#include "support/microphone_lesson.h"
#include "support/singing_fixture.h"
#include "support/sung_notes.h"
#include "support/synthetic_voice.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {

constexpr int32_t kRate = 44100;

struct Hum {
  double hz, dbfs;
  double harmonics[4];
  double floorDbfs = 0;  // white noise under it at this RMS; 0: none
};

// Seconds of hum at mains frequency hz, peaking at dbfs, over its noise floor.
std::vector<int16_t> HumSamples(const Hum& hum, int32_t seconds, uint32_t seed = 1) {
  std::vector<double> v(static_cast<std::size_t>(kRate) * seconds);
  double peak = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    for (int32_t k = 0; k < 4; ++k)
      v[i] += hum.harmonics[k] * std::sin(2 * M_PI * hum.hz * (k + 1) * static_cast<double>(i) / kRate + 0.6 * k);
    peak = std::max(peak, std::fabs(v[i]));
  }
  const double gain = 32767 * std::pow(10.0, hum.dbfs / 20) / peak;
  std::mt19937 rng(seed);
  const std::vector<float> noise = testsupport::Noise(false, v.size(), rng);
  const double floor = hum.floorDbfs < 0 ? 32767 * std::pow(10.0, hum.floorDbfs / 20) : 0;
  std::vector<int16_t> s(v.size());
  for (std::size_t i = 0; i < v.size(); ++i)
    s[i] = static_cast<int16_t>(std::clamp(std::lround(v[i] * gain + noise[i] * floor), -32768L, 32767L));
  return s;
}

// The blocks of the take just ended that were given a pitch.
int32_t PitchedBlocks() {
  int32_t n = 0;
  for (int32_t b = 0; b <= SongBlockCounter && b < kPitchCurveRows; ++b) n += BlockFrequency[b] >= 10;
  return n;
}

const testsupport::ChordNoteLesson& kLowest = testsupport::kSingLowestNote;
const testsupport::ChordNoteLesson& kMissingSeventh = testsupport::kSingMissingSeventh;

class SingLessonHum : public testsupport::MicrophoneLessonTest {
 protected:
  SingLessonHum() : SingLessonHum("Bruno", 1) {}
  SingLessonHum(const char* name, int32_t tessitura) : MicrophoneLessonTest(name, tessitura, 1000) {}

  // Runs the lesson, one part per note asked (SemitoneIndex, as the
  // tessitura sings it: the chord's root is the part's high end, octaves
  // above), from its options to its end; between ticks `watch` sees each step.
  bool RunLesson(const testsupport::ChordNoteLesson& lesson, const std::vector<int32_t>& asked,
                 const std::function<void()>& watch) {
    const int32_t octaves = 12 * (3 - Tessitura());
    std::vector<testsupport::RootRange> parts;
    for (int32_t a : asked) parts.push_back({a + octaves - 1, a + octaves, a + octaves});
    EnterChordNoteLesson(lesson, parts, 11);
    return RunChordNoteLesson(lesson, {}, {}, 60000 + 20000 * static_cast<int32_t>(asked.size()),
                              [&](testsupport::BusyTimer&) { watch(); });
  }
};

class SingLessonHumMiddleVoice : public SingLessonHum {
 protected:
  SingLessonHumMiddleVoice() : SingLessonHum("Ilse", 2) {}
};

// Lesson 8 in two one-note parts a bass is asked to sing: G2 (98 Hz, beside
// the 100 Hz of 50 Hz mains' second harmonic) and A2 (110 Hz, between 100
// and 120 Hz). Each take hears hum alone from the moment it begins.
TEST_F(SingLessonHum, HumAloneEarnsNoPointsInABassTake) {
  const Hum hums[2] = {{50, -40, {1, 0.35, 0.2, 0.1}}, {60, -20, {0.35, 1, 0.2, 0.1}}};
  const std::vector<int32_t> asked = {10, 12};  // G2, A2
  SingLessonCells& C = SingTriadNoteLesson;
  testsupport::ScriptedMicrophone microphone(std::vector<int16_t>(static_cast<std::size_t>(kRate) * 120, 0));
  std::vector<int32_t> notes, points, loudest;
  int32_t lastProgress = C.Progress;
  const bool ended = RunLesson(kLowest, asked, [&] {
    if (C.Progress == 6 && lastProgress != 6) {
      notes.push_back(SongNotes[0].Pitch);
      microphone.Place(microphone.Written(), HumSamples(hums[std::min<std::size_t>(notes.size() - 1, 1)], 12));
    }
    if (C.Progress == 7 && lastProgress == 6) {
      points.push_back(PitchPoints);
      int32_t most = 0;
      for (int32_t i = kCaptureBlockSamples; i < SingTriadNoteLessonTake.RecordingWriteIndex; ++i)
        most = std::max(most, std::abs(static_cast<int32_t>(RecordingBuffer[i])));
      loudest.push_back(most);
    }
    lastProgress = C.Progress;
  });
  microphone.Stop();
  ASSERT_TRUE(ended) << "the lesson did not end: progress " << C.Progress;
  ASSERT_EQ(notes, asked);
  ASSERT_EQ(points.size(), 2u);
  for (int32_t t = 0; t < 2; ++t) {
    SCOPED_TRACE("take " + std::to_string(t + 1));
    EXPECT_EQ(points[t], 0);
    // The hum was heard: its peak (-40 or -20 dBFS) is in the recording.
    const double peak = 32767 * std::pow(10.0, hums[t].dbfs / 20);
    EXPECT_GT(loudest[t], 0.8 * peak);
    EXPECT_LT(loudest[t], 1.2 * peak);
  }
}

// The room's hum (-40 dBFS, with its harmonics) over a noise floor from -70
// to -50 dBFS, at 50 and at 60 Hz, is there all through the lesson: no block
// of any take is given a pitch, and no take earns a point. So is quieter hum
// whose second harmonic is the strongest (-45 dBFS, over a -60 dBFS floor),
// its weak mains line blurred by the noise. A take per room.
struct Room {
  double mainsHz, floorDbfs;
  double humDbfs = -40;
  bool secondStrongest = false;
};
constexpr Room kRooms[] = {{50, -70}, {50, -60}, {50, -50}, {60, -70}, {60, -60}, {60, -50},
                           {50, -60, -45, true}, {60, -60, -45, true}};

void ExpectSilentTakes(const std::vector<int32_t>& points, const std::vector<int32_t>& pitched, std::size_t takes) {
  ASSERT_EQ(points.size(), takes);
  for (std::size_t t = 0; t < takes; ++t) {
    const Room& r = kRooms[t];
    SCOPED_TRACE(std::to_string(r.mainsHz) + " Hz hum at " + std::to_string(r.humDbfs) + " dBFS" +
                 (r.secondStrongest ? ", second harmonic strongest," : "") + " over noise at " +
                 std::to_string(r.floorDbfs) + " dBFS");
    EXPECT_EQ(points[t], 0);
    EXPECT_EQ(pitched[t], 0) << "blocks given a pitch";
  }
}

// The takes of a lesson in the rooms, one after the other: each room's
// sound goes into the microphone from the moment its take's chord is heard.
// A take's points and blocks are counted once the feedback has taken in its
// last block.
void HearRooms(const testsupport::ChordNoteLesson& lesson, testsupport::ScriptedMicrophone& microphone, int32_t& lastProgress,
               std::vector<int32_t>& points, std::vector<int32_t>& pitched) {
  const SingLessonCells& C = *lesson.cells;
  if (C.Progress == 5 && lastProgress != 5 && points.size() < std::size(kRooms)) {
    const Room& r = kRooms[points.size()];
    const Hum hum = r.secondStrongest ? Hum{r.mainsHz, r.humDbfs, {0.35, 1, 0.2, 0.1}, r.floorDbfs}
                                      : Hum{r.mainsHz, r.humDbfs, {1, 0.35, 0.2, 0.1}, r.floorDbfs};
    microphone.Place(microphone.Written(), HumSamples(hum, 15, static_cast<uint32_t>(points.size() + 5)));
  }
  if (C.Progress == 7 && C.Frame == 1 && lastProgress == 6) {
    points.push_back(PitchPoints);
    pitched.push_back(PitchedBlocks());
  }
  if (C.Progress != 7 || C.Frame >= 1) lastProgress = C.Progress;
}

TEST_F(SingLessonHum, HumOverANoiseFloorIsNeverANoteForABass) {
  // G2, A2, B2: beside the hum's second harmonic (100 and 120 Hz).
  const std::vector<int32_t> asked = {10, 12, 14, 10, 12, 14, 10, 14};
  testsupport::ScriptedMicrophone microphone(std::vector<int16_t>(static_cast<std::size_t>(kRate) * 200, 0));
  std::vector<int32_t> points, pitched;
  int32_t lastProgress = SingTriadNoteLesson.Progress;
  const bool ended =
      RunLesson(kLowest, asked, [&] { HearRooms(kLowest, microphone, lastProgress, points, pitched); });
  microphone.Stop();
  ASSERT_TRUE(ended) << "the lesson did not end";
  ExpectSilentTakes(points, pitched, std::size(kRooms));
}

TEST_F(SingLessonHumMiddleVoice, HumOverANoiseFloorIsNeverANoteInSeventhChords) {
  // G3 and A3: beside the hum's fourth harmonic (200 and 240 Hz).
  const std::vector<int32_t> asked = {22, 24, 22, 24, 22, 24, 22, 24};
  testsupport::ScriptedMicrophone microphone(std::vector<int16_t>(static_cast<std::size_t>(kRate) * 200, 0));
  std::vector<int32_t> points, pitched;
  int32_t lastProgress = SingMissingNoteLesson.Progress;
  const bool ended = RunLesson(kMissingSeventh, asked,
                               [&] { HearRooms(kMissingSeventh, microphone, lastProgress, points, pitched); });
  microphone.Stop();
  ASSERT_TRUE(ended) << "the lesson did not end";
  ExpectSilentTakes(points, pitched, std::size(kRooms));
}

// A quiet bass (a vowel at -30 dBFS) already sings the asked note, G2 to B2,
// over hum as loud and a noise floor when the bar is full and the take
// begins: the take's first block is read like the others or not at all, so
// the curve begins at the note, not far above the staff. Pictures of each
// take's feedback: build/sing_low_voice_over_hum_N.png.
TEST_F(SingLessonHum, ALowVoiceAlreadySoundingBeginsItsCurveAtItsNote) {
  const std::vector<int32_t> asked = {10, 12, 14, 10, 12, 14};
  SingLessonCells& C = SingTriadNoteLesson;
  testsupport::ScriptedMicrophone microphone(std::vector<int16_t>(static_cast<std::size_t>(kRate) * 150, 0));
  std::vector<double> firstRead, blockZero;
  std::vector<int32_t> sung;
  int32_t lastProgress = C.Progress;
  const bool ended = RunLesson(kLowest, asked, [&] {
    // A second before the bar is full the learner starts the note, in the room.
    if (C.Progress == 5 && C.Frame == 110 && sung.size() == firstRead.size()) {
      const int32_t pitch = SongNotes[0].Pitch;
      sung.push_back(pitch);
      testsupport::VoiceSpec spec;
      spec.hz = FrequencyTable[pitch];
      spec.vibratoCents = 30;
      spec.seed = static_cast<uint32_t>(sung.size());
      testsupport::Voice v = testsupport::SingVowel(spec, kRate * 8);
      testsupport::ScaleToPeak(v.s, -30);
      std::vector<int16_t> sound = HumSamples({50, -30, {1, 0.35, 0.2, 0.1}, -60}, 8, static_cast<uint32_t>(pitch));
      for (std::size_t i = 0; i < sound.size(); ++i)
        sound[i] = static_cast<int16_t>(std::clamp(sound[i] + std::lround(v.s[i] * 32767), -32768L, 32767L));
      microphone.Place(microphone.Written(), sound);
    }
    // Each take's feedback, its curve from its first block on.
    if (C.Progress == 7 && C.Frame == 10)
      testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/sing_low_voice_over_hum_" +
                                 std::to_string(firstRead.size()) + ".png");
    if (C.Progress == 7 && lastProgress == 6) {
      double first = 0;
      for (int32_t b = 0; b <= SongBlockCounter && first == 0; ++b)
        if (BlockFrequency[b] >= 10) first = BlockFrequency[b];
      firstRead.push_back(first);
      blockZero.push_back(BlockFrequency[0]);
    }
    lastProgress = C.Progress;
  });
  microphone.Stop();
  ASSERT_TRUE(ended) << "the lesson did not end";
  ASSERT_EQ(sung.size(), asked.size());
  ASSERT_EQ(firstRead.size(), asked.size());
  for (std::size_t t = 0; t < asked.size(); ++t) {
    SCOPED_TRACE("take " + std::to_string(t + 1) + ", pitch " + std::to_string(sung[t]));
    const double hz = FrequencyTable[sung[t]];
    EXPECT_TRUE(blockZero[t] < 10 || std::fabs(1200 * std::log2(blockZero[t] / hz)) < 100)
        << "the first block read at " << blockZero[t] << " Hz";
    ASSERT_GE(firstRead[t], 10) << "the take was never read";
    EXPECT_LT(std::fabs(1200 * std::log2(firstRead[t] / hz)), 100) << "the curve begins at " << firstRead[t] << " Hz";
  }
}
}  // namespace
