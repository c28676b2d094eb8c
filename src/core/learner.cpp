/*
 * Holds the learner's place in globals that start at zero or empty: no lesson chosen, tessitura
 * unset.
 */
#include "core/learner.h"

int32_t CurrentLesson = 0;
int32_t CurrentUserIndex = 0;
int32_t CurrentUserId = 0;
std::string CurrentUserName;
int32_t CurrentTessitura = 0;
int32_t CurrentExerciseType = 0;
int32_t PointsToEarn = 0;
uint8_t ShowExerciseOptions = 0;
uint8_t SkipLessonIntro = 0;

const std::array<const char*, 4> TessituraNames = {"", "low", "medium", "high"};
