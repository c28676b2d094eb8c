// The note reader against an independent one: abc2midi renders the same tunes
// to MIDI and midicsv reads the melody back; onsets and pitches must agree.
//
// The tunes keep to what both readers share: this program's accidentals hold
// for their own note only, so no letter repeats after an accidental within a
// bar; chords in brackets are read here as notes one after the other, so the
// tunes carry chord symbols instead.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <utility>
#include <vector>

#include "music/abc_reader.h"
#include "core/learner.h"
#include "support/helpers.h"

namespace {

const char* const kTunes[] = {
    // Ties across bars, dotted rhythms and a key with sharps.
    "X:1\nT:Ties\nM:3/4\nL:1/8\nQ:1/4=90\nK:D\n\"D\"A2 F>E D2- | D2 (3FGA \"G\"B2 | =c2 ^G B/A/ d2 |]\n",
    // Triplets, a flat key with a natural and a sharp, broken rhythm both ways.
    "X:2\nT:Triplets\nM:4/4\nL:1/8\nQ:1/4=120\nK:Bb\n(3BcB A2 =B2 \"F\"c2 | d<e f>g (3agf e2 | \"Bb\"B4- B2 z2 |]\n",
    // A minor key, octave marks, a pickup bar and rests.
    "X:3\nT:Pickup\nM:6/8\nL:1/8\nQ:3/8=60\nK:Em\nB, | E2 F G2 A | \"Am\"c3 z2 e | ^d2 B e'3 | E,6 |]\n",
    // Sixteenths, ties inside beams, a slur and a flat key with a natural.
    "X:4\nT:Sixteenths\nM:2/4\nL:1/16\nQ:1/4=72\nK:Ab\nA,B,CD (EFGA) | =B2c2- c4 | \"Eb\"e2d2 c2B2 | A8 |]\n",
};

struct Onset {
  int64_t tick;
  int32_t key;
  bool operator==(const Onset& o) const { return tick == o.tick && key == o.key; }
};

std::ostream& operator<<(std::ostream& os, const Onset& o) { return os << "(" << o.tick << ", " << o.key << ")"; }

// Onsets of the reader's sounding notes in MIDI ticks of 480 per quarter.
std::vector<Onset> ReaderOnsets(const std::string& path) {
  int32_t count = 0, track = 0, key = 0, beats = 4, unit = 4, tempo = 60, pickup = 0;
  std::string title, composer, source;
  CurrentTessitura = 0;
  ReadAbcFile(path, AbcNoteEvents, kAbcEventCapacity, count, CountEventTable, kCountCapacity, track, key, beats,
              unit, tempo, pickup, title, composer, source);
  std::vector<Onset> v;
  for (int32_t i = 0; i < count; ++i) {
    const AbcEvent& e = AbcNoteEvents[i];
    if (e.Letter == 'r' || e.TieState == 2 || e.TieState == 3) continue;
    v.push_back({std::llround(e.StartUnits * 30.0), e.Pitch + 33});
  }
  return v;
}

// Melody onsets (channel index 0) of abc2midi's rendering, from the first note on.
std::vector<Onset> ReferenceOnsets(const std::string& abcPath, const std::string& midPath) {
  auto r = testsupport::RunProcess({"/usr/bin/abc2midi", abcPath, "-o", midPath}, {}, 20000);
  EXPECT_EQ(r.exitCode, 0) << r.stderrText;
  testsupport::TempDir dir;
  auto csv = testsupport::RunProcess({"/usr/bin/midicsv", midPath, dir / "out.csv"}, {}, 20000);
  EXPECT_EQ(csv.exitCode, 0) << csv.stderrText;
  std::istringstream in(testsupport::ReadFile(dir / "out.csv"));
  std::vector<Onset> v;
  std::string line;
  while (std::getline(in, line)) {
    int track = 0, channel = 0, key = 0, velocity = 0;
    long long tick = 0;
    char kind[32] = {};
    if (std::sscanf(line.c_str(), "%d, %lld, %31[A-Za-z_], %d, %d, %d", &track, &tick, kind, &channel, &key,
                    &velocity) != 6)
      continue;
    if (std::string(kind) == "Note_on_c" && channel == 0 && velocity > 0) v.push_back({tick, key});
  }
  if (!v.empty()) {
    const int64_t first = v.front().tick;
    for (Onset& o : v) o.tick -= first;
  }
  return v;
}

TEST(AbcCrossCheck, OnsetsAndPitchesAgreeWithAbc2midi) {
  int n = 0;
  for (const char* tune : kTunes) {
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "tune.abc", tune);
    std::vector<Onset> ours = ReaderOnsets(dir / "tune.abc");
    std::vector<Onset> theirs = ReferenceOnsets(dir / "tune.abc", dir / "tune.mid");
    ASSERT_FALSE(theirs.empty()) << "abc2midi rendered no melody for tune " << n;
    if (!ours.empty()) {
      const int64_t first = ours.front().tick;
      for (Onset& o : ours) o.tick -= first;
    }
    EXPECT_EQ(ours, theirs) << "tune " << n;
    ++n;
  }
}

}  // namespace
