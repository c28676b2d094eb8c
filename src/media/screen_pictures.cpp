#include "media/screen_pictures.h"

#include "core/page_trim.h"
#include "core/screens.h"
#include "media/image_sets.h"

// The screens up to the lesson menu draw no notation and no song mascot, so
// those pictures are read before the first frame of a screen that may.
void LoadScreenPictures(uint32_t state) {
  // A lesson left gave back its pictures and sounds (the song mascot's are
  // given back here: a song screen reads them ahead again); the pages they filled
  // go back to the system, not kept for a lesson that may never come
  // (off the main thread: handing back a lesson's worth of pages takes
  // longer than a tick may).
  static uint32_t previous = ScreenStart;
  if (state == ScreenLessonMenu && previous != ScreenLessonMenu) {
    ReleaseSongMascotPictures();
    TrimFreedPagesSoon();
  }
  previous = state;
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
      // The song mascot is drawn once a song runs: its pictures are read
      // meanwhile, and taken by its first drawing.
      LoadNotationPictures();
      ReadSongMascotPicturesAhead();
      return;
    default:
      break;
  }
  LoadNotationPictures();
}
