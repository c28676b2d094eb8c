// The arpeggiate-chord lesson (state 37): the learner hears (or does not
// hear) a chord, gets a count-off bar from the conductor and sings the
// chord's notes one per beat, lowest first, while the take is recorded and
// judged. Built on the singing template (sing_lessons.h): its score panel,
// navigation legend and keyboard rule, the take's capture and analysis.
//
// Course: 0 preparation, 1 waitInitialisation, 4 MakeSelections (once per
// run), then per part 5 PrepareChord, 2 prepareBarCountOff (200 ms), 3
// BarCountOff (one bar), 6 animation1 (the take), 7 showPitchCurve (100
// ticks); after the last part 9 statistics (100 ticks) and the result screen.
// Stops: 8007 an unnamed progress value.
#pragma once
#include <cstdint>
#include <string>

#include "gui/screen_template.h"
#include "gui/buttons.h"
#include "music/voices.h"
#include "singing/song_player.h"
#include "core/screens.h"
#include "lessons/singing/sing_lessons.h"

// Action codes of the screen (1..6 are the toolkit's).
constexpr int32_t kArpeggioQuit = 14;
constexpr int32_t kArpeggioSkip = 15;
constexpr int32_t kArpeggioSimultaneous = 34;
constexpr int32_t kArpeggioNoSound = 35;
constexpr int32_t kArpeggioFirstNote = 36;
constexpr int32_t kArpeggioArpeggiated = 37;
constexpr int32_t kArpeggioShowFirstNote = 38;
constexpr int32_t kArpeggioNotesOnStaff = 39;
constexpr int32_t kArpeggioGo = 40;
constexpr int32_t kArpeggioInstrumentList = 50;

// How the chord is given in the count-off bar.
enum ArpeggioPlayMode : int32_t { ArpeggioNoSound = 0, ArpeggioFirstNote = 1, ArpeggioTogether = 2, ArpeggioOnBeats = 3 };

struct ArpeggiateChordLessonCells : SingScreenCells {
  ArpeggiateChordLessonCells() : SingScreenCells(5) {}
  int32_t PlayMode = ArpeggioNoSound;
  uint8_t PlayFirstNote = 0, PlaySimultaneous = 0, PlayArpeggiated = 0;
  uint8_t ShowFirstNote = 0, ShowNotes = 0;
  int32_t NoteCount = 3;
  VoiceRecord RootVoice;
  int32_t StepTime = 0;
  int32_t CountOffTicks = 0;
  int32_t LastBeat = 0;
  SongPosition SongSnapshot;  // the song position, saved before the count-off and put back after it
  ButtonRecord NoSoundButton, FirstNoteButton, SimultaneousButton, ArpeggiatedButton, ShowFirstNoteButton,
      NotesOnStaffButton;
};

extern ArpeggiateChordLessonCells ArpeggiateChordLesson;

// The factor of the take's pitch points for the helps in force; the
// strongest help wins.
int32_t ArpeggioHelpMultiplier(bool notesOnStaff, bool arpeggiated, bool firstNoteShown, bool simultaneous,
                               bool firstNotePlayed);
// The count-off's length in display ticks of 2048 samples: the pickup when
// the song starts with an incomplete bar, else one whole bar.
int32_t CountOffBarTicks(double msPerBeat, int32_t countInUnits, int32_t beatsPerBar, int32_t beatUnit);

// What a count-off beat sounds: Count voices from PlayedVoices[First] on
// (0: none), each played with Together; State is the chord player's; Stop
// silences what still sounds.
struct ArpeggioBeatSound {
  int32_t First = 0;
  int32_t Count = 0;
  int32_t Together = 0;
  int32_t State = 0;
  bool Stop = false;
};
ArpeggioBeatSound ArpeggioCountOffBeatSound(int32_t playMode, int32_t beat, int32_t noteCount);

void CreateArpeggiateChordLessonButtons();
int32_t ArpeggiateChordLessonButtonHit(ButtonRecord& rec);
void ArpeggiateChordLessonKeyboard(unsigned char key, int x, int y);
void ArpeggiateChordLessonSpecialKey(int key, int x, int y);
void ArpeggiateChordLessonMouse(int button, int state, int x, int y);
void ArpeggiateChordLessonMotion(int x, int y);
void ArpeggiateChordLessonPassiveMotion(int x, int y);
// The hit-test orders of the present state.
HitOrders ArpeggiateChordLessonHitOrders();
void HandleArpeggiateChordLessonAction();
void DrawArpeggiateChordLessonButtons();
void DrawArpeggiateChordLessonNavigation();
void ArpeggiateChordLessonDrawHook();
void DrawArpeggiateChordLessonScorePanel();
void ArpeggiateChordLessonDisplay();
