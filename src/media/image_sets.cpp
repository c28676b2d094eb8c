#include "media/image_sets.h"

#include <chrono>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "gui/hint_bar.h"
#include "media/texture_pack.h"
#include "core/program_cells.h"
#include "core/stop.h"

uint32_t SongMascotFramesA[81] = {};
uint32_t SongMascotFramesB[81] = {};
uint32_t IntroSceneTexture = 0;
uint32_t CursorSpriteTextures[12] = {};
uint32_t TrebleClefTexture = 0;
uint32_t BassClefTexture = 0;
uint32_t KeySignatureTextures[15] = {};
uint32_t TimeSignatureTextures[21] = {};
uint32_t NoteTextures[28] = {};
uint32_t RestTextures[27] = {};
uint32_t ExtraNoteTextures[3] = {};
uint32_t WideScoreTextures[3] = {};
uint32_t SymbolTextures[15] = {};
uint32_t ColumnCoverTextures[2] = {};

namespace {
// One row per run of steps: open a pack, close it, or load pictures of one
// size into consecutive table entries, one per step. Steps no row names do
// nothing. The rows are in pack order. Pictures are drawn at their own size
// (or larger) but for the slurs, which are stretched and squeezed between
// notes (Scaled).
enum class Act { Open, Close, Load, Scaled };
struct ImageStep {
  int32_t first;
  int32_t last;
  Act act;
  const char* pack;   // Open
  uint32_t* table;    // Load: the entry of the first step
  int32_t width;
  int32_t height;
};

constexpr ImageStep kImages6Steps[] = {
    {4, 4, Act::Open, "Images6", nullptr, 0, 0},
    {5, 85, Act::Load, nullptr, SongMascotFramesA, 190, 210},
};
constexpr ImageStep kImages6MoreSteps[] = {
    {87, 167, Act::Load, nullptr, SongMascotFramesB, 190, 210},
    {172, 172, Act::Load, nullptr, &IntroSceneTexture, 190, 210},
    {173, 184, Act::Load, nullptr, CursorSpriteTextures, 190, 211},
    {185, 185, Act::Close, nullptr, nullptr, 0, 0},
};
constexpr ImageStep kImages7Steps[] = {
    {187, 187, Act::Open, "Images7", nullptr, 0, 0},
    {188, 188, Act::Load, nullptr, &TrebleClefTexture, 86, 144},
    {189, 189, Act::Load, nullptr, &BassClefTexture, 70, 70},
    {190, 204, Act::Load, nullptr, KeySignatureTextures, 95, 115},
    {205, 225, Act::Load, nullptr, TimeSignatureTextures, 60, 140},
    {226, 229, Act::Load, nullptr, NoteTextures, 50, 67},
    {230, 250, Act::Load, nullptr, NoteTextures + 6, 50, 67},
    {251, 277, Act::Load, nullptr, RestTextures, 50, 67},
    {278, 280, Act::Load, nullptr, ExtraNoteTextures, 50, 67},
    {281, 283, Act::Scaled, nullptr, WideScoreTextures, 73, 30},
    {284, 298, Act::Load, nullptr, SymbolTextures, 20, 28},
    {299, 300, Act::Load, nullptr, ColumnCoverTextures, 50, 199},
    {301, 301, Act::Load, nullptr, NoteTextures + 27, 50, 67},
    {302, 302, Act::Close, nullptr, nullptr, 0, 0},
};
constexpr ImageStep kImages9Steps[] = {
    {304, 304, Act::Open, "Images9", nullptr, 0, 0},
    {305, 317, Act::Load, nullptr, MascotPortraits, 119, 82},
    {318, 318, Act::Close, nullptr, nullptr, 0, 0},
};

template <std::size_t N>
void RunImageStep(const ImageStep (&rows)[N], int32_t step, int32_t first, int32_t last, int32_t stopNumber) {
  if (step < first || step > last) StopProgram(0, stopNumber);
  for (const ImageStep& row : rows) {
    if (step < row.first || step > row.last) continue;
    switch (row.act) {
      case Act::Open:
        OpenTexturePack(DataFolder + "images.prod/" + row.pack);
        break;
      case Act::Close:
        CloseTexturePack();
        break;
      case Act::Load:
        row.table[step - row.first] = LoadPackedPicture(row.width, row.height, 0);
        break;
      case Act::Scaled:
        row.table[step - row.first] = LoadPackedTexture(row.width, row.height, 0);
        break;
    }
  }
}

// Reads a pack's rows through: the pictures of the wanted rows that are not
// loaded yet are loaded, every other picture is read past.
void LoadWantedPictures(std::span<const ImageStep> rows, bool (*wanted)(const ImageStep&)) {
  for (const ImageStep& row : rows) {
    if (row.act == Act::Open) OpenTexturePack(DataFolder + "images.prod/" + row.pack);
    if (row.act == Act::Close) CloseTexturePack();
    if (row.act != Act::Load && row.act != Act::Scaled) continue;
    for (int32_t k = 0; k <= row.last - row.first; ++k) {
      uint32_t& entry = row.table[k];
      if (!wanted(row) || entry != 0)
        SkipPackedPicture(row.width, row.height);
      else
        entry = row.act == Act::Scaled ? LoadPackedTexture(row.width, row.height, 0)
                                       : LoadPackedPicture(row.width, row.height, 0);
    }
  }
}

std::string PackPath(const char* pack) { return DataFolder + "images.prod/" + pack; }

// The pictures of a pack's rows, in file order, as a read ahead takes them.
std::vector<PackedPictureShape> PictureShapes(std::span<const ImageStep> rows) {
  std::vector<PackedPictureShape> shapes;
  for (const ImageStep& row : rows)
    if (row.act == Act::Load || row.act == Act::Scaled)
      for (int32_t k = row.first; k <= row.last; ++k) shapes.push_back({row.width, row.height, row.act == Act::Scaled});
  return shapes;
}

// What taking read-ahead pictures into textures may spend of a tick.
constexpr std::chrono::milliseconds kTakingPerTick(8);

// Fills the rows' empty entries, in file order, with the pictures the pack's
// running read ahead has ready, until one is not read yet or the tick's
// share is spent (entries taken so far stay); true once every entry is
// filled, and the read ahead is then ended. False when none of that pack runs.
bool TakeReadyPictures(std::span<const ImageStep> rows, const char* pack) {
  const std::string path = PackPath(pack);
  if (!PackPrefetchRunning(path)) return false;
  const auto start = std::chrono::steady_clock::now();
  int32_t k = 0;
  for (const ImageStep& row : rows) {
    if (row.act != Act::Load && row.act != Act::Scaled) continue;
    for (int32_t i = 0; i <= row.last - row.first; ++i, ++k) {
      uint32_t& entry = row.table[i];
      if (entry != 0) continue;
      if (!PrefetchedPictureReady(path, k) || std::chrono::steady_clock::now() - start >= kTakingPerTick) return false;
      entry = TakePrefetchedPicture(path, k, row.width, row.height, 0, row.act == Act::Scaled);
      if (entry == 0) return false;
    }
  }
  FinishPackPrefetch();
  return true;
}

// Fills the rows' empty entries from the pack's running read ahead; false
// when none of that pack runs (entries taken so far stay).
bool TakePicturesReadAhead(std::span<const ImageStep> rows, const char* pack) {
  const std::string path = PackPath(pack);
  int32_t k = 0;
  for (const ImageStep& row : rows) {
    if (row.act != Act::Load && row.act != Act::Scaled) continue;
    for (int32_t i = 0; i <= row.last - row.first; ++i, ++k) {
      uint32_t& entry = row.table[i];
      if (entry == 0) entry = TakePrefetchedPicture(path, k, row.width, row.height, 0, row.act == Act::Scaled);
      if (entry == 0) return false;
    }
  }
  FinishPackPrefetch();
  return true;
}

bool Any(const ImageStep&) { return true; }
bool IntroScene(const ImageStep& row) { return row.table == &IntroSceneTexture; }

// Images6's rows in one run, as its read ahead takes them.
const std::vector<ImageStep> kImages6AllSteps = [] {
  std::vector<ImageStep> rows(std::begin(kImages6Steps), std::end(kImages6Steps));
  rows.insert(rows.end(), std::begin(kImages6MoreSteps), std::end(kImages6MoreSteps));
  return rows;
}();

bool notationLoaded = false;
bool notationReadAhead = false;
bool songMascotLoaded = false;
bool songMascotReadAhead = false;

// A read ahead begun for a screen that never drew its pictures may have been
// ended since by another (a pitch lesson's): then it is begun again, or the
// first drawing would read the whole pack in its own tick.
bool ReadingAhead(bool begun, const char* pack) { return begun && PackPrefetchRunning(PackPath(pack)); }
}  // namespace

void ReadNotationPicturesAhead() {
  if (notationLoaded || ReadingAhead(notationReadAhead, "Images7")) return;
  StartPackPrefetch(PackPath("Images7"), PictureShapes(kImages7Steps));
  notationReadAhead = true;
}

void LoadNotationPictures() {
  if (notationLoaded) return;
  if (!notationReadAhead || !TakePicturesReadAhead(kImages7Steps, "Images7")) LoadWantedPictures(kImages7Steps, Any);
  notationLoaded = true;
}

bool LoadNotationPicturesInTurn() {
  if (notationLoaded) return true;
  ReadNotationPicturesAhead();
  notationLoaded = TakeReadyPictures(kImages7Steps, "Images7");
  return notationLoaded;
}

void ReadSongMascotPicturesAhead() {
  if (songMascotLoaded || ReadingAhead(songMascotReadAhead, "Images6")) return;
  StartPackPrefetch(PackPath("Images6"), PictureShapes(kImages6AllSteps));
  songMascotReadAhead = true;
}

void TakeSongMascotPicturesReadAhead() {
  if (songMascotReadAhead) LoadSongMascotPictures();
}

bool LoadSongMascotPicturesInTurn() {
  if (songMascotLoaded) return true;
  ReadSongMascotPicturesAhead();
  songMascotLoaded = TakeReadyPictures(kImages6AllSteps, "Images6");
  return songMascotLoaded;
}

void LoadSongMascotPictures() {
  if (songMascotLoaded) return;
  if (!songMascotReadAhead || !TakePicturesReadAhead(kImages6AllSteps, "Images6")) {
    LoadWantedPictures(kImages6Steps, Any);
    LoadWantedPictures(kImages6MoreSteps, Any);
  }
  songMascotLoaded = true;
}

void ReleaseSongMascotPictures() {
  if (!songMascotLoaded) return;
  for (uint32_t* table : {SongMascotFramesA, SongMascotFramesB})
    for (int32_t k = 0; k < 81; ++k) DeletePackedTexture(std::exchange(table[k], 0));
  for (uint32_t& name : CursorSpriteTextures) DeletePackedTexture(std::exchange(name, 0));
  songMascotLoaded = songMascotReadAhead = false;
}

void ReleaseNotationPictures() {
  for (const ImageStep& row : kImages7Steps)
    if (row.table != nullptr)
      for (int32_t k = 0; k <= row.last - row.first; ++k) DeletePackedTexture(std::exchange(row.table[k], 0));
  notationLoaded = notationReadAhead = false;
}

void LoadIntroScenePicture() {
  if (IntroSceneTexture != 0) return;
  LoadWantedPictures(kImages6Steps, IntroScene);
  LoadWantedPictures(kImages6MoreSteps, IntroScene);
}

void LoadImages6Step(int32_t step) { RunImageStep(kImages6Steps, step, 4, 85, 5539); }
void LoadImages6MoreStep(int32_t step) { RunImageStep(kImages6MoreSteps, step, 87, 185, 5540); }
void LoadImages7Step(int32_t step) { RunImageStep(kImages7Steps, step, 187, 302, 5541); }
void LoadImages9Step(int32_t step) { RunImageStep(kImages9Steps, step, 304, 318, 5542); }
