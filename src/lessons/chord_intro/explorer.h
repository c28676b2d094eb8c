// The chord explorer (screen state 10, lesson 3): up to four notes on the
// grand staff, moved by dragging them or set by typing a chord name and
// pressing "ShowMe"; a key signature, an inversion, and a loudness and an
// instrument per voice; the notes are heard, spelled and named as they
// change. No questions and no points; Quit moves the learner on to lesson 4.
#pragma once
#include <cstdint>
#include <string>

#include "gui/screen_template.h"
#include "gui/buttons.h"
#include "core/screens.h"

struct ChordExplorerCells {
  int32_t Stage = 0;  // 0 entering, 2 running
  int32_t Frame = 0;  // 0..189
  int32_t Font = 2;
  ScreenCells Actions;
  int32_t Inversion = 0;
  int32_t Key = 0;
  int32_t InstrumentChoice[5] = {0, 1, 1, 1, 1};  // by voice 1..4
  int32_t ChordCode = 160;
  std::string CommittedName;
  int32_t VoiceCount = 3;
  int32_t PlayCount = 3;
  bool UseMinorKey = false;
  bool UseFlats = false;
  int32_t DragActive = 0;  // the handle being carried, 0 none

  ButtonRecord NoteHandles[5];  // 1..4
  ButtonRecord ChordNameField;
  ButtonRecord ShowMe;
  ButtonRecord MinorKeyCheckBox;
  ButtonRecord FlatsCheckBox;
  ButtonRecord InversionList;
  ButtonRecord KeyList;
  ButtonRecord LoudnessSliders[5];  // 1..4
  ButtonRecord InstrumentLists[5];  // 1..4
  ButtonRecord Simultanious;
  ButtonRecord Arpeggiated;
  ButtonRecord Quit;
};

extern ChordExplorerCells ChordExplorer;

// Action codes of the screen's own records.
constexpr int32_t kExplorerShowMe = 31;
constexpr int32_t kExplorerSimultanious = 32;
constexpr int32_t kExplorerArpeggiated = 33;
constexpr int32_t kExplorerQuit = 34;
constexpr int32_t kExplorerMinorKey = 35;
constexpr int32_t kExplorerFlats = 36;
constexpr int32_t kExplorerNameField = 37;
constexpr int32_t kExplorerInversionList = 38;
constexpr int32_t kExplorerKeyList = 39;
constexpr int32_t kExplorerInstrumentList = 40;  // + voice - 1
constexpr int32_t kExplorerSliderPressed = 45;   // + 3 (voice - 1)
constexpr int32_t kExplorerSliderReleased = 46;  // + 3 (voice - 1)
constexpr int32_t kExplorerHandleReleased = 56;  // + 3 (voice - 1)
constexpr int32_t kExplorerHandlePressed = 57;   // + 3 (voice - 1)
constexpr int32_t kExplorerHandleDragged = 58;   // + 3 (voice - 1)

// Stops: a played voice naming no live voice (played voice 1..4), a voice
// count outside 0..4 for the half steps and for the note names.
constexpr int32_t kStopExplorerPlayedVoice = 17501;  // + played voice - 1
constexpr int32_t kStopExplorerHalfSteps = 17505;
constexpr int32_t kStopExplorerNoteNames = 17506;

void CreateChordExplorerButtons();
int32_t ChordExplorerButtonHit(ButtonRecord& rec);
void ChordExplorerKeyboard(unsigned char key, int x, int y);
void ChordExplorerSpecialKey(int key, int x, int y);
void ChordExplorerMouse(int button, int state, int x, int y);
void ChordExplorerMotion(int x, int y);
void ChordExplorerPassiveMotion(int x, int y);
// The hit-test orders of the present state.
HitOrders ChordExplorerHitOrders();
int32_t SnapChordExplorerHandle(int32_t a, int32_t b);
void PlaceChordExplorerNoteHandles();
void HandleChordExplorerAction();
void DrawChordExplorerButtons();
void DrawChordExplorerLoudnessSliders();
void SetChordExplorerVoiceGain(int32_t voice, int32_t percent);
void ChordExplorerDisplay();

// Which live voice goes to played voice 1..4 after "ShowMe", the bass first,
// for an inversion 0..3 and a chord of voiceCount notes.
void ExplorerPlayedOrder(int32_t inversion, int32_t voiceCount, int32_t order[4]);

// What the note names panel shows for a live voice: its name as the staff
// last wrote it and, when that spelling does not fit the key signature, its
// name in the key (else empty).
struct ExplorerNoteName {
  std::string written;
  std::string inKey;
};
ExplorerNoteName ExplorerNoteNameOf(int32_t voice);
