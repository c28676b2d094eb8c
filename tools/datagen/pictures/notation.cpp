// Images7: the music symbols of the staff drawings, in the order the loader
// reads them. Every picture is placed so that the program's fixed offsets
// (clef and key-signature heights, the note's reference point) put each symbol
// on the right staff line; the comments give the window geometry each relies on.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "canvas.h"

namespace datagen::pictures {
// When this drawing code was compiled: part of the packs' versions, so that
// changing the drawings rebuilds the packs made with them.
const char* NotationCodeStamp() { return __DATE__ " " __TIME__; }

namespace {

// Colour kinds of notes, stems, slurs and signs: 0 coming (near black),
// 1 current (green), 2 past (blue), 3 the fourth chord voice (purple).
const Rgb kKind[4] = {Bytes(45, 45, 45), Bytes(110, 170, 40), Bytes(0, 160, 226), Bytes(190, 0, 190)};
const Rgb kInk = Bytes(20, 20, 20);

// Note pictures are 50 x 67; the head's centre lies 20 px from the left and
// 14 px from the bottom, the stem's right edge under the beam's left end.
constexpr int kNoteW = 50, kNoteH = 67;
constexpr double kHeadX = 20, kHeadY = kNoteH - 14;  // canvas coordinates (y down)
constexpr double kHeadSpace = 14;                    // staff space the heads are drawn at
constexpr double kStemX1 = 26.6, kStemX2 = 28.2;     // window x + 24.6 .. x + 26.2
constexpr double kStemTop = kNoteH - 63;              // window y + 29, the top of a beam

// ---- clefs -----------------------------------------------------------------

PackImage TrebleClef() {
  // Drawn at 90 x 150.698 with its bottom at window y 445: the staff lines
  // (480..560) fall at 35..115 window px above the bottom, 1.0465 window px per picture px.
  Canvas c(86, 144);
  const double k = 90.0 / 86.0;
  const double space = 20 / k;
  const double gLine = 144 - (500 - 445) / k;  // second line, G4
  SetColour(c.cr(), kInk);
  const GlyphBox b = MusicGlyphBox("clefs.G", space);
  DrawMusicGlyph(c.cr(), "clefs.G", 43 - (b.x1 + b.x2) / 2, gLine, space);
  return Take(c, "treble clef");
}

PackImage BassClef() {
  // Drawn 70 x 70 at window y 377.5: the F line (420) lies 42.5 px above the bottom.
  Canvas c(70, 70);
  const double fLine = 70 - (420 - 377.5);
  SetColour(c.cr(), kInk);
  const GlyphBox b = MusicGlyphBox("clefs.F", 20);
  DrawMusicGlyph(c.cr(), "clefs.F", 33 - (b.x1 + b.x2) / 2, fLine, 20);
  return Take(c, "bass clef");
}

// ---- key signatures --------------------------------------------------------

struct KeyPicture {
  const char* name;
  int sharps;  // > 0 sharps, < 0 flats
  int bottom;  // window y of the picture's bottom on the treble staff
};
// In the loader's order; the bottoms are the heights the staff drawing uses.
const KeyPicture kKeys[15] = {{"C", 0, 490},   {"D", 2, 487},    {"Db", -5, 467}, {"E", 4, 490},  {"Eb", -3, 470},
                              {"F", -1, 470},  {"G", 1, 490},    {"Gb", -6, 470}, {"A", 3, 490},  {"Ab", -4, 470},
                              {"B", 5, 490},   {"Bb", -2, 470},  {"C#", 7, 490},  {"F#", 6, 490}, {"Cb", -7, 470}};

PackImage KeySignature(const KeyPicture& key) {
  Canvas c(95, 115);
  // Treble staff codes of the signs (middle C = 180, lines 20 apart on screen).
  static const int kSharpCodes[7] = {280, 250, 290, 260, 230, 270, 240};
  static const int kFlatCodes[7] = {240, 270, 230, 260, 220, 250, 210};
  // Sharps are taller than flats; their lowest (A4) must stay inside the picture.
  const double space = key.sharps > 0 ? 12.5 : 14;
  SetColour(c.cr(), kInk);
  const int n = std::abs(key.sharps);
  const char* glyph = key.sharps > 0 ? "accidentals.sharp" : "accidentals.flat";
  const GlyphBox b = MusicGlyphBox(glyph, space);
  const double step = key.sharps > 0 ? 12.5 : 12;
  for (int i = 0; i < n; ++i) {
    const int code = key.sharps > 0 ? kSharpCodes[i] : kFlatCodes[i];
    const double line = 115 - (code + 280 - key.bottom);
    DrawMusicGlyph(c.cr(), glyph, 3 - b.x1 + i * step, line, space);
  }
  return Take(c, std::string("key ") + key.name);
}

// ---- time signatures -------------------------------------------------------

void TimeDigits(cairo_t* cr, int value, double baseline) {
  static const char* kNames[10] = {"zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};
  std::vector<const char*> digits;
  if (value >= 10) digits.push_back(kNames[value / 10]);
  digits.push_back(kNames[value % 10]);
  double width = 0;
  std::vector<GlyphBox> boxes;
  for (const char* d : digits) {
    boxes.push_back(MusicGlyphBox(d, 20));
    width += boxes.back().x2 - boxes.back().x1;
  }
  width += (digits.size() - 1) * 1.0;
  const double squeeze = width > 56 ? 56 / width : 1.0;
  double x = 30 - width * squeeze / 2;
  for (size_t i = 0; i < digits.size(); ++i) {
    DrawMusicGlyph(cr, digits[i], x - boxes[i].x1 * squeeze, baseline, 20, squeeze);
    x += (boxes[i].x2 - boxes[i].x1 + 1.0) * squeeze;
  }
}

PackImage TimeSignature(int beats, int unit) {
  // Drawn 60 x 140 with its bottom 30 px below the staff's lowest line: the
  // middle line lies 70 px from the top, the top line 30 px.
  Canvas c(60, 140);
  SetColour(c.cr(), kInk);
  char label[32];
  if (beats == 0) {
    // Free metre: a bold cross over the middle of the staff.
    cairo_t* cr = c.cr();
    cairo_set_line_width(cr, 6);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(cr, 14, 42);
    cairo_line_to(cr, 46, 98);
    cairo_move_to(cr, 46, 42);
    cairo_line_to(cr, 14, 98);
    cairo_stroke(cr);
    std::snprintf(label, sizeof label, "free metre");
  } else {
    TimeDigits(c.cr(), beats, 70);
    TimeDigits(c.cr(), unit, 110);
    std::snprintf(label, sizeof label, "time %d/%d", beats, unit);
  }
  return Take(c, label);
}

// ---- notes -----------------------------------------------------------------

// Lengths in sixteenths, in the loader's order.
const int kLengths[9] = {4, 6, 8, 12, 16, 24, 32, 48, 64};

void Stem(cairo_t* cr, double bottom) {
  cairo_rectangle(cr, kStemX1, kStemTop, kStemX2 - kStemX1, bottom - kStemTop);
  cairo_fill(cr);
}

// A ledger line runs 30 px across a head's place (picture x 6 to 36); as in
// engraved music it must show clearly on both sides of the head, so no head
// is wider than 18 px: the wide whole-note head is drawn a little narrower.
constexpr double kHeadMaxWidth = 18;

void Head(cairo_t* cr, const char* glyph) {
  const GlyphBox b = MusicGlyphBox(glyph, kHeadSpace);
  const double scaleX = std::min(1.0, kHeadMaxWidth / (b.x2 - b.x1));
  DrawMusicGlyph(cr, glyph, kHeadX - scaleX * (b.x1 + b.x2) / 2, kHeadY + (b.y1 + b.y2) / 2, kHeadSpace, scaleX);
}

void Dot(cairo_t* cr, double x, double y) {
  cairo_arc(cr, x, y, 3.1, 0, 2 * M_PI);
  cairo_fill(cr);
}

PackImage Note(int length, int kind) {
  Canvas c(kNoteW, kNoteH);
  cairo_t* cr = c.cr();
  SetColour(cr, kKind[kind]);
  const bool dotted = length == 6 || length == 12 || length == 24 || length == 48;
  if (length == 64) {
    Head(cr, "noteheads.s0");
  } else {
    Head(cr, length >= 32 ? "noteheads.s1" : "noteheads.s2");
    Stem(cr, kHeadY - 2);
    if (length <= 12) {
      const char* flag = length <= 6 ? "flags.u4" : "flags.u3";
      DrawMusicGlyph(cr, flag, kStemX1 + 0.2, kStemTop, 11);
    }
  }
  if (dotted) Dot(cr, 36, kHeadY - 5);
  char label[48];
  std::snprintf(label, sizeof label, "note %d/16 kind %d", length, kind);
  return Take(c, label);
}

// ---- rests -----------------------------------------------------------------

PackImage Rest(int length, int kind) {
  // A rest's picture is drawn from 33 px below its reference point, which
  // callers put 20 px above the staff's middle line: the middle line is 33 px
  // from the picture's bottom. Sixteenth rests are drawn 12 px lower by the
  // program, so their picture holds the sign 12 px higher.
  Canvas c(kNoteW, kNoteH);
  cairo_t* cr = c.cr();
  SetColour(cr, kKind[kind]);
  const double middle = kNoteH - 33;
  const char* glyph = "rests.2";
  double origin = middle;
  switch (length) {
    case 4: case 6: glyph = "rests.4"; origin = middle - (length == 4 ? 12 : 0); break;
    case 8: case 12: glyph = "rests.3"; break;
    case 16: case 24: glyph = "rests.2"; break;
    case 32: case 48: glyph = "rests.1"; break;
    case 64: glyph = "rests.0"; origin = middle - 20; break;
  }
  if (length == 6) origin = middle - 2;  // keeps the long tail inside the picture
  const GlyphBox b = MusicGlyphBox(glyph, 20);
  const double left = kHeadX - (b.x1 + b.x2) / 2;
  DrawMusicGlyph(cr, glyph, left, origin, 20);
  if (length == 6 || length == 12 || length == 24 || length == 48) Dot(cr, left + b.x2 + 5, middle - 10);
  char label[48];
  std::snprintf(label, sizeof label, "rest %d/16 kind %d", length, kind);
  return Take(c, label);
}

// ---- beamed stems, slurs, marks, covers ---------------------------------------

PackImage BeamedStem(int kind) {
  // Hung from the beam: drawn from 32 px below the beam's anchor, whose top
  // edge is 61 px above the picture's bottom; same column as the notes' stems.
  Canvas c(kNoteW, kNoteH);
  SetColour(c.cr(), kKind[kind]);
  cairo_rectangle(c.cr(), kStemX1, kNoteH - 61, kStemX2 - kStemX1, 61);
  cairo_fill(c.cr());
  return Take(c, "beamed stem kind " + std::to_string(kind));
}

PackImage Slur(int kind) {
  // Stretched between two notes below their heads: a crescent, thick in the middle.
  Canvas c(73, 30);
  cairo_t* cr = c.cr();
  SetColour(cr, kKind[kind]);
  cairo_move_to(cr, 3, 4);
  cairo_curve_to(cr, 18, 27, 55, 27, 70, 4);
  cairo_curve_to(cr, 55, 20, 18, 20, 3, 4);
  cairo_close_path(cr);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
  return Take(c, "slur kind " + std::to_string(kind));
}

PackImage Mark(int mark, int kind) {
  // 20 x 28. Accidentals stand left of the head with the staff line of the
  // note 14 px from the bottom; the 'L' and 'T' marks stand above notes.
  Canvas c(20, 28);
  cairo_t* cr = c.cr();
  SetColour(cr, kKind[kind]);
  static const char* kGlyphs[5] = {"accidentals.sharp", "accidentals.flat", "accidentals.natural", "f", "p"};
  static const char* kNames[5] = {"sharp", "flat", "natural", "loud mark", "soft mark"};
  static const double kSpace[5] = {9, 8.6, 9, 8, 8};
  const GlyphBox b = MusicGlyphBox(kGlyphs[mark], kSpace[mark]);
  double y = 14;
  if (mark >= 3) y = 14 + (b.y1 + b.y2) / 2;  // dynamics are centred
  DrawMusicGlyph(cr, kGlyphs[mark], 10 - (b.x1 + b.x2) / 2, y, kSpace[mark]);
  return Take(c, std::string(kNames[mark]) + " kind " + std::to_string(kind));
}

void Loudspeaker(cairo_t* cr, double cx, double cy, Rgb colour, bool sounding) {
  SetColour(cr, colour);
  cairo_move_to(cr, cx - 14, cy - 6);
  cairo_line_to(cr, cx - 6, cy - 6);
  cairo_line_to(cr, cx + 4, cy - 15);
  cairo_line_to(cr, cx + 4, cy + 15);
  cairo_line_to(cr, cx - 6, cy + 6);
  cairo_line_to(cr, cx - 14, cy + 6);
  cairo_close_path(cr);
  cairo_fill(cr);
  cairo_set_line_width(cr, 2.4);
  const int waves = sounding ? 3 : 1;
  for (int i = 0; i < waves; ++i) {
    const double r = 8 + 5.5 * i;
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx + 3, cy, r, -0.75, 0.75);
    cairo_stroke(cr);
  }
}

PackImage Cover(bool sounding) {
  // Drawn over the note column from y 365 to 564: opaque, so that the notes
  // behind it stay hidden until they are shown.
  Canvas c(50, 199);
  cairo_t* cr = c.cr();
  RoundedRect(cr, 1.5, 1.5, 47, 196, 9);
  cairo_pattern_t* fill = cairo_pattern_create_linear(0, 0, 50, 0);
  const Rgb a = sounding ? Bytes(255, 246, 214) : Bytes(246, 244, 238);
  const Rgb b = sounding ? Bytes(255, 226, 160) : Bytes(226, 224, 216);
  cairo_pattern_add_color_stop_rgb(fill, 0, a.r, a.g, a.b);
  cairo_pattern_add_color_stop_rgb(fill, 1, b.r, b.g, b.b);
  cairo_set_source(cr, fill);
  cairo_fill_preserve(cr);
  cairo_pattern_destroy(fill);
  SetColour(cr, sounding ? Bytes(214, 140, 30) : Bytes(150, 146, 138));
  cairo_set_line_width(cr, 2);
  cairo_stroke(cr);
  Loudspeaker(cr, 24, 99.5, sounding ? Bytes(200, 110, 20) : Bytes(110, 106, 100), sounding);
  return Take(c, sounding ? "cover, sounding" : "cover, quiet");
}

std::vector<PackImage> BuildImages7() {
  std::vector<PackImage> set;
  set.push_back(TrebleClef());
  set.push_back(BassClef());
  for (const auto& key : kKeys) set.push_back(KeySignature(key));
  static const int kTimes[21][2] = {{2, 2},  {3, 2},  {4, 2},  {6, 2}, {9, 2}, {12, 2}, {2, 4},
                                    {3, 4},  {4, 4},  {6, 4},  {9, 4}, {12, 4}, {2, 8}, {3, 8},
                                    {4, 8},  {6, 8},  {9, 8},  {12, 8}, {0, 0}, {5, 4}, {8, 4}};
  for (const auto& t : kTimes) set.push_back(TimeSignature(t[0], t[1]));
  for (int n = 0; n < 9; ++n)
    for (int k = 0; k < 3; ++k)
      if (!(n == 1 && k > 0)) set.push_back(Note(kLengths[n], k));  // the loader skips two
  for (int n = 0; n < 9; ++n)
    for (int k = 0; k < 3; ++k) set.push_back(Rest(kLengths[n], k));
  for (int k = 0; k < 3; ++k) set.push_back(BeamedStem(k));
  for (int k = 0; k < 3; ++k) set.push_back(Slur(k));
  for (int m = 0; m < 5; ++m)
    for (int k = 0; k < 3; ++k) set.push_back(Mark(m, k));
  set.push_back(Cover(false));
  set.push_back(Cover(true));
  set.push_back(Note(64, 3));
  return set;
}

// ---- review: the pictures placed on a grand staff as the program places them ----

void Place(cairo_t* cr, const PackImage& im, double x, double y, double w, double h) {
  // (x, y) is the window position of the lower left corner; the preview maps window y 300..640.
  cairo_surface_t* s = SurfaceFromRgba(im.width, im.height, im.rgba);
  cairo_save(cr);
  cairo_translate(cr, x, 640 - y - h);
  cairo_scale(cr, w / im.width, h / im.height);
  cairo_set_source_surface(cr, s, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_surface_destroy(s);
}

bool WriteStaffPreview(const BuildContext& ctx, const std::vector<PackImage>& set) {
  if (ctx.contactSheets.empty()) return true;
  const int width = 1480;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width * 2, 680);
  cairo_t* cr = cairo_create(s);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_scale(cr, 2, 2);
  auto wy = [](double y) { return 640 - y; };
  cairo_set_source_rgb(cr, 0, 0, 0);
  cairo_set_line_width(cr, 1);
  for (int i = 0; i < 5; ++i)
    for (int base : {480, 360}) {
      cairo_move_to(cr, 1, wy(base + 20 * i) + 0.5);
      cairo_line_to(cr, width - 1, wy(base + 20 * i) + 0.5);
    }
  cairo_stroke(cr);
  // Indexes into the pack: 0 treble, 1 bass, 2.. keys, 17.. times, 38.. notes, 63.. rests,
  // 90 stems, 93 slurs, 96 marks, 111 covers, 113 whole note kind 3.
  auto note = [&](int entry) { return set[38 + (entry < 4 ? entry : entry - 2)]; };
  auto ledger = [&](double x, double y) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, x + 4, wy(y) + 0.5);
    cairo_line_to(cr, x + 34, wy(y) + 0.5);
    cairo_stroke(cr);
  };
  Place(cr, set[0], 20, 445, 90, 150.698);
  Place(cr, set[1], 29, 377.5, 70, 70);
  Place(cr, set[2 + 3], 100, 490, 95, 115);  // E major
  Place(cr, set[2 + 3], 100, 350, 95, 115);
  Place(cr, set[17 + 7], 200, 450, 60, 140);  // 3/4
  Place(cr, set[17 + 7], 200, 330, 60, 140);
  // Notes by staff code c: reference point y = c + 300, picture at (x - 2, y - 34).
  double x = 270;
  const int codes[] = {180, 200, 210, 220, 240, 260, 280, 290};
  for (int i = 0; i < 8; ++i, x += 40) {
    const int entry = 3 * (i % 9) + (i % 3);
    const int e = (entry == 4 || entry == 5) ? 3 : entry;
    if (codes[i] == 180) ledger(x, 460);
    Place(cr, note(e), x - 2, codes[i] + 300 - 34, 50, 67);
  }
  // Whole notes with accidentals (sharp, flat, natural) and the purple kind.
  const int wholeCodes[] = {180, 230, 250, 300};
  for (int i = 0; i < 4; ++i, x += 45) {
    const double y = wholeCodes[i] + 300;
    if (wholeCodes[i] == 180) ledger(x, 460);
    if (wholeCodes[i] == 300) ledger(x, 580);
    Place(cr, i == 3 ? set[113] : note(24 + i), x - 2, y - 34, 50, 67);
    if (i < 3) Place(cr, set[96 + 3 * i + i], x - 15, y - 33, 20, 28);
  }
  // Rests in the treble (code 220) and bass (code 100) staff.
  for (int n = 0; n < 9; ++n, x += 36) {
    for (int base : {220, 100}) {
      const int y = base + 300;
      double bottom = y - 33;
      if (kLengths[n] >= 32 && ((y - 300) / 5) % 2) bottom -= 10;
      if (kLengths[n] == 4) bottom -= 12;
      Place(cr, set[63 + 3 * n], x - 2, bottom, 50, 67);
    }
  }
  // A beamed group of four eighths G4 B4 D5 B4 with a slur below.
  const int beamCodes[] = {220, 240, 260, 240};
  const double bx0 = x + 10;
  const double yH = 260 + 300, xH = bx0 + 80, m = (240.0 - 220.0) / 120.0;
  for (int i = 0; i < 4; ++i) {
    const double xi = bx0 + 40 * i;
    Place(cr, note(12), xi - 2, beamCodes[i] + 300 - 34, 50, 67);
    if (i != 2) {
      const double yA = yH + (xi - xH) * m;
      Place(cr, set[90], xi - 2, yA - 32, 50, 67);
    }
  }
  SetColour(cr, Bytes(90, 90, 90));
  const double x1 = bx0, x2 = bx0 + 120;
  cairo_move_to(cr, x1 + 25, wy(yH + (x1 - xH) * m + 24));
  cairo_line_to(cr, x2 + 25, wy(yH + (x2 - xH) * m + 24));
  cairo_line_to(cr, x2 + 25, wy(yH + (x2 - xH) * m + 29));
  cairo_line_to(cr, x1 + 25, wy(yH + (x1 - xH) * m + 29));
  cairo_fill(cr);
  // Slur from the first to the last note: quad from s + 258 to s + 278.
  {
    cairo_surface_t* sl = SurfaceFromRgba(73, 30, set[93].rgba);
    cairo_matrix_t mtx;
    const double xa = x1 + 15, xb = x2 + 15, ya = 220 + 278, yb = 240 + 278;
    // Affine map of the picture's corners (0,0)->(xa, ya), (73,0)->(xb, yb), (0,30)->(xa, ya - 20).
    cairo_matrix_init(&mtx, (xb - xa) / 73, (wy(yb) - wy(ya)) / 73, 0, 20.0 / 30, xa, wy(ya));
    cairo_save(cr);
    cairo_transform(cr, &mtx);
    cairo_set_source_surface(cr, sl, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(sl);
  }
  x = x2 + 60;
  // Style marks above a note: quad (17, -35) to (37, -5) from (x, y + 60).
  Place(cr, note(12), x - 2, 240 + 300 - 34, 50, 67);
  Place(cr, set[96 + 9], x + 17, 240 + 360 - 35, 20, 30);
  x += 45;
  Place(cr, note(12), x - 2, 230 + 300 - 34, 50, 67);
  Place(cr, set[96 + 12], x + 17, 230 + 360 - 35, 20, 30);
  x += 50;
  Place(cr, set[111], x - 2, 365, 50, 199);
  Place(cr, set[112], x + 58, 365, 50, 199);
  cairo_destroy(cr);
  const bool ok = WriteReviewPng(ctx, "Images7-staff.png", s);
  cairo_surface_destroy(s);
  return ok;
}

const bool registered = RegisterGroup({
    "images7",
    std::string("1 ") + NotationCodeStamp() + " " + CanvasCodeStamp(),
    {},
    [](const BuildContext& ctx) {
      if (!MusicFontReady()) {
        std::fprintf(stderr, "sonoptra-data: the Emmentaler music font (lilypond-fonts) is missing\n");
        return false;
      }
      const auto set = BuildImages7();
      return WritePictureSet(ctx, "Images7", set) && WriteStaffPreview(ctx, set);
    },
});

}  // namespace
}  // namespace datagen::pictures
