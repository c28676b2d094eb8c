// The coloured texts of the screens read against what is behind them: each
// is drawn by the routine a screen draws it with, read back from the test
// window, and its contrast with its cell measured as WCAG measures it (text
// needs 4.5:1). The points panel's texts are measured on each fill of its
// flash as well.
#include <GL/freeglut.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>

#include "core/learner.h"
#include "course/exercise_options.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/picture.h"
#include "gui/save_box.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "lessons/intro/intro_intonation.h"
#include "lessons/intro/intro_scenes.h"
#include "lessons/singing/sing_lessons.h"
#include "music/chord_player.h"
#include "music/lesson_tables.h"
#include "music/points_panel.h"
#include "singing/block_analysis.h"
#include "singing/scope.h"
#include "singing/take_cells.h"
#include "support/test_environment.h"

namespace {

// One row of the table. The label serves only the trace and the printed line, while the box
// corners go to TextContrast unchanged, so a box has to be moved by hand when a screen's layout
// moves its text.
struct TextCase {
  const char* text;
  std::function<void()> draw;
  int x1, y1, x2, y2;  // a box around the text that holds only its cell besides
};

// DrawPointsToEarn takes no arguments, so the flash is chosen through globals set before the call.
// Going by the cases below, phase 0 is the panel without a flash, and 1, 2 and 3 are the red,
// green and blue fills.
void Flash(int32_t phase) {
  PointsHighlightPhase = phase;
  PointsHighlightTicks = 10;
  DrawPointsToEarn();
}

TEST(TextContrast, EveryColouredTextReadsOnItsCell) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  guitest::EnsureMappedWindow();
  // GL state outlives a single draw, so anything run earlier in this process could leave these
  // tests enabled. Culling could then drop a shape by its winding, and the alpha test could
  // discard fragments of the text.
  glDisable(GL_CULL_FACE);
  glDisable(GL_ALPHA_TEST);
  ListOpen = 0;
  TextFont = 2;
  PointsToEarn = 20;
  // Building the table draws nothing: each lambda runs later, in row order, and what it writes to
  // globals stays in place for the rows after it.
  const TextCase cases[] = {
      {"\"Points to earn\"", [] { Flash(0); }, 925, 600, 1060, 619},
      {"the points to earn", [] { Flash(0); }, 985, 570, 1030, 598},
      {"\"Points to earn\" on the red flash", [] { Flash(1); }, 925, 600, 1060, 619},
      {"\"Points to earn\" on the green flash", [] { Flash(2); }, 925, 600, 1060, 619},
      {"\"Points to earn\" on the blue flash", [] { Flash(3); }, 925, 600, 1060, 619},
      {"the points on the green flash", [] { Flash(2); }, 985, 570, 1030, 598},
      {"the points on the blue flash", [] { Flash(3); }, 985, 570, 1030, 598},
      {"\"Points earned\"", [] { DrawPointsEarned(35); }, 925, 600, 1060, 619},
      {"the singing lessons' \"Total Points\"", [] { DrawSingLessonScore(12, 4); }, 925, 664, 1060, 682},
      {"the singing lessons' \"Exercises To Do\"", [] { DrawSingLessonScore(12, 4); }, 760, 664, 900, 682},
      {"the singing lessons' points", [] { DrawSingLessonScore(12, 4); }, 985, 633, 1030, 660},
      {"the help multiplier \"x4\"", [] { DrawSingLessonScore(12, 4); }, 876, 571, 912, 598},
      {"a group heading", [] { DrawTitledFrame(2, "Select Lesson: ", 25, 409, 979, 610); }, 28, 615, 170, 632},
      {"an options heading",
       [] {
         const OptionsPageLabel heading[] = {{30, 485, "Exercise Options: ", true}};
         DrawOptionsGroups(2, {}, heading);
       },
       28, 481, 200, 499},
      {"the scope's frequency",
       [] {
         // SongBlockCounter is the index of the latest block, so 0 stands for one block heard, and
         // its reading of 196 Hz in BlockFrequency[0] gives the scope a frequency to write.
         LessonOptionsCells.Scope = 1;
         SongBlockCounter = 0;
         BlockFrequency[0] = 196.0;
         DrawScope();
       },
       360, 6, 460, 24},
      {"the save box's title",
       [] {
         SaveBox.Text = "/tmp/soundout.wav";
         SaveBox.Phase = SaveBoxPhase::Editing;
         DrawSaveBox();
       },
       172, 436, 380, 456},
      // The narrated lessons' texts on their white boxes.
      {"a found row of the intonation table", [] { DrawIntonationTable(5, true, true, true); }, 92, 248, 188, 267},
      {"the intonation table's sounding row", [] { DrawIntonationTable(5, true, true, true); }, 92, 294, 188, 313},
      {"\"2/3\" beside the quiz string", [] { DrawIntroLessonTwoThirdsLabel(); }, 1032, 285, 1064, 302},
      {"the string attributes' conclusion", [] { DrawIntroLessonStringAttributesPage(6); }, 832, 231, 1093, 270},
      {"\"Major second\" in the seventh chords' table", [] { DrawSeventhChordTable(); }, 352, 179, 478, 198},
      // The introduction's marks on the page itself.
      {"a half step's \"H\"", [] { DrawIntroLessonStepMark(3, true); }, 845, 462, 860, 478},
      {"\"Octave\" under the keys", [] { DrawIntroLessonOctaveMark(1); }, 243, 574, 300, 592},
      {"a scale step's number", [] { DrawIntroLessonScalesPage(5); }, 753, 429, 765, 446},
      {"a scale note's number beside the ladder", [] { DrawIntroLessonScalesPage(9); }, 338, 167, 350, 184},
      {"\"Chord Name:\" on its panel", [] { DrawIntroLessonSummaryPage(2); }, 918, 538, 1010, 556},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Without the clear, pixels of the previous row could remain inside this row's box and be
    // measured as its text or its cell.
    glClear(GL_COLOR_BUFFER_BIT);
    c.draw();
    const guitest::Picture p = guitest::Picture::Read();
    const double ratio = p.TextContrast(c.x1, c.y1, c.x2, c.y2);
    std::printf("%-45s %5.2f:1\n", c.text, ratio);
    // EXPECT lets the remaining rows run after a failure. The unrounded ratio is compared, so
    // 4.496 fails even though the line above prints it as 4.50.
    EXPECT_GE(ratio, 4.5);
  }
  // The last Flash leaves phase 3 and the scope row leaves Scope at 1. Both are globals that later
  // tests in the process would inherit, and a failed EXPECT still reaches these resets.
  PointsHighlightPhase = 0;
  LessonOptionsCells.Scope = 0;
}

}  // namespace
