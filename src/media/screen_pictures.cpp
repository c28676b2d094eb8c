#include "media/screen_pictures.h"

#include "core/page_trim.h"
#include "core/screens.h"
#include "core/timer.h"
#include "media/image_sets.h"

// The screens up to the lesson menu draw no notation and no song mascot, so
// those pictures are read before the first frame of a screen that may.
bool LoadScreenPictures(uint32_t state) {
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
      return true;
    case ScreenLessonMenu:
      // Read while the learner chooses, so that entering a lesson only makes the textures.
      ReadNotationPicturesAhead();
      return true;
    case ScreenIntroLesson:
      LoadIntroScenePicture();
      break;
    case ScreenArpeggiateChordLesson: case ScreenReplayPlayer:
      // The song mascot is drawn once a song runs: its pictures are read
      // meanwhile and made into textures a few at a tick (what is left
      // then is taken by its first drawing).
      LoadNotationPictures();
      ReadSongMascotPicturesAhead();
      if (TickDrawing) LoadSongMascotPicturesInTurn();
      return true;
    case ScreenLessonLoader:
      // The loader draws nothing (the menu stays on show) and goes on to the
      // lesson's first screen: it waits, tick by tick, for the notation the
      // lesson draws.
      if (TickDrawing) return LoadNotationPicturesInTurn();
      break;
    case ScreenLessonOverview: case ScreenExerciseOptions: case ScreenExerciseInfo: case ScreenExerciseSample:
      // Screens before a lesson draw no notation: its pictures come meanwhile.
      if (!TickDrawing) break;
      LoadNotationPicturesInTurn();
      return true;
    default:
      break;
  }
  LoadNotationPictures();
  return true;
}
