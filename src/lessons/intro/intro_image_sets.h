// The introduction lesson's image sets: one texture pack per set, loaded one
// texture per display call (or all at once), released when a topic does not
// draw them, and everything released when the lesson is left. The sets are
// the narrated lessons' shared image sets; this unit holds the lesson's
// table of them and its loaders by set number.
//
// A loader step s of a set of N textures: 0 opens the pack, 1..N read
// texture s, N also closes the pack and marks the set loaded. A loader
// called on a loaded set does nothing and reports true; the completing step
// reports false for Images1, 11, 12 and 13 and true for the others. Images35
// closes on a step of its own (8) after its seven textures, Images27 on
// step 38 after its 37.
#pragma once
#include <cstdint>
#include <initializer_list>

#include "lessons/narrated/narrated_film.h"

// The set with the given number (1, 11..27, 30, 35); other numbers stop with 7038.
NarratedImageSet& IntroLessonImageSet(int32_t number);
// One loading step of a set (every set but 14).
bool LoadIntroLessonImages(int32_t number, int32_t step);
// Steps 0, 1, 2, ... in one call until the set reports loaded.
void LoadIntroLessonImagesAtOnce(int32_t number);
// Images14: the whole set in one call, once.
void LoadIntroLessonImages14();
// The sets loaded over ticks for a frame that draws them from its start
// (NarratedImageSetsReady): true once all are loaded.
bool IntroLessonImagesReady(std::initializer_list<int32_t> numbers);
// Releases a set if it holds textures.
void FreeIntroLessonImages(int32_t number);
// The texture name of picture k of a set (0 when not loaded or out of range).
uint32_t IntroImage(int32_t set, int32_t k);
// The lesson-wide set Images27 (37 textures of mixed sizes), read by the
// preparation and kept until the lesson is left; released even when the
// lesson is left halfway through reading it.
void FreeIntroLessonImages27();
// Forgets every set's names without deleting them (program start).
void IntroImageSetsUnitInit();
