// A bass learner (the lowest tessitura) takes the sing-the-lowest-note
// lesson in a room with mains hum and sings nothing: the test sound
// server's pipe microphone hears only the hum (with its harmonics, as a
// microphone picks it up) through each take. No take earns a point, though
// the hum is in every take's recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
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
#include "music/song_events.h"
#include "singing/capture.h"
#include "singing/exercise_result.h"
#include "singing/song_player.h"
#include "support/busy_timer.h"
#include "support/helpers.h"
#include "support/microphone_lesson.h"
#include "support/singing_fixture.h"
#include "support/sung_notes.h"
#include "users/score_file.h"
#include "users/users_file.h"

namespace {

constexpr int32_t kRate = 44100;

struct Hum {
  double hz, dbfs;
  double harmonics[4];
};

// Seconds of hum at mains frequency hz, peaking at dbfs.
std::vector<int16_t> HumSamples(const Hum& hum, int32_t seconds) {
  std::vector<double> v(static_cast<std::size_t>(kRate) * seconds);
  double peak = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    for (int32_t k = 0; k < 4; ++k)
      v[i] += hum.harmonics[k] * std::sin(2 * M_PI * hum.hz * (k + 1) * static_cast<double>(i) / kRate + 0.6 * k);
    peak = std::max(peak, std::fabs(v[i]));
  }
  const double gain = 32767 * std::pow(10.0, hum.dbfs / 20) / peak;
  std::vector<int16_t> s(v.size());
  for (std::size_t i = 0; i < v.size(); ++i) s[i] = static_cast<int16_t>(std::lround(v[i] * gain));
  return s;
}

class SingLessonHum : public testsupport::MicrophoneLessonTest {
 protected:
  SingLessonHum() : MicrophoneLessonTest("Bruno", 1, 1000) {}
};

// Lesson 8 in two one-note parts a bass is asked to sing: G2 (98 Hz, beside
// the 100 Hz of 50 Hz mains' second harmonic) and A2 (110 Hz, between 100
// and 120 Hz). Each take hears hum alone from the moment it begins.
TEST_F(SingLessonHum, HumAloneEarnsNoPointsInABassTake) {
  const Hum hums[2] = {{50, -40, {1, 0.35, 0.2, 0.1}}, {60, -20, {0.35, 1, 0.2, 0.1}}};
  const int32_t asked[2] = {10, 12};  // G2, A2
  SingLessonCells& C = SingTriadNoteLesson;
  const int32_t index = FindUserIndex(learner_);
  CurrentUserIndex = index;
  CurrentUserId = learner_;
  CurrentTessitura = 1;
  CurrentKey = 0;
  MsPerBeat = 1200;
  PixelsPerMs = 0.1f;
  testsupport::ResetPlainTakeOptions();
  SeedRandom(11);
  for (int32_t i = 0; i < 2; ++i) {
    // The root is the part's high end; the lowest tessitura sings it two octaves lower.
    ExercisePart p;
    p.FirstNote = p.LastNote = 0;
    p.Mode = 0;
    p.LowNote = asked[i] + 24 - 1;
    p.HighNote = asked[i] + 24;
    p.BaseNote = asked[i] + 24;
    p.Assist = 0;  // "a": the lowest note
    p.Kind = i == 1 ? 9 : 5;
    ExerciseParts[i] = p;
  }
  ExerciseParts[2] = ExercisePart{};
  CreateSingTriadNoteLessonButtons();
  C.Actions = ScreenCells{};
  C.Instrument = Flute;
  C.Progress = 1;
  C.Frame = 2;
  CurrentLesson = 8;
  ScreenState = ScreenSingLowestNoteLesson;

  testsupport::ScriptedMicrophone microphone(std::vector<int16_t>(static_cast<std::size_t>(kRate) * 120, 0));
  testsupport::BusyTimer timer(3, {0, 0, 0});
  ASSERT_TRUE(timer.RunUntil([&] { return C.Progress == 4; }, 20000));
  C.Actions.PendingAction = C.Actions.QueuedAction = kSingGo;
  std::vector<int32_t> notes, points, loudest;
  int32_t lastProgress = C.Progress;
  const bool ended = timer.RunUntil([&] { return ScreenState != ScreenSingLowestNoteLesson; }, 120000, [&](int32_t) {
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
  ASSERT_EQ(notes, (std::vector<int32_t>{asked[0], asked[1]}));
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

}  // namespace
