// Screens past the lesson menu read the notation and song-mascot packs before
// their first frame. Screen tests whose data folder holds no packs read them
// from the built data folder, as the program would have by then (for each
// test: the reset before the next one deletes them); a window must be current.
#pragma once
#include <string>

#include "media/image_sets.h"
#include "app/startup.h"
#include "support/helpers.h"

namespace testsupport {

inline void ReadBuiltPicturePacks() {
  const std::string folder = DataFolder;
  DataFolder = BuiltDataRoot() + "/Quarvelt/Sonoptra/";
  LoadNotationPictures();
  LoadSongMascotPictures();
  DataFolder = folder;
}

}  // namespace testsupport
