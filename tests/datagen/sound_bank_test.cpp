// The built sample bank: every file the program loads from Sounds/ exists,
// decodes as the program decodes it, and the pitched samples are in tune.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "sound_analysis.h"
#include "support/helpers.h"

namespace {

enum class Kind { Flute, Male, Sine, Chord, Count, Feedback, Unused, SinusDown, Empty };

struct Entry {
  int k;
  std::string name;
  Kind kind;
  int key = 0;      // MIDI key of a note (C4 = 60), root key class of a chord
  int quality = 0;  // chord quality 0..4: major, m, 7, X, m7
};

const char* const kSharp[12] = {"C", "Cis", "D", "Dis", "E", "F", "Fis", "G", "Gis", "A", "Ais", "B"};

// The 279 entries of the sample bank, built from their naming rules.
std::vector<Entry> BankEntries() {
  std::vector<Entry> e;
  for (int k = 1; k <= 61; ++k) {
    const int n = (k - 1) % 12, octave = 2 + (k - 1) / 12;
    e.push_back({k, "flute" + std::string(kSharp[n]) + std::to_string(octave) + ".ogg", Kind::Flute, 12 * (octave + 1) + n});
  }
  for (int k = 62; k <= 110; ++k) {
    const int n = (k - 62) % 12, octave = 2 + (k - 62) / 12;
    e.push_back({k, "male" + std::string(kSharp[n]) + std::to_string(octave) + ".ogg", Kind::Male, 12 * (octave + 1) + n});
  }
  for (int k = 111; k <= 159; ++k) {
    const int n = (k - 111) % 12, octave = 2 + (k - 111) / 12;
    e.push_back({k, "sinus" + std::string(kSharp[n]) + std::to_string(octave) + ".ogg", Kind::Sine, 12 * (octave + 1) + n});
  }
  const char* const quality[5] = {"", "m", "7", "X", "m7"};
  for (int k = 160; k <= 219; ++k) {
    const int n = (k - 160) / 5, q = (k - 160) % 5;
    e.push_back({k, "Chord" + std::string(kSharp[n]) + quality[q] + ".ogg", Kind::Chord, n, q});
  }
  const std::vector<std::string> counts = {"CountNumClick", "CountEeClick", "CountAndClick", "CountAaClick",
                                           "CountTripClick", "CountLetClick"};
  int k = 220;
  for (const auto& c : counts) e.push_back({k++, c + ".wav", Kind::Count});
  for (int i = 1; i <= 16; ++i) e.push_back({k++, "CountNumClick" + std::to_string(i) + ".wav", Kind::Count});
  for (const char* s : {"Count", "Ee", "And", "Aa", "Trip", "Let"})
    e.push_back({k++, std::string("CountNumClick") + s + ".wav", Kind::Count});
  for (const char* s : {"Hmmm", "Okay", "Good", "VeryGood", "Excellent", "Fantastic"})
    e.push_back({k++, std::string("PurrloFeedback") + s + ".ogg", Kind::Feedback});
  for (const char* s : {"SummerWine.wav", "CountAaClick.wav", "CountAaClick.wav", "PurrloSoLetUs.wav"})
    e.push_back({k++, s, Kind::Unused});
  const char* const flats[5] = {"Des", "Es", "Ges", "As", "Bes"};
  const int flatClass[5] = {1, 3, 6, 8, 10};
  for (int octave = 2; octave <= 5; ++octave)
    for (int m = 0; m < 5; ++m)
      e.push_back({k++, "male" + std::string(flats[m]) + std::to_string(octave) + ".ogg", Kind::Male,
                   12 * (octave + 1) + flatClass[m]});
  e.push_back({k++, "SinusDown.ogg", Kind::SinusDown});
  e.push_back({k++, "emptySoundWav.wav", Kind::Empty});
  return e;
}

const std::vector<std::string> kExtraOggFiles = {"MyBonnieTrumpet.ogg", "MyBonnieGuitar.ogg", "MyBonniePiano.ogg",
                                                 "MyBonnieOrgan.ogg", "MyBonnieViolin.ogg", "PurrloDingDong.ogg"};

std::string SoundsFolder() { return testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds/"; }

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Files are decoded once per test program; several tests look at them.
const soundcheck::Decoded& Load(const std::string& name) {
  static std::map<std::string, soundcheck::Decoded> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  const std::string path = SoundsFolder() + name;
  soundcheck::Decoded d;
  if (!std::filesystem::is_regular_file(path))
    d.error = "missing";
  else
    d = EndsWith(name, ".wav") ? soundcheck::ReadWav(path) : soundcheck::DecodeOgg(path);
  return cache.emplace(name, std::move(d)).first->second;
}

class SoundBank : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::is_directory(SoundsFolder()))
        << "no built data folder; build it with: cmake --build build --target sonoptra_data_folder";
  }
};

double KeyFrequency(int key) { return 440.0 * std::pow(2.0, (key - 69) / 12.0); }

TEST_F(SoundBank, EntryTableFollowsTheNamingRules) {
  const auto e = BankEntries();
  ASSERT_EQ(e.size(), 279u);
  for (size_t i = 0; i < e.size(); ++i) ASSERT_EQ(e[i].k, static_cast<int>(i) + 1);
  EXPECT_EQ(e[173 - 1].name, "ChordDX.ogg");
  EXPECT_EQ(e[83 - 1].name, "maleA3.ogg");
  EXPECT_EQ(e[266 - 1].name, "maleAs3.ogg");
  EXPECT_EQ(e[61 - 1].name, "fluteC7.ogg");
  EXPECT_EQ(e[159 - 1].name, "sinusC6.ogg");
  EXPECT_EQ(e[247 - 1].name, "CountNumClickLet.wav");
  EXPECT_EQ(e[253 - 1].name, "PurrloFeedbackFantastic.ogg");
}

TEST_F(SoundBank, EveryLoadedFileExistsAndDecodesWithinTheWorkBuffer) {
  std::vector<std::string> names;
  for (const auto& e : BankEntries())
    if (e.kind != Kind::Unused) names.push_back(e.name);
  names.insert(names.end(), kExtraOggFiles.begin(), kExtraOggFiles.end());
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const auto& d = Load(name);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.rate, 44100);
    EXPECT_TRUE(d.channels == 1 || d.channels == 2);
    EXPECT_GT(d.bytes, 0u);
    EXPECT_LE(d.bytes, 16000000u);
  }
}

TEST_F(SoundBank, NoteAndChordSamplesLastFourSecondsAndDieAway) {
  for (const auto& e : BankEntries()) {
    if (e.kind != Kind::Flute && e.kind != Kind::Male && e.kind != Kind::Sine && e.kind != Kind::Chord) continue;
    SCOPED_TRACE(e.name);
    const auto& d = Load(e.name);
    ASSERT_EQ(d.error, "");
    const size_t frames = d.mono.size();
    EXPECT_GE(frames, 4u * 44100u);
    EXPECT_EQ(d.channels, 1);  // mono, so that the program can place it in space
    // Loud in its body, silent at its very end: no click when it stops.
    const double body = soundcheck::Rms(d.mono, 22050, 88200);
    EXPECT_GT(body, 0.02);
    EXPECT_LT(soundcheck::Rms(d.mono, frames - 441, frames), 0.02 * body);
  }
}

TEST_F(SoundBank, PitchedSamplesAreWithinFiveCentsOfTheirNotes) {
  for (const auto& e : BankEntries()) {
    if (e.kind != Kind::Flute && e.kind != Kind::Male && e.kind != Kind::Sine) continue;
    SCOPED_TRACE(e.name);
    const auto& d = Load(e.name);
    if (!d.error.empty()) {
      ADD_FAILURE() << d.error;
      continue;
    }
    const double nominal = KeyFrequency(e.key);
    // The sustained part: from the end of the attack for at most three
    // seconds, while the sound keeps at least half its loudness.
    const size_t from = soundcheck::OnsetFrame(d.mono, d.rate, 0.5) + d.rate / 4;
    const size_t to = std::min(soundcheck::ReleaseFrame(d.mono, d.rate, 0.5), from + 3 * static_cast<size_t>(d.rate));
    double periodScore = 0, halfScore = 0;
    soundcheck::AutocorrelationPitch(d.mono, d.rate, nominal, from, to, &periodScore, &halfScore);
    const double f = soundcheck::ZeroCrossingPitch(d.mono, d.rate, nominal, from, to);
    ASSERT_GT(f, 0);
    const double cents = 1200 * std::log2(f / nominal);
    if (std::getenv("SONOPTRA_SOUND_REPORT"))
      std::printf("%-16s %8.2f Hz %+6.2f cents period %.2f half %.2f\n", e.name.c_str(), f, cents, periodScore, halfScore);
    EXPECT_LT(std::fabs(cents), 5.0) << "measured " << f << " Hz for " << nominal << " Hz";
    // Periodic at the note's period, and not at half of it (an octave too high).
    EXPECT_GT(periodScore, 0.6);
    EXPECT_LT(halfScore, periodScore - 0.15);
  }
}

TEST_F(SoundBank, GuitarChordsHoldTheirChordsPitchClasses) {
  // Intervals above the root; "X" is the major seventh chord.
  const std::vector<std::vector<int>> qualities = {{0, 4, 7}, {0, 3, 7}, {0, 4, 7, 10}, {0, 4, 7, 11}, {0, 3, 7, 10}};
  for (const auto& e : BankEntries()) {
    if (e.kind != Kind::Chord) continue;
    SCOPED_TRACE(e.name);
    const auto& d = Load(e.name);
    ASSERT_EQ(d.error, "");
    const auto energy = soundcheck::PitchClassEnergy(d.mono, d.rate, soundcheck::OnsetFrame(d.mono, d.rate, 0.5) + 4410);
    const double strongest = *std::max_element(energy.begin(), energy.end());
    for (int i : qualities[e.quality])
      EXPECT_GT(energy[(e.key + i) % 12], 0.04 * strongest) << "chord tone " << i << " is missing";
    // The quality is audible: the chord's third (and seventh) sounds louder
    // than the one of the other quality.
    const bool minor = e.quality == 1 || e.quality == 4;
    EXPECT_GT(energy[(e.key + (minor ? 3 : 4)) % 12], 2 * energy[(e.key + (minor ? 4 : 3)) % 12]);
    if (e.quality >= 2) {
      const bool major7 = e.quality == 3;
      EXPECT_GT(energy[(e.key + (major7 ? 11 : 10)) % 12], 2 * energy[(e.key + (major7 ? 10 : 11)) % 12]);
    }
  }
}

TEST_F(SoundBank, LevelsAreEvenAcrossTheNoteSamples) {
  std::vector<std::pair<double, std::string>> levels;
  for (const auto& e : BankEntries()) {
    if (e.kind != Kind::Flute && e.kind != Kind::Male && e.kind != Kind::Sine && e.kind != Kind::Chord) continue;
    const auto& d = Load(e.name);
    ASSERT_EQ(d.error, "") << e.name;
    const size_t from = soundcheck::OnsetFrame(d.mono, d.rate, 0.5);
    levels.push_back({20 * std::log10(soundcheck::Rms(d.mono, from, from + d.rate) + 1e-9), e.name});
  }
  std::sort(levels.begin(), levels.end());
  const double median = levels[levels.size() / 2].first;
  for (const auto& [db, name] : levels) EXPECT_NEAR(db, median, 6.0) << name;
}

TEST_F(SoundBank, SpokenAndClickSamplesHaveSound) {
  for (const auto& e : BankEntries()) {
    if (e.kind != Kind::Count && e.kind != Kind::Feedback) continue;
    SCOPED_TRACE(e.name);
    const auto& d = Load(e.name);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.channels, 1);
    EXPECT_GT(d.mono.size(), 2205u);
    double peak = 0;
    for (float v : d.mono) peak = std::max(peak, static_cast<double>(std::fabs(v)));
    EXPECT_GT(peak, 0.2);
    EXPECT_LT(peak, 1.0);
  }
}

TEST_F(SoundBank, SpecialSamples) {
  const auto& empty = Load("emptySoundWav.wav");
  ASSERT_EQ(empty.error, "");
  EXPECT_GT(empty.mono.size(), 0u);
  for (float v : empty.mono) ASSERT_EQ(v, 0.0f);

  // The falling sine: fewer zero crossings per second at its end than at its start.
  const auto& down = Load("SinusDown.ogg");
  ASSERT_EQ(down.error, "");
  auto crossings = [&](size_t from, size_t to) {
    int n = 0;
    for (size_t i = from + 1; i < to; ++i) n += (down.mono[i - 1] < 0) != (down.mono[i] < 0);
    return n;
  };
  const size_t len = down.mono.size();
  EXPECT_GT(crossings(len / 10, len / 10 + 4410), 1.5 * crossings(len * 8 / 10, len * 8 / 10 + 4410));

  const auto& ding = Load("PurrloDingDong.ogg");
  ASSERT_EQ(ding.error, "");
  EXPECT_GT(ding.mono.size(), 44100u / 2);
  EXPECT_LT(ding.mono.size(), 44100u * 5);
}

TEST_F(SoundBank, LoadingTunesAreWholeSongs) {
  for (const auto& name : kExtraOggFiles) {
    if (name.rfind("MyBonnie", 0) != 0) continue;
    SCOPED_TRACE(name);
    const auto& d = Load(name);
    ASSERT_EQ(d.error, "");
    const double seconds = static_cast<double>(d.mono.size()) / d.rate;
    EXPECT_GT(seconds, 15.0);
    EXPECT_LT(seconds, 80.0);
    EXPECT_GT(soundcheck::Rms(d.mono, 0, d.mono.size()), 0.03);
  }
}

// Every group of samples sounds equally loud: a learner hears a flute note, a
// sung note, a chord, a count and a feedback clip at one level.
TEST_F(SoundBank, EveryGroupSitsAtOneLoudness) {
  std::vector<std::string> names;
  for (const auto& e : BankEntries())
    if (e.kind == Kind::Flute || e.kind == Kind::Male || e.kind == Kind::Sine || e.kind == Kind::Chord ||
        e.kind == Kind::Feedback || e.kind == Kind::SinusDown ||
        (e.kind == Kind::Count && e.name.rfind("CountNumClick", 0) == 0 && e.name != "CountNumClick.wav"))
      names.push_back(e.name);
  names.insert(names.end(), kExtraOggFiles.begin(), kExtraOggFiles.end());
  names.push_back("CountNumClick.wav");  // the beat's click; the other clicks are its softer accents
  double lowest = 0, highest = -200;
  std::string quietest, loudest;
  for (const auto& name : names) {
    const auto& d = Load(name);
    ASSERT_EQ(d.error, "") << name;
    if (std::getenv("SONOPTRA_SOUND_REPORT")) std::printf("%-28s %7.2f LUFS\n", name.c_str(), d.loudness);
    if (d.loudness < lowest) lowest = d.loudness, quietest = name;
    if (d.loudness > highest) highest = d.loudness, loudest = name;
  }
  EXPECT_LE(highest - lowest, 2.0) << quietest << " at " << lowest << " LUFS, " << loudest << " at " << highest;
  for (const char* click : {"CountEeClick.wav", "CountAndClick.wav", "CountAaClick.wav", "CountTripClick.wav",
                            "CountLetClick.wav"}) {
    const auto& d = Load(click);
    ASSERT_EQ(d.error, "") << click;
    EXPECT_LE(d.loudness, highest) << click;
    EXPECT_GE(d.loudness, lowest - 6.0) << click;
  }
}

// A melody sung from the bank keeps time: each note's vowel starts at once.
TEST_F(SoundBank, SungNotesBeginWithTheirVowel) {
  for (const auto& e : BankEntries()) {
    if (e.kind != Kind::Male) continue;
    const auto& d = Load(e.name);
    ASSERT_EQ(d.error, "") << e.name;
    const double onset = soundcheck::PitchedOnset(d.mono, d.rate, KeyFrequency(e.key));
    EXPECT_GE(onset, 0.0) << e.name;
    EXPECT_LE(onset, 0.05) << e.name;
  }
}

// ... and sounds in full at once: from 80 ms after the file's start through
// its first second, the note's fundamental stays within 12 dB of its loudest.
// A note whose vowel opens weak and swells a quarter second later sounds late
// in a melody, and the singing lessons' pitch detector hears it late too.
TEST_F(SoundBank, SungNotesReachTheirLevelAtOnce) {
  for (const auto& e : BankEntries()) {
    if (e.kind != Kind::Male) continue;
    const auto& d = Load(e.name);
    ASSERT_EQ(d.error, "") << e.name;
    const double f = KeyFrequency(e.key);
    // At least 30 ms and three periods, so the lowest notes are measured too.
    const size_t n = std::max<size_t>(d.rate * 3 / 100, static_cast<size_t>(3 * d.rate / f));
    const size_t hop = d.rate / 200, by = d.rate * 8 / 100;
    ASSERT_GT(d.mono.size(), static_cast<size_t>(d.rate) + n) << e.name;
    std::vector<double> levels;  // windows ending at 80 ms, 85 ms, ... one second
    double loudest = 0;
    for (size_t end = n; end + hop <= d.mono.size(); end += hop) {
      const double level = soundcheck::PartialLevel(d.mono, d.rate, f, end - n, n);
      loudest = std::max(loudest, level);
      if (end >= by && end <= static_cast<size_t>(d.rate)) levels.push_back(level);
    }
    ASSERT_GT(loudest, 0) << e.name;
    const auto weakest = std::min_element(levels.begin(), levels.end());
    const double ms = 1000.0 * (by + (weakest - levels.begin()) * hop) / d.rate;
    EXPECT_GE(20 * std::log10(*weakest / loudest), -12.0) << e.name << ": weakest in the window ending at " << ms << " ms";
  }
}

TEST_F(SoundBank, LoadingTunesStartAtOnce) {
  for (const auto& name : kExtraOggFiles) {
    if (name.rfind("MyBonnie", 0) != 0) continue;
    const auto& d = Load(name);
    ASSERT_EQ(d.error, "") << name;
    float peak = 0;
    for (float v : d.mono) peak = std::max(peak, std::fabs(v));
    size_t first = 0;
    while (first < d.mono.size() && std::fabs(d.mono[first]) < 0.05f * peak) ++first;
    EXPECT_LT(static_cast<double>(first) / d.rate, 0.05) << name;
  }
}

}  // namespace
