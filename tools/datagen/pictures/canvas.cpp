/*
 * Draws with cairo and turns the results into texture packs and review sheets. Cairo keeps
 * premultiplied pixels while the packs hold straight RGBA, so Canvas::Rgba converts one way and
 * SurfaceFromRgba the other. Music glyphs come from one font, loaded on first use and shared for
 * the rest of the run; without it the glyph functions draw nothing and measure zero.
 * WritePictureSet takes the finished images, writes the pack first and then, if a folder for them
 * was given, the contact sheet.
 */
#include "canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include "pack_writer.h"

namespace datagen::pictures {
namespace fs = std::filesystem;

// The context is made from surface_, so surface_ must stay declared before cr_ in the class:
// members are initialised in the order of declaration.
Canvas::Canvas(int width, int height)
    : width_(width), height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {
  cairo_set_line_join(cr_, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr_, CAIRO_LINE_CAP_ROUND);
}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

// Works in two stages: first each pixel is divided by its alpha, then colours are spread into the
// transparent pixels. The canvas itself is not changed.
std::vector<uint8_t> Canvas::Rgba() const {
  cairo_surface_flush(surface_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  const size_t n = static_cast<size_t>(width_) * height_;
  std::vector<uint8_t> out(n * 4);
  for (int y = 0; y < height_; ++y) {
    // Rows are stride bytes apart, which may be more than width * 4. Cairo stores each pixel as a
    // 32-bit word in native byte order, so the shifts below hold on any machine.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width_; ++x) {
      const uint32_t p = row[x];
      const unsigned a = p >> 24;
      uint8_t* o = &out[(static_cast<size_t>(y) * width_ + x) * 4];
      for (int c = 0; c < 3; ++c) {
        const unsigned v = (p >> (16 - 8 * c)) & 0xff;  // R, G, B of premultiplied ARGB
        // Adding a / 2 rounds to nearest: a stored 64 at alpha 128 gives (16320 + 64) / 128 = 128.
        // Alpha 0 has no colour to recover and would divide by zero.
        o[c] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (v * 255 + a / 2) / a));
      }
      o[3] = static_cast<uint8_t>(a);
    }
  }
  // Bleed colours outwards into the transparent surroundings, a few pixels deep.
  std::vector<uint8_t> known(n);
  for (size_t i = 0; i < n; ++i) known[i] = out[i * 4 + 3] != 0;
  for (int pass = 0; pass < 4; ++pass) {
    // Pixels filled in this pass are marked only in next, so they serve as sources from the
    // following pass on. Each pass thus grows the colour by one pixel evenly on all sides, four
    // pixels in total; marking them in known at once would smear colours along the scan direction.
    std::vector<uint8_t> next = known;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const size_t i = static_cast<size_t>(y) * width_ + x;
        if (known[i]) continue;
        unsigned sum[3] = {0, 0, 0}, count = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= width_ || ny >= height_) continue;
            const size_t j = static_cast<size_t>(ny) * width_ + nx;
            if (!known[j]) continue;
            for (int c = 0; c < 3; ++c) sum[c] += out[j * 4 + c];
            ++count;
          }
        if (count == 0) continue;
        // Only the colour bytes are set and alpha stays 0, so the picture looks the same when
        // drawn unfiltered. Two known neighbours with red 200 and 100 give 150.
        for (int c = 0; c < 3; ++c) out[i * 4 + c] = static_cast<uint8_t>(sum[c] / count);
        next[i] = 1;
      }
    known.swap(next);
  }
  return out;
}

// rgba must hold width * height * 4 bytes. The caller owns the surface and must destroy it.
cairo_surface_t* SurfaceFromRgba(int width, int height, const std::vector<uint8_t>& rgba) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
    for (int x = 0; x < width; ++x) {
      const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
      const unsigned a = p[3];
      // Rounds to nearest and never exceeds the alpha, as premultiplied pixels require: 128 at
      // alpha 128 becomes 16511 / 255 = 64.
      auto pm = [a](unsigned v) { return (v * a + 127) / 255; };
      row[x] = (a << 24) | (pm(p[0]) << 16) | (pm(p[1]) << 8) | pm(p[2]);
    }
  }
  // Cairo has to be told that the pixels were written behind its back, or it may go on using what
  // it had cached.
  cairo_surface_mark_dirty(s);
  return s;
}

// ---- music font ----------------------------------------------------------

namespace {
// The glyphs the pictures use. Their indexes are looked up once, so that the
// FreeType face is afterwards only touched by cairo, which locks it.
const char* const kMusicGlyphs[] = {
    "clefs.G", "clefs.F", "accidentals.sharp", "accidentals.flat", "accidentals.natural", "noteheads.s0",
    "noteheads.s1", "noteheads.s2", "flags.u3", "flags.u4", "rests.0", "rests.1", "rests.2", "rests.3",
    "rests.4", "f", "p", "zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"};

// cairoFace is the sign that everything loaded: it is set last, after every listed glyph was
// found. The FreeType face must outlive it, so neither is ever released.
struct MusicFont {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  cairo_font_face_t* cairoFace = nullptr;
  std::map<std::string, unsigned> glyphs;
};

// A path from the environment is taken as it is, without looking whether the file exists; Font
// finds out when opening it.
std::string FindMusicFont() {
  if (const char* env = std::getenv("SONOPTRA_MUSIC_FONT")) return env;
  std::error_code ec;
  std::vector<std::string> found;
  for (const char* root : {"/usr/share/lilypond", "/usr/local/share/lilypond"}) {
    if (!fs::is_directory(root, ec)) continue;
    for (auto& version : fs::directory_iterator(root, ec)) {
      const fs::path p = version.path() / "fonts/otf/emmentaler-20.otf";
      if (fs::exists(p, ec)) found.push_back(p.string());
    }
  }
  // The paths are compared as text and the last one wins, so 2.24.3 is preferred to 2.22.1 in the
  // same root, and any find under /usr/share to those under /usr/local/share.
  std::sort(found.begin(), found.end());
  return found.empty() ? std::string() : found.back();
}

// Loading happens once, whichever thread comes first, and a failure is final: later calls get the
// same font with a null cairoFace. After that the struct is only read, so no lock is needed for
// the glyph map.
const MusicFont& Font() {
  static MusicFont font;
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string path = FindMusicFont();
    if (path.empty() || FT_Init_FreeType(&font.library) != 0) return;
    if (FT_New_Face(font.library, path.c_str(), 0, &font.face) != 0) {
      font.face = nullptr;
      return;
    }
    for (const char* name : kMusicGlyphs) {
      const unsigned g = FT_Get_Name_Index(font.face, const_cast<FT_String*>(name));
      // FreeType answers 0 for an unknown name. One missing glyph makes the whole font count as
      // not ready, rather than leaving gaps in single pictures.
      if (g == 0) {
        std::fprintf(stderr, "sonoptra-data: %s has no glyph %s\n", path.c_str(), name);
        return;
      }
      font.glyphs[name] = g;
    }
    font.cairoFace = cairo_ft_font_face_create_for_ft_face(font.face, 0);
  });
  return font;
}

// A new glyph must be added to kMusicGlyphs before it can be drawn. For any other name the result
// is index 0, the font's placeholder for missing glyphs.
unsigned GlyphIndex(const char* name) {
  const auto& glyphs = Font().glyphs;
  auto it = glyphs.find(name);
  if (it != glyphs.end()) return it->second;
  std::fprintf(stderr, "sonoptra-data: music glyph %s is not in the list\n", name);
  return 0;
}

// Without hinting, outlines and extents scale evenly with the size, so the boxes measured by
// MusicGlyphBox fit what DrawMusicGlyph fills. The caller destroys the options.
cairo_font_options_t* UnhintedOptions() {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  return options;
}
}  // namespace

bool MusicFontReady() { return Font().cairoFace != nullptr; }

GlyphBox MusicGlyphBox(const char* name, double staffSpace) {
  const MusicFont& f = Font();
  if (!f.cairoFace) return {0, 0, 0, 0};
  cairo_matrix_t size, ctm;
  // A staff space of 10 pixels makes a font size of 40.
  cairo_matrix_init_scale(&size, staffSpace * 4.0, staffSpace * 4.0);
  cairo_matrix_init_identity(&ctm);
  cairo_font_options_t* options = UnhintedOptions();
  cairo_scaled_font_t* font = cairo_scaled_font_create(f.cairoFace, &size, &ctm, options);
  cairo_font_options_destroy(options);
  cairo_glyph_t glyph{GlyphIndex(name), 0, 0};
  cairo_text_extents_t e;
  cairo_scaled_font_glyph_extents(font, &glyph, 1, &e);
  cairo_scaled_font_destroy(font);
  // Cairo measures downwards from the baseline, so the signs are turned and top and bottom change
  // places: a y_bearing of -12 with a height of 15 gives y1 = -3 and y2 = 12.
  return {e.x_bearing, e.x_bearing + e.width, -(e.y_bearing + e.height), -e.y_bearing};
}

void DrawMusicGlyph(cairo_t* cr, const char* name, double x, double y, double staffSpace, double scaleX) {
  const MusicFont& f = Font();
  if (!f.cairoFace) return;
  cairo_glyph_t glyph{GlyphIndex(name), 0, 0};
  cairo_save(cr);
  // Moving the origin before scaling makes scaleX stretch the glyph about its own origin, so x
  // stays where the caller put it.
  cairo_translate(cr, x, y);
  cairo_scale(cr, scaleX, 1.0);
  cairo_set_font_face(cr, f.cairoFace);
  cairo_set_font_size(cr, staffSpace * 4.0);
  cairo_font_options_t* options = UnhintedOptions();
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
  // The outline joins whatever path the context already holds, and the fill then paints both, so
  // callers should come with an empty path.
  cairo_glyph_path(cr, &glyph, 1);
  cairo_fill(cr);
  cairo_restore(cr);
}

void DrawCentredText(cairo_t* cr, const std::string& text, double x, double y, double size, bool bold) {
  cairo_save(cr);
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, text.c_str(), &e);
  // Centres the inked box and not the advance width. With x = 100, a bearing of 2 and a width of
  // 20 the pen starts at 88 and the ink runs from 90 to 110. Height is treated alike, so the
  // baseline shifts with the letters used.
  cairo_move_to(cr, x - e.x_bearing - e.width / 2, y - e.y_bearing - e.height / 2);
  cairo_text_path(cr, text.c_str());
  cairo_fill(cr);
  cairo_restore(cr);
}

// Only adds the path; the caller fills or strokes it. Cairo joins the four arcs with the straight
// sides by itself. r should be at most half the shorter side, or the corners overlap.
void RoundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  // Keeps cairo from drawing a line from the current point to the first arc.
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// ---- output ----------------------------------------------------------------

namespace {
// Goes through the images twice: the first round places the cells, since the sheet's height must
// be known before its surface is made, and the second draws them. cells[i] belongs to images[i].
bool WriteContactSheet(const BuildContext& ctx, const std::string& name, const std::vector<PackImage>& images) {
  // Small pictures are shown enlarged so that their details can be judged.
  constexpr int kSheetWidth = 1500, kPad = 10, kLabel = 16;
  struct Cell {
    int x, y;
    double zoom;
  };
  std::vector<Cell> cells;
  int x = kPad, y = kPad + 24, rowHeight = 0;
  for (const auto& im : images) {
    // Large scene pictures are shown at a quarter, so that a set of fifty still fits one sheet.
    const double zoom = (im.width <= 30 && im.height <= 30) ? 3
                        : (im.width <= 130 && im.height <= 130 ? 2 : (im.width > 512 || im.height > 512 ? 0.25 : 1));
    // At least 90 pixels wide, to leave room for the label. A 30x30 picture is shown at 90x90 and
    // takes 106 pixels in height with its label.
    const int w = std::max(static_cast<int>(im.width * zoom), 90), h = static_cast<int>(im.height * zoom) + kLabel;
    if (x + w > kSheetWidth - kPad) {
      x = kPad;
      y += rowHeight + kPad;
      rowHeight = 0;
    }
    cells.push_back({x, y, zoom});
    x += w + kPad;
    rowHeight = std::max(rowHeight, h);
  }
  const int height = y + rowHeight + kPad;
  cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSheetWidth, height);
  cairo_t* cr = cairo_create(sheet);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  DrawCentredText(cr, name + ": " + std::to_string(images.size()) + " pictures", kSheetWidth / 2.0, 14, 14, true);
  for (size_t i = 0; i < images.size(); ++i) {
    const auto& im = images[i];
    const Cell& c = cells[i];
    const int w = static_cast<int>(im.width * c.zoom), h = static_cast<int>(im.height * c.zoom);
    // Checkerboard behind the picture shows its transparency.
    for (int cy = 0; cy < h; cy += 8)
      for (int cx = 0; cx < w; cx += 8) {
        const bool dark = ((cx / 8) + (cy / 8)) % 2;
        cairo_set_source_rgb(cr, dark ? 0.78 : 0.92, dark ? 0.78 : 0.92, dark ? 0.78 : 0.92);
        // The last tiles are cut to the picture's edge: at a height of 90 the row starting at 88
        // is 2 pixels high.
        cairo_rectangle(cr, c.x + cx, c.y + cy, std::min(8, w - cx), std::min(8, h - cy));
        cairo_fill(cr);
      }
    cairo_surface_t* pic = SurfaceFromRgba(im.width, im.height, im.rgba);
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_scale(cr, c.zoom, c.zoom);
    cairo_set_source_surface(cr, pic, 0, 0);
    // Enlarged pictures keep hard pixel edges, while reduced ones are smoothed so that thin lines
    // do not drop out.
    cairo_pattern_set_filter(cairo_get_source(cr), c.zoom < 1 ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_surface_destroy(pic);
    cairo_set_source_rgb(cr, 0, 0, 0.5);
    char label[96];
    std::snprintf(label, sizeof label, "%zu  %dx%d", i, im.width, im.height);
    cairo_save(cr);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 10);
    cairo_move_to(cr, c.x, c.y + h + 11);
    cairo_show_text(cr, label);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  const bool ok = WriteReviewPng(ctx, name + ".png", sheet);
  cairo_surface_destroy(sheet);
  return ok;
}
}  // namespace

// Having no contact-sheet folder counts as success, so callers need not ask first. The folder is
// joined to the file name as it is and must end with a slash. The surface stays the caller's.
bool WriteReviewPng(const BuildContext& ctx, const std::string& file, cairo_surface_t* surface) {
  if (ctx.contactSheets.empty()) return true;
  EnsureFolder(ctx.contactSheets);
  return cairo_surface_write_to_png(surface, (ctx.contactSheets + file).c_str()) == CAIRO_STATUS_SUCCESS;
}

// The position in images is the position in the pack, so reordering them changes what a reader
// finds. If one picture is refused, the pack file is not written at all.
bool WritePictureSet(const BuildContext& ctx, const std::string& name, const std::vector<PackImage>& images) {
  PackWriter pack;
  for (size_t i = 0; i < images.size(); ++i)
    if (!pack.Add(images[i].width, images[i].height, images[i].rgba)) {
      std::fprintf(stderr, "sonoptra-data: %s picture %zu (%s) cannot be packed\n", name.c_str(), i,
                   images[i].label.c_str());
      return false;
    }
  if (!WriteWholeFile(ctx.out + "images.prod/" + name, pack.Finish())) {
    std::fprintf(stderr, "sonoptra-data: cannot write images.prod/%s\n", name.c_str());
    return false;
  }
  // The pack has been written by now and stays there even when a failing sheet makes the whole set
  // count as failed.
  if (!ctx.contactSheets.empty() && !WriteContactSheet(ctx, name, images)) {
    std::fprintf(stderr, "sonoptra-data: cannot write the contact sheet of %s\n", name.c_str());
    return false;
  }
  return true;
}

// When this drawing code was compiled: part of the packs' versions, so that
// changing the drawings rebuilds the packs made with them.
const char* CanvasCodeStamp() { return __DATE__ " " __TIME__; }

}  // namespace datagen::pictures
