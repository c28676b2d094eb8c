// The learner's current place, shared by the course, the users and the lessons.
#pragma once
#include <array>
#include <cstdint>
#include <string>

extern int32_t CurrentLesson;       // 1 .. 29, 0 none
extern int32_t CurrentUserIndex;    // record index in the users file
extern int32_t CurrentUserId;
extern std::string CurrentUserName;
extern int32_t CurrentTessitura;    // 0 unset, 1 low, 2 medium, 3 high
extern int32_t CurrentExerciseType; // the loaded lesson's exercise type
extern int32_t PointsToEarn;        // what the current question can still earn

// "", "low", "medium", "high" for tessitura 0..3.
extern const std::array<const char*, 4> TessituraNames;

// The "ShowOptions" switch, read by the exercise options screen on entry:
// 0 passes that screen straight through to the lesson. The row switch the
// lesson loader reads is SkipLessonIntro.
extern uint8_t ShowExerciseOptions;
// The chosen row's intro/skip switch: 1 takes the lesson loader straight to
// the lesson instead of the overview.
extern uint8_t SkipLessonIntro;
