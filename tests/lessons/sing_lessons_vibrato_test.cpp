// A trained singer's vibrato in the sing-the-lowest-note lesson, run by the
// program's own timer and heard through the test sound server's pipe
// microphone: for each chord the learner sings the asked note (a synthetic
// voice: a vowel with its harmonics under the formants) from the moment the
// bar is full, one way per take. A teacher hears the centre of a vibrato: a
// voice swinging 45, 80 or 100 cents either way around the note earns what
// a steady voice earns, one swinging around a centre a semitone away earns
// nothing, one a quarter-tone away about half, and a short scoop into the
// note costs little. Pictures of each take's feedback: build/sing_vibrato_N.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/learner.h"
#include "core/screens.h"
#include "core/timer.h"
#include "core/util.h"
#include "lessons/singing/sing_lessons.h"
#include "music/exercise_reader.h"
#include "music/generator.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "singing/song_player.h"
#include "support/busy_timer.h"
#include "support/helpers.h"
#include "support/microphone_lesson.h"
#include "support/singing_fixture.h"
#include "support/sung_notes.h"
#include "support/synthetic_voice.h"
#include "users/users_file.h"

namespace {

constexpr int32_t kRate = 44100;

struct Way {
  const char* name;
  double vibratoCents;  // either way, at 5.5 Hz
  double centreCents;   // the centre's distance from the note
  double scoopCents;    // a 150 ms scoop into the note from this far (0: none)
};
// The first is the steady voice the others are measured against.
const Way kWays[] = {
    {"steady on the note", 0, 0, 0},
    {"45 cents either way", 45, 0, 0},
    {"80 cents either way", 80, 0, 0},
    {"100 cents either way", 100, 0, 0},
    {"80 cents either way, a quarter-tone sharp", 80, 50, 0},
    {"80 cents either way, a semitone sharp", 80, 100, 0},
    {"a 150 ms scoop from a minor third below", 0, 0, -300},
};
constexpr int32_t kTakes = static_cast<int32_t>(std::size(kWays));

// The voice of a take: 5.5 s of the vowel "a" at -12 dBFS, past the take's end.
std::vector<int16_t> Voice(const Way& way, int32_t pitch, uint32_t seed) {
  testsupport::VoiceSpec spec;
  spec.hz = 55.0 * std::pow(2.0, (pitch + way.centreCents / 100) / 12);
  spec.vowel = testsupport::kA;
  spec.vibratoCents = way.vibratoCents;
  spec.glideCents = way.scoopCents;
  spec.glideMs = 150;
  spec.seed = seed;
  testsupport::Voice v = testsupport::SingVowel(spec, kRate * 11 / 2);
  testsupport::ScaleToPeak(v.s, -12);
  std::vector<int16_t> s(v.s.size());
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<int16_t>(std::lround(v.s[i] * 32767));
  return s;
}

class SingLessonVibrato : public testsupport::MicrophoneLessonTest {
 protected:
  SingLessonVibrato() : MicrophoneLessonTest("Vera", 2, 1000) {}
};

TEST_F(SingLessonVibrato, TheCentreOfAVibratoIsJudged) {
  SingLessonCells& C = SingTriadNoteLesson;
  // One part a take: a triad near C4 whose lowest note the learner sings.
  EnterChordNoteLesson(testsupport::kSingLowestNote, std::vector<testsupport::RootRange>(kTakes, {26, 30, 27}), 29);
  testsupport::ScriptedMicrophone microphone(std::vector<int16_t>(static_cast<std::size_t>(kRate) * 150, 0));
  std::vector<int32_t> points, blocks;
  int32_t lastProgress = C.Progress;
  const bool ended = RunChordNoteLesson(testsupport::kSingLowestNote, {}, {}, 200000, [&](testsupport::BusyTimer&) {
    if (C.Progress == 6 && lastProgress != 6) {
      // The bar is full: the learner sings from now on.
      const std::size_t take = points.size();
      if (take < std::size(kWays))
        microphone.Place(microphone.Written(), Voice(kWays[take], SongNotes[0].Pitch, 41 + static_cast<uint32_t>(take)));
    }
    // Each take's feedback: the curve shows every block's own reading, coloured by the judging.
    if (C.Progress == 7 && C.Frame == 10)
      testsupport::SaveWindowPng(std::string(SONOPTRA_BUILD_DIR) + "/sing_vibrato_" + std::to_string(points.size()) +
                                 ".png");
    if (C.Progress == 7 && lastProgress == 6) {
      points.push_back(PitchPoints);
      blocks.push_back(SongBlockCounter + 1);
    }
    lastProgress = C.Progress;
  });
  microphone.Stop();
  ASSERT_TRUE(ended) << "the lesson did not end: progress " << C.Progress;
  ASSERT_EQ(points.size(), std::size(kWays));
  for (std::size_t t = 0; t < points.size(); ++t)
    std::printf("%-42s %3d points of %3d blocks\n", kWays[t].name, points[t], blocks[t]);

  const double steady = points[0];
  EXPECT_GE(steady, 0.85 * blocks[0]) << "a steady voice on the note earns nearly every block";
  struct Expected {
    double least, most;  // shares of the steady voice's points
  } expected[] = {{1, 1}, {0.9, 1.1}, {0.9, 1.1}, {0.9, 1.1}, {0.2, 0.8}, {0, 0.05}, {0.9, 1.1}};
  for (std::size_t t = 1; t < points.size(); ++t) {
    SCOPED_TRACE(kWays[t].name);
    EXPECT_GE(points[t], expected[t].least * steady);
    EXPECT_LE(points[t], expected[t].most * steady);
  }
}

}  // namespace
