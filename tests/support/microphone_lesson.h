// A singing lesson run by the program's own timer and heard through the
// test sound server's pipe microphone: the test window, OpenAL's output
// with the program's sources, the capture device, every screen and the
// built picture packs, and a data folder of its own whose users file holds
// one learner of the given tessitura. The voices the lesson plays go to
// real sources that never sound: the microphone hears only what the test
// sings into it.
#pragma once
#include <AL/al.h>
#include <AL/alc.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "lessons/singing/sing_lessons.h"
#include "music/playback.h"
#include "support/busy_timer.h"
#include "support/helpers.h"

namespace testsupport {

// A sing-a-chord-note lesson and the screen that runs it.
struct ChordNoteLesson {
  int32_t number, state;
  SingLessonCells* cells;
  void (*createButtons)();
};
extern const ChordNoteLesson kSingLowestNote;       // lesson 8
extern const ChordNoteLesson kSingMissingSeventh;   // lesson 24

// A one-note part: the chord's root drawn above `low` up to `high` (as
// written, before the learner's tessitura moves it), its base note, and the
// lowest note of the chord asked.
struct RootRange {
  int32_t low, high, base;
};

class MicrophoneLessonTest : public ::testing::Test {
 protected:
  // noteMs: the longest sung note the test renders; the built data folder
  // must hold a sample that long.
  MicrophoneLessonTest(std::string learnerName, int32_t tessitura, int32_t noteMs)
      : learnerName_(std::move(learnerName)), tessitura_(tessitura), noteMs_(noteMs) {}
  void SetUp() override;
  void TearDown() override;

  // The lesson entered for the learner as a plain take wants it: 1200 ms
  // beats (a take of four), no help and no sound beside the chord, the
  // random numbers from `seed`, one part per range, the last part the last.
  void EnterChordNoteLesson(const ChordNoteLesson& lesson, const std::vector<RootRange>& parts, uint32_t seed);
  // Runs it by the program's own timer until it leaves its screen (false
  // when it does not within timeoutMs): Go once its options show, then
  // watch(timer) between ticks. The ticks cost `options` up to Go, `course`
  // after it.
  bool RunChordNoteLesson(const ChordNoteLesson& lesson, const BusyLoad& options, const BusyLoad& course,
                          int32_t timeoutMs, const std::function<void(BusyTimer&)>& watch);
  int32_t Tessitura() const { return tessitura_; }

  TempDir dir_;
  int32_t learner_ = 0;  // the learner's id

 private:
  // Real sources that are given buffers but never started.
  struct SilentVoices final : VoiceSoundLayer {
    uint32_t sources[5] = {0, 0, 0, 0, 0};
    uint32_t VoiceSource(int32_t voice) override { return sources[voice]; }
    uint32_t SampleBuffer(int32_t slot) override { return 1000 + slot; }
    uint32_t ToneBuffer(int32_t voice) override { return 500 + voice; }
    void StopSource(uint32_t) override {}
    void PlaySource(uint32_t) override {}
    void SetVoiceSource(uint32_t, uint32_t, int32_t, int32_t xPercent, int32_t, float position[3]) override {
      position[0] = xPercent / 100.0f;
    }
    void SynthesizeTone(uint32_t, int32_t, uint32_t, double) override {}
    void SynthesizeTwoTones(uint32_t, int32_t, int32_t, double, double, int32_t, uint32_t) override {}
  };

  std::string learnerName_;
  int32_t tessitura_, noteMs_;
  std::unique_ptr<MicrophoneLock> lock_;
  ALCdevice* output_ = nullptr;
  ALCcontext* context_ = nullptr;
  ALuint voices_[4] = {0, 0, 0, 0};
  SilentVoices layer_;
  VoiceSoundLayer* previous_ = nullptr;
};

}  // namespace testsupport
