// The words lesson headings show for a step: never the routine's own name of
// the step ("Sing the note: MakeSelections").
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "lessons/chords_narrated/chords_intro_lesson.h"
#include "lessons/ear/ear_lesson_frame.h"
#include "lessons/intro/intro_rules.h"
#include "lessons/singing/sing_lessons.h"
#include "core/screens.h"

namespace {

// A name written the routines' way: one word with a capital inside it
// ("GetExerciseAnswer", "letUserRehear") or a digit on its end ("animation1").
bool LooksLikeARoutineName(const std::string& s) {
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (std::islower(static_cast<unsigned char>(s[i - 1])) && std::isupper(static_cast<unsigned char>(s[i])))
      return true;
    if (std::isalpha(static_cast<unsigned char>(s[i - 1])) && std::isdigit(static_cast<unsigned char>(s[i])))
      return true;
  }
  return false;
}

TEST(ProgressWords, HeadingsNameTheStepInPlainWords) {
  const struct {
    const char* name;
    const char* words;
  } cases[] = {
      {"GetExerciseAnswer", "Your answer"},
      {"ExerciseFeedback", "Feedback"},
      {"MakeSelections", "Options"},
      {"letUserRehear", "Rehear"},
      {"prepareExercise", "Next question"},
      {"animation1", "Your turn"},
      {"showPitchCurve", "Your pitch curve"},
      {"preparation", "Loading"},
      {"Welcome", "Welcome"},
      {"Triad quality name?", "Triad quality name?"},  // a narrated chapter's title is already words
  };
  for (const auto& c : cases) EXPECT_EQ(ProgressWords(c.name), c.words) << c.name;
}

// Every named value of the lists whose names reach a heading has words.
TEST(ProgressWords, NoListValueReachesAHeadingByItsName) {
  std::vector<std::string> names;
  for (ProgressList list : {ProgressList::P1, ProgressList::P2, ProgressList::P3})
    for (int32_t v = 0; v <= 15; ++v) names.push_back(EarProgressNameOf(list, v));
  for (int32_t v = 0; v <= 12; ++v) names.push_back(SingProgressName(v));
  for (int32_t v = 0; v <= 23; ++v)
    if (const char* n = ChordsIntroLessonProgressName(v)) names.push_back(n);
  names.push_back(IntroProgressName(0));
  for (const std::string& name : names) {
    if (name.ends_with("progress")) continue;  // an unnamed value stops the program before any drawing
    const std::string words = ProgressWords(name);
    EXPECT_FALSE(words.empty()) << name;
    EXPECT_FALSE(LooksLikeARoutineName(words)) << name << " shows as " << words;
  }
}

}  // namespace
