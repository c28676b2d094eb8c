// Fixture of the ear-lesson tests: a GLUT window, OpenAL on its null device
// with the shared sources, a voice layer that records what the chord player
// starts (frame by frame), a data folder holding the ding-dong clip and a
// users file with one learner, and exercise parts written straight into the
// course's table.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "lessons/ear/ear_lesson_frame.h"
#include "lessons/narrated/narrated_film.h"
#include "music/playback.h"
#include "support/helpers.h"

namespace lessontest {

struct VoiceStart {
  int32_t frame;
  int32_t voice;
};

// Records the voices started (PlaySource) with the frame they started in.
class RecordingLayer : public VoiceSoundLayer {
 public:
  int32_t frame = 0;
  std::vector<VoiceStart> starts;
  std::vector<float> lastX = std::vector<float>(5, 0.0f);

  uint32_t VoiceSource(int32_t voice) override { return sources[voice]; }
  uint32_t SampleBuffer(int32_t slot) override { return 1000 + slot; }
  uint32_t ToneBuffer(int32_t voice) override { return 500 + voice; }
  void StopSource(uint32_t) override {}
  void PlaySource(uint32_t source) override {
    for (int32_t v = 1; v <= 4; ++v)
      if (sources[v] == source) starts.push_back({frame, v});
  }
  void SetVoiceSource(uint32_t source, uint32_t, int32_t, int32_t xPercent, int32_t, float position[3]) override {
    position[0] = xPercent / 100.0f;
    for (int32_t v = 1; v <= 4; ++v)
      if (sources[v] == source) lastX[v] = position[0];
  }
  void SynthesizeTone(uint32_t, int32_t, uint32_t, double) override {}
  void SynthesizeTwoTones(uint32_t, int32_t, int32_t, double, double, int32_t, uint32_t) override {}

  // The voice sources are real OpenAL sources, so SetSourcePan can place them.
  uint32_t sources[5] = {0, 0, 0, 0, 0};
  // Voices started in the given frame.
  std::vector<int32_t> StartedIn(int32_t f) const {
    std::vector<int32_t> v;
    for (const VoiceStart& s : starts)
      if (s.frame == f) v.push_back(s.voice);
    return v;
  }
  // The distinct voices started in the frame, in order.
  std::vector<int32_t> VoicesIn(int32_t f) const {
    std::vector<int32_t> v = StartedIn(f);
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
  }
};

// A recording layer that notes, for each voice started, how many frames had
// been finished (shown or kept) by then: a display call's calls are drawn
// when its frame is shown, and a voice it starts must not wait for that
// drawing.
class FrameOrderLayer : public RecordingLayer {
 public:
  ~FrameOrderLayer() override;
  std::vector<int64_t> finishedAtStart;
  void PlaySource(uint32_t source) override;
  // Runs display() once as the program's display runs it, recorded; each
  // voice it starts must start before its frame is finished.
  void RecordedFrame(const std::function<void()>& display);
  // Takes the place (and the sources) of the fixture's layer, which it puts
  // back, its voices stopped, when it goes.
  void Replace(RecordingLayer& layer);

 private:
  RecordingLayer* replaced_ = nullptr;
};

// OpenAL on its null device, the four voice sources every lesson test
// shares given to the layer, and the layer put in place; returns the layer
// it replaced.
VoiceSoundLayer* UseRecordingLayer(RecordingLayer& layer);

struct PartLine {
  int32_t first, last, mode, low, high, base;
};

class EarLessonTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // A new learner and users file, the default parts and the screen at its entry.
  void FreshRun();

  // Writes the parts into ExerciseParts (the last one Kind 9, then an end entry).
  static void SetParts(const std::vector<PartLine>& parts);
  // One display call of the name-the-interval screen (the frame the recording layer sees).
  void Frame();
  void Frames(int32_t n);
  // Runs frames until the screen's progress is the step (false after max frames).
  bool RunUntilStep(LessonStep step, int32_t max = 2000);
  // Enters the lesson and runs it to the first drawn answering frame.
  void EnterAndReachQuestion();
  // Posts an action code as a button release would and runs the frame that performs it.
  void Act(int32_t code);

  std::string data_;
  RecordingLayer layer_;
  VoiceSoundLayer* previousLayer_ = nullptr;
  int32_t userId_ = 0;
  testsupport::TempDir dir_;
};

// What a loading page of the chord family shows in the window just drawn: the
// pixels of "Sonoptra " and of "Navigation:" by colour, where the legend box's
// top edge runs and whether the magenta bottom rule crosses the page.
struct LoadingPagePixels {
  int32_t whiteTitle = 0, blackTitle = 0;
  int32_t greenLegend = 0, blackLegend = 0;
  bool boxTopAt74 = false, boxTopAt70 = false;
  bool bottomRule = false;
};
LoadingPagePixels ReadLoadingPage();

// Whether the window just drawn shows the hint bar's alert layout, whose last
// line is "Click anywhere to dismiss Alert>".
bool AlertLayoutShown();

// A point where a scene puts its mark and the colour it has there (window
// pixels, y upwards, 0xRRGGBB); read back from the window just drawn, each
// channel within 16 of it.
struct Mark {
  int x, y;
  uint32_t rgb;
};
void ExpectMarks(const std::string& scene, std::initializer_list<Mark> marks);

// Starts OpenAL on the null device, unless this test has already, and makes
// the 12 shared sources.
void StartNullOpenAl();
// Makes four sources in the current context for a layer's voices 1..4. Every
// test starts with no context open (the shared reset closes it), so names an
// earlier test made name nothing now.
void MakeVoiceSources(uint32_t (&sources)[5]);

// A narrated lesson's film run through the program's timer in real time,
// its clips taken from the film's own record: which frame started which
// clip, and where a stop or a new clip cut one still sounding (the source's
// state read from outside lags when the mixer is starved). A frame can be
// made slow, as a busy machine makes it.
class FilmRun {
 public:
  struct Clip {
    uint32_t buffer = 0;
    int32_t frame = 0;     // the frame whose scene asked for it
    double startMs = 0;    // the clock when it started
    double soundMs = -1;   // the sound device's own clock (samples mixed) when it started; -1: unknown
    double lengthMs = 0;
    double playedMs = -1;  // where a stop or a new clip cut it; -1: it ran out or sounds on
    int32_t endFrame = -1; // the first frame drawn once it no longer sounded; -1: sounds on
    struct Drawn {
      int32_t frame;
      double playedMs;  // how much of the clip had sounded once the frame was drawn
      int32_t playedSamples;  // the same in the clip's samples
      int32_t rate;           // the clip's samples per second
    };
    std::vector<Drawn> drawn;  // the frames drawn while it sounded
    // The timer's ticks while it sounded, from the one after its start to
    // the one that found it ended (or the last one run).
    int32_t ticks = 0;
    // The first frame drawn ahead of the clip, one whose share of the clip
    // (a tick per frame from the clip's own frame on) had not sounded yet when
    // it was drawn; -1: none.
    int32_t FrameAhead() const;
  };
  // A test's sound device has just been opened, where the program's has
  // mixed for seconds before a lesson's film runs: the run begins once the
  // device mixes, so that a clip's start waits for no stream starting.
  FilmRun(void (*display)(), const int32_t* frame) : display_(display), frame_(frame) {
    ClearFilmClipRecords();
    AwaitDeviceMixing();
  }
  static void AwaitDeviceMixing();
  // The display of this frame comes ms late, once.
  void SlowFrame(int32_t frame, int ms) { slow_.push_back({frame, ms}); }
  // Runs the timer's ticks until the frame counter reaches the frame; false
  // when maxMs pass first.
  bool RunUntil(int32_t frame, int maxMs);
  // Runs the ticks until the film has started the buffer's clip; false when
  // maxMs pass first.
  bool RunUntilStarted(uint32_t buffer, int maxMs);
  // The starts of one buffer's clip, in order.
  std::vector<Clip> ClipsOf(uint32_t buffer) const;

 private:
  friend struct FilmWorld;
  void Draw();
  void (*display_)();
  const int32_t* frame_;
  std::vector<std::pair<int32_t, int>> slow_;
  std::vector<int32_t> endFrames_;  // per record of the film
  std::vector<double> soundMs_;     // per record of the film
  std::vector<int32_t> ticks_;      // per record of the film
  std::vector<std::pair<std::size_t, Clip::Drawn>> drawn_;  // record index, frame
  int32_t delay_ = 0;
};
// The staff pictures (clefs, notes, accidentals) of the built data folder,
// loaded for the test; nothing when the folder is not built.
void LoadBuiltStaffPictures();

// The least points a perfectly sung arpeggio take earns without help: five
// times every whole block of its notes but one per note (the block across a
// note boundary may hold two pitches).
inline int32_t PerfectArpeggioPointsAtLeast(int32_t notes, double msPerBeat) {
  return 5 * (static_cast<int32_t>(notes * msPerBeat / (2048 * 1000.0 / 44100)) - notes);
}
// The built data folder's ding-dong clip, or empty when the data folder is not built.
std::string BuiltClip();

}  // namespace lessontest
