/*
 * Defines the shared learner state once, starting at zero or empty.
 */
#include "shell/learner.h"

int32_t CurrentLesson = 0;
int32_t CurrentUserIndex = 0;
int32_t CurrentUserId = 0;
std::string CurrentUserName;
int32_t CurrentTessitura = 0;
int32_t CurrentExerciseType = 0;
int32_t PointsToEarn = 0;
