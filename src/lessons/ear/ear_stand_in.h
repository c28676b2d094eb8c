// ADAPTER, to be deleted piece by piece: what the ear-training lessons use of
// units that are being written alongside them (the notation drawings and the
// points panel, the sound routines of the media layer, the singing unit's
// song-clock cells). Every group gives way to its owner's header as soon as
// that header is part of the build; the declarations match the owners'.
#pragma once
#include <AL/al.h>

#include <cstdint>
#include <string>

#include "music/voices.h"

// --- media: sources and sound routines ---------------------------------------
#if __has_include("media/sound.h")
#include "media/sound.h"
#else
bool LoadOggIntoBuffer(const std::string& path, ALuint buffer, int32_t failStop = 4005);
void PlayBufferOnSource(ALuint source, ALuint buffer);
void StopSource(ALuint source);
void SetSourcePan(ALuint source, int32_t pan, float position[3]);
#endif
#if __has_include("media/sample_bank.h")
#include "media/sample_bank.h"
#else
#include "course/media_stand_in.h"
#endif

// --- notation drawings and the points panel ----------------------------------
#if __has_include("music/staff_drawing.h")
#include "music/arrows.h"
#include "music/note_panel.h"
#include "music/points_panel.h"
#include "music/staff_drawing.h"
#include "music/voice_drawing.h"
#else
#define EAR_STAND_IN_DRAWING 1
void DrawGrandStaffLines(int32_t x1, int32_t x2, int32_t barX);
void DrawStaffClefs(int32_t x);
void DrawStaffKeySignature(int32_t x);
void DrawSoundingIcon(int32_t x);
void DrawVoicesOnStaff(bool alwaysFlat, int32_t key, int32_t skip1, int32_t skip2, int32_t skip3);
void DrawVoiceStepConnector(int32_t colourA, int32_t colourB, int32_t colourC, int32_t x, int32_t y, int32_t height,
                            int32_t pitchA, int32_t pitchB);
bool IsPlainIntervalSpelling(int32_t key, VoiceRecord voiceA, VoiceRecord voiceB);
void DrawNoteInfoPanel(int32_t colourKind, bool minorKey, uint8_t flag, int32_t left, int32_t right, int32_t bottom,
                       int32_t top, int32_t noteCount, int32_t key, int32_t& rootKey, int32_t& pattern,
                       int32_t& inversion, int32_t& step1, int32_t& step2, int32_t& step3, int32_t& rootPitch,
                       int32_t& thirdHint, int32_t& fifthHint, int32_t& seventhHint);
void DrawPointsToEarn();
void UpdatePlayedVoiceCount();
#endif

// --- singing unit: song clock and the text font cell -------------------------
#if __has_include("music/singing_cells_stand_in.h")
#include "music/singing_cells_stand_in.h"
#else
#define EAR_STAND_IN_SINGING_CELLS 1
extern int32_t TextFont;
extern int32_t SongBlockCounter;
extern int32_t SongTimeMs;
extern int32_t ScoreViewTime;
extern int32_t ScoreScrollOrigin;
extern int32_t SongStartTime;
#endif
extern int32_t NoteTrackIndex;
extern int32_t ChordTrackIndex;
extern int32_t CountTrackIndex;
extern int32_t AccompanimentOffset;
