// The song symbols, the mascot sprites and the scope: the picture each
// routine chooses (tables), where it draws it (read back from the test
// window, drawn with one plain picture per table entry made here), and the
// data folder's own pictures drawn together for review
// (build/singing_symbols_images.png).
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "music/abc_reader.h"
#include "singing/lesson_loader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "gui/text_colours.h"
#include "gui/mascot.h"
#include "gui/picture.h"
#include "media/image_sets.h"
#include "media/texture_pack.h"
#include "singing/pitch_graph.h"
#include "music/staff_drawing.h"
#include "app/startup.h"
#include "core/timer.h"
#include "singing/block_analysis.h"
#include "singing/mascot_sprites.h"
#include "singing/pitch_detect.h"
#include "singing/scope.h"
#include "singing/staff_symbols.h"
#include "singing/take_cells.h"
#include "support/helpers.h"
#include "support/test_environment.h"

namespace {
using guitest::Picture;

// The expected entries lie three to a length, in rising order of length, with the variant as the
// offset: 16 starts at 12, so variant 1 gives 13, and 48 starts at 21, so variant 2 gives 23. A
// beamed short note takes the entry of the quarter or dotted quarter, whose start is 12 or 15. The
// combination 16 with variant 3 must give -1, as plain addition would run on into entry 15, which
// belongs to the dotted quarter.
TEST(StaffSymbolTables, NotePictureByLengthVariantAndBeam) {
  struct Case {
    int32_t length, variant, beamed, entry;
  };
  const Case cases[] = {
      {4, 0, 0, 0},    {8, 2, 0, 8},    {12, 1, 0, 10},  // short notes, unbeamed
      {8, 1, 1, 13},   {4, 0, 1, 12},                    // beamed: the quarter
      {6, 2, 1, 17},   {12, 0, 1, 15},                   // beamed dotted: the dotted quarter
      {16, 1, 1, 13},  {48, 2, 1, 23},                   // beam has no effect from 16 on
      {64, 3, 0, 27},  {64, 2, 0, 26},                   // only the whole note has variant 3
      {10, 2, 0, 14},  {16, 3, 0, -1}, {8, -1, 0, -1},   // odd length: quarter; no picture
  };
  for (const Case& c : cases)
    EXPECT_EQ(NoteTextureIndex(c.length, c.variant, c.beamed), c.entry) << c.length << " " << c.variant << " " << c.beamed;
}

// Rests use the same layout of three entries to a length, but an unknown length falls back to the
// eighth rest, starting at 6, where a note falls back to the quarter. For length 10 and variant 1
// that gives 7.
TEST(StaffSymbolTables, RestPictureAndDrop) {
  EXPECT_EQ(RestTextureIndex(4, 0), 0);
  EXPECT_EQ(RestTextureIndex(64, 2), 26);
  EXPECT_EQ(RestTextureIndex(10, 1), 7) << "a length not in the table: the eighth rest";
  EXPECT_EQ(RestTextureIndex(16, 3), -1);
  struct Case {
    int32_t length, y, drop;
  };
  // Heights ending in 5 are the odd steps here. They lower a half, dotted half or whole rest by
  // 10, leave the quarter and eighth alone, and make no difference to the sixteenth, which is
  // lowered by 12 at either height.
  const Case cases[] = {
      {32, 305, 10}, {32, 310, 0}, {48, 295, 10}, {64, 315, 10}, {64, 300, 0},  // long rests on odd steps
      {16, 305, 0},  {8, 305, 0},  {4, 310, 12},  {4, 305, 12},                 // short rests; the sixteenth
  };
  for (const Case& c : cases) EXPECT_EQ(RestSymbolDrop(c.length, c.y), c.drop) << c.length << " at " << c.y;
}

TEST(StaffSymbolTables, SignaturePictures) {
  struct Case {
    int32_t unit, beats, picture;
  };
  // The unit comes first in each row, though the failure message prints beats over unit. An
  // unknown unit gives picture 18 whatever the beats are, while a known unit with beats it has no
  // picture for gives -1, as for 7/4 and 10/8.
  const Case cases[] = {
      {2, 2, 0},  {2, 5, 2},   {2, 7, 2},   {2, 8, 2},  {2, 12, 5}, {4, 4, 8},  {4, 5, 19},
      {4, 8, 20}, {8, 5, 14},  {8, 12, 17}, {3, 4, 18}, {16, 3, 18}, {4, 7, -1}, {8, 10, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeSignaturePicture(c.unit, c.beats), c.picture) << c.beats << "/" << c.unit;
  // Keys 13 and 14 take each other's picture number, so the key must go through this table and
  // cannot serve as the texture index itself. The drawing test with key 13 expects picture 14 for
  // that reason.
  EXPECT_EQ(KeySignaturePlaces[13].Picture, 14);
  EXPECT_EQ(KeySignaturePlaces[14].Picture, 13);
  EXPECT_EQ(KeySignaturePlaces[1].Height, 487);
  EXPECT_EQ(KeySignaturePlaces[2].Height, 467);
}

TEST(MascotSprites, CountOffSwingsOutAndBack) {
  // Phases 0 to 11 give their own number and phases 12 to 23 give 23 minus the phase, so 11 shows
  // twice at the turn and 17 gives 6. On either side of that range the result is -1, no picture.
  const int32_t phase[] = {0, 5, 11, 12, 17, 23, 24, -1};
  const int32_t picture[] = {0, 5, 11, 11, 6, 0, -1, -1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(CountOffSpritePicture(phase[i]), picture[i]) << phase[i];
}

// The next note (1) is due at 5000 on the audio clock; the last started one is note 0.
void KickSong(char lastLetter, char nextLetter, int32_t nextTie) {
  // Both notes are reset first, so that no field from an earlier song or case can decide the pose.
  SongNotes[0] = SongEvent{};
  SongNotes[0].Letter = lastLetter;
  SongNotes[0].ScoreX = 30;
  SongNotes[1] = SongEvent{};
  SongNotes[1].Letter = nextLetter;
  SongNotes[1].TieState = nextTie;
  // 4000 in song time plus the start at 1000 makes the 5000 on the audio clock from which the
  // tests subtract.
  SongNotes[1].StartMs = 4000;
  SongStartTime = 1000;
  NoteTrackIndex = 1;
  SongBlockCounter = 30;
  LessonOptionsCells.RhythmKick = 1;
}

// The pose depends on how many blocks of 46.44 ms remain before the next note, counting a begun
// block as whole: 170 ms is 3.7 blocks and counts as four, 100 ms as three, 60 ms as two and 20 ms
// as one. Four and two give Kick, three gives KickPeak. Without a kick the last note's letter
// decides between Rest and Note. Tie states 2 and 3 bring no kick, nor does a coming rest.
TEST(MascotSprites, ConductingMascotKicksBeforeASungNote) {
  struct Case {
    const char* what;
    char last, next;
    int32_t tie, kick, dueIn;
    MascotAnimation shows;
  };
  const Case cases[] = {
      {"four blocks ahead", 'c', 'd', 0, 1, 170, MascotAnimation::Kick},
      {"three blocks ahead", 'c', 'd', 0, 1, 100, MascotAnimation::KickPeak},
      {"two blocks ahead", 'c', 'd', 1, 1, 60, MascotAnimation::Kick},
      {"the last block", 'c', 'd', 0, 1, 20, MascotAnimation::Note},
      {"not yet near", 'c', 'd', 0, 1, 200, MascotAnimation::Note},
      {"not yet near, after a rest", 'r', 'd', 0, 1, 200, MascotAnimation::Rest},
      {"a tied continuation", 'r', 'd', 2, 1, 100, MascotAnimation::Rest},
      {"the end of a tie", 'c', 'd', 3, 1, 100, MascotAnimation::Note},
      {"a rest coming", 'c', 'r', 0, 1, 100, MascotAnimation::Note},
      {"kick switched off", 'r', 'd', 0, 0, 100, MascotAnimation::Rest},
  };
  for (const Case& c : cases) {
    KickSong(c.last, c.next, c.tie);
    // This has to follow KickSong, which switches the kick on.
    LessonOptionsCells.RhythmKick = static_cast<uint8_t>(c.kick);
    AudioClock = 5000 - c.dueIn;
    EXPECT_EQ(ConductingMascotPose().Animation, c.shows) << c.what;
  }
}

// The picture number runs with the block counter in rounds of 27: 55 is two full rounds plus 1. A
// counter of -1, before the first block, must give 0 and not a negative index.
TEST(MascotSprites, ConductingMascotPictureAndPlace) {
  KickSong('c', 'd', 0);
  SongBlockCounter = -1;
  EXPECT_EQ(ConductingMascotPose().Picture, 0) << "at the song start";
  SongBlockCounter = 55;
  EXPECT_EQ(ConductingMascotPose().Picture, 1);
  // The cursor's place: the last started note's layout shift plus the clock, scaled.
  ScoreStartX = 177;
  AudioClock = 4000;
  ScoreScrollOrigin = 3000;
  PixelsPerMs = 0.25f;
  // The product is 1030 * 0.25 = 257.5, which nearbyint takes to the even 258 in the default
  // rounding mode, so Left is 267. The scale 0.25 is exact in a float, which lets the test compare
  // so closely.
  EXPECT_DOUBLE_EQ(ConductingMascotPose().Left, 177 - 168 + std::nearbyint((30 + 1000) * 0.25));
  NoteTrackIndex = 0;  // the first note coming: note 0 stands in for the last one
  EXPECT_DOUBLE_EQ(ConductingMascotPose().Left, 177 - 168 + std::nearbyint((30 + 1000) * 0.25));
}

TEST(Scope, FrequencyText) {
  struct Case {
    double hz;
    const char* text;
  };
  // From 10 up the number fills seven characters, padded on the left, as in 1000.00 or two blanks
  // and 55.50. Below 10 it fills eight. A third decimal does not show: 440.004 reads 440.00.
  const Case cases[] = {
      {440, "f= 440.00"},  {55.5, "f=  55.50"},  {1000, "f=1000.00"}, {1234.5, "f=1234.50"},
      {0, "f=    0.00"},   {5.25, "f=    0.25"},  {9.07, "f=    9.07"}, {10.5, "f=  10.50"},
      {99.99, "f=  99.99"}, {261.63, "f= 261.63"}, {440.004, "f= 440.00"},
  };
  for (const Case& c : cases) EXPECT_EQ(ScopeFrequencyText(c.hz), c.text) << c.hz;
}

TEST(Scope, PointHeightsAndTraceStart) {
  // The heights fit 32 plus the sample divided by 1024, cut towards zero. So 1023 stays at 32,
  // -1025 gives 31 and not 30, and the 16-bit extremes land on 63 and 0, the ends of a trace 64
  // high.
  const int16_t samples[] = {-1024, 1023, 32767, 0, -32768, -1025};
  const int32_t heights[] = {31, 32, 63, 32, 0, 31};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(ScopePointHeight(samples[i]), heights[i]) << samples[i];

  // The map holds one event kind per sample: 0 for none, 1 for a rising crossing, and other
  // numbers for other events. ScopeTraceStart first looks for a 1 and from there for the first
  // place holding ScopeTriggerKind.
  std::vector<int32_t> map(4097, 0);
  ScopeTriggerKind = 0;
  EXPECT_EQ(ScopeTraceStart(map.data()), 0) << "no rising crossing: from the window's start";
  EXPECT_EQ(ScopeTriggerKind, 0);
  for (int i = 0; i < 200; ++i) map[i] = 3;
  // The crossing at 120 lies inside a run of 3s that ends at 199. Kind 0 therefore has to pass
  // over the run to reach 200, kind 1 matches at the crossing itself, and kind 2 goes on to 300.
  map[120] = 1, map[300] = 2, map[1200] = 1;
  map[201] = 3;
  EXPECT_EQ(ScopeTraceStart(map.data()), 200) << "the first place after the crossing without an event";
  ScopeTriggerKind = 1;
  EXPECT_EQ(ScopeTraceStart(map.data()), 120);
  ScopeTriggerKind = 2;
  EXPECT_EQ(ScopeTraceStart(map.data()), 300);
  // No place holds a 4, so the search falls back to the crossing. The call also writes the global
  // kind, which is why the test reads it afterwards.
  ScopeTriggerKind = 4;
  EXPECT_EQ(ScopeTraceStart(map.data()), 120) << "no event of the kind: the crossing, and the kind becomes 1";
  EXPECT_EQ(ScopeTriggerKind, 1);
  // With the mark at 120 gone, the first crossing is at 1100, beyond the part searched for one, so
  // the trace starts at 0 as it did with an empty map.
  map[120] = 0;
  map[1100] = 1;
  ScopeTriggerKind = 0;
  EXPECT_EQ(ScopeTraceStart(map.data()), 0) << "crossings only past the first 1000 places";
}

// ---- Drawing ------------------------------------------------------------------------------

struct Rgb {
  unsigned char r, g, b;
};

// A w x h picture filled with one colour.
uint32_t SolidTexture(int w, int h, Rgb c) {
  // Needs a current GL context, and the caller takes over the texture name. Alpha is 255
  // throughout, so the picture covers what lies under it.
  std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4);
  for (std::size_t i = 0; i < px.size(); i += 4) px[i] = c.r, px[i + 1] = c.g, px[i + 2] = c.b, px[i + 3] = 255;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  // The default minifying filter wants mipmaps, and without them the texture would count as
  // incomplete. Nearest sampling also keeps the colour unmixed up to the border, which the exact
  // edge checks need.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return name;
}

// Makes a colour that tells which table and entry was drawn. Neighbouring entries differ by 7 in
// red, more than the tolerance of 3 in Is, and the sets differ by 30 in green. For the count-off
// entries from 100 up the red value wraps at 256: entry 109 gives 803, which becomes 35. They
// remain distinct from one another.
Rgb EntryColour(int set, int entry) { return {static_cast<unsigned char>(40 + 7 * entry), static_cast<unsigned char>(30 * set), 90}; }

// Made afresh for each test: the reset before the next test deletes the
// textures the picture tables hold.
void InstallPlainPictures() {
  uint32_t notes[28], rests[27], keys[15], meters[21], mascot[4][27], countOff[12];
  for (int e = 0; e < 28; ++e) notes[e] = SolidTexture(50, 67, EntryColour(1, e));
  for (int e = 0; e < 27; ++e) rests[e] = SolidTexture(50, 67, EntryColour(2, e));
  for (int e = 0; e < 15; ++e) keys[e] = SolidTexture(95, 115, EntryColour(3, e));
  for (int e = 0; e < 21; ++e) meters[e] = SolidTexture(60, 140, EntryColour(4, e));
  // Some pictures are drawn at another size than they have here, this one at 90 x 150.7. As each
  // is a single colour, the scaling changes its edges on the screen but no pixel value inside.
  const uint32_t treble = SolidTexture(86, 144, {200, 0, 0});
  const uint32_t bass = SolidTexture(70, 70, {0, 200, 0});
  const uint32_t cover = SolidTexture(50, 199, {0, 0, 200});
  for (int s = 0; s < 4; ++s)
    for (int k = 0; k < 27; ++k) mascot[s][k] = SolidTexture(190, 210, EntryColour(5 + s, k));
  for (int k = 0; k < 12; ++k) countOff[k] = SolidTexture(190, 211, EntryColour(0, 100 + k));
  for (int e = 0; e < 28; ++e) NoteTextures[e] = notes[e];
  for (int e = 0; e < 27; ++e) RestTextures[e] = rests[e];
  for (int e = 0; e < 15; ++e) KeySignatureTextures[e] = keys[e];
  for (int e = 0; e < 21; ++e) TimeSignatureTextures[e] = meters[e];
  TrebleClefTexture = treble;
  BassClefTexture = bass;
  ColumnCoverTextures[0] = cover;
  for (int k = 0; k < 27; ++k) {
    MascotNoteFrames[k] = mascot[0][k];
    MascotKickFrames[k] = mascot[1][k];
    MascotKickPeakFrames[k] = mascot[2][k];
    MascotRestFrames[k] = mascot[3][k];
  }
  for (int k = 0; k < 12; ++k) CountOffSpriteTextures[k] = countOff[k];
}

// The tolerance of 3 in each channel allows for rounding in the frame buffer.
bool Is(const Picture& p, int x, int y, Rgb c) {
  const unsigned char* q = p.At(x, y);
  return std::abs(q[0] - c.r) <= 3 && std::abs(q[1] - c.g) <= 3 && std::abs(q[2] - c.b) <= 3;
}

// True when the colour fills the box [x1, x2) x [y1, y2) and lies on no pixel
// of the one-pixel frame around it.
bool FillsExactly(const Picture& p, int x1, int y1, int x2, int y2, Rgb c) {
  // Twelve samples stand for the whole box: the four corner pixels inside must have the colour,
  // and the eight pixels just across an edge from them must not. For x from 20 to 110 the columns
  // 20 and 109 are inside, 19 and 110 outside. The upper limits are therefore one past the last
  // pixel.
  for (int x : {x1, x2 - 1})
    for (int y : {y1, y2 - 1})
      if (!Is(p, x, y, c)) return false;
  for (int x : {x1 - 1, x2})
    for (int y : {y1, y2 - 1})
      if (Is(p, x, y, c)) return false;
  for (int y : {y1 - 1, y2})
    for (int x : {x1, x2 - 1})
      if (Is(p, x, y, c)) return false;
  return true;
}

std::string ReviewPath(const std::string& name) { return std::string(SONOPTRA_BUILD_DIR) + "/" + name + ".png"; }

// Gives each drawing test a cleared window and the plain pictures. The window comes first because
// making textures needs its GL context.
struct SymbolDrawing : ::testing::Test {
  void SetUp() override {
    if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
    guitest::EnsureMappedWindow();
    InstallPlainPictures();
    // With these tests off, later drawing covers earlier drawing, whatever depth or state a
    // previous test left behind.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_ALPHA_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
  }
};

TEST_F(SymbolDrawing, StaffFurnitureAtItsPlaces) {
  // Key 13 goes through the swapped table entry, so picture 14 is the one to look for.
  CurrentKey = 13;
  MeterUnit = 4;
  MeterBeats = 5;
  TimeSignatureX = 300;
  DrawScoreStaffLines();
  DrawClefs();
  DrawKeySignature();
  DrawTimeSignature();
  testsupport::SaveWindowPng(ReviewPath("singing_symbols_furniture"));
  const Picture p = Picture::Read();
  // The treble clef 90 x 150.7 from (20, 445); the bass clef over it, 70 x 70 from (29, 377.5).
  EXPECT_TRUE(FillsExactly(p, 20, 445, 110, 596, {200, 0, 0}));
  // The bass clef's lower and upper edges fall on half pixels, 377.5 and 447.5, so the samples
  // keep a pixel inside them. Its columns 29 to 98 miss the treble clef's corners at 20 and 109,
  // so the overlap does not disturb the check before this one.
  for (auto [x, y] : {std::pair{29, 379}, {98, 379}, {29, 446}, {98, 446}}) EXPECT_TRUE(Is(p, x, y, {0, 200, 0})) << x << "," << y;
  for (auto [x, y] : {std::pair{28, 400}, {99, 400}, {60, 376}}) EXPECT_FALSE(Is(p, x, y, {0, 200, 0})) << x << "," << y;
  // Cb: picture 14 at (100, 470), and 140 lower.
  EXPECT_TRUE(FillsExactly(p, 100, 470, 195, 585, EntryColour(3, 14)));
  EXPECT_TRUE(FillsExactly(p, 100, 330, 195, 445, EntryColour(3, 14)));
  // 5/4: picture 19 over the treble staff (450..590) and over the bass staff (330..470).
  EXPECT_TRUE(FillsExactly(p, 300, 330, 360, 590, EntryColour(4, 19)));
  // Staff lines across the window.
  for (int y : {360, 380, 400, 420, 440, 480, 500, 520, 540, 560}) {
    // The first strip lies left of the clefs, which start at 20, and the second far to the right,
    // so together they show that the lines run past the furniture. The height 460 between the two
    // staves is not in the list: a line there is a ledger line.
    EXPECT_GT(p.Dark(2, y - 1, 19, y + 1), 15) << y;
    EXPECT_GT(p.Dark(1000, y - 1, 1120, y + 1), 110) << y;
    EXPECT_EQ(p.Dark(1000, y + 3, 1120, y + 8), 0) << y;
  }

  glClear(GL_COLOR_BUFFER_BIT);
  // The beats are still 5, but with unit 16 they no longer matter. The key picture is looked for
  // in each of its fifteen colours, so a wrong signature would be found as well as the right one.
  CurrentKey = 0;
  MeterUnit = 16;
  DrawKeySignature();
  DrawTimeSignature();
  const Picture q = Picture::Read();
  for (int e = 0; e < 15; ++e) EXPECT_EQ(q.Near(90, 300, 200, 600, EntryColour(3, e).r / 255.f, EntryColour(3, e).g / 255.f, 90 / 255.f), 0) << "key 0 draws no signature";
  EXPECT_TRUE(Is(q, 330, 500, EntryColour(4, 18))) << "any other beat unit: picture 18";
}

TEST_F(SymbolDrawing, NotesRestsLedgerLinesCoverAndDot) {
  // The symbols stand about 100 apart, so that each box and the pixels around it can be read
  // without touching a neighbour.
  DrawNoteSymbol(8, 1, 1, 100, 400);     // beamed eighth: the quarter in variant 1 (entry 13)
  DrawNoteSymbol(64, 3, 0, 200, 400);    // the whole note in variant 3 (entry 27)
  DrawNoteSymbol(16, 3, 0, 700, 400);    // no picture
  DrawRestSymbol(32, 300, 305, 0);       // half rest on an odd step: 10 lower
  DrawRestSymbol(32, 400, 310, 1);
  DrawRestSymbol(4, 500, 310, 2);        // sixteenth rest: 12 lower
  DrawRestSymbol(10, 600, 310, 0);       // unknown length: the eighth rest
  DrawLedgerLines(2, 800, 460);
  DrawLedgerLines(-1, 800, 600);
  DrawNoteCover(900);
  DrawNoteCentreDot(1000, 400);
  testsupport::SaveWindowPng(ReviewPath("singing_symbols_notes"));
  const Picture p = Picture::Read();
  // A note picture starts 2 left of x and 34 below y, so (100, 400) gives the corner (98, 366).
  EXPECT_TRUE(FillsExactly(p, 98, 366, 148, 433, EntryColour(1, 13)));
  EXPECT_TRUE(FillsExactly(p, 198, 366, 248, 433, EntryColour(1, 27)));
  EXPECT_EQ(p.Count(690, 350, 760, 450, [](int r, int g, int b) { return r + g + b < 600; }), 0);
  // Rest pictures start 33 below y before any drop: 305 - 33 - 10 = 262. The next two follow the
  // same sum, 310 - 33 = 277 and 310 - 33 - 12 = 265.
  EXPECT_TRUE(FillsExactly(p, 298, 262, 348, 329, EntryColour(2, 18)));
  EXPECT_TRUE(FillsExactly(p, 398, 277, 448, 344, EntryColour(2, 19)));
  EXPECT_TRUE(FillsExactly(p, 498, 265, 548, 332, EntryColour(2, 2)));
  EXPECT_TRUE(FillsExactly(p, 598, 277, 648, 344, EntryColour(2, 6)));
  // Ledger lines at 460 and 480, 30 long from x + 4; none for a negative count.
  for (int y : {460, 480}) {
    EXPECT_GT(p.Dark(806, y - 1, 832, y + 1), 20) << y;
    EXPECT_EQ(p.Dark(790, y - 1, 803, y + 1), 0) << y;
    EXPECT_EQ(p.Dark(836, y - 1, 850, y + 1), 0) << y;
  }
  // The lines are counted upwards from the given height, 20 apart, so nothing may lie below 460.
  EXPECT_EQ(p.Dark(790, 440, 850, 455), 0);
  EXPECT_EQ(p.Dark(790, 590, 850, 610), 0);
  EXPECT_TRUE(FillsExactly(p, 898, 365, 948, 564, {0, 0, 200}));
  // The dot falls to the right of x and 20 below y. This is the place of the note head in the
  // picture, so a note's y is not the height of its head.
  EXPECT_TRUE(Is(p, 1018, 380, {255, 128, 255}));
  EXPECT_FALSE(Is(p, 1018, 385, {255, 128, 255}));
  // The song symbols leave texturing, the alpha test and culling off.
  EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
  EXPECT_FALSE(glIsEnabled(GL_ALPHA_TEST));
  EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

TEST_F(SymbolDrawing, MascotAndCountOffSprites) {
  KickSong('c', 'd', 0);
  LessonOptionsCells.ShowMascot = 1;
  ScoreStartX = 177;
  ScoreScrollOrigin = 4000;
  PixelsPerMs = 0.2f;
  // At 100 ms before the note the pose is KickPeak, whose pictures were made with set 7. The
  // counter 29 is one round of 27 plus 2.
  AudioClock = 5000 - 100;  // kick peak
  SongBlockCounter = 29;    // picture 2
  DrawConductingMascot();
  // Here the sum is 9 + 930 * 0.2 = 195, so the mascot covers the columns 195 to 384.
  const int left = 177 - 168 + static_cast<int>(std::nearbyint((30 + 900) * 0.2));
  CountOffBeat = 3;
  // Phase 14 is on the way back, 23 - 14 = 9, and the count-off pictures were coloured from entry
  // 100 on, hence 109 below.
  DrawCountOffSprite(14);  // picture 9
  DrawMascotFrame(40);     // the idle cat's picture 2, not installed here: nothing
  testsupport::SaveWindowPng(ReviewPath("singing_symbols_sprites"));
  Picture p = Picture::Read();
  EXPECT_TRUE(FillsExactly(p, left, 90, left + 190, 300, EntryColour(7, 2)));
  // The count-off conductor 190 x 210 left of the score's origin, its beat above it.
  EXPECT_TRUE(Is(p, 1, 91, EntryColour(0, 109)));
  // The sprite's right edge is near 177 and its width is 190, so its left part falls outside the
  // window. FillsExactly cannot be used on it, and single samples stand on each side of the three
  // visible edges.
  EXPECT_FALSE(Is(p, 1, 89, EntryColour(0, 109)));
  EXPECT_FALSE(Is(p, 1, 301, EntryColour(0, 109)));
  EXPECT_FALSE(Is(p, 178, 200, EntryColour(0, 109)));
  EXPECT_TRUE(Is(p, 176, 299, EntryColour(0, 109)));
  EXPECT_GT(p.Dark(80, 278, 100, 300), 10) << "the beat number";

  glClear(GL_COLOR_BUFFER_BIT);
  LessonOptionsCells.ShowMascot = 0;
  DrawConductingMascot();
  p = Picture::Read();
  EXPECT_EQ(p.Dark(0, 0, 1124, 775), 0);
  // Grey pixels do not count, so the background may have any grey shade while a coloured sprite
  // would be found.
  EXPECT_EQ(p.Count(0, 80, 1124, 320, [](int r, int g, int b) { return !(r == g && g == b); }), 0) << "mascot switched off";
  LessonOptionsCells.ShowMascot = 1;
}

TEST_F(SymbolDrawing, ScopeTraceBaselineAndFrequency) {
  // A tone of period 100 whose rising crossings the map marks.
  for (int i = 0; i < kPitchWindowSize; ++i) {
    // The sine rises through zero at 0, 100 and so on and falls through it at 50, 150 and so on;
    // the map below marks these places as kinds 1 and 2. The amplitude 20000 stays within 16 bits.
    SmoothedWindow[i] = static_cast<int16_t>(20000 * std::sin(2 * M_PI * i / 100.0));
    PitchDetection.PitchEventMap[i] = i % 100 == 0 ? 1 : i % 100 == 50 ? 2 : 0;
  }
  ScopeTriggerKind = 1;
  SongBlockCounter = 3;
  // The frequency shown belongs to the current block, so this index has to match SongBlockCounter.
  BlockFrequency[3] = 441;
  LessonOptionsCells.Scope = 0;
  DrawScope();
  Picture p = Picture::Read();
  EXPECT_EQ(p.Count(140, 0, 460, 70, [](int r, int g, int b) { return !(r == g && g == b); }), 0) << "Scope off";
  LessonOptionsCells.Scope = 1;
  DrawScope();
  testsupport::SaveWindowPng(ReviewPath("singing_symbols_scope"));
  p = Picture::Read();
  const Rgb trace = {153, 128, 77};
  // Starts at a rising crossing (height 32), peaks 25 samples later at 32 + 19.
  EXPECT_TRUE(Is(p, 150, 32, trace) || Is(p, 150, 31, trace));
  // One sample takes one pixel from x = 150, so the peak at sample 25 is at 175. Its height is 32
  // + 20000 / 1024, cut to 51, and the trough 50 samples later is at 32 - 19 = 13. The
  // neighbouring rows allow for how a line is rasterised.
  EXPECT_TRUE(Is(p, 175, 51, trace) || Is(p, 175, 50, trace));
  EXPECT_TRUE(Is(p, 225, 13, trace) || Is(p, 225, 12, trace) || Is(p, 225, 14, trace));
  EXPECT_EQ(p.Count(452, 0, 1124, 70, [&](int r, int g, int b) { return Is(p, 0, 0, {0, 0, 0}) && r == trace.r && g == trace.g && b == trace.b; }), 0);
  const TextColour m = kScopeMagenta;
  EXPECT_GT(p.Near(440, 31, 454, 33, m.r, m.g, m.b), 5) << "the baseline reaches 454";
  EXPECT_GT(p.Near(364, 8, 460, 26, m.r, m.g, m.b), 40) << "the frequency text";
  LessonOptionsCells.Scope = 0;
}

// Uses the real pictures, so the checks ask for a minimum of ink in each place and not for exact
// colours or edges.
TEST_F(SymbolDrawing, TheDataFolderPicturesTogether) {
  const std::string root = std::string(SONOPTRA_BUILD_DIR) + "/data/Quarvelt/Sonoptra/";
  if (!std::filesystem::exists(root + "images.prod/Images6")) SONOPTRA_MISSING() << "the data folder's pictures are not built";
  DataFolder = root;
  for (int step = 4; step <= 85; ++step) LoadImages6Step(step);
  for (int step = 87; step <= 185; ++step) LoadImages6MoreStep(step);
  for (int step = 187; step <= 302; ++step) LoadImages7Step(step);
  // The frames are read between opening and closing the pack. Each is 230 x 100, which is also the
  // size of the box counted for the idle cat at the end.
  OpenTexturePack(root + "images.prod/Images8");
  for (uint32_t& frame : MascotFrames) frame = LoadPackedTexture(230, 100, 0);
  CloseTexturePack();

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // The depth buffer has to be cleared along with the colours, because with GL_LESS old depths
  // would hide the new drawing.
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  CurrentKey = 11;
  MeterUnit = 4;
  MeterBeats = 3;
  ScoreStartX = 177;
  TimeSignatureX = 117;
  DrawScoreStaffLines();
  DrawClefs();
  DrawKeySignature();
  DrawTimeSignature();
  const int lengths[] = {4, 8, 12, 16, 24, 32, 48, 64};
  for (int i = 0; i < 8; ++i) {
    // Each column has a note and a rest of one length. The index modulo 3 picks the variant and
    // also moves the note up by 0, 10 or 20, so the checks below use boxes tall enough for all
    // three heights.
    const int x = 230 + 60 * i, y = 300 + 200 + 10 * (i % 3);
    DrawNoteSymbol(lengths[i], i % 3, 0, x, y);
    DrawNoteCentreDot(x, y);
    DrawRestSymbol(lengths[i], x, 400, i % 3);
  }
  DrawLedgerLines(1, 710, 460);
  DrawNoteSymbol(16, 1, 0, 710, 480);
  DrawLedgerLines(2, 770, 580);
  DrawNoteSymbol(64, 3, 0, 770, 620);
  DrawNoteCover(850);
  // The cat kicking before a note, the count-off conductor and the idle cat.
  KickSong('c', 'd', 0);
  LessonOptionsCells.ShowMascot = 1;
  ScoreScrollOrigin = 4000;
  PixelsPerMs = 0.5f;
  // At 170 ms, four blocks ahead, the pose is Kick. Its left edge is 9 + (30 + 830) * 0.5 = 439.
  AudioClock = 5000 - 170;
  SongBlockCounter = 10;
  // From here on the sprites are drawn over the staff in call order, without regard to depth.
  glDisable(GL_DEPTH_TEST);
  DrawConductingMascot();
  CountOffBeat = 2;
  // The conductor's own place is at the window's left edge, where the idle cat is drawn too. The
  // shift moves it clear, and the pop keeps the shift from reaching the cat and the scope.
  glPushMatrix();
  glTranslated(900, 300, 0);
  DrawCountOffSprite(6);
  glPopMatrix();
  DrawMascotFrame(7);
  for (int i = 0; i < kPitchWindowSize; ++i) {
    // A tone with its octave, giving a less regular trace than a plain sine. The two amplitudes
    // add up to 16000 at most, so the cast cannot overflow.
    SmoothedWindow[i] = static_cast<int16_t>(12000 * std::sin(2 * M_PI * i / 100.2) + 4000 * std::sin(2 * M_PI * i / 50.1));
    PitchDetection.PitchEventMap[i] = i % 100 == 7 ? 1 : 0;
  }
  LessonOptionsCells.Scope = 1;
  BlockFrequency[10] = 440.12;
  DrawScope();
  LessonOptionsCells.Scope = 0;
  // A failed save ends the test at this point, before the pixel counts.
  ASSERT_TRUE(testsupport::SaveWindowPng(ReviewPath("singing_symbols_images")));
  const Picture p = Picture::Read();
  // Ink is a channel sum under 600, where white has 765, so faint edge pixels are left out.
  auto inked = [](int r, int g, int b) { return r + g + b < 600; };
  EXPECT_GT(p.Count(20, 445, 110, 595, inked), 300) << "treble clef";
  EXPECT_GT(p.Count(100, 470, 195, 585, inked), 50) << "key signature";
  EXPECT_GT(p.Count(117, 450, 177, 590, inked), 100) << "time signature";
  // The boxes follow the note places: x starts 2 left of 230 + 60 * i and is 50 wide, and y starts
  // at 500 - 34 = 466.
  for (int i = 0; i < 8; ++i) EXPECT_GT(p.Count(228 + 60 * i, 466, 278 + 60 * i, 545, inked), 40) << "note " << i;
  EXPECT_GT(p.Count(60, 100, 290, 200, inked), 500) << "the idle cat";
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_DEPTH_TEST);
}

}  // namespace
