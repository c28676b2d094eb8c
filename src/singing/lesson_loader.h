// Folder singing: the lesson loader and the sung take: capture, pitch detection, analysis, judging,
// score, replay and the result screen. May use: every floor up to users.

// The lesson loader (screen state 11): reads the chosen lesson's note, chord
// and exercise files, varies the exercise parts as their modes and
// transpositions ask, prepares the accompaniment (converting the lesson's
// MIDI file the first time a tempo is used) and moves on to the next screen.
// The load runs inside one display call and draws nothing; the accompaniment's
// WAV is read on a worker meanwhile (media/accompaniment_load.h).
#pragma once
#include <cstdint>
#include <string>

#include "course/score_scale.h"
#include "music/abc_reader.h"

extern int32_t FirstSongPitch;
extern int32_t ExercisePartCount;

struct LessonFileNames {
  std::string notes;
  std::string chords;
  std::string parts;
};
// The three file names of a lesson (empty for lesson 3 and outside 1..29).
LessonFileNames LessonFileNamesFor(int32_t lesson);
// The cached accompaniment of a lesson folder at a tempo (transposition 0).
std::string AccompanimentWavName(const std::string& folder, int32_t tempo);

void LessonLoaderDisplay();
// Steps of the load, for the display routine and for tests: the files and
// tables, then the accompaniment, then the next screen.
void LoadLessonFiles();
void LoadLessonAccompaniment();
void LessonLoaderNextScreen();

constexpr int32_t kStopLoaderCountKind = 7270;
constexpr int32_t kStopLoaderCountKindFurther = 7271;
constexpr int32_t kStopLoaderTempo = 7272;
constexpr int32_t kStopLoaderReadyName = 7273;
constexpr int32_t kStopLoaderReadyStop = 7274;
constexpr int32_t kStopLoaderReadyDetach = 7275;
constexpr int32_t kStopLoaderReadyLoad = 7276;
constexpr int32_t kStopLoaderStop = 7277;
constexpr int32_t kStopLoaderDetach = 7278;
constexpr int32_t kStopLoaderWavName = 7279;
constexpr int32_t kStopLoaderWavLoad = 7280;
constexpr int32_t kStopLoaderConvertedLoad = 7281;
