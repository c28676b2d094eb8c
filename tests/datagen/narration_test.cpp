// Purrlo's narration: the authored line files, and the built clips measured
// against them (length against the film's span, trimming, level, and how
// well a speech recognizer hears the words).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "../../tools/datagen/narration_text.cpp"  // the reader is part of the data builder, not the library
#include "sound_analysis.h"
#include "lessons/intro/intro_mascot_rows.h"
#include "lessons/intro/intro_rules.h"
#include "support/helpers.h"

namespace {

using datagen::BeginsWithPhrase;
using datagen::NarrationLine;
using datagen::NarrationPhrase;
using datagen::ParseNarration;

// ---------------------------------------------------------------------------
// Word error rate: word-level edit distance over the reference's length.

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string w;
  for (char c : text + " ") {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || c == '\'') {
      w += static_cast<char>(std::tolower(u));
    } else if (!w.empty()) {
      words.push_back(w);
      w.clear();
    }
  }
  return words;
}

double WordErrorRate(const std::string& reference, const std::string& heard) {
  const auto r = Words(reference), h = Words(heard);
  if (r.empty()) return h.empty() ? 0 : 1;
  std::vector<size_t> row(h.size() + 1);
  for (size_t j = 0; j <= h.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= r.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= h.size(); ++j) {
      const size_t up = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (r[i - 1] == h[j - 1] ? 0 : 1)});
      diagonal = up;
    }
  }
  return static_cast<double>(row[h.size()]) / r.size();
}

// Which reference words the recognizer heard: a word counts when a least-edit
// alignment of the two texts pairs it with the same word.
std::vector<bool> WordsHeard(const std::vector<std::string>& r, const std::vector<std::string>& h) {
  std::vector<std::vector<size_t>> d(r.size() + 1, std::vector<size_t>(h.size() + 1));
  for (size_t i = 0; i <= r.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= h.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= r.size(); ++i)
    for (size_t j = 1; j <= h.size(); ++j)
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (r[i - 1] == h[j - 1] ? 0 : 1)});
  std::vector<bool> heard(r.size(), false);
  for (size_t i = r.size(), j = h.size(); i > 0 && j > 0;) {
    if (d[i][j] == d[i - 1][j - 1] + (r[i - 1] == h[j - 1] ? 0 : 1)) {
      heard[i - 1] = r[i - 1] == h[j - 1];
      --i, --j;
    } else if (d[i][j] == d[i - 1][j] + 1) {
      --i;
    } else {
      --j;
    }
  }
  return heard;
}

// The lessons' own terms, the words a learner must catch: each occurrence in
// the line and whether the recognizer heard it whole. "half step" and a note
// name with its sharp or flat ("f sharp") count as one term of two words.
struct TermsHeard {
  int heard = 0, total = 0;
};

TermsHeard MusicTermsHeard(const std::string& reference, const std::string& heardText) {
  static const std::set<std::string> single = {
      "chord",      "chords",      "triad",  "triads",  "fifth",     "fifths",   "sixth",     "sixths",
      "seventh",    "sevenths",    "diminished", "augmented", "inversion", "inversions", "transposing", "interval",
      "intervals",  "octave",      "octaves"};
  const auto r = Words(reference);
  const auto ok = WordsHeard(r, Words(heardText));
  TermsHeard t;
  for (size_t i = 0; i < r.size(); ++i) {
    bool term = false, whole = false;
    if (single.count(r[i])) {
      term = true, whole = ok[i];
    } else if (r[i] == "half" && i + 1 < r.size() && (r[i + 1] == "step" || r[i + 1] == "steps")) {
      term = true, whole = ok[i] && ok[i + 1];
      ++i;
    } else if ((r[i] == "sharp" || r[i] == "flat") && i > 0 && r[i - 1].size() == 1 && r[i - 1][0] >= 'a' &&
               r[i - 1][0] <= 'g') {
      term = true, whole = ok[i] && ok[i - 1];
    }
    t.total += term;
    t.heard += term && whole;
  }
  return t;
}

TEST(WordErrorRate, CountsSubstitutionsInsertionsAndDeletionsOverTheReference) {
  const struct {
    const char* reference;
    const char* heard;
    double rate;
  } cases[] = {
      {"This is a C major chord.", "this is a c major chord", 0.0},  // case and punctuation do not count
      {"a minor third", "minor third", 1.0 / 3},                      // a word lost
      {"a minor third", "a minor third now", 1.0 / 3},                // a word added
      {"the chord is called", "the card is called", 0.25},            // a word misheard
      {"we can choose either", "", 1.0},                              // nothing heard
      {"click the right button", "button right the click", 1.0},      // every place wrong
      {"that's it", "thats it", 0.5},                                 // the apostrophe is part of the word
  };
  for (const auto& c : cases) EXPECT_NEAR(WordErrorRate(c.reference, c.heard), c.rate, 1e-9) << c.reference << " / " << c.heard;
}

TEST(WordErrorRate, MusicTermsCountOnlyWhenHeardWholeInTheirPlace) {
  struct Case {
    const char* reference;
    const char* heard;
    int heard_terms, total;
  } cases[] = {
      {"An A major chord.", "and he made a card", 0, 1},
      {"An A major chord.", "an a major chord", 1, 1},
      {"Four half steps make a major third.", "for hampstead make a major third", 0, 1},
      {"Four half steps make a major third.", "four half steps make a major third", 1, 1},
      {"F sharp and B flat", "f sharp and be flat", 1, 2},  // "be" is not the note name
      {"The fifth and the sixth", "the sixth and the fifth", 0, 2},  // heard, but each in the other's place
      {"Chords, triads and intervals.", "", 0, 3},
      {"A major third.", "a major third", 0, 0},  // no term, nothing counted
      {"Diminished triad", "minister i had", 0, 2},
  };
  for (const auto& c : cases) {
    const auto t = MusicTermsHeard(c.reference, c.heard);
    EXPECT_EQ(t.heard, c.heard_terms) << c.reference << " / " << c.heard;
    EXPECT_EQ(t.total, c.total) << c.reference << " / " << c.heard;
  }
}

// ---------------------------------------------------------------------------
// The line files.

TEST(NarrationText, PhrasesAreTheClipNamesBetweenTheMascotAndTheExtension) {
  const std::pair<const char*, const char*> cases[] = {
      {"PurrloThisIsACMajorChord.ogg", "ThisIsACMajorChord"},
      {"PurrloClickTheRightButton2.ogg", "ClickTheRightButton2"},
      {"PurrloX.ogg", "X"},
      {"Purrlo.ogg", ""},                      // no phrase
      {"purrloThisIs.ogg", ""},                // the mascot's name has its case
      {"PurrloThisIs.wav", ""},                // narration is Ogg Vorbis
      {"PurrloThis Is.ogg", ""},               // no blanks in a file name
      {"PurrloThis/../Is.ogg", ""},            // nor folders
      {"HeIsAJollyGoodFellow.ogg", ""},
  };
  for (const auto& [file, phrase] : cases) EXPECT_EQ(NarrationPhrase(file), phrase) << file;
}

TEST(NarrationText, WordsMustBeginWithThePhrase) {
  const struct {
    const char* phrase;
    const char* words;
    bool begins;
  } cases[] = {
      {"ThisIsACMajorChord", "This is a C major chord, in root position.", true},
      {"QuestionHowMany", "Question: how many combinations", true},
      {"ClickTheRightButton2", "Click the right button.", true},  // the number only tells clips apart
      {"ThatSIt", "That's it.", true},
      {"ForTwoStackedUp", "For 2 stacked up thirds", false},     // said as written in the name
      {"AsDisplayedOnTheStaff", "As displayed on the music staff.", false},
      {"HereWeCanChoose", "Here we can", false},                 // shorter than the phrase
      {"AMinorThird", "A major third", false},
      // Names that are misspelled or hold digits begin with the words as spoken.
      {"ListeToThe8", "Listen to the eight combinations.", true},
      {"ListeToThe8", "Liste to the 8", false},
      {"Example2ThePaseShift", "Example two: the phase shift is", true},
      {"ButTheLowsetNote", "but the lowest note", true},
      {"ButTheLowsetNote", "but the lowset note", false},
      {"Hmmm", "Hmmm, well.", true},
  };
  for (const auto& c : cases) EXPECT_EQ(BeginsWithPhrase(c.phrase, c.words), c.begins) << c.phrase << " / " << c.words;
}

TEST(NarrationText, ReadsClipsAndSkipsCommentsAndBlankLines) {
  std::vector<NarrationLine> lines;
  std::string error;
  ASSERT_TRUE(ParseNarration("# a comment\n\nPurrloAMinorThird.ogg 28 25  A minor third,  \r\n"
                             "   # indented comment\nPurrloGood.ogg 40 20 Good!\n",
                             lines, error))
      << error;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].file, "PurrloAMinorThird.ogg");
  EXPECT_EQ(lines[0].span, 28);
  EXPECT_EQ(lines[0].talk, 25);
  EXPECT_EQ(lines[0].words, "A minor third,");
  EXPECT_EQ(lines[1].words, "Good!");
}

TEST(NarrationText, RefusesBadLinesAndNamesTheLine) {
  const struct {
    const char* text;
    const char* why;  // a piece of the expected message
  } cases[] = {
      {"", "no clips"},
      {"# only a comment\n", "no clips"},
      {"ThisIsACMajorChord.ogg 75 73 This is a C major chord.\n", "line 1: \"ThisIsACMajorChord.ogg\" is not"},
      {"PurrloGood.ogg 40 20 Good!\nPurrloGood.ogg 40 20 Good!\n", "line 2: PurrloGood.ogg is given twice"},
      {"PurrloGood.ogg forty 20 Good!\n", "whole numbers"},
      {"PurrloGood.ogg 40 -2 Good!\n", "whole numbers"},
      {"PurrloGood.ogg 40\n", "whole numbers"},
      {"PurrloGood.ogg 40 0 Good!\n", "talk length"},
      {"PurrloGood.ogg 40 41 Good!\n", "talk length"},
      {"PurrloGood.ogg 40 20   \n", "no words"},
      {"PurrloGood.ogg 40 20 Good \"quoted\")\n", "only letters"},   // would break out of the engine's string
      {"PurrloGood.ogg 40 20 Good \\ day\n", "only letters"},
      {"PurrloGood.ogg 40 20 Fine.\n", "must begin with \"Good\""},
  };
  for (const auto& c : cases) {
    std::vector<NarrationLine> lines;
    std::string error;
    EXPECT_FALSE(ParseNarration(c.text, lines, error)) << c.text;
    EXPECT_NE(error.find(c.why), std::string::npos) << c.text << " gave: " << error;
  }
}

// ---------------------------------------------------------------------------
// The built clips.

std::string SoundsFolder() { return testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/Sounds/"; }
std::string NarrationFolder() { return std::string(SONOPTRA_SOURCE_DIR) + "/data/narration/"; }

struct Clip {
  std::string source;
  NarrationLine line;
};

std::vector<std::string> NarrationSources();

// Every line of every narration source, in file and line order.
std::vector<Clip> AuthoredClips() {
  const std::vector<std::string> files = NarrationSources();
  std::vector<Clip> clips;
  for (const auto& f : files) {
    std::vector<NarrationLine> lines;
    std::string error;
    EXPECT_TRUE(ParseNarration(testsupport::ReadFile(NarrationFolder() + f), lines, error)) << f << ": " << error;
    for (auto& l : lines) clips.push_back({f, std::move(l)});
  }
  return clips;
}

TEST(NarrationSources, NameEveryClipOnce) {
  // Each source renders in a group of its own, side by side with the others:
  // a clip named in two sources would be written by two groups at once.
  std::map<std::string, std::string> owner;
  for (const auto& c : AuthoredClips()) {
    const auto [it, added] = owner.emplace(c.line.file, c.source);
    EXPECT_TRUE(added) << c.line.file << " is authored in " << it->second << " and in " << c.source;
  }
  EXPECT_GT(owner.size(), 200u);
}

const soundcheck::Decoded& Load(const std::string& name) {
  static std::map<std::string, soundcheck::Decoded> cache;
  auto it = cache.find(name);
  if (it != cache.end()) return it->second;
  soundcheck::Decoded d;
  if (!std::filesystem::is_regular_file(SoundsFolder() + name))
    d.error = "missing";
  else
    d = soundcheck::DecodeOgg(SoundsFolder() + name);
  return cache.emplace(name, std::move(d)).first->second;
}

class Narration : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::is_directory(SoundsFolder()))
        << "no built data folder; build it with: cmake --build build --target sonoptra_data_folder";
  }
};

// The narrated chords lesson's chapter 1 plays these clips, in this order.
TEST_F(Narration, ChordsLessonChapterOneHasEveryClipWithItsExactName) {
  const char* const phrases[] = {
      "ThisIsACMajorChord", "AsDisplayedOnTheStaff", "AndHereDepictedWith", "RememberHowWeCan",
      "WeTakeTheNoteCAs", "AsTheSecondNote", "ThenForTheThird", "HereWeCanChoose", "AMinorThird",
      "AndAMajorThird", "SinceAddingAMajorThird", "AndAddingAMinorThird", "WeCanChooseEither",
      "IfTheMajorThirdIsTheFirst", "ThenTheChordIsCalled", "ACMajorChordInRoot", "IfWeChooseTheMinor",
      "TheChordIsCalled", "ACMinorChordInRoot", "ByTheWayTheMinorThird", "HoweverItIsTheOvertone",
      "CommonChordsAreBased", "QuestionHowMany", "ForTwoStackedUp", "ClickTheRightButton2"};
  std::vector<std::string> authored;
  for (const auto& c : AuthoredClips())
    if (c.source == "chords_intro_1.txt") authored.push_back(c.line.file);
  ASSERT_EQ(authored.size(), std::size(phrases));
  for (size_t i = 0; i < authored.size(); ++i) {
    const std::string file = std::string("Purrlo") + phrases[i] + ".ogg";
    EXPECT_EQ(authored[i], file);
    // Exact case: the program opens the file by this name on a case-sensitive file system.
    std::vector<std::string> present;
    for (const auto& f : std::filesystem::directory_iterator(SoundsFolder()))
      if (f.path().filename() == file) present.push_back(file);
    EXPECT_EQ(present.size(), 1u) << file;
  }
  EXPECT_EQ(Load("HeIsAJollyGoodFellow.ogg").error, "");
}

// The introduction lesson's narration names only files of the lesson's clip
// table, and every file of the table (455 distinct: the last "Hmmm" repeats
// the first) is built, whichever source its words come from.
TEST_F(Narration, IntroductionLessonHasEveryClipOfItsTable) {
  std::set<std::string> authored;
  for (const auto& c : AuthoredClips()) {
    if (c.source.starts_with("intro_")) {
      EXPECT_TRUE(authored.insert(c.line.file).second) << c.line.file;
    }
  }
  ASSERT_FALSE(authored.empty()) << "no source of the introduction lesson's narration is registered";
  std::set<std::string> table;
  for (int32_t k = 1; k <= kIntroClipCount; ++k) table.insert(std::string("Purrlo") + IntroClipPhrase(k) + ".ogg");
  EXPECT_EQ(table.size(), 455u);
  std::vector<std::string> extra;
  std::set_difference(authored.begin(), authored.end(), table.begin(), table.end(), std::back_inserter(extra));
  EXPECT_TRUE(extra.empty()) << extra.size() << " not in the table, first " << extra.front();
  for (const std::string& file : table) EXPECT_EQ(Load(file).error, "") << file;

  // The mascot's mouth follows where each clip's words are heard: every clip
  // has words, and they end within the clip.
  int32_t pausing = 0;
  for (const std::string& file : table) {
    const soundcheck::Decoded& d = Load(file);
    if (!d.error.empty()) continue;
    std::vector<int16_t> pcm(d.mono.size());
    for (std::size_t i = 0; i < pcm.size(); ++i)
      pcm[i] = static_cast<int16_t>(std::clamp(d.mono[i], -1.0f, 1.0f) * 32767);
    const IntroClipSpeech speech = MeasureIntroClipSpeech(pcm.data(), pcm.size(), 1, d.rate);
    ASSERT_GE(speech.count, 1) << file;
    const auto frames = static_cast<int32_t>(std::ceil(double(pcm.size()) / d.rate / 0.0464399));
    EXPECT_LE(speech.to[speech.count - 1], frames) << file;
    EXPECT_LE(speech.from[0], 2) << file << " is heard late";
    if (speech.count > 1) ++pausing;
  }
  std::printf("%d of %zu introduction clips pause within their words\n", pausing, table.size());
}

TEST_F(Narration, EveryClipFitsItsSpanStartsAtOnceAndIsLevelled) {
  std::vector<std::pair<double, std::string>> levels;
  for (const auto& c : AuthoredClips()) {
    SCOPED_TRACE(c.line.file);
    const auto& d = Load(c.line.file);
    ASSERT_EQ(d.error, "");
    EXPECT_EQ(d.rate, 44100);
    EXPECT_EQ(d.channels, 1);
    const double seconds = static_cast<double>(d.mono.size()) / d.rate;
    const double span = c.line.span * datagen::kNarrationFrameSeconds;
    EXPECT_LE(seconds, span) << "the film cuts the clip off";
    // Spoken, not a few syllables of a line that was lost.
    EXPECT_GE(seconds, 0.4 * c.line.talk * datagen::kNarrationFrameSeconds);
    // Trimmed: the voice is heard within 60 ms of the clip's start and its
    // voiced part within 200 ms (a line that opens on "s", "f" or "t" starts
    // with a consonant at a few per cent of the vowels' level, a soft "f"
    // at 1 to 3 per cent), and the clip ends within 150 ms of its last sound
    // (a final "t" releases at a few per cent, a final "th" below 1 per cent).
    const size_t heard = soundcheck::OnsetFrame(d.mono, d.rate, 0.01);
    const size_t first = soundcheck::OnsetFrame(d.mono, d.rate, 0.1);
    const size_t last = soundcheck::ReleaseFrame(d.mono, d.rate, 0.005);
    EXPECT_LE(heard, static_cast<size_t>(0.06 * d.rate));
    EXPECT_LE(first, static_cast<size_t>(0.2 * d.rate));
    EXPECT_GE(last + static_cast<size_t>(0.15 * d.rate), d.mono.size());
    double peak = 0;
    for (float v : d.mono) peak = std::max(peak, static_cast<double>(std::fabs(v)));
    EXPECT_LT(peak, 1.0);
    EXPECT_GT(peak, 0.2);
    levels.push_back({20 * std::log10(soundcheck::Rms(d.mono, first, last) + 1e-9), c.line.file});
  }
  ASSERT_FALSE(levels.empty());
  std::sort(levels.begin(), levels.end());
  const double median = levels[levels.size() / 2].first;
  for (const auto& [db, name] : levels) EXPECT_NEAR(db, median, 4.0) << name;
}

// Level of the spoken stretches: RMS of the 20 ms blocks within 20 dB of the
// loudest, so that pauses and the quiet edges do not lower it.
double SpokenLevel(const std::vector<float>& x, int rate) {
  const size_t block = static_cast<size_t>(0.02 * rate);
  std::vector<double> levels;
  for (size_t from = 0; from + block <= x.size(); from += block) levels.push_back(soundcheck::Rms(x, from, from + block));
  if (levels.empty()) return 0;
  const double loudest = *std::max_element(levels.begin(), levels.end());
  double sum = 0;
  size_t n = 0;
  for (double l : levels)
    if (l > 0.1 * loudest) sum += l * l, ++n;
  return n ? std::sqrt(sum / n) : 0;
}

TEST_F(Narration, EveryClipKeepsItsFirstAndLastSoundWhole) {
  // A clip opens in near silence, so a soft first consonant ("f", "th") is
  // there whole; and its last sound has died away before the closing fade
  // (the builder's fade is 20 ms), so the fade does not cut it short.
  constexpr double kFade = 0.02, kBeforeFade = 0.05, kOpening = 0.01;
  int cutStarts = 0, cutEnds = 0;
  for (const auto& c : AuthoredClips()) {
    const auto& d = Load(c.line.file);
    ASSERT_EQ(d.error, "") << c.line.file;
    const size_t n = d.mono.size(), fade = static_cast<size_t>(kFade * d.rate);
    const size_t before = static_cast<size_t>(kBeforeFade * d.rate), opening = static_cast<size_t>(kOpening * d.rate);
    ASSERT_GT(n, fade + before) << c.line.file;
    const double level = SpokenLevel(d.mono, d.rate);
    const double start = 20 * std::log10(soundcheck::Rms(d.mono, 0, opening) / level + 1e-9);
    const double end = 20 * std::log10(soundcheck::Rms(d.mono, n - fade - before, n - fade) / level + 1e-9);
    EXPECT_LT(start, -35.0) << c.line.file << " begins within its first sound";
    EXPECT_LT(end, -6.0) << c.line.file << " is still speaking when it fades out";
    cutStarts += start >= -35.0;
    cutEnds += end >= -6.0;
  }
  std::printf("%d clips begin within their first sound, %d end within their last\n", cutStarts, cutEnds);
}

// ---------------------------------------------------------------------------
// How well the words come through: pocketsphinx with its US English model
// listens to the clips of one source and the words it hears are compared
// with the authored lines. Each source is a test of its own, so the sources
// are heard side by side. The recognizer needs about a quarter of a clip's
// length in processor time, too long for every clip of every source on each
// run: a test hears an evenly spread, fixed sample of its source's clips, and
// with SONOPTRA_NARRATION_ALL set (scripts/narration_report.sh) all of them.

constexpr size_t kHeardPerSource = 10;

// The clips of a source the recognizer hears: all of them, or the first and
// then evenly spaced ones, always the same for the same source.
std::vector<size_t> HeardClips(size_t count, bool all) {
  std::vector<size_t> picked;
  const size_t n = all ? count : std::min(count, kHeardPerSource);
  for (size_t k = 0; k < n; ++k) picked.push_back(k * count / n);
  return picked;
}

TEST(NarrationSample, SpreadsEvenlyOverTheSourceAndStaysTheSame) {
  EXPECT_EQ(HeardClips(3, false), (std::vector<size_t>{0, 1, 2}));  // short sources are heard whole
  EXPECT_EQ(HeardClips(0, false), std::vector<size_t>{});
  EXPECT_EQ(HeardClips(25, false), (std::vector<size_t>{0, 2, 5, 7, 10, 12, 15, 17, 20, 22}));
  EXPECT_EQ(HeardClips(25, true).size(), 25u);
  for (size_t count : {10u, 11u, 57u, 455u}) {
    const auto picked = HeardClips(count, false);
    ASSERT_EQ(picked.size(), kHeardPerSource);
    EXPECT_TRUE(std::is_sorted(picked.begin(), picked.end()));
    EXPECT_EQ(std::adjacent_find(picked.begin(), picked.end()), picked.end()) << count;
    EXPECT_LT(picked.back(), count);
    EXPECT_GE(picked.back(), count - count / kHeardPerSource - 1) << "the end of the source is heard too";
  }
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  if (v.empty()) return 0;
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// Runs the recognizer over the clips; returns what it heard per clip, in order.
std::vector<std::string> Recognize(const std::vector<NarrationLine>& lines) {
  const std::string model = "/usr/share/pocketsphinx/model/en-us/";
  EXPECT_TRUE(std::filesystem::is_regular_file(model + "en-us.lm.bin")) << "install pocketsphinx-en-us (scripts/deps.sh)";
  testsupport::TempDir dir;
  for (size_t i = 0; i < lines.size(); ++i) {
    // The recognizer's rate, with the quiet lead-in and tail it expects around an utterance.
    // No dither: sox dithers with fresh noise each run, and a clip near the
    // recognizer's edge would then be heard differently from run to run.
    const auto r = testsupport::RunProcess({"/usr/bin/sox", "-D", SoundsFolder() + lines[i].file, "-r", "16000", "-c", "1", "-b",
                                            "16", dir / (std::to_string(i) + ".wav"), "pad", "0.4", "0.4"},
                                           {}, 60000);
    EXPECT_EQ(r.exitCode, 0) << lines[i].file << ": " << r.stderrText;
  }
  // A few clips per run of the recognizer, so that a long source on a busy
  // machine stays well inside each run's time limit.
  constexpr size_t kClipsPerRun = 12;
  std::map<std::string, std::string> heard;
  for (size_t from = 0; from < lines.size(); from += kClipsPerRun) {
    std::string control;
    for (size_t i = from; i < std::min(lines.size(), from + kClipsPerRun); ++i) control += std::to_string(i) + "\n";
    const std::string part = std::to_string(from);
    testsupport::WriteFile(dir / ("control" + part), control);
    const auto r = testsupport::RunProcess(
        {"/usr/bin/pocketsphinx_batch", "-adcin", "yes", "-cepdir", dir.path(), "-cepext", ".wav", "-ctl",
         dir / ("control" + part), "-hyp", dir / ("heard" + part), "-hmm", model + "en-us", "-lm", model + "en-us.lm.bin",
         "-dict", model + "cmudict-en-us.dict", "-dither", "no", "-seed", "1", "-cmn", "batch", "-logfn", "/dev/null"},
        {}, 280000);
    EXPECT_EQ(r.exitCode, 0) << r.stderrText;
    // One line per utterance: "words (id score)".
    const std::string text = testsupport::ReadFile(dir / ("heard" + part));
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      const size_t open = line.rfind(" (");
      if (open == std::string::npos) continue;
      const size_t blank = line.find(' ', open + 2);
      heard[line.substr(open + 2, blank - open - 2)] = line.substr(0, open);
    }
  }
  std::vector<std::string> out;
  for (size_t i = 0; i < lines.size(); ++i) out.push_back(heard[std::to_string(i)]);
  return out;
}

class NarrationSource : public Narration, public ::testing::WithParamInterface<std::string> {};

TEST_P(NarrationSource, RecognizerHearsTheAuthoredWords) {
  std::vector<NarrationLine> lines, picked;
  std::string error;
  ASSERT_TRUE(ParseNarration(testsupport::ReadFile(NarrationFolder() + GetParam()), lines, error)) << error;
  for (size_t i : HeardClips(lines.size(), std::getenv("SONOPTRA_NARRATION_ALL") != nullptr)) picked.push_back(lines[i]);
  for (const auto& line : picked) ASSERT_TRUE(std::filesystem::is_regular_file(SoundsFolder() + line.file)) << line.file;
  const auto heard = Recognize(picked);
  std::vector<double> rates;
  double errors = 0, words = 0;
  TermsHeard terms;
  std::printf("%-44s %6s %6s %6s %5s %5s  heard\n", "clip", "length", "talk", "span", "words", "WER");
  for (size_t i = 0; i < picked.size(); ++i) {
    const auto& line = picked[i];
    const auto& d = Load(line.file);
    const double rate = WordErrorRate(line.words, heard[i]);
    rates.push_back(rate);
    errors += rate * Words(line.words).size();
    words += Words(line.words).size();
    const auto t = MusicTermsHeard(line.words, heard[i]);
    terms.heard += t.heard;
    terms.total += t.total;
    std::printf("%-44s %6.2f %6.2f %6.2f %5zu %4.0f%%  %s\n", line.file.c_str(), static_cast<double>(d.mono.size()) / d.rate,
                line.talk * datagen::kNarrationFrameSeconds, line.span * datagen::kNarrationFrameSeconds,
                Words(line.words).size(), 100 * rate, heard[i].c_str());
    // A clip the recognizer mostly mishears is one a learner may mishear too.
    // Short lines weigh every lost word heavily, so the bound per clip is
    // loose (a three-word line with two words misheard is 67 %) and the
    // median carries the measure of the whole narration.
    EXPECT_LE(rate, 0.75) << line.file << ": reword or re-voice \"" << line.words << "\"";
  }
  std::printf("%s: %zu clips heard, median WER %.0f%%, total %.0f%% of %.0f words\n", GetParam().c_str(), rates.size(),
              100 * Median(rates), 100 * errors / std::max(1.0, words), words);
  std::printf("%s: music terms heard %d of %d\n", GetParam().c_str(), terms.heard, terms.total);
  // The whole narration aims at a median of 20 % (scripts/narration_report.sh
  // measures it over every clip); the median of ten clips of one source
  // scatters more, and a source full of words the recognizer's language model
  // splits ("inversion" heard as "in version") lies a little above it.
  EXPECT_LE(Median(rates), 0.25);
}

std::vector<std::string> NarrationSources() {
  std::vector<std::string> files;
  for (const auto& f : std::filesystem::directory_iterator(NarrationFolder()))
    if (f.path().extension() == ".txt") files.push_back(f.path().filename().string());
  std::sort(files.begin(), files.end());
  return files;
}

INSTANTIATE_TEST_SUITE_P(Sources, NarrationSource, ::testing::ValuesIn(NarrationSources()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.substr(0, info.param.rfind('.'));
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

}  // namespace
