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

void DrawVoicesOnStaff(bool alwaysFlat, int32_t key, int32_t skip1, int32_t skip2, int32_t skip3);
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
