// The introduction lesson's image sets: one texture pack per set, loaded one
// texture per display call (or all at once), released when a topic does not
// draw them, and everything released when the lesson is left.
//
// A loader step s of a set of N textures: 0 opens the pack, 1..N read
// texture s, N also closes the pack and marks the set loaded. A loader
// called on a loaded set does nothing and reports true; the completing step
// reports false for Images1, 11, 12 and 13 and true for the others. Images35
// closes on a step of its own (8) after its seven textures.
#pragma once
#include <cstdint>
#include <string>

// The pack reading and texture deletion the loaders use; tests put a fake in.
struct IntroPackReader {
  void (*open)(const std::string& path);
  uint32_t (*load)(int32_t width, int32_t height, int32_t wrap);
  void (*close)();
  void (*deleteTexture)(uint32_t name);
};
extern IntroPackReader IntroPacks;
// The reader on the real texture packs and OpenGL.
IntroPackReader RealIntroPackReader();

constexpr int32_t kIntroMaxSetTextures = 73;

struct IntroImageSet {
  int32_t number = 0;
  int32_t count = 0;
  int32_t width = 0;
  int32_t height = 0;
  uint32_t names[kIntroMaxSetTextures + 1] = {};  // 1-based; 0 = not loaded
  bool loaded = false;
};

// The set with the given number (1, 11..26, 30, 35); other numbers stop with 7038.
IntroImageSet& IntroLessonImageSet(int32_t number);
// One loading step of a set (every set but 14).
bool LoadIntroLessonImages(int32_t number, int32_t step);
// Steps 0, 1, 2, ... in one call until the set reports loaded.
void LoadIntroLessonImagesAtOnce(int32_t number);
// Images14: the whole set in one call, once.
void LoadIntroLessonImages14();
// Releases a set if it is loaded.
void FreeIntroLessonImages(int32_t number);
// The texture name of picture k of a set (0 when not loaded or out of range).
uint32_t IntroImage(int32_t set, int32_t k);

// The lesson-wide set Images27 (37 textures of mixed sizes), read by the
// preparation and kept until the lesson is left.
extern uint32_t IntroLessonImages27[38];
struct IntroTextureSize {
  int32_t width, height;
};
IntroTextureSize IntroImages27Size(int32_t k);  // k = 1..37
// Deletes the 37 names of Images27 and sets them to 0.
void FreeIntroLessonImages27();
// Forgets every set's names without deleting them (program start).
void IntroImageSetsUnitInit();
