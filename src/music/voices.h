// The four chord voices, the builders that set them to a chord in an
// inversion, and the routines that choose, order and save them.
//
// Live voices 1..4 hold the chord a lesson built; played voices list them in
// the order the chord player plays them (after PackActiveVoices: ascending
// pitch). A played record is a copy; its sound always comes from the live
// voice whose Number it carries.
#pragma once
#include <cstdint>

enum Instrument : int32_t {
  NoInstrument = 0,
  Flute = 1,
  Sinus = 2,
  Piano = 3,
  Violin = 4,
  Trumpet = 5,
  Guitar = 6,
  Solfege = 7,
};

extern const char* const InstrumentNames[8];

struct VoiceRecord {
  int32_t Number = 0;
  int32_t X = 0;
  int32_t DragDX = 0;
  int32_t Y = 0;
  int32_t DragDY = 0;
  int32_t Pitch = 0;
  int32_t DrawnStaffCode = 0;
  int32_t StaffCode = 0;
  int32_t DotKind = 0;
  int32_t Gain = 0;
  int32_t Level = 0;
  int32_t LastPanX = 0;
  int32_t LastPitch = 0;
  float SourcePosition[3] = {0.0f, 0.0f, 0.0f};
  int32_t Instrument = NoInstrument;
  uint8_t Active = 0;
  uint8_t Started = 0;
  double ToneFrequency = 0.0;  // 0 sample; > 0 sine of that many Hz; -8 two-tone A; other < 0 two-tone B
  int32_t ToneMs = 0;
  int32_t Sounding = 0;
  int32_t HitBox[4] = {0, 0, 0, 0};  // left, right, bottom, top
};

// Index 1..4 is the voice number; index 0 is unused so that code reads as the
// design numbers the voices.
extern VoiceRecord LiveVoices[5];
extern VoiceRecord PlayedVoices[5];

struct VoiceSaveArea {
  VoiceRecord Live[4];
  VoiceRecord Played[4];
};
extern VoiceSaveArea VoiceSaveAreas[3];  // A, B, C

extern int32_t WobbleCounter;
extern int32_t WobbleOffsetX;
extern int32_t WobbleOffsetY;

void ResetVoices(int32_t root);

// Triad builders: voices 1..3 hold the triad in inversion 0..2, voice 4 the seventh.
void SetDominant7Voices(int32_t root, int32_t inversion);
void SetMinor7Voices(int32_t root, int32_t inversion);
void SetHalfDim7Voices(int32_t root, int32_t inversion);
void SetAug7Voices(int32_t root, int32_t inversion);
// Full builders: four rising voices in inversion 0..3.
void SetDim7VoicesInv(int32_t root, int32_t inversion);
void SetHalfDim7VoicesInv(int32_t root, int32_t inversion);
void SetMinor7VoicesInv(int32_t root, int32_t inversion);
void SetMinorMajor7VoicesInv(int32_t root, int32_t inversion);
void SetDominant7VoicesInv(int32_t root, int32_t inversion);
void SetMajor7VoicesInv(int32_t root, int32_t inversion);
void SetAugMajor7VoicesInv(int32_t root, int32_t inversion);
void SetAug7VoicesInv(int32_t root, int32_t inversion);
void SetAugOctaveVoicesInv(int32_t root, int32_t inversion);

void SetActiveVoiceCount(int32_t n);
void PackActiveVoices();

void SaveVoicesA();
void SaveVoicesBRestoreA();
void RestoreVoicesB();
void SaveVoicesC();
void RestoreVoicesC();

void MarkVoiceSounding(int32_t voice);
void MarkAllVoicesSounding();
void ClearVoicesSounding();

void StepWobble(int32_t& counter);
