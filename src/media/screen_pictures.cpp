#include "core/screen_pictures.h"

#include "core/screens.h"
#include "media/image_sets.h"

// The screens up to the lesson menu draw no notation and no song mascot, so
// those pictures are read before the first frame of a screen that may.
void LoadScreenPictures(uint32_t state) {
  switch (state) {
    case ScreenStart: case ScreenTerminate: case ScreenInstall: case ScreenUserSelect: case ScreenAbout:
    case ScreenQuit:
      return;
    case ScreenLessonMenu:
      // Read while the learner chooses, so that entering a lesson only makes the textures.
      ReadNotationPicturesAhead();
      return;
    case ScreenIntroLesson:
      LoadIntroScenePicture();
      break;
    case ScreenArpeggiateChordLesson: case ScreenReplayPlayer:
      LoadSongMascotPictures();
      break;
    default:
      break;
  }
  LoadNotationPictures();
}
