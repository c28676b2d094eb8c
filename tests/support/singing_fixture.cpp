#include "support/singing_fixture.h"

#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "core/timer.h"
#include "singing/sung_judging.h"

namespace testsupport {

void ResetPlainTakeOptions() {
  NoteAssistance = 0;
  WaitTillHit = 0;
  RepeatPartOnMiss = 0;
  PlayAccompaniment = 0;
  BeatClicks = 0;
  SongPartVoice = 0;
  PlayGuitarChords = 0;
  SongPitchWindowCents = 50;
  EventDue = 0;
  ListOpen = 0;
  OpenListId = 0;
  EditFieldCode = 0;
  EditingActive = 0;
  ClearAlertLines();
}

}  // namespace testsupport
