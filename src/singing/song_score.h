// The song score screen: the loaded song on a grand staff along a time axis,
// with the take's pitch curve, loudness and on-beat hints over it (full
// layout) or the notation, texts and score panel only (compact layout).
// The replay draws one of the two layouts on every tick and then its own
// controls; these routines draw no buttons and do not swap.
#pragma once
#include <cstdint>

void DrawSongScreen(int32_t playTime, int32_t noteIndex, int32_t chordIndex);
void DrawSongScreenCompact(int32_t playTime, int32_t noteIndex, int32_t chordIndex);
void DrawSongTitles();
void DrawSongTempo();
void DrawSongScorePanel();

// The window x of the play-position cursor.
double SongScoreCursorX(int32_t playTime, int32_t noteIndex);
