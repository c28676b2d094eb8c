// The texts of the note information panel by note count, written by key,
// and the chord table's agreement with the chord recognition.
#include "music/note_panel.h"

#include <gtest/gtest.h>

#include "music/drawing_voices.h"
#include "music/recognition.h"
#include "music/spelling.h"

namespace {

struct Cells {
  int32_t rootKey = -1, pattern = -1, inversion = -1, step1 = -1, step2 = -1, step3 = -1, rootPitch = -1, third = -1,
          fifth = -1, seventh = -1;
  NoteInfoCells Refs() {
    return {&rootKey, &pattern, &inversion, &step1, &step2, &step3, &rootPitch, &third, &fifth, &seventh};
  }
};

constexpr int kLeft = 685, kBottom = 703, kTallTop = 795, kLowTop = 765;

// The panel's texts as "text@dx,dy" relative to (left, bottom), large texts only.
std::vector<std::string> Body(bool minor, int count, int key, Cells& cells, int top = kLowTop) {
  std::vector<std::string> out;
  for (const PanelText& t : NoteInfoPanelTexts(minor, kLeft, kBottom, top, count, key, cells.Refs()))
    out.push_back(t.Text + "@" + std::to_string(t.X - kLeft) + "," + std::to_string(t.Y - kBottom) +
                  (t.Large ? "" : " small"));
  return out;
}

using Lines = std::vector<std::string>;

TEST(NoteInfoPanel, HeadingsOnlyOnTallPanels) {
  Cells cells;
  EXPECT_EQ(Body(false, 0, 0, cells), (Lines{"No Note Pattern@20,32"}));
  EXPECT_EQ(Body(false, 0, 0, cells, kTallTop), (Lines{"No Notes@10,72 small", "No Note Pattern@20,32"}));
  drawtest::SetVoicePitches({27});
  const Lines one = Body(false, 1, 0, cells, kTallTop);
  ASSERT_GE(one.size(), 3u);
  EXPECT_EQ(one[0], "Note Name:     Absolute Solfege  Relative@10,72 small");
  EXPECT_EQ(one[1], "               Syllable:         Solfege@10,56 small");
  EXPECT_EQ(one[2], "                                 Syllable:@10,40 small");
  EXPECT_EQ(Body(false, 5, 0, cells, kTallTop), Lines{});
  EXPECT_EQ(Body(false, -1, 0, cells, kTallTop), Lines{});
}

TEST(NoteInfoPanel, OneNoteNamesSolfegeAndDegree) {
  Cells cells;
  drawtest::SetVoicePitches({27});
  EXPECT_EQ(Body(false, 1, 0, cells),
            (Lines{"C4@20,32", "Do@175,32", "Scale degree 1@20,7", "(Tonic)@175,7", "(Do)@335,7"}));
  // D flat written as a flat in C: named in the flat key, degree from C's sharp table.
  drawtest::SetVoicePitches({28});
  PlayedVoices[1].DrawnStaffCode = PlayedVoices[1].StaffCode + 5;
  EXPECT_EQ(Body(false, 1, 0, cells),
            (Lines{"Db4@20,32", "Ra@175,32", "Scale degree #1@20,7", "@175,7", "(Di)@335,7"}));
  struct Case {
    int pitch;
    const char* name;
    const char* degree;
    const char* degreeName;
    const char* syllable;
  };
  const Case minorCases[] = {
      {36, "A4", "Scale degree 1", "(Tonic)", "(Do)"},
      {39, "C5", "Scale degree 3", "(Mediant)", "(Me)"},
      {35, "G#4", "Scale degree #7", "(Leading Tone)", "(Ti)"},
  };
  for (const Case& c : minorCases) {
    drawtest::SetVoicePitches({c.pitch});
    const Lines lines = Body(true, 1, 0, cells);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], std::string(c.name) + "@20,32");
    EXPECT_EQ(lines[2], std::string(c.degree) + "@20,7");
    EXPECT_EQ(lines[3], std::string(c.degreeName) + "@175,7");
    EXPECT_EQ(lines[4], std::string(c.syllable) + "@335,7");
  }
  // A flat-group key reads the flat degree table: Gb in Db major.
  drawtest::SetVoicePitches({33});
  const Lines flat = Body(false, 1, 2, cells);
  EXPECT_EQ(flat[0], "Gb4@20,32");
  EXPECT_EQ(flat[1], "Se@175,32");
  EXPECT_EQ(flat[2], "Scale degree 4@20,7");
  EXPECT_EQ(cells.pattern, -1) << "one note leaves the result cells alone";
}

// Voice written as a sharp (drawn lower) or a flat (drawn higher).
void WriteAs(int n, char accidental) {
  PlayedVoices[n].DrawnStaffCode = PlayedVoices[n].StaffCode + (accidental == '#' ? -5 : 5);
}

TEST(NoteInfoPanel, IntervalNames) {
  Cells cells;
  struct Case {
    int low, high;
    char lowAs, highAs;
    Lines lines;
  };
  const Case cases[] = {
      {27, 43, ' ', ' ', {"One octave plus a Major Third@20,32"}},
      {20, 38, ' ', ' ', {"One octave plus a Tritone@20,32", "          or an Augmented Fourth@20,7"}},
      {26, 32, ' ', ' ', {"Tritone or Diminished Fifth@20,32"}},
      {26, 56, ' ', ' ', {"Two Octaves plus a Tritone@20,32", "          or a Diminished Fifth@20,7"}},
      {28, 28, '#', 'b', {"Diminished Second@20,32"}},
      {28, 40, '#', 'b', {"Augmented Seventh@20,32"}},
      {28, 40, 'b', '#', {"Incorrect Accidental Combination@20,32"}},
      {28, 33, '#', 'b', {"Incorrect Accidental Combination@20,32"}},
      {27, 27, ' ', ' ', {"Perfect Unison@20,32"}},
      {27, 39, ' ', ' ', {"Perfect Octave@20,32"}},
      {27, 63, ' ', ' ', {"Three Octaves@20,32"}},
      {27, 28 + 12, ' ', '#', {"One octave plus an Augmented Unison@20,32"}},
      {27, 34 + 36, ' ', ' ', {"Three Octaves plus a Perfect Fifth@20,32"}},
      {3, 13 + 48, ' ', '#', {"Four Octaves plus an Augmented Sixth@20,32"}},
  };
  for (const Case& c : cases) {
    drawtest::SetVoicePitches({c.low, c.high});
    // PackActiveVoices keeps equal pitches in voice order.
    if (c.lowAs != ' ') WriteAs(1, c.lowAs);
    if (c.highAs != ' ') WriteAs(2, c.highAs);
    EXPECT_EQ(Body(false, 2, 0, cells), c.lines) << c.low << " " << c.high;
  }
  EXPECT_EQ(IntervalNameLines(3, 3 + 58, "C2", "A#6"), (Lines{"Four Octaves plus an Augmented Sixth"}));
  // Beyond six octaves nothing is named, but a wrong spelling is reported whatever the octaves.
  EXPECT_EQ(IntervalNameLines(3, 3 + 84 + 10, "C2", "A#9"), Lines{});
  EXPECT_EQ(IntervalNameLines(3, 3 + 96 + 1, "C2", "G10"), (Lines{"Incorrect Accidental Combination"}));
  EXPECT_EQ(IntervalNameLines(3, 3 + 55 + 12, "C2", "G8"), (Lines{"Five Octaves plus a Perfect Fifth"}));
}

TEST(NoteInfoPanel, TriadsAndSeventhsWithLabels) {
  Cells cells;
  drawtest::SetVoicePitches({31, 34, 39});  // E4 G4 C5
  EXPECT_EQ(Body(false, 3, 0, cells), (Lines{"C Major Triad@20,32", "1st Inversion  (I)@20,7"}));
  EXPECT_EQ(cells.pattern, 3);
  EXPECT_EQ(cells.inversion, 1);
  EXPECT_EQ(cells.rootPitch, 39);
  drawtest::SetVoicePitches({22, 26, 29, 32});  // G3 B3 D4 F4
  EXPECT_EQ(Body(false, 4, 0, cells), (Lines{"G Dominant 7th Chord@20,32", "Root Position  (V)@20,7"}));
  EXPECT_EQ(cells.pattern, 54);
  drawtest::SetVoicePitches({26, 29, 32});  // B D F: the diminished vii with its raised o
  EXPECT_EQ(Body(false, 3, 0, cells),
            (Lines{"B Diminished Triad@20,32", "Root Position  (vii  )@20,7", "o@196,19"}));
  // Notes that make no chord the panel names are said so in words, with
  // what the learner can change: the steps between them, or shared pitches.
  drawtest::SetVoicePitches({27, 31, 33});  // steps 4 and 2
  EXPECT_EQ(Body(false, 3, 0, cells),
            (Lines{"No triad in close position:@20,32", "steps of 4 and 2 half steps@20,7"}));
  drawtest::SetVoicePitches({27, 29, 31});  // steps 2 and 2
  EXPECT_EQ(Body(false, 3, 0, cells),
            (Lines{"No triad in close position:@20,32", "steps of 2 and 2 half steps@20,7"}));
  drawtest::SetVoicePitches({27, 28, 30, 32});  // steps 1 2 2
  EXPECT_EQ(Body(false, 4, 0, cells),
            (Lines{"No seventh chord in close position:@20,32", "steps of 1, 2 and 2 half steps@20,7"}));
  drawtest::SetVoicePitches({27, 30, 31, 33});  // steps 3 1 2
  EXPECT_EQ(Body(false, 4, 0, cells),
            (Lines{"No seventh chord in close position:@20,32", "steps of 3, 1 and 2 half steps@20,7"}));
  // The move-notes lesson starts every note on low E: checked unmoved, they
  // are one pitch, never "Unsupported Chord 0 and 0".
  drawtest::SetVoicePitches({7, 7, 7});
  EXPECT_EQ(Body(false, 3, 0, cells),
            (Lines{"These notes make no triad:@20,32", "all of them on one pitch@20,7"}));
  drawtest::SetVoicePitches({7, 7, 11});
  EXPECT_EQ(Body(false, 3, 0, cells),
            (Lines{"These notes make no triad:@20,32", "only two different pitches@20,7"}));
  drawtest::SetVoicePitches({7, 11, 11, 14});
  EXPECT_EQ(Body(false, 4, 0, cells),
            (Lines{"These notes make no seventh chord:@20,32", "only three different pitches@20,7"}));
  // The root is named in the panel's key: Db major in a flat key.
  drawtest::SetVoicePitches({28, 32, 35});
  EXPECT_EQ(Body(false, 3, 2, cells)[0], "Db Major Triad@20,32");
  // A root that is not the key's tonic is named as the staff writes it.
  struct Named {
    std::vector<int> pitches;
    int key;
    const char* name;
  } named[] = {
      {{25, 29, 32}, 0, "Bb Major Triad@20,32"},          // not "A# Major Triad"
      {{29, 32, 37}, 0, "Bb Major Triad@20,32"},          // first inversion: D F B flat
      {{32, 35, 39}, 0, "F Minor Triad@20,32"},
      {{28, 31, 34, 37}, 0, "C# Diminished 7th Chord@20,32"},
      {{30, 34, 37}, 0, "Eb Major Triad@20,32"},
      {{27, 30, 34}, 6, "C Minor Triad@20,32"},
      {{33, 37, 40}, 0, "F# Major Triad@20,32"},          // F# A# C# and Gb Bb Db tie: the key's name
  };
  for (const Named& n : named) {
    if (n.pitches.size() == 3)
      drawtest::SetVoicePitches({n.pitches[0], n.pitches[1], n.pitches[2]});
    else
      drawtest::SetVoicePitches({n.pitches[0], n.pitches[1], n.pitches[2], n.pitches[3]});
    EXPECT_EQ(Body(false, static_cast<int>(n.pitches.size()), n.key, cells)[0], n.name);
  }
}

// Every named row of the chord tables, built from its steps, is recognised
// with the row's inversion and quality (otherwise the panel stops the program).
TEST(NoteInfoPanel, EveryNamedChordAgreesWithTheRecognition) {
  const int named[] = {1,  2,  3,  4,  6,  7,  8,  10, 11, 13, 16, 18, 19, 22, 24, 25, 27, 28, 31, 33,
                       34, 36, 37, 38, 40, 41, 42, 43, 46, 47, 49, 50, 52, 53, 54, 55, 57, 58, 59, 60};
  for (int pattern : named) {
    const std::string text = StepPatternTable[pattern];
    std::vector<int> pitches = {20};
    for (std::size_t i = 2; i < text.size(); i += 2) pitches.push_back(pitches.back() + (text[i] - '0'));
    if (pitches.size() == 3)
      drawtest::SetVoicePitches({pitches[0], pitches[1], pitches[2]});
    else
      drawtest::SetVoicePitches({pitches[0], pitches[1], pitches[2], pitches[3]});
    Cells cells;
    const Lines lines = Body(false, static_cast<int>(pitches.size()), 0, cells);
    EXPECT_EQ(cells.pattern, pattern) << text;
    ASSERT_FALSE(lines.empty()) << text;
    EXPECT_TRUE(lines[0].find("Triad") != std::string::npos || lines[0].find("7th Chord") != std::string::npos ||
                lines[0].find("duplication") != std::string::npos)
        << text << ": " << lines[0];
    // The name begins with a spelling of the root: its letter and at most one accidental.
    static const int kNatural[7] = {0, 2, 3, 5, 7, 8, 10};  // A .. G from A
    ASSERT_TRUE(lines[0][0] >= 'A' && lines[0][0] <= 'G') << lines[0];
    const int accidental = lines[0][1] == '#' ? 1 : lines[0][1] == 'b' ? -1 : 0;
    EXPECT_EQ(((kNatural[lines[0][0] - 'A'] + accidental) % 12 + 12) % 12, cells.rootPitch % 12)
        << text << ": " << lines[0];
  }
}

}  // namespace
