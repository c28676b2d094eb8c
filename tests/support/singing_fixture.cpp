#include "support/singing_fixture.h"

#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "core/timer.h"
#include "singing/sung_judging.h"

namespace testsupport {

void ResetPlainTakeOptions() {
  LessonOptionsCells.NoteAssistance = 0;
  LessonOptionsCells.WaitTillHit = 0;
  LessonOptionsCells.RepeatPartOnMiss = 0;
  LessonOptionsCells.PlayAccompaniment = 0;
  LessonOptionsCells.BeatClicks = 0;
  LessonOptionsCells.SongPartVoice = 0;
  LessonOptionsCells.PlayGuitarChords = 0;
  SongPitchWindowCents = 50;
  EventDue = 0;
  ListOpen = 0;
  OpenListId = 0;
  EditFieldCode = 0;
  EditingActive = 0;
  ClearAlertLines();
}

}  // namespace testsupport
