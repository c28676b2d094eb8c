// The chord voices drawn as whole notes on the grand staff: each voice in its
// colour kind, with its accidental, ledger lines and dot, jittering with the
// wobble while it sounds; and the brackets that count the half steps between
// neighbouring notes.
//
// A chord that AnalyseVoiceChord recognises with its root on the key's tonic
// is written by chord role; every other note by the key. The analysis reads
// the played voices, so a screen packs the voices before drawing them.
#pragma once
#include <cstdint>

// Colours of the step connectors by colour kind 0..4 (RGBA).
extern const float ConnectorColours[5][4];

// The written form and place of one note of a set drawn together.
struct WrittenNote {
  int32_t DrawnStaffCode = 0;
  char Mark = ' ';
  int32_t LedgerCount = 0, LedgerBase = 0;
  int32_t HeadShift = 0;        // added to the note's x
  int32_t AccidentalShift = 0;  // added to the x of its accidental (0 or less)
};
// A head beside a second's lower one: a note head's width.
constexpr int32_t kSecondHeadShift = 18;
// Accidental columns step left by this much, and accidentals less than a
// sixth apart never share one.
constexpr int32_t kAccidentalColumnWidth = 14;
constexpr int32_t kAccidentalClearance = 50;
// Places the written notes drawn[1..4] at x[1..4] as engraved chords are
// set: among notes at one x the upper note of a second moves beside the lower
// one, and their accidentals step into columns so that none touch.
void ArrangeChordColumns(WrittenNote notes[5], const bool drawn[5], const int32_t x[5]);

void DrawVoicesOnStaff(bool alwaysFlat, int32_t key, int32_t skip1, int32_t skip2, int32_t skip3);
// How far left of their x the accidentals of the active live voices reach,
// laid out as DrawVoicesOnStaff lays them out (0 when none has one).
int32_t VoiceAccidentalReach(bool alwaysFlat, int32_t key);
void DrawVoicesByChordRole(int32_t key);
void DrawVoicesAtX(int32_t x, int32_t key);
void DrawPitchesAtX(int32_t x, int32_t key, int32_t pitch1, int32_t pitch2, int32_t pitch3, int32_t pitch4);
void DrawNoteAtPitch(int32_t x, int32_t key, int32_t pitch, int32_t colourKind);
void DrawVoiceStepConnector(int32_t colourA, int32_t colourB, int32_t colourC, int32_t x, int32_t y, int32_t height,
                            int32_t pitchA, int32_t pitchB);
void DrawChordStepConnectors(int32_t count);

// Colour kinds of live voices 1..4 in DrawVoicesByChordRole for the analysis
// result and inversion.
void ChordRoleColourKinds(bool recognised, int32_t inversion, int32_t kinds[4]);

constexpr int32_t kStopConnectorCount = 18015;  // count outside 1..4
