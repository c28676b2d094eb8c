// The rules of the pitch lessons as tables: the points a question can earn
// over helps and delays, the delay at slider places, the tones of every cents
// setting measured in the buffer the program synthesizes, match-the-note's
// slider, judging and labels, and the reference field's accepted and refused
// inputs. Voice calls go to a recording layer; no window is needed.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "music/exercise_reader.h"
#include "datagen/sound_analysis.h"
#include "gui/hint_bar.h"
#include "lesson_fixture.h"
#include "lessons/ear/ear_training_lesson.h"
#include "lessons/ear/match_note_lesson.h"
#include "lessons/ear/pitch_hearing.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/pitch.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/util.h"
#include "support/stop_check.h"

namespace {

TEST(PitchPoints, HelpsAndTheSmallestDelayLowerThePoints) {
  const struct {
    bool frequence, both, reference;
    double delay;
    int32_t points;
  } cases[] = {
      {false, false, false, 1500, 24}, {false, false, false, 751, 24}, {false, false, false, 750, 23},
      {false, false, false, 501, 23},  {false, false, false, 500, 22}, {false, false, false, 400, 21},
      {false, false, false, 300, 20},  {false, false, false, 200, 19}, {false, false, false, 150, 18},
      {false, false, false, 100, 17},  {false, false, false, 51, 17},  {false, false, false, 50, 16},
      {false, false, false, 0, 16},    {false, true, false, 1500, 20}, {false, false, true, 1500, 14},
      {false, true, true, 1500, 10},   {false, true, true, 50, 2},     {false, true, true, 0, 2},
      {true, false, false, 1500, 1},   {true, true, true, 0, 1},       {true, false, false, 400, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PitchPointsToEarn(c.frequence, c.both, c.reference, c.delay), c.points)
        << "frequence " << c.frequence << " both " << c.both << " reference " << c.reference << " delay " << c.delay;
  }
}

TEST(PitchPoints, TicksOfTheTonesRoundHalvesToEven) {
  EXPECT_EQ(PitchTicks(2000), 43);
  EXPECT_EQ(PitchTicks(7000) + 50, 201);  // the first play's progress bar
  EXPECT_EQ(PitchTicks(5500), 118);
  EXPECT_EQ(PitchTicks(4000), 86);
  EXPECT_NEAR(kPitchToneTicks, 43.0664, 1e-4);
}

// The delay slider: the delay at each release place, the smallest delay kept,
// and the points after the release.
class PitchDelaySlider : public ::testing::Test {
 protected:
  void SetUp() override {
    for (uint32_t v = 1; v <= 4; ++v) layer_.sources[v] = 10 + v;
    previous_ = SetVoiceSoundLayer(&layer_);
    CreateEarTrainingLessonButtons();
    ResetPitchQuestionHelps(EarTraining.Pitch);
    PointsToEarn = 24;
  }
  void TearDown() override {
    StopAllVoices();
    SetVoiceSoundLayer(previous_);
  }
  void Release(int32_t place) {
    EarTraining.Pitch.DelaySlider.RelX = place;
    PitchDelaySliderAction(EarTraining.Pitch, kPitchDelayReleased);
  }
  lessontest::RecordingLayer layer_;
  VoiceSoundLayer* previous_ = nullptr;
};

TEST_F(PitchDelaySlider, DelayAtSliderPlaces) {
  const struct {
    int32_t place;
    double delay;
  } cases[] = {{0, 1500}, {1, 1492.5}, {50, 1125}, {100, 750}, {150, 375}, {180, 150}, {198, 15}, {199, 7.5}, {200, 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(DelayAtSliderPlace(c.place), c.delay) << "place " << c.place;
}

TEST_F(PitchDelaySlider, ReleasesKeepTheSmallestDelayAndItsPoints) {
  PitchHearingCells& p = EarTraining.Pitch;
  const struct {
    int32_t place;
    double playDelay, smallest;
    int32_t smallestPlace, points, leadIn;
  } steps[] = {
      {100, 750, 750, 100, 23, 20},  // a new smallest delay: highlighted, replayed after 20 ticks
      {40, 1200, 750, 100, 23, 2},   // a longer delay replays at once and costs nothing
      {150, 375, 375, 150, 21, 20},
      {199, 0, 0, 199, 16, 20},      // within 9 ms of the end: no pause at all
      {199, 0, 0, 199, 16, 2},
  };
  for (const auto& s : steps) {
    Release(s.place);
    EXPECT_DOUBLE_EQ(p.PlayDelay, s.playDelay) << "place " << s.place;
    EXPECT_DOUBLE_EQ(p.SmallestDelay, s.smallest) << "place " << s.place;
    EXPECT_EQ(p.SmallestDelayPosition, s.smallestPlace) << "place " << s.place;
    EXPECT_EQ(p.SliderPosition, s.place);
    EXPECT_EQ(p.PlayMode, 1);
    EXPECT_EQ(ChordSequenceTimes[0], s.leadIn) << "place " << s.place;
    EXPECT_EQ(ChordSequenceTimes[1], PitchTicks(s.playDelay + 4000)) << "place " << s.place;
    PointsToEarn = PitchPointsToEarn(false, false, false, p.SmallestDelay);
    EXPECT_EQ(PointsToEarn, s.points) << "place " << s.place;
  }
}

// Records the two-tone figures the chord player synthesizes.
class ToneLayer : public lessontest::RecordingLayer {
 public:
  struct TwoTones {
    double first, second;
    int32_t firstMs, secondMs, gapMs;
  };
  std::vector<TwoTones> figures;
  void SynthesizeTwoTones(uint32_t, int32_t ms1, int32_t ms2, double f1, double f2, int32_t gap, uint32_t) override {
    figures.push_back({f1, f2, ms1, ms2, gap});
  }
};

// The pitch of a tone as the program synthesizes it, measured in its samples.
double MeasuredPitch(double frequency) {
  std::vector<int16_t> samples(200000);
  const int64_t n = BuildToneSamples(samples.data(), static_cast<int64_t>(samples.size()), 2000, frequency);
  EXPECT_GT(n, 88000);
  std::vector<float> x(static_cast<std::size_t>(n));
  for (int64_t i = 0; i < n; ++i) x[static_cast<std::size_t>(i)] = samples[static_cast<std::size_t>(i)] / 32768.0f;
  return soundcheck::ZeroCrossingPitch(x, 44100, frequency, 0, x.size());
}

double Cents(double high, double low) { return 1200.0 * std::log2(high / low); }

// The pitch lesson's questions, each starting at A4 (440 Hz, on the C major
// scale), with the lesson's buttons made.
void AskAtA4() {
  CreateEarTrainingLessonButtons();
  ExercisePart part;
  part.FirstNote = 0;
  part.LastNote = 9;
  part.LowNote = 36;
  part.HighNote = 36;
  part.Assist = 0;
  part.Kind = 9;
  ExerciseParts[0] = part;
  EarTraining.Pitch.Frame.PartIndex = 0;
  CurrentPartAssist = 0;
  CurrentTessitura = 3;
  SeedRandom(7);
}

TEST(EarTrainingTones, EveryCentsSettingSoundsItsDifference) {
  ToneLayer layer;
  for (uint32_t v = 1; v <= 4; ++v) layer.sources[v] = 10 + v;
  VoiceSoundLayer* previous = SetVoiceSoundLayer(&layer);
  AskAtA4();
  for (double cents : {50.0, 33.0, 25.0, 20.0, 16.0, 12.0}) {
    CentsSetting = cents;
    std::set<int32_t> kinds;
    for (int q = 0; q < 40 && kinds.size() < 3; ++q) {
      BuildEarTrainingQuestion();
      // The first play, as the question's first frames start it.
      layer.figures.clear();
      PlayPitchTones(EarTraining.Pitch, 1, 20);
      for (int tick = 0; tick < 25 && layer.figures.empty(); ++tick) ChordPlaybackTick();
      ASSERT_EQ(layer.figures.size(), 1u) << cents << " cents";
      const ToneLayer::TwoTones& t = layer.figures[0];
      EXPECT_EQ(t.firstMs, 2000);
      EXPECT_EQ(t.secondMs, 2000);
      EXPECT_EQ(t.gapMs, 1500);
      EXPECT_DOUBLE_EQ(t.first, 440.0);
      const double first = MeasuredPitch(t.first), second = MeasuredPitch(t.second);
      EXPECT_NEAR(Cents(first, 440.0), 0.0, 0.1);
      const int32_t kind = EarTrainingCorrectAnswer(t.first, t.second);
      kinds.insert(kind);
      const double expected = kind == kEarTrainingHigher ? cents : (kind == kEarTrainingLower ? -cents : 0.0);
      EXPECT_NEAR(Cents(second, first), expected, 0.1) << cents << " cents, answer " << kind;
      StopAllVoices();
    }
    EXPECT_EQ(kinds.size(), 3u) << "higher, same and lower all come up at " << cents << " cents";
  }
  SetVoiceSoundLayer(previous);
}

// Keeps which tones were made ahead for which voice, and records every tone
// made: ahead, or by a play that found none made.
class AheadLayer : public lessontest::RecordingLayer {
 public:
  struct Made {
    int32_t voice;
    ToneFigure tones;
  };
  std::vector<Made> ahead;
  int32_t madeInPlay = 0;
  uint32_t ToneBufferHolding(int32_t voice, const ToneFigure& tones) override {
    for (std::size_t i = 0; i < ahead.size(); ++i)
      if (ahead[i].voice == voice && ahead[i].tones == tones) return 700 + static_cast<uint32_t>(i);
    return 0;
  }
  void MakeTonesAhead(int32_t voice, const ToneFigure& tones) override { ahead.push_back({voice, tones}); }
  void SynthesizeTone(uint32_t, int32_t, uint32_t, double) override { ++madeInPlay; }
  void SynthesizeTwoTones(uint32_t, int32_t, int32_t, double, double, int32_t, uint32_t) override { ++madeInPlay; }
};

// Every way the pitch lesson plays its tones makes them when the play is
// asked for, so that the tick that sounds them after the lead-in only starts
// them: the voices it starts find exactly their tones made.
TEST(EarTrainingTones, TheTonesAreMadeBeforeTheTickThatSoundsThem) {
  AheadLayer layer;
  for (uint32_t v = 1; v <= 4; ++v) layer.sources[v] = 10 + v;
  VoiceSoundLayer* previous = SetVoiceSoundLayer(&layer);
  AskAtA4();
  CentsSetting = 50;
  PitchHearingCells& p = EarTraining.Pitch;
  const ToneFigure first = {.frequency1 = 440.0, .length1Ms = 2000};
  const struct {
    int32_t mode, leadIn;
    double delay;
    std::vector<int32_t> voices;  // started together
  } cases[] = {{1, 20, 1500, {1}}, {1, 2, 375, {1}}, {3, 2, 1500, {1, 2}}, {2, 20, 750, {1, 2}}, {2, 2, 0, {1, 2}}};
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + ", delay " + std::to_string(c.delay));
    BuildEarTrainingQuestion();
    ASSERT_DOUBLE_EQ(p.FirstFrequency, 440.0);
    p.PlayDelay = c.delay;
    layer.ahead.clear();
    layer.starts.clear();
    layer.madeInPlay = 0;
    PlayPitchTones(p, c.mode, c.leadIn);
    ASSERT_EQ(layer.ahead.size(), c.voices.size());
    const ToneFigure two = {.twoTones = true,
                            .frequency1 = 440.0,
                            .length1Ms = 2000,
                            .frequency2 = p.SecondFrequency,
                            .length2Ms = 2000,
                            .gapMs = c.delay};
    const ToneFigure second = {.frequency1 = p.SecondFrequency, .length1Ms = 2000};
    const ToneFigure reference = {.twoTones = true,
                                  .frequency1 = p.ReferenceFrequency,
                                  .length1Ms = 2000,
                                  .frequency2 = p.ReferenceFrequency,
                                  .length2Ms = 2000,
                                  .gapMs = c.delay};
    EXPECT_EQ(layer.ahead[0].voice, 1);
    EXPECT_TRUE(layer.ahead[0].tones == (c.mode == 3 ? first : two));
    if (c.voices.size() == 2) {
      EXPECT_EQ(layer.ahead[1].voice, 2);
      EXPECT_TRUE(layer.ahead[1].tones == (c.mode == 3 ? second : reference));
    }
    int32_t tick = 0;
    for (; tick <= c.leadIn + 1 && layer.starts.empty(); ++tick) {
      layer.frame = tick;
      ChordPlaybackTick();
    }
    EXPECT_EQ(layer.VoicesIn(c.leadIn), c.voices) << "the lead-in's ticks";
    EXPECT_EQ(layer.madeInPlay, 0) << "the tick that sounds the tones made them";
    StopAllVoices();
  }
  SetVoiceSoundLayer(previous);
}

TEST(EarTrainingTones, TessituraMovesTheQuestionDown) {
  const struct {
    int32_t tessitura, low, high, shiftedLow, shiftedHigh;
  } cases[] = {{1, 27, 39, 3, 15},   {1, 15, 26, 3, 14},  {1, 14, 20, 14, 20}, {2, 27, 39, 15, 27},
               {2, 14, 20, 14, 20}, {3, 27, 39, 27, 39}, {0, 27, 39, 27, 39}};
  for (const auto& c : cases) {
    int32_t low = c.low, high = c.high;
    ShiftForTessitura(c.tessitura, low, high);
    EXPECT_EQ(low, c.shiftedLow) << "tessitura " << c.tessitura << " low " << c.low;
    EXPECT_EQ(high, c.shiftedHigh) << "tessitura " << c.tessitura << " low " << c.low;
  }
}

TEST(MatchNote, SliderPlacesAroundTheNote) {
  const struct {
    int32_t place;
    double cents;
  } cases[] = {{222, 0}, {303, 50}, {141, -50}, {384, 100}, {1, -136.42}, {404, 112.35}, {223, 0.617}};
  for (const auto& c : cases) {
    EXPECT_NEAR(Cents(MatchNoteSliderFrequency(440.0, c.place), 440.0), c.cents, 0.005) << "place " << c.place;
  }
}

TEST(MatchNote, JudgingByTheCentsBetweenTheTones) {
  // Target and answer in cents around the note A4 (a slider place is 100/162 cents).
  const struct {
    double target, answer;
    bool inside;
    int32_t deviation, points;  // points with 24 to earn
  } cases[] = {
      {19.753, 0, true, 20, 48},        // 32 places above, checked at once: doubled
      {30.864, 30.864, true, 0, 72},    // matched exactly: tripled
      {0, 0, true, 0, 72},              // the rare unchanged note
      {100, 0, false, 100, 0},          // 162 places away
      {-100, 0, false, 100, 0},
      {11.728, 0, true, 12, 72},        // 19 places: still tripled
      {12.963, 0, true, 13, 48},
      {24.074, 0, true, 24, 48},
      {24.691, 0, true, 25, 24},
      {36.420, 0, true, 36, 24},        // just inside the window
      {37.037, 0, false, 37, 0},        // just outside
      {-18.41, 18.43, false, 36, 0},    // 36.84 cents apart: outside although d is 36
  };
  for (const auto& c : cases) {
    const double target = c.target >= 0 ? RaiseByCents(440.0, c.target) : LowerByCents(440.0, -c.target);
    const double answer = c.answer >= 0 ? RaiseByCents(440.0, c.answer) : LowerByCents(440.0, -c.answer);
    const MatchNoteJudgement j = JudgeMatchNote(target, answer, 440.0);
    EXPECT_EQ(j.inside, c.inside) << c.target << " / " << c.answer;
    EXPECT_EQ(j.deviation, c.deviation) << c.target << " / " << c.answer;
    EXPECT_EQ(MatchNotePoints(j, 24), c.points) << c.target << " / " << c.answer;
  }
  // Frequence leaves one point: an exact match earns three.
  EXPECT_EQ(MatchNotePoints(JudgeMatchNote(440.0, 440.0, 440.0), 1), 3);
}

TEST(PitchLabels, NamesFrequenciesAndSigns) {
  int32_t a4 = 0;
  ASSERT_DOUBLE_EQ(PitchFrequencyOf(36, a4), 440.0);
  const std::string name = PitchNoteName(a4, 0, 440.0);
  EXPECT_EQ(name, "A4");
  const struct {
    double frequency;
    const char* label;
  } cases[] = {
      {MatchNoteSliderFrequency(440.0, 303), "A4+ 452.89 Hz"},
      {LowerByCents(440.0, 50), "A4- 427.47 Hz"},
      {RaiseByCents(440.0, 50), "A4+ 452.89 Hz"},
      {440.0, "A4  440.00 Hz"},
  };
  for (const auto& c : cases) EXPECT_EQ(PitchLabel(name, c.frequency, 440.0), c.label);
  EXPECT_EQ(PitchFrequencyText(261.6255), "261.62 Hz");  // hundredths cut, not rounded
  // Octaves change at the Cs; black keys take the key's spelling.
  const struct {
    int32_t pitch, key;
    const char* name;
  } notes[] = {{27, 0, "C4"}, {26, 0, "B3"}, {3, 0, "C2"}, {63, 0, "C7"}, {28, 0, "C#4"}, {28, 5, "Db4"}, {0, 0, "A1"}};
  for (const auto& n : notes) {
    int32_t code = 0;
    const double f = PitchFrequencyOf(n.pitch, code);
    EXPECT_EQ(PitchNoteName(code, n.key, f), n.name) << "pitch " << n.pitch << " key " << n.key;
  }
}

TEST(PitchReferenceField, AcceptedAndRefusedInputs) {
  const struct {
    const char* text;
    bool accepted;
    int32_t hz;
  } cases[] = {
      {"440", true, 440},      {"20", true, 20},          {"20000", true, 20000},   {"19", false, 0},
      {"20001", false, 0},     {"0", false, 0},           {"", false, 0},           {"   ", false, 0},
      {"4 40", false, 0},      {"+", false, 0},           {"-", false, 0},          {"+440", true, 440},
      {"-440", false, 0},      {"0000440", true, 440},    {"99999999999999999999", false, 0},
      {"4294967736", false, 0}, {" 440 ", true, 440},     {"44a", false, 0},
  };
  for (const auto& c : cases) {
    int32_t hz = 0;
    EXPECT_EQ(ParseReferenceFrequency(c.text, hz), c.accepted) << "\"" << c.text << "\"";
    if (c.accepted) {
      EXPECT_EQ(hz, c.hz) << "\"" << c.text << "\"";
    }
  }
}

TEST(PitchReferenceField, ARefusedTextBringsBack440WithTheAlert) {
  CreateEarTrainingLessonButtons();
  PitchHearingCells& p = EarTraining.Pitch;
  for (const char* text : {"", "4 40", "+", "123456789012", "19"}) {
    p.ReferenceFrequency = 300.0;
    p.ReferenceField.Caption = text;
    ClearAlertLines();
    TakePitchReferenceText(p, text);
    EXPECT_EQ(p.ReferenceField.Caption, "440") << "\"" << text << "\"";
    EXPECT_DOUBLE_EQ(p.ReferenceFrequency, 440.0);
    EXPECT_EQ(AlertLines[0], "Reference frequency must");
    EXPECT_EQ(AlertLines[1], "be between 20 and 20000");
  }
  ClearAlertLines();
  TakePitchReferenceText(p, "415");
  EXPECT_EQ(p.ReferenceField.Caption, "415");
  EXPECT_DOUBLE_EQ(p.ReferenceFrequency, 415.0);
  EXPECT_FALSE(AlertShown());
}

// A part whose tones would leave the frequency table ends the lesson with a
// logged stop naming the part, before any question is asked.
TEST(PitchPartsDeathTest, PartsOutsideTheFrequencyTableAreALoggedStop) {
  const struct {
    int32_t low, high;
    bool earTraining, matchNote;  // accepted by each lesson
  } cases[] = {{27, 39, true, true}, {36, 36, true, true}, {40, 30, false, false},
               {-1, 10, false, false}, {70, 75, false, false}, {70, 70, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.low) + "-" + std::to_string(c.high));
    ExercisePart part;
    part.LowNote = c.low;
    part.HighNote = c.high;
    part.Kind = 9;
    ExerciseParts[0] = part;
    if (c.earTraining)
      CheckPitchPart(kEarTrainingUnit, 0);
    else
      EXPECT_STOP(kStopPitchPartRange, CheckPitchPart(kEarTrainingUnit, 0));
    if (c.matchNote)
      kMatchNoteUnit.checkPart(kMatchNoteUnit, 0);
    else
      EXPECT_STOP(kStopPitchPartRange, kMatchNoteUnit.checkPart(kMatchNoteUnit, 0));
  }
}

}  // namespace
