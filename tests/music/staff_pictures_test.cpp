// What the notation routines draw, read back from the test window: chords on
// the grand staff with their key signatures, voices and step connectors, the
// points panel's flash and the note information panel. Pictures are saved
// under build/ for review (staff_*.png, points_panel_*.png, note_panel_*.png).
//
// The staff tests draw with small pictures made here, one plain shape and
// colour per role, so that each picture's place can be measured; the Images7
// test draws the same chords with the data folder's pictures.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "music/abc_reader.h"
#include "gui/picture.h"
#include "music/arrows.h"
#include "music/chord_player.h"
#include "music/drawing_voices.h"
#include "music/made_up_pictures.h"
#include "media/image_sets.h"
#include "music/note_panel.h"
#include "singing/pitch_graph.h"
#include "singing/block_analysis.h"
#include "singing/take_cells.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "music/generator.h"
#include "core/timer.h"
#include "music/pitch.h"
#include "music/points_panel.h"
#include "music/staff_drawing.h"
#include "music/voice_drawing.h"
#include "core/learner.h"
#include "media/image_sets.h"
#include "app/startup.h"
#include "support/test_environment.h"

namespace {
using guitest::Picture;
using namespace drawtest;

bool Is(const Picture& p, int x, int y, Rgb c, int tolerance = 3) {
  const unsigned char* q = p.At(x, y);
  return std::abs(q[0] - c.r) <= tolerance && std::abs(q[1] - c.g) <= tolerance && std::abs(q[2] - c.b) <= tolerance;
}

// A line along a whole-numbered x or y falls on either side of it.
bool OnLine(const Picture& p, int x, int y, Rgb c, int tolerance = 3) {
  for (int dy = -1; dy <= 0; ++dy)
    for (int dx = -1; dx <= 0; ++dx)
      if (Is(p, x + dx, y + dy, c, tolerance)) return true;
  return false;
}

// Centre of the pixels of one colour inside a box.
std::pair<double, double> Centroid(const Picture& p, int x1, int y1, int x2, int y2, Rgb c) {
  double sx = 0, sy = 0;
  int n = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x)
      if (Is(p, x, y, c)) sx += x + 0.5, sy += y + 0.5, ++n;
  return n ? std::pair{sx / n, sy / n} : std::pair{-1.0, -1.0};
}

std::string ReviewPath(const std::string& name) { return std::string(SONOPTRA_BUILD_DIR) + "/" + name + ".png"; }

struct StaffPictures : ::testing::Test {
  void SetUp() override {
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
    guitest::EnsureMappedWindow();
    InstallMadeUpPictures();
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_DEPTH_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    WobbleOffsetX = WobbleOffsetY = 0;
  }
  // The lesson staff with the key's signature; the key's accidentals set.
  static void Staff(int key) {
    CurrentKey = key;
    SetKeyAccidentals(key);
    DrawGrandStaffLines(1, 500, 0);
    DrawStaffClefs(1);
    DrawStaffKeySignature(1);
  }
  static void Chord(std::initializer_list<int> pitches, int x, int key) {
    drawtest::SetVoicePitches(pitches, x);
    SetKeyAccidentals(key);
    DrawVoicesOnStaff(false, key, 0, 0, 0);
  }
};

constexpr int kC4 = 27, kE4 = 31, kG4 = 34, kFs4 = 33, kAs4 = 37, kCs5 = 40;

TEST_F(StaffPictures, CMajorAndFSharpMajorInC) {
  Staff(0);
  Chord({kC4, kE4, kG4}, 250, 0);
  EXPECT_EQ(LiveVoices[1].DrawnStaffCode, 180);
  EXPECT_EQ(LiveVoices[3].DrawnStaffCode, 220);
  Chord({kFs4, kAs4, kCs5}, 370, 0);
  EXPECT_EQ(LiveVoices[1].DrawnStaffCode, 210);  // F sharp written in the F space
  testsupport::SaveWindowPng(ReviewPath("staff_chords_key0"));
  const Picture p = Picture::Read();
  // Heads on C4 (middle C ledger line, y 460), E4 (480) and G4 (500), colour kinds 0, 1, 2
  // (read beside the centre, where the voice's dot sits).
  EXPECT_TRUE(Is(p, 264, 460, kHeadColour[0]));
  EXPECT_TRUE(Is(p, 264, 480, kHeadColour[1]));
  EXPECT_TRUE(Is(p, 264, 500, kHeadColour[2]));
  EXPECT_TRUE(Is(p, 268, 460, {255, 128, 255})) << "the dot";
  // The middle C ledger line shows on both sides of its head.
  EXPECT_GT(p.Dark(254, 459, 259, 462), 0);
  EXPECT_GT(p.Dark(279, 459, 284, 462), 0);
  // F#, A#, C# on F4 (490), A4 (510), C5 (530), each with a sharp to its
  // left at written code + 281: the top one's centred at x - 5, the bottom
  // one's a column further left and the middle one's a column further still.
  EXPECT_TRUE(Is(p, 384, 490, kHeadColour[0]));
  EXPECT_TRUE(Is(p, 384, 510, kHeadColour[1]));
  EXPECT_TRUE(Is(p, 384, 530, kHeadColour[2]));
  EXPECT_TRUE(Is(p, 365, 531, kSharpColour));
  EXPECT_TRUE(Is(p, 365 - kAccidentalColumnWidth, 491, kSharpColour));
  EXPECT_TRUE(Is(p, 365 - 2 * kAccidentalColumnWidth, 511, kSharpColour));
  EXPECT_FALSE(Is(p, 365, 545, kSharpColour));
  EXPECT_GT(p.Near(320, 400, 372, 580, 220 / 255.f, 0, 0), 600);
  // C major needs no accidental and C has no signature.
  EXPECT_EQ(p.Near(230, 400, 252, 560, 220 / 255.f, 0, 0), 0);
  EXPECT_EQ(p.Near(100, 340, 200, 610, 0, 200 / 255.f, 50 / 255.f), 0);
  // Staff lines and the clefs.
  EXPECT_GT(p.Dark(300, 559, 340, 562), 30);
  EXPECT_GT(p.Dark(300, 359, 340, 362), 30);
  EXPECT_TRUE(Is(p, 44, 520, kClefColour));  // treble clef from (1, 445)
  EXPECT_TRUE(Is(p, 45, 410, kClefColour));  // bass clef from (10, 377.5)
}

TEST_F(StaffPictures, FSharpMajorAndCMajorInFSharp) {
  Staff(14);
  Chord({kFs4, kAs4, kCs5}, 250, 14);
  Chord({kC4, kE4, kG4}, 370, 14);
  testsupport::SaveWindowPng(ReviewPath("staff_chords_key14"));
  const Picture p = Picture::Read();
  // Key 14 draws the fourteenth signature picture (entry 13) at height 490, and again 140 lower.
  EXPECT_TRUE(Is(p, 150, 540, KeySignatureColour(13)));
  EXPECT_TRUE(Is(p, 150, 400, KeySignatureColour(13)));
  EXPECT_TRUE(Is(p, 180, 590, KeySignatureColour(13)));  // near the top right of the made-up box
  EXPECT_FALSE(Is(p, 150, 470, KeySignatureColour(13)));
  // The key's own chord: heads on F, A, C with no accidentals.
  EXPECT_TRUE(Is(p, 264, 490, kHeadColour[0]));
  EXPECT_TRUE(Is(p, 264, 510, kHeadColour[1]));
  EXPECT_TRUE(Is(p, 264, 530, kHeadColour[2]));
  EXPECT_EQ(p.Near(230, 400, 252, 600, 220 / 255.f, 0, 0), 0);
  EXPECT_EQ(p.Near(230, 400, 252, 600, 1, 140 / 255.f, 0), 0);
  // C, E and G are raised in F sharp major, so C major needs three naturals,
  // in three columns (G's nearest, then C's, then E's).
  EXPECT_TRUE(Is(p, 384, 460, kHeadColour[0]));
  EXPECT_TRUE(Is(p, 384, 480, kHeadColour[1]));
  EXPECT_TRUE(Is(p, 384, 500, kHeadColour[2]));
  EXPECT_TRUE(Is(p, 365, 501, kNaturalColour));
  EXPECT_TRUE(Is(p, 365 - kAccidentalColumnWidth, 461, kNaturalColour));
  EXPECT_TRUE(Is(p, 365 - 2 * kAccidentalColumnWidth, 481, kNaturalColour));
}

TEST_F(StaffPictures, KeySignaturePicturesByKey) {
  for (int key = 1; key < 15; ++key) {
    glClear(GL_COLOR_BUFFER_BIT);
    CurrentKey = key;
    DrawStaffKeySignature(600);
    const Picture p = Picture::Read();
    const KeySignaturePlace place = KeySignaturePlaces[key];
    const int expected = key == 13 ? 14 : key == 14 ? 13 : key;
    EXPECT_EQ(place.Picture, expected);
    EXPECT_TRUE(Is(p, 700 + 47, place.Height + 57, KeySignatureColour(expected))) << key;
    EXPECT_TRUE(Is(p, 700 + 47, place.Height + 57 - 140, KeySignatureColour(expected))) << key;
  }
}

TEST_F(StaffPictures, VoicesSkipsWobbleAndRoleColours) {
  drawtest::SetVoicePitches({kC4, kE4, kG4, 39}, 100);
  for (int n = 1; n <= 4; ++n) LiveVoices[n].X = 100 * n;
  for (int n = 1; n <= 4; ++n) LiveVoices[n].DrawnStaffCode = -1;
  LiveVoices[3].Sounding = 1;
  LiveVoices[3].X = 364;
  LiveVoices[3].DotKind = 2;
  WobbleOffsetX = 1;
  WobbleOffsetY = 1;
  SetKeyAccidentals(0);
  DrawVoicesOnStaff(false, 0, 2, 0, 0);
  Picture p = Picture::Read();
  EXPECT_EQ(LiveVoices[2].DrawnStaffCode, -1) << "a skipped voice is neither drawn nor stored";
  EXPECT_EQ(LiveVoices[1].DrawnStaffCode, 180);
  EXPECT_EQ(p.Near(190, 440, 260, 520, 0, 160 / 255.f, 0), 0);
  // Voice 3 sounds: its head moves by (-x, +y) of the wobble, its dot stays.
  const auto [hx, hy] = Centroid(p, 340, 480, 420, 520, kHeadColour[2]);
  EXPECT_NEAR(hx, 364 - 1 + 18, 0.6);
  EXPECT_NEAR(hy, 500 + 1, 0.6);
  EXPECT_TRUE(Is(p, 382, 500, {26, 128, 26}, 3)) << "the dot at the sounding place";

  // By chord role: E4 G4 C5 is a first-inversion C major, so its root (voice 3) is kind 0.
  glClear(GL_COLOR_BUFFER_BIT);
  WobbleOffsetX = WobbleOffsetY = 0;
  drawtest::SetVoicePitches({kE4, kG4, 39}, 300);
  DrawVoicesByChordRole(0);
  p = Picture::Read();
  EXPECT_TRUE(Is(p, 314, 530, kHeadColour[0]));
  EXPECT_TRUE(Is(p, 314, 480, kHeadColour[1]));
  EXPECT_TRUE(Is(p, 314, 500, kHeadColour[2]));
  int kinds[4];
  ChordRoleColourKinds(false, 1, kinds);
  EXPECT_EQ((std::vector<int>(kinds, kinds + 4)), (std::vector<int>{0, 1, 2, 3}));
  ChordRoleColourKinds(true, 2, kinds);
  EXPECT_EQ((std::vector<int>(kinds, kinds + 4)), (std::vector<int>{2, 0, 1, 3}));
}

TEST_F(StaffPictures, ChordsAreWrittenByRoleWhateverTheirRoot) {
  // C, E flat, G: in C and in D alike it is written by role, E flat on the E
  // line with a flat (in D not as D sharp on the D line: that is no minor chord).
  drawtest::SetVoicePitches({kC4, 30, kG4}, 200);
  for (const int32_t key : {0, 1}) {
    SCOPED_TRACE(key);
    glClear(GL_COLOR_BUFFER_BIT);
    SetKeyAccidentals(key);
    DrawVoicesOnStaff(false, key, 0, 0, 0);
    EXPECT_EQ(LiveVoices[2].DrawnStaffCode, 200);
    const Picture p = Picture::Read();
    EXPECT_TRUE(Is(p, 189, 475, kFlatColour));
    EXPECT_FALSE(Is(p, 189, 465, kSharpColour));
  }
}

// Two notes a second apart in one chord do not overlap: the upper head stands
// beside the lower one, a head's width to the right, as engraved chords are
// set (G7 in second inversion: F5 and G5; A3 and B3 below middle C). Only the
// note above the second moves; with voices spread apart nothing moves.
TEST_F(StaffPictures, TheUpperNoteOfASecondStandsBesideTheLowerOne) {
  struct Case {
    const char* name;
    std::vector<int> pitches;
    int key;
    int lower, upper;  // voice numbers of the second
  } cases[] = {
      {"G7 in second inversion", {41, 44, 46, 50}, 6, 2, 3},  // D5 F5 G5 B5: F5 and G5
      {"A3 and B3", {30, 24, 26}, 0, 2, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    glClear(GL_COLOR_BUFFER_BIT);
    Staff(c.key);
    if (c.pitches.size() == 4)
      drawtest::SetVoicePitches({c.pitches[0], c.pitches[1], c.pitches[2], c.pitches[3]}, 250);
    else
      drawtest::SetVoicePitches({c.pitches[0], c.pitches[1], c.pitches[2]}, 250);
    DrawVoicesOnStaff(false, c.key, 0, 0, 0);
    testsupport::SaveWindowPng(ReviewPath(std::string("staff_second_") + (c.key ? "g7" : "a3b3")));
    const Picture p = Picture::Read();
    const int lowerY = LiveVoices[c.lower].DrawnStaffCode + 280, upperY = LiveVoices[c.upper].DrawnStaffCode + 280;
    ASSERT_EQ(upperY - lowerY, 10);
    const Rgb lower = kHeadColour[c.lower - 1], upper = kHeadColour[c.upper - 1];
    // The lower head at the chord's place, the upper one a head's width right.
    const auto [lx, ly] = Centroid(p, 230, lowerY - 8, 320, lowerY + 8, lower);
    const auto [ux, uy] = Centroid(p, 230, upperY - 8, 320, upperY + 8, upper);
    EXPECT_NEAR(lx, 250 + 18, 1.0);
    EXPECT_NEAR(ux, 250 + 18 + kSecondHeadShift, 1.0);
    // No pixel of the upper head lies over the lower head's place.
    EXPECT_EQ(p.Count(258, upperY - 7, 278, upperY + 7,
                      [&](int r, int g, int b) { return r == upper.r && g == upper.g && b == upper.b; }),
              0);
    // The other notes stay in the column.
    for (int n = 1; n <= static_cast<int>(c.pitches.size()); ++n)
      if (n != c.upper) {
        EXPECT_TRUE(Is(p, 264, LiveVoices[n].DrawnStaffCode + 280, kHeadColour[n - 1])) << "voice " << n;
      }
  }
  // Spread voices stand apart already: none moves.
  glClear(GL_COLOR_BUFFER_BIT);
  drawtest::SetVoicePitches({24, 26}, 250);
  LiveVoices[2].X = 350;
  SetKeyAccidentals(0);
  DrawVoicesOnStaff(false, 0, 0, 0, 0);
  const Picture p = Picture::Read();
  EXPECT_TRUE(Is(p, 364, 170 + 280, kHeadColour[1]));
}

// A chord's accidentals stand in columns so that none touch: the highest,
// the lowest, the next highest ... each in the column nearest the notes that
// holds no accidental less than a sixth away (B diminished seventh in B
// major: a flat and two naturals within a fifth take three columns; two
// sharps an octave apart share the first).
TEST_F(StaffPictures, AChordsAccidentalsStandInColumnsThatDoNotTouch) {
  struct Accidental {
    int voice;
    Rgb colour;
    int column;
  };
  struct Case {
    const char* name;
    std::vector<int> pitches;
    int key;
    std::vector<Accidental> accidentals;
  } cases[] = {
      {"B diminished seventh", {26, 29, 32, 35}, 10,
       {{4, kFlatColour, 0}, {2, kNaturalColour, 1}, {3, kNaturalColour, 2}}},  // B D= F= Ab
      {"D sharp, F sharp, A sharp and D sharp", {30, 33, 37, 42}, 0,
       {{4, kSharpColour, 0}, {1, kSharpColour, 0}, {3, kSharpColour, 1}, {2, kSharpColour, 2}}},  // D# F# A# D#
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    glClear(GL_COLOR_BUFFER_BIT);
    Staff(c.key);
    drawtest::SetVoicePitches({c.pitches[0], c.pitches[1], c.pitches[2], c.pitches[3]}, 250);
    DrawVoicesOnStaff(false, c.key, 0, 0, 0);
    testsupport::SaveWindowPng(ReviewPath(std::string("staff_accidental_columns_key") + std::to_string(c.key)));
    const Picture p = Picture::Read();
    // A made-up accidental is a box 12 wide, right edge 4 left of the head's
    // picture: column k spans x 239 - 14 k .. 251 - 14 k.
    for (const Accidental& a : c.accidentals) {
      const int y = LiveVoices[a.voice].DrawnStaffCode + 281;
      const int right = 251 - kAccidentalColumnWidth * a.column;
      EXPECT_TRUE(Is(p, right - 6, y, a.colour)) << "voice " << a.voice << " in column " << a.column;
      EXPECT_FALSE(Is(p, right + 1, y, a.colour)) << "voice " << a.voice;
      EXPECT_FALSE(Is(p, right - 13, y, a.colour)) << "voice " << a.voice;
    }
    // Between the columns every row stays clear: no two accidentals touch.
    for (int column = 0; column < 3; ++column) {
      const int gap = 251 - kAccidentalColumnWidth * column - 14;
      EXPECT_EQ(p.Count(gap, 400, gap + 2, 600,
                        [](int r, int g, int b) {
                          return (r == 220 && g == 0 && b == 0) || (r == 0 && g == 120 && b == 255) ||
                                 (r == 255 && g == 140 && b == 0);
                        }),
                0)
          << "gap left of column " << column;
    }
  }
}

TEST_F(StaffPictures, PitchesAtXAndNoteAtPitchRestoreTheVoices) {
  drawtest::SetVoicePitches({kC4, kE4}, 100);
  const VoiceRecord live1 = LiveVoices[1], live3 = LiveVoices[3], played2 = PlayedVoices[2];
  DrawPitchesAtX(300, 0, 20, 24, 27, 31);  // only the two active voices appear
  Picture p = Picture::Read();
  EXPECT_TRUE(Is(p, 314, 420, kHeadColour[0]));  // F3: staff code 140
  EXPECT_TRUE(Is(p, 314, 440, kHeadColour[1]));  // A3: 160
  EXPECT_EQ(p.Near(300, 450, 340, 520, 0, 0, 200 / 255.f), 0);
  EXPECT_EQ(LiveVoices[1].Pitch, live1.Pitch);
  EXPECT_EQ(LiveVoices[1].StaffCode, live1.StaffCode);
  EXPECT_EQ(LiveVoices[3].Pitch, live3.Pitch);
  EXPECT_EQ(PlayedVoices[2].Pitch, played2.Pitch);
  EXPECT_EQ(PlayedVoices[2].Active, played2.Active);

  glClear(GL_COLOR_BUFFER_BIT);
  DrawNoteAtPitch(400, 0, kG4, 3);
  p = Picture::Read();
  EXPECT_TRUE(Is(p, 414, 500, kHeadColour[3])) << "a whole note of kind 3 has its own picture";
  EXPECT_EQ(LiveVoices[1].Pitch, live1.Pitch);
  EXPECT_EQ(LiveVoices[2].Active, 1);
  EXPECT_EQ(PlayedVoices[1].Pitch, kG4) << "the played voices keep the drawn copy";
}

TEST_F(StaffPictures, NotePicturesByLengthKindAndOpacity) {
  EXPECT_EQ(NoteTextureIndex(64, 3, 0), 27);
  EXPECT_EQ(NoteTextureIndex(16, 3, 0), -1);
  EXPECT_EQ(NoteTextureIndex(8, 1, 1), NoteTextureIndex(16, 1, 0));
  EXPECT_EQ(NoteTextureIndex(4, 2, 1), NoteTextureIndex(16, 2, 0));
  EXPECT_EQ(NoteTextureIndex(12, 0, 1), NoteTextureIndex(24, 0, 0));
  EXPECT_EQ(NoteTextureIndex(8, 0, 0), 6);
  EXPECT_EQ(NoteTextureIndex(5, 0, 0), 12);  // an unknown length uses the quarter note
  EXPECT_EQ(NoteTextureIndex(16, -1, 0), -1);
  EXPECT_EQ(AccidentalTextureIndex('_', 3), 3);
  EXPECT_EQ(AccidentalTextureIndex('=', 2), 8);
  EXPECT_EQ(AccidentalTextureIndex(' ', 0), -1);
  DrawNoteSprite(64, 1, 0, 100, 500, 100);
  DrawNoteSprite(64, 1, 0, 200, 500, 0);
  const Picture p = Picture::Read();
  EXPECT_TRUE(Is(p, 118, 480, kHeadColour[1]));
  EXPECT_TRUE(Is(p, 218, 480, {230, 230, 230})) << "opacity 0 leaves the background";
}

TEST_F(StaffPictures, StaffLinesBarLineAndColumnCover) {
  DrawGrandStaffLines(600, 1090, 1060);
  DrawGrandStaffLines(10, 300, 0);
  for (int n = 1; n <= 4; ++n) LiveVoices[n].Sounding = 0;
  DrawSoundingIcon(332);
  Picture p = Picture::Read();
  for (int y : {360, 380, 400, 420, 440, 480, 500, 520, 540, 560}) {
    EXPECT_TRUE(OnLine(p, 700, y, {0, 0, 0})) << y;
    EXPECT_TRUE(OnLine(p, 1089, y, {0, 0, 0})) << y;
    EXPECT_FALSE(OnLine(p, 1095, y, {0, 0, 0})) << y;
  }
  EXPECT_TRUE(OnLine(p, 1060, 470 + 50, {0, 0, 0}));
  EXPECT_TRUE(OnLine(p, 1060, 400, {0, 0, 0}));
  EXPECT_FALSE(OnLine(p, 1060, 460, {0, 0, 0})) << "no bar line between the staves";
  EXPECT_EQ(p.Dark(11, 450, 300, 470), 0) << "barX 0: no bar line";
  EXPECT_TRUE(Is(p, 340, 370, kCoverColour));
  // The made-up cover fills x 335..375, y 370..559 (pixel 375 lies outside) of the column's 330..380 by 365..564.
  EXPECT_TRUE(Is(p, 374, 555, kCoverColour));
  EXPECT_FALSE(Is(p, 375, 400, kCoverColour));
  EXPECT_FALSE(Is(p, 340, 369, kCoverColour));
  // While a voice sounds the cover takes the wobble.
  glClear(GL_COLOR_BUFFER_BIT);
  LiveVoices[2].Sounding = 1;
  WobbleOffsetX = 1;
  WobbleOffsetY = -1;
  DrawSoundingIcon(332);
  p = Picture::Read();
  EXPECT_TRUE(Is(p, 375, 400, kCoverColour));
  EXPECT_TRUE(Is(p, 340, 369, kCoverColour));
  LiveVoices[2].Sounding = 0;
}

TEST_F(StaffPictures, Arrows) {
  DrawLargeArrow(2, 100, 100, 100, 200, 3);
  DrawSmallArrow(1, 300, 300, 324, 300, 1);
  const Picture p = Picture::Read();
  EXPECT_TRUE(Is(p, 100, 150, {0, 255, 0}) || Is(p, 99, 150, {0, 255, 0}));
  EXPECT_TRUE(Is(p, 93, 183, {0, 255, 0}) || Is(p, 94, 183, {0, 255, 0})) << "left barb, half way to (87, 165)";
  EXPECT_TRUE(Is(p, 106, 183, {0, 255, 0}) || Is(p, 107, 183, {0, 255, 0}));
  EXPECT_TRUE(OnLine(p, 310, 300, {255, 0, 0}));
  EXPECT_TRUE(OnLine(p, 318, 302, {255, 0, 0}) || OnLine(p, 318, 303, {255, 0, 0}));
  GLfloat width = 0;
  glGetFloatv(GL_LINE_WIDTH, &width);
  EXPECT_EQ(width, 1.0f);
}

TEST_F(StaffPictures, StepConnectorsBetweenNeighbouringNotes) {
  drawtest::SetVoicePitches({kG4, kC4, kE4}, 100);  // voice 2 is the lowest
  glColor4f(0, 0, 0, 1);
  DrawChordStepConnectors(3);
  testsupport::SaveWindowPng(ReviewPath("staff_step_connectors"));
  const Picture p = Picture::Read();
  // The frame and the brackets: C4 (voice 2, green) to E4 (voice 3, light blue) at y 460..480,
  // E4 to G4 (voice 1, black) at 480..500.
  EXPECT_TRUE(OnLine(p, 557, 620, {0, 0, 255}));
  EXPECT_TRUE(OnLine(p, 585, 400, {0, 0, 255}));
  EXPECT_TRUE(OnLine(p, 548, 460, {0, 255, 0}));
  EXPECT_TRUE(OnLine(p, 548, 480, {153, 204, 255}));
  EXPECT_TRUE(OnLine(p, 548, 500, {0, 0, 0}));
  EXPECT_FALSE(OnLine(p, 548, 470, {0, 255, 0}));
  EXPECT_GT(p.Dark(563, 468, 575, 482), 5) << "the half-step count 4 at y 180 + 20 div 2 + 275";
  EXPECT_GT(p.Dark(563, 488, 575, 502), 5) << "and 3";
  EXPECT_GT(p.Near(528, 650, 570, 662, 0, 0, 1), 10) << "the caption, in the frame's colour";
}

TEST_F(StaffPictures, StepConnectorCountOutsideOneToFourStops) {
  // A forked child cannot go on with the parent's window; it starts afresh.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  drawtest::SetVoicePitches({kC4, kE4, kG4});
  EXPECT_EXIT(DrawChordStepConnectors(5), ::testing::ExitedWithCode(kStopConnectorCount % 250), "");
  EXPECT_EXIT(DrawChordStepConnectors(0), ::testing::ExitedWithCode(kStopConnectorCount % 250), "");
}

TEST_F(StaffPictures, PointsPanelFlashesRedGreenBlue) {
  PointsToEarn = 20;
  TriggerPointsHighlight(1);
  // The panel's teal goes light on the red and the blue fill and dark on
  // the green, so that its title reads on each.
  struct Shot {
    int drawsBefore;
    const char* name;
    Rgb fill;
    Rgb teal;
  };
  const Shot shots[] = {{0, "red", {204, 0, 0}, {191, 255, 255}},
                        {1, "green", {0, 204, 0}, {0, 51, 51}},
                        {26, "blue", {0, 0, 204}, {191, 255, 255}},
                        {51, "none", {230, 230, 230}, {0, 112, 112}}};
  int drawn = 0;
  for (const Shot& s : shots) {
    while (drawn < s.drawsBefore) {
      glClear(GL_COLOR_BUFFER_BIT);
      DrawPointsToEarn();
      ++drawn;
    }
    glClear(GL_COLOR_BUFFER_BIT);
    DrawPointsToEarn();
    ++drawn;
    testsupport::SaveWindowPng(ReviewPath(std::string("points_panel_") + s.name));
    const Picture p = Picture::Read();
    EXPECT_TRUE(Is(p, 1050, 580, s.fill)) << s.name;
    EXPECT_TRUE(Is(p, 925, 570, s.fill)) << s.name;
    EXPECT_TRUE(OnLine(p, 990, 620, s.teal)) << "the frame, " << s.name;
    const Rgb t = s.teal;
    EXPECT_GT(p.Count(930, 603, 1000, 616,
                      [t](int r, int g, int b) {
                        return std::abs(r - t.r) <= 3 && std::abs(g - t.g) <= 3 && std::abs(b - t.b) <= 3;
                      }),
              10)
        << "the title, " << s.name;
  }
  glClear(GL_COLOR_BUFFER_BIT);
  DrawPointsEarned(-7);
  const Picture p = Picture::Read();
  EXPECT_TRUE(Is(p, 1050, 580, {230, 230, 230}));
  EXPECT_GT(p.Count(985, 572, 1020, 595, [](int r, int g, int b) { return r < 3 && g == 112 && b == 112; }), 10);
}

TEST_F(StaffPictures, NoteInformationPanel) {
  int rootKey, pattern, inversion, s1, s2, s3, rootPitch, h3, h5, h7;
  drawtest::SetVoicePitches({kE4, kG4, 39});
  DrawNoteInfoPanel(1, false, 0, 620, 1005, 468, 560, 3, 0, rootKey, pattern, inversion, s1, s2, s3, rootPitch, h3,
                    h5, h7);
  drawtest::SetVoicePitches({kC4});
  DrawNoteInfoPanel(3, false, 0, 620, 1005, 200, 292, 1, 0, rootKey, pattern, inversion, s1, s2, s3, rootPitch, h3,
                    h5, h7);
  drawtest::SetVoicePitches({kC4, 43});
  DrawNoteInfoPanel(2, false, 0, 100, 480, 100, 162, 2, 0, rootKey, pattern, inversion, s1, s2, s3, rootPitch, h3,
                    h5, h7);
  testsupport::SaveWindowPng(ReviewPath("note_panel"));
  const Picture p = Picture::Read();
  EXPECT_EQ(pattern, 3);
  EXPECT_EQ(inversion, 1);
  GLfloat colour[4];
  glGetFloatv(GL_CURRENT_COLOR, colour);
  EXPECT_FLOAT_EQ(colour[3], 0.4f);
  EXPECT_FLOAT_EQ(colour[0], 0.0f);
  EXPECT_TRUE(Is(p, 1000, 472, {204, 0, 0}));
  EXPECT_TRUE(Is(p, 1000, 204, {255, 255, 0}));
  EXPECT_TRUE(Is(p, 470, 104, {0, 204, 0}));
  // The red panel writes in white, which reads on it (black does not).
  const auto white = [](int r, int g, int b) { return r > 240 && g > 240 && b > 240; };
  EXPECT_GT(p.Count(630, 538, 740, 552, white), 20) << "the heading of the tall panel";
  EXPECT_GT(p.Count(640, 500, 800, 522, white), 60) << "C Major Triad";
  EXPECT_GT(p.Count(640, 475, 800, 497, white), 60) << "the label";
  EXPECT_EQ(p.Dark(630, 475, 1000, 552), 0) << "no black text on the red panel";
  EXPECT_GT(p.Dark(120, 130, 400, 152), 60) << "the interval name";
  EXPECT_EQ(p.Dark(110, 160 - 4, 470, 162), 0) << "no heading on a 62-pixel panel";
}

// A sung A2 at 1000 ms: the curve's point lies on the note's head line at the
// note's x; the C sharp being sung since 1400 ms shows its sharp and the bar
// line before it; the hidden last note is covered.
TEST_F(StaffPictures, SingingScreenNotesCurveAndCursor) {
  PixelsPerMs = 0.0714f;
  ScoreStartX = 150;
  TimeSignatureX = 90;
  ScoreScrollOrigin = ScoreViewTime = SongStartTime = 0;
  VisibleSpanMs = 20000;
  SongTimeMs = 1500;
  MeterUnit = 4;
  MeterBeats = 3;
  LessonOptionsCells.Tempo = 60;
  CurrentKey = 0;
  LessonOptionsCells.BlindExercise = 0;
  LessonOptionsCells.PitchProgression = 1;
  LessonOptionsCells.PitchWithAmplitudeEnvelope = 0;
  NextTickDelay = 10;
  for (int i = 0; i < 4; ++i) SongNotes[i] = SongEvent{};
  NoteCount = 3;
  SongNotes[0].PlayedAt = 1000;
  SongNotes[0].StartMs = 1000;
  SongNotes[0].Letter = 'a';
  SongNotes[0].StaffCode = SongNotes[0].WrittenStaffCode = 90;
  SongNotes[0].Syllable = "1";
  SongNotes[1].StartMs = 2000;
  SongNotes[1].PlayedAt = 1400;
  SongNotes[1].Letter = 'c';
  SongNotes[1].StaffCode = 185;
  SongNotes[1].WrittenStaffCode = 180;
  SongNotes[1].LedgerCount = 1;
  SongNotes[1].LedgerStaffCode = 160;
  SongNotes[1].Mark = '^';
  SongNotes[1].ItemKind = 1;
  SongNotes[2].StartMs = 3000;
  SongNotes[2].Letter = 'e';
  SongNotes[2].Hidden = 1;
  SongNoteIndex = 1;
  SongBlockCounter = 0;
  BlockTimeMs[0] = 1000;
  BlockScoreX[0] = 0;
  BlockStaffPosition[0] = FrequencyToStaffPosition(110.0);
  BlockLevel[0] = 5;
  BlockPitchHit[0] = 2;
  OnsetTime[0] = 0;
  DrawSingingScreen(1500, 2, 0);
  testsupport::SaveWindowPng(ReviewPath("singing_screen"));
  Picture p = Picture::Read();
  EXPECT_TRUE(Is(p, 821, 370, {0, 140, 0})) << "the curve point at x 821.4, y 370";
  EXPECT_TRUE(Is(p, 835, 370, kHeadColour[1])) << "the sung note's head on the same line";
  EXPECT_TRUE(Is(p, 839, 370, {255, 128, 255})) << "its centre dot";
  // The current note at x 1400 * 0.0714 + 750 = 849.96.
  EXPECT_TRUE(Is(p, 853, 461, kSharpColour)) << "the current note's sharp";
  EXPECT_TRUE(Is(p, 864, 460, kHeadColour[0])) << "the C sharp on the middle C line";
  EXPECT_TRUE(OnLine(p, 847, 520, {255, 0, 255}) && OnLine(p, 847, 400, {255, 0, 255})) << "the current bar line";
  EXPECT_FALSE(OnLine(p, 847, 460, {255, 0, 255})) << "no bar line between the staves";
  EXPECT_TRUE(Is(p, 987, 465, kCoverColour)) << "the hidden note's cover";
  EXPECT_TRUE(OnLine(p, 857, 300, {102, 0, 255})) << "the time cursor";
  EXPECT_TRUE(Is(p, 720, 520, kMeterColour)) << "3/4 in the treble staff";
  EXPECT_TRUE(Is(p, 720, 400, kMeterColour)) << "and in the bass staff";
  EXPECT_GT(p.Dark(608, 606, 700, 622), 20) << "Tempo = 60";
  EXPECT_EQ(p.Dark(18, 626, 250, 642), 0);

  NextTickDelay = 0;
  LessonOptionsCells.BlindExercise = 1;
  DrawSingingScreen(1500, 2, 0);
  p = Picture::Read();
  EXPECT_GT(p.Dark(18, 626, 250, 642), 30) << "processor speed too slow";
  EXPECT_FALSE(Is(p, 835, 370, kHeadColour[1])) << "a blind exercise shows no notes";
  EXPECT_FALSE(Is(p, 853, 461, kSharpColour));
  EXPECT_TRUE(Is(p, 821, 370, {0, 140, 0})) << "but the curve";
  EXPECT_TRUE(OnLine(p, 847, 520, {255, 0, 255})) << "and the bar lines";
  EXPECT_TRUE(OnLine(p, 857, 600, {102, 0, 255})) << "the time cursor reaches y 610";

  // Under the points panel (x 920..1065, y 565..620) the cursor stops below it.
  DrawSingingScreen(2493, 2, 0);  // x 928
  p = Picture::Read();
  EXPECT_TRUE(OnLine(p, 928, 300, {102, 0, 255})) << "the time cursor at x 928";
  EXPECT_TRUE(OnLine(p, 928, 560, {102, 0, 255}));
  for (int y = 565; y <= 612; ++y) EXPECT_FALSE(OnLine(p, 928, y, {102, 0, 255})) << "at y " << y;
  LessonOptionsCells.BlindExercise = 0;
  LessonOptionsCells.PitchProgression = 0;
  glDisable(GL_DEPTH_TEST);
}

TEST_F(StaffPictures, ChordsWithTheImages7Pictures) {
  const std::string root = std::string(SONOPTRA_BUILD_DIR) + "/data/Quarvelt/Sonoptra/";
  if (!std::filesystem::exists(root + "images.prod/Images7")) SONOPTRA_MISSING() << "the data folder's Images7 is not built";
  DataFolder = root;
  for (int step = 187; step <= 302; ++step) LoadImages7Step(step);
  Staff(0);
  Chord({kC4, kE4, kG4}, 250, 0);
  Chord({kFs4, kAs4, kCs5}, 370, 0);
  testsupport::SaveWindowPng(ReviewPath("staff_images7_key0"));
  Picture p = Picture::Read();
  // Something of each head lies at its centre's line, and the sharps left of the F sharp chord.
  for (int y : {460, 480, 500}) EXPECT_GT(p.Count(262, y - 4, 274, y + 4, [](int r, int g, int b) { return r + g + b < 600; }), 10) << y;
  EXPECT_GT(p.Count(355, 497, 375, 565, [](int r, int g, int b) { return r + g + b < 600; }), 30);
  glClear(GL_COLOR_BUFFER_BIT);
  Staff(14);
  Chord({kFs4, kAs4, kCs5}, 250, 14);
  Chord({kC4, kE4, kG4}, 370, 14);
  testsupport::SaveWindowPng(ReviewPath("staff_images7_key14"));
  p = Picture::Read();
  EXPECT_GT(p.Count(101, 490, 196, 605, [](int r, int g, int b) { return r + g + b < 600; }), 50) << "key signature";
  EXPECT_GT(p.Count(101, 350, 196, 465, [](int r, int g, int b) { return r + g + b < 600; }), 50);
  for (int y : {490, 510, 530}) EXPECT_GT(p.Count(262, y - 4, 274, y + 4, [](int r, int g, int b) { return r + g + b < 600; }), 10) << y;
}

}  // namespace
