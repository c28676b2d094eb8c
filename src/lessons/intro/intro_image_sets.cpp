/*
 * Keeps the lesson's table of texture sets and passes loading, release and texture queries by set
 * number on to the narrated image set routines. The constant shapes are copied once into the Sets
 * array, whose entries also carry the loading state shared by the functions here. A lookup shapes
 * the table before it searches, so callers need no earlier call. IntroImageSetsUnitInit zeroes the
 * texture names without releasing anything, so it belongs before the first load.
 */
#include "lessons/intro/intro_image_sets.h"

#include <array>
#include <vector>

#include "lessons/intro/intro_rules.h"
#include "core/stop.h"

namespace {
// Every set but Images27 has textures of one size.
template <int32_t N, int32_t W, int32_t H>
constexpr std::array<TextureSize, N> Uniform() {
  std::array<TextureSize, N> a{};
  for (TextureSize& s : a) s = {W, H};
  return a;
}

constexpr auto k190 = Uniform<46, 190, 210>();  // Images1 (46); Images14 uses the first 3
constexpr auto k250 = Uniform<2, 250, 226>();
constexpr auto k512 = Uniform<52, 512, 512>();
constexpr auto k1024x512 = Uniform<1, 1024, 512>();
constexpr auto k1024 = Uniform<73, 1024, 1024>();

// Thirty of the 37 entries keep the common 190 by 210; entry 0 and entries 31 to 36 are
// overwritten after the fill, so the fill must stay first.
constexpr std::array<TextureSize, 37> kImages27Sizes = [] {
  std::array<TextureSize, 37> a{};
  for (TextureSize& s : a) s = {190, 210};
  a[0] = {415, 147};
  a[31] = {152, 207};
  a[32] = {124, 95};
  a[33] = {217, 436};
  a[34] = {193, 59};
  a[35] = {152, 207};
  a[36] = {85, 82};
  return a;
}();

struct SetShape {
  int32_t number;
  std::span<const TextureSize> sizes;
};
// Several sets view the front part of one shared array: set 20 sees the first 9 entries of k512. A
// count must therefore stay within its array, at most 46 for k190, 2 for k250, 52 for k512 and 73
// for k1024.
const SetShape kShapes[] = {
    {1, {k190.data(), 46}},    {11, {k250.data(), 2}},    {12, {k512.data(), 52}},   {13, {k512.data(), 1}},
    {14, {k190.data(), 3}},    {15, {k512.data(), 29}},   {35, {k512.data(), 7}},    {16, {k512.data(), 21}},
    {17, k1024x512},           {18, {k1024.data(), 1}},   {30, {k1024.data(), 10}},  {19, {k1024.data(), 7}},
    {20, {k512.data(), 9}},    {21, {k1024.data(), 11}},  {22, {k1024.data(), 24}},  {23, {k1024.data(), 1}},
    {24, {k1024.data(), 73}},  {25, {k1024.data(), 9}},   {26, {k1024.data(), 53}},  {27, kImages27Sizes},
};
constexpr int32_t kSetCount = sizeof(kShapes) / sizeof(kShapes[0]);

NarratedImageSet Sets[kSetCount];
bool SetsShaped = false;

void ShapeSets() {
  if (SetsShaped) return;
  for (int32_t i = 0; i < kSetCount; ++i) {
    NarratedImageSet& s = Sets[i];
    s.packNumber = kShapes[i].number;
    s.sizes = kShapes[i].sizes;
    // The completing step of these sets reports false, so their loading
    // windows last one call longer.
    const int32_t n = s.packNumber;
    s.completingStepReports = !(n == 1 || n == 11 || n == 12 || n == 13);
    s.closingStep = n == 35 ? 8 : n == 27 ? 38 : 0;
    // The mascot's pictures (1, 14, 27), the guitar drawn at half size (11)
    // and the slider's string squeezed to its height (20) are drawn scaled;
    // every other set at its own size.
    s.drawnAtOwnSize = !(n == 1 || n == 11 || n == 14 || n == 20 || n == 27);
  }
  SetsShaped = true;
}
}  // namespace

NarratedImageSet& IntroLessonImageSet(int32_t number) {
  ShapeSets();
  for (NarratedImageSet& s : Sets)
    if (s.packNumber == number) return s;
  // No return follows, so an unknown number relies on StopProgram not coming back.
  StopProgram(number, kStopIntroImageSet);
}

bool LoadIntroLessonImages(int32_t number, int32_t step) {
  return LoadNarratedImageSetStep(IntroLessonImageSet(number), step);
}

void LoadIntroLessonImagesAtOnce(int32_t number) { LoadNarratedImageSetAtOnce(IntroLessonImageSet(number)); }

bool IntroLessonImagesReady(std::initializer_list<int32_t> numbers) {
  std::vector<NarratedImageSet*> sets;
  for (int32_t n : numbers) sets.push_back(&IntroLessonImageSet(n));
  return NarratedImageSetsReady(sets);
}

void LoadIntroLessonImages14() { LoadNarratedImageSetAtOnce(IntroLessonImageSet(14)); }

void FreeIntroLessonImages(int32_t number) { FreeNarratedImageSet(IntroLessonImageSet(number)); }

uint32_t IntroImage(int32_t set, int32_t k) { return IntroLessonImageSet(set).Texture(k); }

void FreeIntroLessonImages27() { FreeNarratedImageSet(IntroLessonImageSet(27)); }

void IntroImageSetsUnitInit() {
  ShapeSets();
  for (NarratedImageSet& s : Sets) {
    // One entry more than the set has textures, so Images14 with its 3 gets 4 zeros.
    s.names.assign(static_cast<std::size_t>(s.Count() + 1), 0);
    s.loaded = false;
  }
}
