#include "lessons/intro/intro_image_sets.h"

#include <GL/gl.h>

#include "lessons/intro/intro_rules.h"
#include "media/texture_pack.h"
#include "shell/startup.h"
#include "shell/stop.h"

namespace {
void DeleteGlTexture(uint32_t name) {
  GLuint n = name;
  glDeleteTextures(1, &n);
}

struct SetShape {
  int32_t number, count, width, height;
};
constexpr SetShape kShapes[] = {
    {1, 46, 190, 210},    {11, 2, 250, 226},    {12, 52, 512, 512},   {13, 1, 512, 512},
    {14, 3, 190, 210},    {15, 29, 512, 512},   {35, 7, 512, 512},    {16, 21, 512, 512},
    {17, 1, 1024, 512},   {18, 1, 1024, 1024},  {30, 10, 1024, 1024}, {19, 7, 1024, 1024},
    {20, 9, 512, 512},    {21, 11, 1024, 1024}, {22, 24, 1024, 1024}, {23, 1, 1024, 1024},
    {24, 73, 1024, 1024}, {25, 9, 1024, 1024},  {26, 53, 1024, 1024},
};
constexpr int32_t kSetCount = sizeof(kShapes) / sizeof(kShapes[0]);

IntroImageSet Sets[kSetCount];
bool SetsShaped = false;

void ShapeSets() {
  if (SetsShaped) return;
  for (int32_t i = 0; i < kSetCount; ++i) {
    Sets[i].number = kShapes[i].number;
    Sets[i].count = kShapes[i].count;
    Sets[i].width = kShapes[i].width;
    Sets[i].height = kShapes[i].height;
  }
  SetsShaped = true;
}

std::string PackPath(int32_t number) { return DataFolder + "images.prod/Images" + std::to_string(number); }

// The completing step of these sets reports false, so their loading windows
// last one call longer.
bool CompletesQuietly(int32_t number) { return number == 1 || number == 11 || number == 12 || number == 13; }

constexpr IntroTextureSize kImages27Sizes[38] = {
    {0, 0},     {415, 147}, {190, 210}, {190, 210}, {190, 210}, {190, 210}, {190, 210}, {190, 210},
    {190, 210}, {190, 210}, {190, 210}, {190, 210}, {190, 210}, {190, 210}, {190, 210}, {190, 210},
    {190, 210}, {190, 210}, {190, 210}, {190, 210}, {190, 210}, {190, 210}, {190, 210}, {190, 210},
    {190, 210}, {190, 210}, {190, 210}, {190, 210}, {190, 210}, {190, 210}, {190, 210}, {190, 210},
    {152, 207}, {124, 95},  {217, 436}, {193, 59},  {152, 207}, {85, 82}};
}  // namespace

IntroPackReader RealIntroPackReader() { return {OpenTexturePack, LoadPackedTexture, CloseTexturePack, DeleteGlTexture}; }
IntroPackReader IntroPacks = RealIntroPackReader();

uint32_t IntroLessonImages27[38] = {};

IntroImageSet& IntroLessonImageSet(int32_t number) {
  ShapeSets();
  for (IntroImageSet& s : Sets)
    if (s.number == number) return s;
  StopProgram(number, kStopIntroImageSet);
}

bool LoadIntroLessonImages(int32_t number, int32_t step) {
  IntroImageSet& s = IntroLessonImageSet(number);
  if (s.loaded) return true;
  if (step == 0) {
    IntroPacks.open(PackPath(number));
    return false;
  }
  if (step >= 1 && step <= s.count) s.names[step] = IntroPacks.load(s.width, s.height, 0);
  const int32_t closing = number == 35 ? 8 : s.count;
  if (step == closing) {
    IntroPacks.close();
    s.loaded = true;
    return !CompletesQuietly(number);
  }
  return false;
}

void LoadIntroLessonImagesAtOnce(int32_t number) {
  for (int32_t step = 0; !LoadIntroLessonImages(number, step); ++step) {
  }
}

void LoadIntroLessonImages14() {
  IntroImageSet& s = IntroLessonImageSet(14);
  if (s.loaded) return;
  IntroPacks.open(PackPath(14));
  for (int32_t k = 1; k <= s.count; ++k) s.names[k] = IntroPacks.load(s.width, s.height, 0);
  IntroPacks.close();
  s.loaded = true;
}

void FreeIntroLessonImages(int32_t number) {
  IntroImageSet& s = IntroLessonImageSet(number);
  if (!s.loaded) return;
  for (int32_t k = 1; k <= s.count; ++k) {
    IntroPacks.deleteTexture(s.names[k]);
    s.names[k] = 0;
  }
  s.loaded = false;
}

uint32_t IntroImage(int32_t set, int32_t k) {
  if (set == 27) return k >= 1 && k <= 37 ? IntroLessonImages27[k] : 0;
  IntroImageSet& s = IntroLessonImageSet(set);
  return k >= 1 && k <= s.count ? s.names[k] : 0;
}

IntroTextureSize IntroImages27Size(int32_t k) { return k >= 1 && k <= 37 ? kImages27Sizes[k] : IntroTextureSize{0, 0}; }

void FreeIntroLessonImages27() {
  for (int32_t k = 1; k <= 37; ++k) {
    if (IntroLessonImages27[k] != 0) IntroPacks.deleteTexture(IntroLessonImages27[k]);
    IntroLessonImages27[k] = 0;
  }
}

void IntroImageSetsUnitInit() {
  ShapeSets();
  for (IntroImageSet& s : Sets) {
    for (uint32_t& n : s.names) n = 0;
    s.loaded = false;
  }
  for (uint32_t& n : IntroLessonImages27) n = 0;
}
