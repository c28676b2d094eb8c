// The built picture packs: each reads back with exactly the pictures the
// program asks for, and the pictures sit where the staff drawing expects them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#include "pack_reader.h"
#include "support/helpers.h"

namespace {

using packtest::Picture;
using packtest::Size;

std::string PackPath(const std::string& name) {
  return testsupport::BuiltDataRoot() + "/Quarvelt/Sonoptra/images.prod/" + name;
}

std::vector<Size> Repeat(std::vector<Size> list, int count, Size s) {
  for (int i = 0; i < count; ++i) list.push_back(s);
  return list;
}

std::vector<Size> ExpectedSizes(const std::string& pack) {
  std::vector<Size> s;
  if (pack == "Images6") {
    s = Repeat(s, 81 + 81 + 1, {190, 210});
    s = Repeat(s, 12, {190, 211});
  } else if (pack == "Images7") {
    s = {{86, 144}, {70, 70}};
    s = Repeat(s, 15, {95, 115});
    s = Repeat(s, 21, {60, 140});
    s = Repeat(s, 4 + 21 + 27 + 3, {50, 67});  // notes 0-3 and 6-26, rests, beamed stems
    s = Repeat(s, 3, {73, 30});
    s = Repeat(s, 15, {20, 28});
    s = Repeat(s, 2, {50, 199});
    s = Repeat(s, 1, {50, 67});  // the whole note in the fourth colour
  } else if (pack == "Images8") {
    s = Repeat(s, 38, {230, 100});
  } else if (pack == "Images9") {
    s = Repeat(s, 13, {119, 82});
  } else if (pack == "Images25" || pack == "Images29") {
    s = Repeat(s, 9, {1024, 1024});
  } else if (pack == "Images10") {
    s = Repeat(s, 15, {1024, 1024});
    s = Repeat(s, 1, {512, 1024});
  } else if (pack == "Images28") {
    s = Repeat(s, 34, {1024, 1024});
  } else if (pack == "Images31") {
    s = Repeat(s, 2, {1024, 1024});
    s = Repeat(s, 1, {512, 1024});
  } else if (pack == "Images32") {
    s = Repeat(s, 3, {1024, 1024});
  } else if (pack == "Images14") {
    s = Repeat(s, 3, {190, 210});
  } else if (pack == "Images22") {
    s = Repeat(s, 24, {1024, 1024});
  } else if (pack == "Images26") {
    s = Repeat(s, 53, {1024, 1024});
  } else if (pack == "Images17") {
    s = Repeat(s, 1, {1024, 512});
  } else if (pack == "Images18" || pack == "Images23") {
    s = Repeat(s, 1, {1024, 1024});
  } else if (pack == "Images19") {
    s = Repeat(s, 7, {1024, 1024});
  } else if (pack == "Images20") {
    s = Repeat(s, 9, {512, 512});
  } else if (pack == "Images21") {
    s = Repeat(s, 11, {1024, 1024});
  } else if (pack == "Images24") {
    s = Repeat(s, 73, {1024, 1024});
  } else if (pack == "Images30") {
    s = Repeat(s, 10, {1024, 1024});
  } else if (pack == "Images1") {
    s = Repeat(s, 46, {190, 210});
  } else if (pack == "Images11") {
    s = Repeat(s, 2, {250, 226});
  } else if (pack == "Images12" || pack == "Images13" || pack == "Images15" || pack == "Images35" ||
             pack == "Images16") {
    const int count = pack == "Images12" ? 52 : pack == "Images13" ? 1 : pack == "Images15" ? 29 : pack == "Images35" ? 7 : 21;
    s = Repeat(s, count, {512, 512});
  } else if (pack == "Images27") {
    s = {{415, 147}};
    s = Repeat(s, 30, {190, 210});
    s = Repeat(s, 1, {152, 207});
    s = Repeat(s, 1, {124, 95});
    s = Repeat(s, 1, {217, 436});
    s = Repeat(s, 1, {193, 59});
    s = Repeat(s, 1, {152, 207});
    s = Repeat(s, 1, {85, 82});
  }
  return s;
}

std::vector<Picture> LoadPack(const std::string& name) {
  std::ifstream in(PackPath(name), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  std::vector<Picture> pictures;
  std::string why;
  EXPECT_TRUE(in.good() || in.eof()) << PackPath(name) << " missing: build target sonoptra_data_folder";
  EXPECT_TRUE(packtest::ReadPack(bytes.str(), ExpectedSizes(name), pictures, why)) << name << ": " << why;
  return pictures;
}

TEST(PicturePacks, EveryPackReadsBackWithItsPictures) {
  const struct {
    const char* name;
    size_t count;
  } packs[] = {{"Images6", 175}, {"Images7", 114}, {"Images8", 38},  {"Images9", 13},  {"Images25", 9},
               {"Images29", 9},  {"Images10", 16}, {"Images28", 34}, {"Images31", 3},  {"Images32", 3},
               {"Images14", 3},  {"Images22", 24}, {"Images26", 53}, {"Images27", 37}, {"Images17", 1},
               {"Images18", 1},  {"Images19", 7},  {"Images30", 10}, {"Images20", 9},  {"Images21", 11},
               {"Images23", 1},  {"Images24", 73},
               {"Images1", 46},
               {"Images11", 2},  {"Images12", 52}, {"Images13", 1},  {"Images15", 29}, {"Images35", 7},
               {"Images16", 21}};
  for (const auto& p : packs) {
    SCOPED_TRACE(p.name);
    ASSERT_EQ(ExpectedSizes(p.name).size(), p.count);
    const auto pictures = LoadPack(p.name);
    ASSERT_EQ(pictures.size(), p.count);
    for (size_t i = 0; i < pictures.size(); ++i) {
      // Every picture is drawn over something else: it has transparent
      // pixels, and something visible (the unused C-major key picture aside).
      // The program drops texels whose alpha is below about a quarter.
      size_t clear = 0, shown = 0;
      for (size_t k = 3; k < pictures[i].rgba.size(); k += 4) {
        clear += pictures[i].rgba[k] == 0;
        shown += pictures[i].rgba[k] >= 128;
      }
      EXPECT_GT(clear, 0u) << "picture " << i;
      if (!(std::string(p.name) == "Images7" && i == 2)) {
        EXPECT_GT(shown, 20u) << "picture " << i;
      }
    }
  }
}

TEST(PicturePacks, AnimationFramesDiffer) {
  // Consecutive frames of a loop must move; identical neighbours would freeze it.
  const auto idle = LoadPack("Images8");
  ASSERT_EQ(idle.size(), 38u);
  for (size_t i = 0; i < idle.size(); ++i)
    EXPECT_NE(idle[i].rgba, idle[(i + 1) % idle.size()].rgba) << "frames " << i << " and " << (i + 1) % 38;
  const auto portraits = LoadPack("Images9");
  ASSERT_EQ(portraits.size(), 13u);
  for (size_t i = 0; i < portraits.size(); ++i)
    for (size_t j = i + 1; j < portraits.size(); ++j) EXPECT_NE(portraits[i].rgba, portraits[j].rgba) << i << " " << j;
}

// Pixels that differ between two frames.
size_t Changed(const Picture& a, const Picture& b) {
  size_t n = 0;
  for (size_t i = 0; i < a.rgba.size(); i += 4)
    if (std::memcmp(&a.rgba[i], &b.rgba[i], 4) != 0) ++n;
  return n;
}

// A loop is smooth when stepping from its last frame back to its first
// changes no more than the steps inside the loop do.
void ExpectSmoothLoop(const std::vector<Picture>& frames, size_t first, size_t count, const std::string& what) {
  size_t largest = 0;
  for (size_t i = first; i + 1 < first + count; ++i) largest = std::max(largest, Changed(frames[i], frames[i + 1]));
  const size_t closing = Changed(frames[first + count - 1], frames[first]);
  EXPECT_GT(closing, 0u) << what;
  EXPECT_LE(closing, largest) << what;
}

TEST(PicturePacks, AnimationLoopsCloseSmoothly) {
  const auto idle = LoadPack("Images8");
  ASSERT_EQ(idle.size(), 38u);
  ExpectSmoothLoop(idle, 0, 38, "idle loop");
  const auto song = LoadPack("Images6");
  ASSERT_EQ(song.size(), 175u);
  for (size_t cycle = 0; cycle < 6; ++cycle) ExpectSmoothLoop(song, 27 * cycle, 27, "song cycle " + std::to_string(cycle));
}

TEST(PicturePacks, ContactSheetsOnRequest) {
  // The builder writes one review sheet per pack it builds into the folder asked for.
  testsupport::TempDir dir;
  const auto r = testsupport::RunProcess({std::string(SONOPTRA_BUILD_DIR) + "/tools/datagen/sonoptra-data", "--out",
                                          dir / "data/Quarvelt/Sonoptra", "--sources",
                                          std::string(SONOPTRA_SOURCE_DIR) + "/data", "--contact-sheets",
                                          dir / "sheets", "--jobs", "2", "images7", "images9", "images31"},
                                         {}, 60000);
  ASSERT_EQ(r.exitCode, 0) << r.stderrText;
  for (const char* sheet : {"Images7.png", "Images7-staff.png", "Images9.png", "Images31.png", "Images31-window-1.png"}) {
    const std::string png = testsupport::ReadFile(dir / (std::string("sheets/") + sheet));
    ASSERT_GT(png.size(), 1000u) << sheet;
    EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8)) << sheet;
  }
  // Only the groups named were built, and they match the data folder's packs.
  EXPECT_FALSE(std::filesystem::exists(dir / "sheets/Images6.png"));
  EXPECT_EQ(testsupport::ReadFile(dir / "data/Quarvelt/Sonoptra/images.prod/Images9"),
            testsupport::ReadFile(PackPath("Images9")));
  EXPECT_EQ(testsupport::ReadFile(dir / "data/Quarvelt/Sonoptra/images.prod/Images31"),
            testsupport::ReadFile(PackPath("Images31")));
  // Three scene pictures fit one window sheet.
  EXPECT_FALSE(std::filesystem::exists(dir / "sheets/Images31-window-2.png"));
}

// Pack positions of the note pictures: entries 0..3, 6..26 and 27 of the note table.
int NotePackIndex(int entry) { return entry == 27 ? 113 : 38 + (entry < 4 ? entry : entry - 2); }

struct Blob {
  double cx, cy;
  int left, right;  // the head's first and last opaque columns
};

// Centre of the note head: the opaque pixels connected to the middle of the
// head's expected area, measured across (below the flags, left of the dot)
// and up the columns left of the stem.
Blob MeasureHead(const Picture& p) {
  const int w = p.width, h = p.height;
  std::vector<uint8_t> seen(static_cast<size_t>(w) * h);
  std::vector<std::pair<int, int>> todo;
  for (int y = 8; y <= 20; ++y)
    for (int x = 12; x <= 28; ++x)
      if (p.Alpha(x, y) >= 128) todo.push_back({x, y});
  int minX = w, maxX = -1, minY = h, maxY = -1;
  while (!todo.empty()) {
    auto [x, y] = todo.back();
    todo.pop_back();
    if (x < 0 || y < 0 || x >= w || y >= h || seen[y * w + x] || p.Alpha(x, y) < 128) continue;
    seen[y * w + x] = 1;
    if (y <= 22) minX = std::min(minX, x), maxX = std::max(maxX, x);
    if (x <= 24) minY = std::min(minY, y), maxY = std::max(maxY, y);
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) todo.push_back({x + dx, y + dy});
  }
  return {(minX + maxX + 1) / 2.0, (minY + maxY + 1) / 2.0, minX, maxX};
}

TEST(PicturePacks, NoteHeadsCentredWhereTheStaffExpectsThem) {
  // The staff drawing puts a note picture's lower left corner 20 px left of
  // and 14 px below the head's centre, so that the head sits on its line.
  const auto set = LoadPack("Images7");
  ASSERT_EQ(set.size(), 114u);
  for (int entry = 0; entry <= 27; ++entry) {
    if (entry == 4 || entry == 5) continue;  // never loaded
    SCOPED_TRACE("note entry " + std::to_string(entry));
    const Blob head = MeasureHead(set[NotePackIndex(entry)]);
    EXPECT_NEAR(head.cx, 20.0, 1.0);
    EXPECT_NEAR(head.cy, 14.0, 1.0);
  }
}

TEST(PicturePacks, LedgerLinesShowOnBothSidesOfEveryHead) {
  // A ledger line runs from x + 4 to x + 34 under a picture placed at x - 2:
  // picture columns 6 to 35. Engraved music lets it stand out on both sides.
  const auto set = LoadPack("Images7");
  ASSERT_EQ(set.size(), 114u);
  for (int entry = 0; entry <= 27; ++entry) {
    if (entry == 4 || entry == 5) continue;
    SCOPED_TRACE("note entry " + std::to_string(entry));
    const Blob head = MeasureHead(set[NotePackIndex(entry)]);
    EXPECT_GE(head.left - 6, 4) << "columns " << head.left << ".." << head.right;
    EXPECT_GE(35 - head.right, 4) << "columns " << head.left << ".." << head.right;
    EXPECT_GE(head.right - head.left + 1, 12) << "still a head, not a dot";
  }
}

struct Rows {
  int low = 1000, high = -1;  // opaque rows, counted from the bottom
};
Rows OpaqueRows(const Picture& p) {
  Rows r;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.Alpha(x, y) >= 128) r.low = std::min(r.low, y), r.high = std::max(r.high, y);
  return r;
}

TEST(PicturePacks, KeySignatureSignsSitOnTheirLines) {
  // Pictures in the loader's order, with the window height of their bottom on
  // the treble staff (the bass staff uses the same picture 140 px lower, and
  // its lines lie 140 px lower too). A line of staff code c lies at c + 280.
  const struct {
    int picture, signs, bottom;
  } keys[] = {{1, 2, 487},  {2, -5, 467}, {3, 4, 490},  {4, -3, 470}, {5, -1, 470}, {6, 1, 490},  {7, -6, 470},
              {8, 3, 490},  {9, -4, 470}, {10, 5, 490}, {11, -2, 470}, {12, 7, 490}, {13, 6, 490}, {14, -7, 470}};
  const int sharpCodes[7] = {280, 250, 290, 260, 230, 270, 240};
  const int flatCodes[7] = {240, 270, 230, 260, 220, 250, 210};
  const auto set = LoadPack("Images7");
  ASSERT_EQ(set.size(), 114u);
  EXPECT_EQ(OpaqueRows(set[2]).high, -1);  // C major has no signs
  std::vector<double> flatOffsets, flatTops;
  for (const auto& k : keys) {
    SCOPED_TRACE("key picture " + std::to_string(k.picture));
    const Rows rows = OpaqueRows(set[2 + k.picture]);
    int low = 1000, high = -1;
    for (int i = 0; i < std::abs(k.signs); ++i) {
      const int code = k.signs > 0 ? sharpCodes[i] : flatCodes[i];
      low = std::min(low, code + 280 - k.bottom);
      high = std::max(high, code + 280 - k.bottom);
    }
    if (k.signs > 0) {
      // A sharp is symmetric about its line: the signs' extent centres between the outer lines.
      EXPECT_NEAR((rows.low + rows.high + 1) / 2.0, (low + high) / 2.0, 1.0);
    } else {
      // A flat's bowl hangs a fixed distance below its line and its stem
      // rises a fixed distance above: both offsets are the same in every key.
      flatOffsets.push_back(rows.low - low);
      flatTops.push_back(rows.high + 1 - high);
    }
    EXPECT_GE(rows.low, 0);
    EXPECT_LT(rows.high, 115);
  }
  ASSERT_FALSE(flatOffsets.empty());
  for (size_t i = 0; i < flatOffsets.size(); ++i) {
    EXPECT_NEAR(flatOffsets[i], flatOffsets[0], 1.0);
    EXPECT_NEAR(flatTops[i], flatTops[0], 1.0);
  }
  EXPECT_LT(flatOffsets[0], -4);  // the bowl reaches below the line
  EXPECT_GT(flatOffsets[0], -13);
  EXPECT_GT(flatTops[0], 15);  // and the stem well above it
}

}  // namespace

namespace {
// A pitch board's pixel at window (x, y): the picture covers x -140..884, y 56..1080.
const uint8_t* BoardPixel(const Picture& p, int x, int y) {
  return &p.rgba[(static_cast<size_t>(1080 - y) * p.width + (x + 140)) * 4];
}
bool Reddish(const uint8_t* px) { return px[3] > 200 && px[0] > 180 && px[0] - px[1] > 70; }
bool Greenish(const uint8_t* px) { return px[3] > 200 && px[1] > 150 && px[1] - px[0] > 60; }
}  // namespace

TEST(PicturePacks, PitchBoardsLeaveRoomWhereTheScreenDraws) {
  for (const char* name : {"Images25", "Images29"}) {
    SCOPED_TRACE(name);
    const auto set = LoadPack(name);
    ASSERT_EQ(set.size(), 9u);
    for (size_t i = 0; i < set.size(); ++i) {
      SCOPED_TRACE("picture " + std::to_string(i + 1));
      // The screen's grey shows under the answer or slider box, the buttons and the title.
      for (auto [x, y] : {std::pair{800, 400}, {870, 600}, {300, 150}, {600, 125}, {10, 427}, {400, 690}})
        EXPECT_EQ(BoardPixel(set[i], x, y)[3], 0) << x << ", " << y;
      // The board lies under the strings, the arrow and the frequency labels.
      for (auto [x, y] : {std::pair{283, 427}, {670, 427}, {396, 427}, {100, 427}, {500, 300}, {500, 560}})
        EXPECT_EQ(BoardPixel(set[i], x, y)[3], 255) << x << ", " << y;
      // The rails end each string where the program's 81-pixel segments end.
      for (int x : {237, 329, 624, 716}) {
        const uint8_t* px = BoardPixel(set[i], x, 435);
        EXPECT_LT(px[0], 200) << "rail at " << x;
        EXPECT_GT(BoardPixel(set[i], x + (x == 237 || x == 624 ? 8 : -8), 500)[0], 200) << "string room by " << x;
      }
    }
    // The picture's own string: the second in the ear-training lessons, the
    // target in match-the-note; still in the question view, sounding in
    // the animations, absent from the answer view (the program draws both there).
    const int x = std::string(name) == "Images25" ? 670 : 283;
    const bool stillShown = std::string(name) == "Images25";
    EXPECT_EQ(Reddish(BoardPixel(set[0], x, 427)), stillShown);
    EXPECT_EQ(Reddish(BoardPixel(set[1], x, 427)), stillShown);
    EXPECT_FALSE(Reddish(BoardPixel(set[2], x, 427)) || Greenish(BoardPixel(set[2], x, 427)));
    for (size_t i : {3u, 4u, 5u, 6u, 7u, 8u}) {
      bool sounding = false;
      for (int y = 420; y <= 434; ++y) sounding = sounding || Greenish(BoardPixel(set[i], x, y));
      EXPECT_TRUE(sounding) << "picture " << i + 1;
    }
    for (size_t i : {3u, 6u})
      for (size_t k = 0; k < 3; ++k)
        for (size_t j = k + 1; j < 3; ++j) EXPECT_NE(set[i + k].rgba, set[i + j].rgba) << i + k + 1 << " " << i + j + 1;
    // The plates for the written frequencies are lighter than the board beside them.
    for (int lx : {150, 520}) {
      EXPECT_GT(BoardPixel(set[1], lx, 428)[2], BoardPixel(set[0], lx, 428)[2] + 15) << lx;
    }
  }
}

namespace {
// A scene picture's pixel at window (x, y), the picture's lower left corner placed at window (ox, oy).
const uint8_t* ScenePixel(const Picture& p, int ox, int oy, int x, int y) {
  return &p.rgba[(static_cast<size_t>(oy + p.height - 1 - y) * p.width + (x - ox)) * 4];
}
bool Opaque(const uint8_t* px) { return px[3] >= 200; }
// Paper or nothing: what lies between the ladder's rungs.
bool Light(const uint8_t* px) { return px[3] < 200 || (px[0] > 200 && px[1] > 200 && px[2] > 180); }

struct Box {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;  // picture pixels, top row 0
  bool Empty() const { return right < 0; }
};
Box OpaqueBox(const Picture& p) {
  Box b;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (p.rgba[(static_cast<size_t>(y) * p.width + x) * 4 + 3] >= 128)
        b.left = std::min(b.left, x), b.right = std::max(b.right, x), b.top = std::min(b.top, y),
        b.bottom = std::max(b.bottom, y);
  return b;
}
}  // namespace

TEST(PicturePacks, MascotMouthsSitOnEveryPoseFace) {
  // A speaking pose is a body with one of four mouth sprites drawn over it,
  // and the resting mouth of Images14 goes over every body: every mouth must
  // land on the muzzle of every body, which the bodies leave bare.
  const auto set27 = LoadPack("Images27");
  const auto set14 = LoadPack("Images14");
  ASSERT_EQ(set27.size(), 37u);
  ASSERT_EQ(set14.size(), 3u);
  std::vector<const Picture*> bodies, mouths;
  for (int pose = 0; pose < 5; ++pose) {
    bodies.push_back(&set27[1 + 5 * pose]);
    for (int m = 1; m <= 4; ++m) mouths.push_back(&set27[1 + 5 * pose + m]);
  }
  bodies.push_back(&set14[0]);
  bodies.push_back(&set14[1]);
  mouths.push_back(&set14[2]);
  Box all;
  for (size_t i = 0; i < mouths.size(); ++i) {
    SCOPED_TRACE("mouth " + std::to_string(i));
    const Box b = OpaqueBox(*mouths[i]);
    ASSERT_FALSE(b.Empty());
    EXPECT_LT(b.right - b.left, 40);  // a mouth, not a body
    EXPECT_LT(b.bottom - b.top, 40);
    all.left = std::min(all.left, b.left), all.right = std::max(all.right, b.right);
    all.top = std::min(all.top, b.top), all.bottom = std::max(all.bottom, b.bottom);
    for (size_t k = 0; k < bodies.size(); ++k)
      for (int y = b.top; y <= b.bottom; ++y)
        for (int x = b.left; x <= b.right; ++x)
          if (mouths[i]->rgba[(static_cast<size_t>(y) * 190 + x) * 4 + 3] >= 128) {
            ASSERT_GE(bodies[k]->rgba[(static_cast<size_t>(y) * 190 + x) * 4 + 3], 200)
                << "body " << k << " has no face under " << x << ", " << y;
          }
  }
  EXPECT_LT(all.right - all.left, 50) << "all mouths share one place";
  // The mouths of a pose open and close in turn: all four differ.
  for (int pose = 0; pose < 5; ++pose)
    for (int a = 1; a <= 4; ++a)
      for (int b = a + 1; b <= 4; ++b)
        EXPECT_NE(set27[1 + 5 * pose + a].rgba, set27[1 + 5 * pose + b].rgba) << "pose " << pose << " " << a << " " << b;
  // A body drawn with a mouth of its own would show two mouths when one is laid over it:
  // nothing dark may lie where the open mouths go.
  const Box open = OpaqueBox(set27[4]);
  for (size_t k = 0; k < bodies.size(); ++k) {
    int dark = 0;
    for (int y = open.top; y <= open.bottom; ++y)
      for (int x = open.left; x <= open.right; ++x) {
        const uint8_t* px = &bodies[k]->rgba[(static_cast<size_t>(y) * 190 + x) * 4];
        dark += px[0] < 140 && px[1] < 100;
      }
    EXPECT_LT(dark, 4) << "body " << k;
  }
}

TEST(PicturePacks, LadderPicturesCarryRungsWhereTheLessonPaintsItsSteps) {
  // The chords lesson paints its steps as 56-pixel bars from window x 243 on
  // the ladder pictures it draws at (-140, -4): C4 at y 166, E flat 257, E 287,
  // F 318, G flat 348, G 378, G sharp 408, C5 531, E5 652, G5 743.
  const int heights[] = {166, 257, 287, 318, 348, 378, 408, 531, 652, 743};
  const struct {
    const char* pack;
    std::vector<int> pictures;  // 1-based
  } ladders[] = {{"Images10", {1, 2, 3, 4, 11, 14}},
                 {"Images28", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 25, 26, 29, 30, 31,
                               32, 33, 34}},
                 {"Images26", {1, 2, 3, 19, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53}}};
  for (const auto& l : ladders) {
    const auto set = LoadPack(l.pack);
    for (int k : l.pictures) {
      SCOPED_TRACE(std::string(l.pack) + " picture " + std::to_string(k));
      ASSERT_LE(static_cast<size_t>(k), set.size());
      for (int y : heights) {
        const uint8_t* rung = ScenePixel(set[k - 1], -140, -4, 271, y);
        EXPECT_TRUE(Opaque(rung) && !Light(rung)) << "no rung at " << y;
        // Between two rungs the ladder is open.
        EXPECT_TRUE(Light(ScenePixel(set[k - 1], -140, -4, 271, y + 14))) << "closed above " << y;
      }
      // The poles stand just outside the steps' bars.
      EXPECT_TRUE(Opaque(ScenePixel(set[k - 1], -140, -4, 234, 550)));
      EXPECT_TRUE(Opaque(ScenePixel(set[k - 1], -140, -4, 308, 550)));
    }
  }
  // The introduction's ladder from A: its strings lie at y 166, 284 and 379 on the upright sheet.
  const auto sheets = LoadPack("Images22");
  for (int k = 17; k <= 24; ++k)
    for (int y : {166, 284, 379}) {
      const uint8_t* line = ScenePixel(sheets[k - 1], -140, -4, 271, y);
      EXPECT_TRUE(Opaque(line) && !Light(line)) << k << " at " << y;
    }
}

TEST(PicturePacks, PicturesBesideTheStaffLeaveItsNotesFree) {
  // The right-hand pictures lie under the staff (x 600..1100, y 480..560)
  // where the lesson draws the chords: they label the columns above it and
  // leave the lines and notes themselves uncovered.
  const struct {
    const char* pack;
    std::vector<int> pictures;
  } right[] = {{"Images10", {5, 6, 7, 8, 9, 10, 12, 13, 15}}, {"Images28", {17, 18, 19, 20}}, {"Images31", {1, 2}}};
  for (const auto& r : right) {
    const auto set = LoadPack(r.pack);
    for (int k : r.pictures) {
      SCOPED_TRACE(std::string(r.pack) + " picture " + std::to_string(k));
      int covered = 0;
      for (int y = 440; y <= 600; y += 2)
        for (int x = 600; x <= 1100; x += 2) covered += Opaque(ScenePixel(set[k - 1], 351, -4, x, y));
      EXPECT_EQ(covered, 0);
      EXPECT_FALSE(OpaqueBox(set[k - 1]).Empty());
    }
  }
}

TEST(PicturePacks, SceneAnimationsMoveFrameByFrame) {
  // The sheet turning upright, the inverted interval sliding down both
  // ladders: consecutive frames differ, so the animation does not stall.
  const struct {
    const char* pack;
    int first, last;  // 1-based
  } runs[] = {{"Images22", 1, 17}, {"Images26", 4, 18}, {"Images26", 20, 33}, {"Images10", 5, 8},
               {"Images1", 1, 46},   {"Images11", 1, 2},   {"Images12", 3, 13},  {"Images15", 1, 15}};
  for (const auto& r : runs) {
    const auto set = LoadPack(r.pack);
    for (int k = r.first; k < r.last; ++k) EXPECT_NE(set[k - 1].rgba, set[k].rgba) << r.pack << " " << k;
  }
  // The phase pictures: three different sums of the same two waves.
  const auto phase = LoadPack("Images32");
  ASSERT_EQ(phase.size(), 3u);
  EXPECT_NE(phase[0].rgba, phase[1].rgba);
  EXPECT_NE(phase[1].rgba, phase[2].rgba);
}

TEST(PicturePacks, TheSpanRulePointsLeftAtTheSeventhsLabelAndLeavesItReadable) {
  // The summary lays it at (525, 220) beside the ladder picture, whose "major
  // seventh" label stands 93 rows below the picture's top and ends 62 pixels
  // into the picture: the arrow points at the label from the right and stops
  // short of it, with the rule's card below.
  const auto set27 = LoadPack("Images27");
  ASSERT_EQ(set27.size(), 37u);
  const Picture& p = set27[35];
  const int row = p.height - 1 - 93;
  for (int x = 0; x <= 64; ++x) EXPECT_EQ(p.Alpha(x, row), 0) << "the label's row at " << x;
  EXPECT_GE(p.Alpha(72, row), 200) << "tip";
  EXPECT_GE(p.Alpha(110, row), 200) << "shaft";
  EXPECT_EQ(p.Alpha(6, row + 25), 0) << "nothing above the arrow";
  EXPECT_EQ(p.Alpha(140, p.height - 10), 0) << "the top right is clear";
  EXPECT_GE(p.Alpha(20, row - 40), 200) << "the card";
}

TEST(PicturePacks, TheMarksLeaveTheTextAroundThemReadable) {
  // The loops circle one line of the lessons' text (20 pixels a line): all of
  // a loop lies within 12 rows of its picture's middle, across the whole
  // width, and its inside is clear. The pin marks a point with its tip at the
  // bottom middle and leaves the picture clear above its head.
  const auto set27 = LoadPack("Images27");
  ASSERT_EQ(set27.size(), 37u);
  for (int index : {0, 34}) {
    SCOPED_TRACE("picture " + std::to_string(index + 1));
    const Picture& p = set27[index];
    const Box b = OpaqueBox(p);
    ASSERT_FALSE(b.Empty());
    EXPECT_GE(b.top, p.height / 2 - 12);
    EXPECT_LE(b.bottom, p.height / 2 + 12);
    EXPECT_LE(b.left, 2);
    EXPECT_GE(b.right, p.width - 3);
    for (int x = 20; x < p.width - 20; x += 10) EXPECT_EQ(p.Alpha(x, p.height / 2), 0) << "inside at " << x;
  }
  const Picture& pin = set27[31];
  const Box b = OpaqueBox(pin);
  EXPECT_GE(pin.Alpha(pin.width / 2, 3), 200) << "tip";
  EXPECT_GE(b.top, pin.height - 72);
  EXPECT_NEAR((b.left + b.right) / 2.0, pin.width / 2.0, 2);
}

namespace {
// The introduction's sheet of strings: a string of the scale hangs at x 101 +
// 364 log2(f / 220) from the beam at y 527 down to 527 - 312 x its length.
constexpr double kScaleHz[8] = {220, 247.5, 275, 293.333, 330, 366.667, 412.5, 440};
constexpr double kScaleLength[8] = {1, 8.0 / 9, 4.0 / 5, 3.0 / 4, 2.0 / 3, 3.0 / 5, 8.0 / 15, 1.0 / 2};
int StringX(int i) { return static_cast<int>(std::lround(101 + 364 * std::log2(kScaleHz[i] / 220))); }
double StringEnd(int i) { return 527 - 312 * kScaleLength[i]; }
// Gaps (paper or nothing) along a string of the sheet drawn at (0, 114).
int GapsAlong(const Picture& p, int x, int y1, int y2) {
  int gaps = 0;
  for (int y = y1; y <= y2; ++y) gaps += Light(ScenePixel(p, 0, 114, x, y));
  return gaps;
}
}  // namespace

TEST(PicturePacks, RatioRevealsShowTheFlagsTheLessonPasses) {
  // Picture 4 f1 + 2 f2 + f3 of Images19 reveals 8/9 (f1), 3/5 (f2) and 8/15
  // (f3); Images18 shows only the five known ratios. A revealed string is
  // drawn whole, a waiting one dashed.
  std::vector<Picture> reveal = LoadPack("Images18");
  const auto more = LoadPack("Images19");
  ASSERT_EQ(reveal.size(), 1u);
  ASSERT_EQ(more.size(), 7u);
  reveal.insert(reveal.end(), more.begin(), more.end());
  const int hidden[3] = {1, 5, 6};
  for (int k = 0; k <= 7; ++k)
    for (int i = 0; i < 8; ++i) {
      SCOPED_TRACE("picture with flags " + std::to_string(k) + ", string " + std::to_string(i));
      bool shown = true;
      for (int f = 0; f < 3; ++f)
        if (hidden[f] == i) shown = k & (4 >> f);
      const int gaps = GapsAlong(reveal[k], StringX(i), static_cast<int>(StringEnd(i)) + 12, 515);
      if (shown) {
        EXPECT_EQ(gaps, 0);
      } else {
        EXPECT_GT(gaps, 20);
      }
    }
}

TEST(PicturePacks, SliderStringSpansFromItsClampToTheSheetsBeam) {
  // The lesson squeezes slider pictures 1..7 to the string's length: at
  // marker (x, y) the picture stands at y + 40 t + 4 with height 512 (1 - t),
  // t = (y - 158) / 325; the clamp (8) at (x, y) and the axis mark (9) at
  // (x, 171). For each note of the scale the swinging string must run from
  // the clamp up to the beam, over the sheet's string of that note.
  const auto slider = LoadPack("Images20");
  const auto sheet = LoadPack("Images19");
  ASSERT_EQ(slider.size(), 9u);
  ASSERT_EQ(sheet.size(), 7u);
  const int markerX[8] = {-96, -34, 21, 55, 117, 172, 234, 268}, markerY[8] = {171, 206, 233, 249, 275, 296, 317, 327};
  auto opaqueRows = [](const Picture& p, int x1, int x2) {
    Rows r;
    for (int y = 0; y < p.height; ++y)
      for (int x = x1; x <= x2; ++x)
        if (p.Alpha(x, y) >= 128) r.low = std::min(r.low, y), r.high = std::max(r.high, y);
    return r;
  };
  for (int n = 0; n < 8; ++n) {
    SCOPED_TRACE("note " + std::to_string(n + 1));
    const double t = (markerY[n] - 158) / 325.0, bottom = markerY[n] + 40 * t + 4, scale = 1 - t;
    for (int k = 0; k < 7; ++k) {
      const Rows r = opaqueRows(slider[k], 170, 224);
      ASSERT_GE(r.high, 0) << "picture " << k + 1;
      EXPECT_NEAR(bottom + r.low * scale, StringEnd(n), 3) << "picture " << k + 1;
      EXPECT_NEAR(bottom + (r.high + 1) * scale, 527, 4) << "picture " << k + 1;
    }
    // The string stands over the sheet's string of the same note.
    EXPECT_EQ(markerX[n] + 197, StringX(n));
    EXPECT_FALSE(Light(ScenePixel(sheet[6], 0, 114, StringX(n), 450)));
    // The clamp's top is the string's lower end; the axis mark's tip is on the axis at y 196.
    const Rows clamp = opaqueRows(slider[7], 180, 214);
    EXPECT_NEAR(markerY[n] + clamp.high + 1, StringEnd(n), 3);
    const Rows mark = opaqueRows(slider[8], 190, 204);
    EXPECT_NEAR(171 + mark.low, 196, 3);
  }
}

TEST(PicturePacks, QuizAndGuitarPicturesLieUnderTheLessonsMarks) {
  // The quiz: a tick on the frequency axis (y 420) under the tip of each pin
  // the lesson sets (pin at x, its tip at x + 76), and the string upright at
  // x 1016 from y 186 to 506 where the arrows point at lengths. The picture
  // stands at (56, 140), so that the string's box and the names of its
  // lengths right of it end inside the picture instead of being cut.
  const auto quiz = LoadPack("Images17");
  ASSERT_EQ(quiz.size(), 1u);
  for (int pin : {26, 233, 385, 598, 748}) {
    bool tick = false;
    for (int x = pin + 72; x <= pin + 80; ++x) tick = tick || !Light(ScenePixel(quiz[0], 56, 140, x, 426));
    EXPECT_TRUE(tick) << "no tick under the pin at " << pin;
  }
  EXPECT_TRUE(Light(ScenePixel(quiz[0], 56, 140, 250, 426))) << "ticks only at the frequencies";
  for (int y = 190; y <= 500; y += 10) EXPECT_FALSE(Light(ScenePixel(quiz[0], 56, 140, 1016, y))) << y;
  const Box drawn = OpaqueBox(quiz[0]);
  ASSERT_FALSE(drawn.Empty());
  EXPECT_LT(drawn.right, quiz[0].width - 2) << "the string's box runs into the picture's right edge";
  EXPECT_GT(drawn.left, 1) << "the axis box runs into the picture's left edge";
  bool named = false;  // "1/2" right of the string, half way up
  for (int x = 1030; x < 56 + quiz[0].width; ++x)
    for (int y = 340; y <= 352; ++y) named = named || ScenePixel(quiz[0], 56, 140, x, y)[0] < 100;
  EXPECT_TRUE(named) << "the half length is named right of the string";
  // The guitar: frets where the lesson draws its orange marks (x 686..711 at
  // y 235, 268, 310, 334, 356, the five frets without a ratio), and one more
  // line from the sheet to a fret in each of pictures 4 to 11.
  const auto guitar = LoadPack("Images21");
  ASSERT_EQ(guitar.size(), 11u);
  auto fretNear = [&](int y) {
    for (int dy = -2; dy <= 2; ++dy) {
      const uint8_t* px = ScenePixel(guitar[10], 0, 114, 698, y + dy);
      if (px[3] > 200 && px[0] > 180 && px[1] > 180 && px[2] > 180) return true;
    }
    return false;
  };
  for (int y : {235, 268, 310, 334, 356}) EXPECT_TRUE(fretNear(y)) << "no fret at " << y;
  for (int k = 0; k < 11; ++k) {
    int lines = 0;
    bool inside = false;
    for (int y = 150; y <= 560; ++y) {
      const uint8_t* px = ScenePixel(guitar[k], 0, 114, 620, y);
      const bool blue = px[3] > 200 && px[2] > 150 && px[0] < 120;
      lines += blue && !inside;
      inside = blue;
    }
    EXPECT_EQ(lines, std::max(0, k - 2)) << "picture " << k + 1;
  }
}

TEST(PicturePacks, IntroLaddersCarryRungsWhereTheLessonPaintsItsSteps) {
  // The moved-up ladder's strings and step buttons lie at x 783 and these
  // heights; the first ladder's 63 pixels lower at x 243. Images23 serves as
  // both; Images24 picture 1 is the moved-up ladder drawn at (400, 59).
  const int moved[13] = {229, 262, 292, 322, 347, 381, 409, 442, 474, 499, 532, 560, 593};
  const auto base = LoadPack("Images23");
  const auto ladders = LoadPack("Images24");
  ASSERT_EQ(base.size(), 1u);
  ASSERT_EQ(ladders.size(), 73u);
  for (int y : moved) {
    SCOPED_TRACE(y);
    for (const auto& [p, ox, oy, x] : {std::tuple{&base[0], -140, -4, 271}, std::tuple{&base[0], 400, 59, 811},
                                       std::tuple{&ladders[0], 400, 59, 811}, std::tuple{&ladders[1], -140, -4, 271}}) {
      const int yy = ox < 0 ? y - 63 : y;
      const uint8_t* rung = ScenePixel(*p, ox, oy, x, yy);
      EXPECT_TRUE(Opaque(rung) && !Light(rung)) << "no rung at " << x << ", " << yy;
      EXPECT_TRUE(Light(ScenePixel(*p, ox, oy, x, yy + 12))) << "closed above " << x << ", " << yy;
    }
  }
}

// "Transpose the chord" asks its question in a box at x 615..1025, y 108..158,
// under the moved-up ladder: neither the ladder's feet nor its foot label
// ("B  123.75 Hz") reach into the box, in any picture drawn at (400, 59).
TEST(PicturePacks, TheMovedUpLadderLeavesTheQuestionBoxFree) {
  const auto ladders = LoadPack("Images24");
  ASSERT_EQ(ladders.size(), 73u);
  std::vector<int> moved = {1, 57, 72, 73};
  for (int k = 14; k <= 55; ++k) moved.push_back(k);
  for (int k : moved) {
    int inside = 0;
    for (int y = 108; y <= 162; ++y)
      for (int x = 615; x <= 1025; ++x) inside += Opaque(ScenePixel(ladders[k - 1], 400, 59, x, y)) ? 1 : 0;
    EXPECT_EQ(inside, 0) << "picture " << k << " reaches into the question box";
  }
  // The foot label stands just above the box.
  int label = 0;
  for (int y = 163; y <= 185; ++y)
    for (int x = 760; x <= 870; ++x) label += !Light(ScenePixel(ladders[0], 400, 59, x, y)) ? 1 : 0;
  EXPECT_GT(label, 20) << "the foot label is not where the box makes room for it";
}

// The introduction's string stands upright at window x 558 from y 269 to 565
// in every string picture. Where the string of one picture row lies: the
// mean x (window) of its opaque string-coloured pixels, or NAN.
double StringXAt(const Picture& p, double originX, double s) {
  const int row = static_cast<int>(std::lround(269 + 296 * s - 220));
  double sum = 0;
  int n = 0;
  for (int x = 0; x < p.width; ++x) {
    const uint8_t* px = &p.rgba[(static_cast<size_t>(p.height - 1 - row) * p.width + x) * 4];
    if (px[3] >= 128 && std::abs(px[0] - 150) < 40 && std::abs(px[1] - 90) < 40 && std::abs(px[2] - 30) < 40) {
      sum += x;
      ++n;
    }
  }
  return n == 0 ? NAN : originX + sum / n;
}

TEST(PicturePacks, IntroStringSwingsHaveTheirBelliesAndNodes) {
  // Each swing series runs from one extreme to the other: at a belly the
  // string starts on one side of its rest line and ends on the other, while
  // at the nodes (and on a stopped part) it stays on the rest line.
  const struct {
    const char* pack;
    int first, count;  // 1-based
    bool parts;        // drawn at (550, 220) instead of (250, 220)
    double belly;      // a belly's place along the string (0 bottom, 1 top)
    double amplitude;  // signed: where the belly is in the first picture
    std::vector<double> still;
  } series[] = {
      {"Images12", 21, 7, false, 0.5, 90, {}},                 // one belly, 220 Hz
      {"Images12", 28, 7, false, 0.25, 45, {0.5}},             // two halves, the octave
      {"Images12", 35, 7, true, 0.25, 7, {0.5}},               // the half string
      {"Images12", 46, 7, true, 0.125, 7, {0.25, 0.5, 0.75}},  // four bellies
      {"Images15", 16, 7, false, 0.5, 70, {}},                 // the fundamental alone
      {"Images15", 23, 7, false, 0.25, -35, {0.5}},            // the overtone alone
      {"Images16", 1, 7, true, 1.0 / 3, 7, {5.0 / 6}},         // two thirds swinging
      {"Images16", 9, 7, true, 3.0 / 8, 7, {7.0 / 8}},         // three quarters
      {"Images16", 17, 4, true, 0.4, 7, {0.9}},                // four fifths
  };
  for (const auto& r : series) {
    SCOPED_TRACE(std::string(r.pack) + " from " + std::to_string(r.first));
    const auto set = LoadPack(r.pack);
    ASSERT_GE(set.size(), static_cast<size_t>(r.first + r.count - 1));
    const double ox = r.parts ? 550 : 250;
    const Picture& a = set[r.first - 1];
    const Picture& b = set[r.first + r.count - 2];
    const double tolerance = std::fabs(r.amplitude) * 0.3;
    EXPECT_NEAR(StringXAt(a, ox, r.belly), 558 + r.amplitude, tolerance);
    EXPECT_NEAR(StringXAt(b, ox, r.belly), 558 - r.amplitude, tolerance);
    for (int k = 0; k < r.count; ++k)
      for (double s : r.still) {
        const int row = static_cast<int>(std::lround(269 + 296 * s - 220));
        EXPECT_GE(set[r.first - 1 + k].Alpha(static_cast<int>(558 - ox), row), 128) << "picture " << r.first + k << " at " << s;
      }
  }
}
