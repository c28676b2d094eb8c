// The learner's current place, shared by the course, the users and the lessons.
#pragma once
#include <cstdint>
#include <string>

extern int32_t CurrentLesson;       // 1 .. 29, 0 none
extern int32_t CurrentUserIndex;    // record index in the users file
extern int32_t CurrentUserId;
extern std::string CurrentUserName;
extern int32_t CurrentTessitura;    // 0 unset, 1 low, 2 medium, 3 high
extern int32_t CurrentExerciseType; // the loaded lesson's exercise type
extern int32_t PointsToEarn;        // what the current question can still earn
