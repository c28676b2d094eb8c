// Which routines serve which screen state. Every screen unit adds its line
// here when it exists; states without a line draw nothing and ignore input.
#include "app/screen_table.h"

#include "core/screens.h"

#include "course/exercise_info.h"
#include "course/exercise_options.h"
#include "course/exercise_sample.h"
#include "singing/lesson_loader.h"
#include "course/lesson_overview.h"
#include "lessons/chord_intro/explorer.h"
#include "lessons/chord_intro/move_notes.h"
#include "lessons/chords/chord_lessons.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "lessons/chords/describe_sound.h"
#include "lessons/ear/ear_training_lesson.h"
#include "lessons/ear/how_many_notes_lesson.h"
#include "lessons/ear/left_or_right_lesson.h"
#include "lessons/ear/match_note_lesson.h"
#include "lessons/ear/name_interval_lesson.h"
#include "lessons/ear/note_in_chord_lesson.h"
#include "lessons/ear/which_note_lesson.h"
#include "lessons/intro/intro_lesson.h"
#include "lessons/singing/arpeggio_lesson.h"
#include "lessons/singing/sing_lessons.h"
#include "app/start_screen.h"
#include "app/terminate_screen.h"
#include "singing/replay_options.h"
#include "singing/replay_player_screen.h"
#include "users/about.h"
#include "singing/exercise_result.h"
#include "users/install_screen.h"
#include "users/lesson_menu.h"
#include "users/statistics.h"
#include "users/user_select.h"

// Fills the dispatch in one pass: the tables are cleared, then each RegisterScreen call ties a
// screen state to a braced row of handlers, by name or through a loop or macro where lessons share
// a shape. This function only stores the handlers and calls none of them, so it may run before any
// button exists. The buttons follow in three stages: those of the start and terminate screens
// before the first frame, the installation screen's at loading step 2, the rest at step 359. A new
// screen needs its row here and, if its buttons are made ahead, a call in one of those stages.
void RegisterAllScreens() {
  // Comes before the first row, since clearing later would drop the rows registered so far.
  ClearScreenTables();
  // Rows are matched by position: display, keyboard, special key, mouse, motion, passive motion.
  // Motion and passive motion both take (int x, int y), so swapping those two names still compiles
  // and would only show as wrong behaviour when the mouse moves.
  RegisterScreen(ScreenStart, {StartScreenDisplay, StartScreenKeyboard, StartScreenSpecialKey, StartScreenMouse,
                               StartScreenMotion, StartScreenPassiveMotion});
  RegisterScreen(ScreenTerminate, {TerminateScreenDisplay, TerminateScreenKeyboard, TerminateScreenSpecialKey,
                                   TerminateScreenMouse, TerminateScreenMotion, TerminateScreenPassiveMotion});
  // ChooseStartNextState picks this state when there is no users file. A users file that exists
  // but is damaged does not lead here.
  RegisterScreen(ScreenInstall, {InstallScreenDisplay, InstallScreenKeyboard, InstallScreenSpecialKey,
                                 InstallScreenMouse, InstallScreenMotion, InstallScreenPassiveMotion});
  // The usual next state after loading. ChooseStartNextState returns it only after the users and
  // score files have been read, so the handlers can count on both reads having been made.
  RegisterScreen(ScreenUserSelect, {UserSelectDisplay, UserSelectKeyboard, UserSelectSpecialKey, UserSelectMouse,
                                    UserSelectMotion, UserSelectPassiveMotion});
  RegisterScreen(ScreenAbout, {AboutDisplay, AboutKeyboard, AboutSpecialKey, AboutMouse, AboutMotion,
                               AboutPassiveMotion});
  // The one row with eight entries. The last two, LessonMenuQuietTicks and LessonMenuTicksPassed,
  // are positional as well and must stay after passive motion; the shorter rows leave these
  // members at their defaults.
  RegisterScreen(ScreenLessonMenu, {LessonMenuDisplay, LessonMenuKeyboard, LessonMenuSpecialKey, LessonMenuMouse,
                                    LessonMenuMotion, LessonMenuPassiveMotion, LessonMenuQuietTicks,
                                    LessonMenuTicksPassed});
  RegisterScreen(ScreenStatistics, {StatisticsDisplay, StatisticsKeyboard, StatisticsSpecialKey, StatisticsMouse,
                                    StatisticsMotion, StatisticsPassiveMotion});
  RegisterScreen(ScreenExerciseResult, {ExerciseResultDisplay, ExerciseResultKeyboard, ExerciseResultSpecialKey,
                                        ExerciseResultMouse, ExerciseResultMotion, ExerciseResultPassiveMotion});
  // Only the display routine is given. The members left out of the braces take their defaults, so
  // this screen has no input handlers of its own.
  RegisterScreen(ScreenLessonLoader, {LessonLoaderDisplay});
  RegisterScreen(ScreenExerciseOptions, {ExerciseOptionsDisplay, ExerciseOptionsKeyboard, ExerciseOptionsSpecialKey,
                                         ExerciseOptionsMouse, ExerciseOptionsMotion, ExerciseOptionsPassiveMotion});
  RegisterScreen(ScreenLessonOverview, {LessonOverviewDisplay, LessonOverviewKeyboard, LessonOverviewSpecialKey,
                                        LessonOverviewMouse, LessonOverviewMotion, LessonOverviewPassiveMotion});
  RegisterScreen(ScreenExerciseInfo, {ExerciseInfoDisplay, ExerciseInfoKeyboard, ExerciseInfoSpecialKey,
                                      ExerciseInfoMouse, ExerciseInfoMotion, ExerciseInfoPassiveMotion});
  RegisterScreen(ScreenExerciseSample, {ExerciseSampleDisplay, ExerciseSampleKeyboard, ExerciseSampleSpecialKey,
                                        ExerciseSampleMouse, ExerciseSampleMotion, ExerciseSamplePassiveMotion});
  RegisterScreen(ScreenNameIntervalLesson,
                 {NameIntervalLessonDisplay, NameIntervalLessonKeyboard, NameIntervalLessonSpecialKey,
                  NameIntervalLessonMouse, NameIntervalLessonMotion, NameIntervalLessonPassiveMotion});
  RegisterScreen(ScreenIntroLesson, {IntroLessonDisplay, IntroLessonKeyboard, IntroLessonSpecialKey, IntroLessonMouse,
                                     IntroLessonMotion, IntroLessonPassiveMotion});
  RegisterScreen(ScreenChordsIntroLesson,
                 {ChordsIntroLessonDisplay, ChordsIntroLessonKeyboard, ChordsIntroLessonSpecialKey,
                  ChordsIntroLessonMouse, ChordsIntroLessonMotion, ChordsIntroLessonPassiveMotion});
  RegisterScreen(ScreenChordExplorer, {ChordExplorerDisplay, ChordExplorerKeyboard, ChordExplorerSpecialKey,
                                       ChordExplorerMouse, ChordExplorerMotion, ChordExplorerPassiveMotion});
  RegisterScreen(ScreenMoveNotesLesson, {MoveNotesLessonDisplay, MoveNotesLessonKeyboard, MoveNotesLessonSpecialKey,
                                         MoveNotesLessonMouse, MoveNotesLessonMotion, MoveNotesLessonPassiveMotion});
  // One unit serves the six pitch lessons; they differ in the cents of their exercise files.
  for (int32_t state : {ScreenEarTraining50CentsLesson, ScreenEarTraining33CentsLesson, ScreenEarTraining25CentsLesson,
                        ScreenEarTraining20CentsLesson, ScreenEarTraining16CentsLesson, ScreenEarTraining12CentsLesson})
    RegisterScreen(state, {EarTrainingLessonDisplay, EarTrainingLessonKeyboard, EarTrainingLessonSpecialKey,
                           EarTrainingLessonMouse, EarTrainingLessonMotion, EarTrainingLessonPassiveMotion});
  RegisterScreen(ScreenMatchNoteLesson, {MatchNoteLessonDisplay, MatchNoteLessonKeyboard, MatchNoteLessonSpecialKey,
                                         MatchNoteLessonMouse, MatchNoteLessonMotion, MatchNoteLessonPassiveMotion});
  RegisterScreen(ScreenLeftOrRightLesson,
                 {LeftOrRightLessonDisplay, LeftOrRightLessonKeyboard, LeftOrRightLessonSpecialKey,
                  LeftOrRightLessonMouse, LeftOrRightLessonMotion, LeftOrRightLessonPassiveMotion});
  RegisterScreen(ScreenHowManyNotesLesson,
                 {HowManyNotesLessonDisplay, HowManyNotesLessonKeyboard, HowManyNotesLessonSpecialKey,
                  HowManyNotesLessonMouse, HowManyNotesLessonMotion, HowManyNotesLessonPassiveMotion});
  RegisterScreen(ScreenNoteInChordLesson,
                 {NoteInChordLessonDisplay, NoteInChordLessonKeyboard, NoteInChordLessonSpecialKey,
                  NoteInChordLessonMouse, NoteInChordLessonMotion, NoteInChordLessonPassiveMotion});
  RegisterScreen(ScreenWhichNoteLesson,
                 {WhichNoteLessonDisplay, WhichNoteLessonKeyboard, WhichNoteLessonSpecialKey, WhichNoteLessonMouse,
                  WhichNoteLessonMotion, WhichNoteLessonPassiveMotion});
// The ## operator glues each suffix to W, so a lesson must name its six handlers with exactly
// these endings; a missing or misspelt one stops the build. The joined names do not appear in this
// file, so a text search for a full handler name will not find its registration.
#define SONOPTRA_REGISTER_CHORD_LESSON(W, state) \
  RegisterScreen(state, {W##Display, W##Keyboard, W##SpecialKey, W##Mouse, W##Motion, W##PassiveMotion})
  // Expands to RegisterScreen(ScreenTriadInversionLesson, {TriadInversionLessonDisplay,
  // TriadInversionLessonKeyboard, ...}). The state is passed separately from the prefix and
  // nothing checks that the two belong together, so a wrong pairing would still compile.
  SONOPTRA_REGISTER_CHORD_LESSON(TriadInversionLesson, ScreenTriadInversionLesson);
  SONOPTRA_REGISTER_CHORD_LESSON(TriadQualityLesson, ScreenTriadQualityLesson);
  SONOPTRA_REGISTER_CHORD_LESSON(TriadQualityInversionLesson, ScreenTriadQualityInversionLesson);
  SONOPTRA_REGISTER_CHORD_LESSON(SeventhInversionLesson, ScreenSeventhInversionLesson);
  SONOPTRA_REGISTER_CHORD_LESSON(SeventhQualityLesson, ScreenSeventhQualityLesson);
  SONOPTRA_REGISTER_CHORD_LESSON(SeventhQualityInversionLesson, ScreenSeventhQualityInversionLesson);
#undef SONOPTRA_REGISTER_CHORD_LESSON
  // One screen sings a note of a triad in three lessons, one the missing note in two.
  for (int32_t state : {ScreenSingLowestNoteLesson, ScreenSingHighestNoteLesson, ScreenSingMiddleNoteLesson})
    RegisterScreen(state, {SingTriadNoteLessonDisplay, SingTriadNoteLessonKeyboard, SingTriadNoteLessonSpecialKey,
                           SingTriadNoteLessonMouse, SingTriadNoteLessonMotion, SingTriadNoteLessonPassiveMotion});
  // Both states receive the same six handlers, so the row itself does not tell the two lessons
  // apart.
  for (int32_t state : {ScreenSingMissingNoteLesson, ScreenSingMissingSeventhNoteLesson})
    RegisterScreen(state, {SingMissingNoteLessonDisplay, SingMissingNoteLessonKeyboard,
                           SingMissingNoteLessonSpecialKey, SingMissingNoteLessonMouse, SingMissingNoteLessonMotion,
                           SingMissingNoteLessonPassiveMotion});
  RegisterScreen(ScreenArpeggiateChordLesson,
                 {ArpeggiateChordLessonDisplay, ArpeggiateChordLessonKeyboard, ArpeggiateChordLessonSpecialKey,
                  ArpeggiateChordLessonMouse, ArpeggiateChordLessonMotion, ArpeggiateChordLessonPassiveMotion});
  RegisterScreen(ScreenReplayOptions, {ReplayOptionsDisplay, ReplayOptionsKeyboard, ReplayOptionsSpecialKey,
                                       ReplayOptionsMouse, ReplayOptionsMotion, ReplayOptionsPassiveMotion});
  RegisterScreen(ScreenReplayPlayer, {ReplayPlayerDisplay, ReplayPlayerKeyboard, ReplayPlayerSpecialKey,
                                      ReplayPlayerMouse, ReplayPlayerMotion, ReplayPlayerPassiveMotion});
  RegisterScreen(ScreenDescribeSoundLesson,
                 {DescribeSoundLessonDisplay, DescribeSoundLessonKeyboard, DescribeSoundLessonSpecialKey,
                  DescribeSoundLessonMouse, DescribeSoundLessonMotion, DescribeSoundLessonPassiveMotion});
}

// Must run before the first StartScreenDisplay: the loading frames draw the exit button, and
// CreateStartScreenButtons also sets the start screen's font and puts its ScreenPhase at 0, where
// the display routine begins. Calling it again during loading would send the screen back to that
// first phase.
void CreateStartupScreenButtons() {
  CreateTerminateScreenButtons();
  CreateStartScreenButtons();
}

// Loading step 2 calls this on every start, whether or not the installation screen is the next
// state.
void CreateFirstRunScreenButtons() {
  CreateInstallScreenButtons();
}

// The end of loading, in the start screen's order.
void CreateLoadedScreenButtons() {
  // In the loading sequence's order. The exercise options screen has none
  // here: preparing a lesson builds its controls.
  CreateUserSelectButtons();
  // The whole list runs inside loading step 359, called from EndLoading. The hand-over to the next
  // screen comes in a later phase, so these buttons exist before that screen draws its first
  // frame.
  CreateAboutButtons();
  CreateLessonOverviewButtons();
  CreateExerciseInfoButtons();
  CreateExerciseSampleButtons();
  // The unit's own set-up goes ahead of its buttons; it is the one call in this list that is not a
  // button creation.
  IntroLessonUnitInit();
  CreateIntroLessonButtons();
  CreateChordsIntroLessonButtons();
  CreateChordExplorerButtons();
  CreateNameIntervalLessonButtons();
  CreateMoveNotesLessonButtons();
  // One call covers all six pitch lessons, as their states share one set of handlers.
  CreateEarTrainingLessonButtons();
  CreateMatchNoteLessonButtons();
  CreateLeftOrRightLessonButtons();
  CreateHowManyNotesLessonButtons();
  CreateNoteInChordLessonButtons();
  CreateWhichNoteLessonButtons();
  // The six chord lessons registered through the macro each have their own call, from here to
  // CreateSeventhQualityInversionLessonButtons. A lesson added to the macro's list needs one here
  // too.
  CreateTriadInversionLessonButtons();
  CreateTriadQualityLessonButtons();
  CreateTriadQualityInversionLessonButtons();
  CreateSeventhInversionLessonButtons();
  CreateSeventhQualityLessonButtons();
  CreateSeventhQualityInversionLessonButtons();
  CreateDescribeSoundLessonButtons();
  // Called once for the three states that sing a note of a triad; the next call likewise serves
  // both missing-note states.
  CreateSingTriadNoteLessonButtons();
  CreateSingMissingNoteLessonButtons();
  CreateArpeggiateChordLessonButtons();
  CreateExerciseResultButtons();
  CreateReplayPlayerButtons();
  CreateStatisticsButtons();
}
