// The replay options screen (state 136): after a singing exercise the learner
// chooses how the take is replayed: judged (pitch sensitivity, beat
// accuracy), shown (the display switches) and accompanied (count-off, song
// part voice, guitar chords, beat clicks, accompaniment). Replay starts the
// replay player (state 137), which comes back here at its end; Quit leaves
// for the lesson menu; Export saves the take as a WAV file through the save
// box.
//
// The controls are built when the result screen sends the learner here
// (CreateReplayOptionsButtons), not at start-up, so the options chosen stay
// from one replay to the next.
//
// Stops: 9001 no lesson (or an unknown one) when the controls are built;
// the export's are in singing/wav_export.h.
#pragma once
#include <cstdint>

#include "gui/buttons.h"
#include "core/screens.h"

struct ReplayOptionsControls {
  ButtonRecord Replay, RhythmKick, BlindExercise, CountOff, PitchSensitivityField, BeatAccuracyField;
  ButtonRecord PitchProgression, PitchWithAmplitudeEnvelope, AmplitudeProgression, OnBeatHints, CountingHints, Scope,
      Mascot;
  ButtonRecord SongPartVoice, GuitarChords, BeatClicks, Accompaniment, Quit, Export;
};

struct ReplayOptionsCells {
  ScreenCells Cells;  // PendingAction, QueuedAction, FrameCounter 0..189
  int32_t Font = 2;
  ReplayOptionsControls Controls;
};
extern ReplayOptionsCells ReplayOptions;
// 0 entry step pending, 1 running; other values make the screen do nothing.
extern int32_t ReplayOptionsPhase;
// Set by the result screen when it sends the learner here.
extern uint8_t ReplayFromResult;
// One round of the window's event loop while the save box is open (null:
// GLUT's own); window tests hand it their keys.
extern void (*ReplayExportPump)();

constexpr int32_t kReplayOptionsControlCount = 19;
// The controls in hit-test order.
ButtonRecord* ReplayOptionsControl(int32_t index);

enum ReplayOptionsAction : int32_t {
  ReplayOptionsReplay = 27,
  ReplayOptionsSongPartVoice = 28,
  ReplayOptionsGuitarChords = 33,
  ReplayOptionsPitchSensitivityField = 39,
  ReplayOptionsBeatAccuracyField = 40,
  ReplayOptionsPitchProgression = 41,
  ReplayOptionsMascot = 47,
  ReplayOptionsBeatClicks = 48,
  ReplayOptionsAccompaniment = 49,
  ReplayOptionsQuit = 50,
  ReplayOptionsCountOff = 55,
  ReplayOptionsRhythmKick = 56,
  ReplayOptionsBlindExercise = 57,
  ReplayOptionsExport = 58,
};

constexpr int32_t kStopReplayOptionsLesson = 9001;

void CreateReplayOptionsButtons();
void ReplayOptionsKeyboard(unsigned char key, int x, int y);
void ReplayOptionsSpecialKey(int key, int x, int y);
void ReplayOptionsMouse(int button, int state, int x, int y);
void ReplayOptionsMotion(int x, int y);
void ReplayOptionsPassiveMotion(int x, int y);
int32_t ReplayOptionsButtonHit(ButtonRecord& rec);
void DrawReplayOptionsButtons();
void HandleReplayOptionsAction();
void ReplayOptionsDisplay();
