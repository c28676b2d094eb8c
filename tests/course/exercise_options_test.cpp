// The exercise options screen through the real callbacks: its controls as
// built from the option cells, every transition, the lists and switches, the
// number fields committed and refused (a sign alone, an empty text and
// numbers beyond 32 bits included), and the accompaniment WAV a tempo or
// transposition change loads or renders.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "core/learner.h"
#include "singing/lesson_loader.h"
#include "music/song_events.h"
#include "music/song_transpose.h"
#include "course_test_support.h"
#include "exercise_screens_test_support.h"
#include "platform/paths.h"
#include "media/aiff_to_wav.h"
#include "media/media_export.h"
#include "support/list_keys.h"
#include "support/test_environment.h"

namespace {
using namespace screentest;
using Controls = ExerciseOptionsControls;

// One beat of middle C at 120 beats per minute, with a Set Tempo event.
std::string TinyMidi() {
  const unsigned char track[] = {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xC0, 0x00, 0x00, 0x90,
                                 0x3C, 0x60, 0x83, 0x60, 0x80, 0x3C, 0x00, 0x00, 0xFF, 0x2F, 0x00};
  std::string m("MThd\0\0\0\6\0\0\0\1\1\xE0MTrk\0\0\0", 21);
  m.push_back(static_cast<char>(sizeof track));
  m.append(reinterpret_cast<const char*>(track), sizeof track);
  return m;
}

constexpr uint32_t kCachedSamples = 4410;

// Lesson 13 (folder Lesson10) as loaded at tempo 70: its MIDI source, the
// cached WAVs of the tempos the field cases choose, and its sample.
struct OptionsData {
  testsupport::TempDir dir;
  std::string folder;
  OptionsData() {
    folder = dir / "Lesson10";
    MakeFolders(folder);
    testsupport::WriteFile(folder + "/Accompaniment.mid", TinyMidi());
    for (const char* tempo : {"070", "080", "200", "030"})
      WriteWav(folder + "/A" + tempo + "_00_Accompaniment.wav", kCachedSamples);
    const std::string sample = BuiltDataFolder() + "Lesson10/SampleSound.ogg";
    if (FileExists(sample)) testsupport::WriteFile(folder + "/SampleSound.ogg", testsupport::ReadFile(sample));
    DataFolder = dir.path() + "/";
  }
};

// The options screen shown for a prepared lesson.
void EnterOptions(int32_t lesson, int32_t loadedTempo) {
  FreshScreens();
  CurrentLesson = lesson;
  PrepareExerciseOptions();
  LoadedTempo = loadedTempo;
  MsPerBeat = 60000.0 / LessonOptionsCells.Tempo;
  ShowExerciseOptions = 1;
  ScreenState = ScreenExerciseOptions;
  Tick();  // entering
  ASSERT_EQ(ExerciseOptionsPhase, 1);
}

Controls& C() { return ExerciseOptions.Controls; }

// Clicks a number field, types the keys and lets the commit be taken.
void EditNumber(ButtonRecord& field, const std::string& keys) {
  Click(field);
  Tick();
  ASSERT_TRUE(EditingActive);
  Keys(keys);
  Tick();
}

TEST(ExerciseOptionsNumbers, ReadingAndNaming) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {{"80", true, 80},           {"+7", true, 7},         {"-5", true, -5},          {"007", true, 7},
               {"", false, 0},             {"+", false, 0},         {"-", false, 0},           {"5+", false, 0},
               {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0},
               {"99999999999999999999", false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto n = ReadFieldNumber(c.text);
    EXPECT_EQ(n.has_value(), c.ok);
    if (c.ok && n) {
      EXPECT_EQ(*n, c.value);
    }
  }
  EXPECT_EQ(ThreeDigitText(60), "060");
  EXPECT_EQ(ThreeDigitText(200), "200");
  DataFolder = "/data/";
  CurrentLesson = 13;
  struct Name {
    int32_t tempo, transpose;
    const char* file;
  } names[] = {{80, 0, "/data/Lesson10\\A080_00_Accompaniment.wav"},
               {60, 5, "/data/Lesson10\\A060_05_Accompaniment.wav"},
               {60, 12, "/data/Lesson10\\A060_12_Accompaniment.wav"},
               {60, -5, "/data/Lesson10\\A060_0-5_Accompaniment.wav"},
               {200, -12, "/data/Lesson10\\A200_-1-2_Accompaniment.wav"}};
  for (const Name& n : names) {
    LessonOptionsCells.Tempo = n.tempo;
    LessonOptionsCells.Transpose = n.transpose;
    EXPECT_EQ(ExerciseAccompanimentWavName(), n.file);
  }
}

TEST(ExerciseOptionsControls, BuiltFromTheOptionCellsAsAClosedRing) {
  CurrentLesson = 25;
  PrepareExerciseOptions();
  EXPECT_EQ(C().CountOff.Caption, "withFirstNote");
  EXPECT_EQ(C().TempoField.Caption, "40");
  EXPECT_EQ(C().TransposeField.Caption, "0");
  EXPECT_EQ(C().NoteAssistance.Caption, "NoNote");
  EXPECT_EQ(C().AssistanceVoice.Caption, "male");
  EXPECT_EQ(C().BeatClicks.Caption, "noClicks");
  EXPECT_EQ(C().SongPartVoice.Caption, "mute");
  EXPECT_EQ(C().Listen.Caption, "Listen");
  EXPECT_EQ(C().ChangeLesson.Caption, "ChangeLesson");
  EXPECT_EQ(C().RhythmKick.Caption, "");
  // A switch shows the inverse of its option.
  EXPECT_EQ(C().RhythmKick.On, 0);                  // set
  EXPECT_EQ(C().PitchWithAmplitudeEnvelope.On, 1);  // clear
  EXPECT_EQ(C().GuitarChords.On, 1);
  EXPECT_EQ(C().Go.On, 1);
  EXPECT_EQ(C().TempoField.EditCode, 1);
  EXPECT_EQ(C().TransposeField.EditCode, 2);
  EXPECT_EQ(C().PitchSensitivityField.EditCode, 3);
  EXPECT_EQ(C().BeatAccuracyField.EditCode, 4);
  EXPECT_EQ(C().BeatClicks.X1, 750);
  EXPECT_EQ(C().BeatClicks.X2, 924);
  EXPECT_EQ(C().ChangeLesson.Y1, 116);
  EXPECT_EQ(C().Listen.Kind, PushButton);
  EXPECT_EQ(C().CountOff.Kind, DropDownButton);
  EXPECT_EQ(C().Scope.Kind, ToggleButton);
  EXPECT_EQ(C().BeatAccuracyField.Kind, TextField);
  // The tab chain runs through all 28 in creation order and closes.
  const ButtonRecord* walk = ExerciseOptionsControl(0);
  for (int32_t i = 1; i <= kExerciseOptionsControlCount; ++i) {
    walk = walk->NextField;
    ASSERT_EQ(walk, ExerciseOptionsControl(i % kExerciseOptionsControlCount)) << i;
  }
  // Values the lists do not offer are still shown.
  LessonOptionsCells.AssistanceVoice = 4;
  LessonOptionsCells.NoteAssistance = 7;
  BuildExerciseOptionsButtons();
  EXPECT_EQ(C().AssistanceVoice.Caption, "female");
  EXPECT_EQ(C().NoteAssistance.Caption, "relDownRefNote");
}

TEST(ExerciseOptionsScreen, PassedStraightThroughWithoutTheMenusSwitch) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  FreshScreens();
  CurrentLesson = 8;
  PrepareExerciseOptions();
  ShowExerciseOptions = 0;
  ScreenState = ScreenExerciseOptions;
  GLfloat clear[4];
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
  glClearColor(1, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glClearColor(clear[0], clear[1], clear[2], clear[3]);
  Tick();
  EXPECT_EQ(ScreenState, ScreenSingLowestNoteLesson);
  EXPECT_EQ(ExerciseOptionsPhase, 0);
  EXPECT_EQ(FocusedButton, nullptr);
  const auto p = guitest::Picture::Read();
  EXPECT_EQ(p.Red(0, 0, 1124, 775), 1124 * 775);  // no frame of the options screen
  ShowExerciseOptions = 1;
}

TEST(ExerciseOptionsScreen, EveryWayOut) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  // Return right after entry starts the lesson: Go has the focus.
  EnterOptions(8, 50);
  EXPECT_EQ(FocusedButton, &C().Go);
  Keys("\r");
  Tick();
  EXPECT_EQ(ScreenState, ScreenSingLowestNoteLesson);
  EXPECT_EQ(ExerciseOptionsPhase, 0);

  struct Case {
    int32_t lesson;
    ButtonRecord Controls::*button;
    int32_t state;
    int32_t phaseAfter;
    int32_t lessonAfter;
  } cases[] = {{27, &Controls::Go, ScreenMoveNotesLesson, 0, 27},
               {13, &Controls::Listen, ScreenExerciseSample, 1, 13},
               {13, &Controls::Info, ScreenExerciseInfo, 1, 13},
               {13, &Controls::ChangeLesson, ScreenLessonMenu, 0, 0},
               {13, &Controls::Exit, ScreenQuit, 0, 13}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    EnterOptions(c.lesson, 70);
    Click(C().*(c.button));
    Tick();
    EXPECT_EQ(ScreenState, c.state);
    EXPECT_EQ(ExerciseOptionsPhase, c.phaseAfter);
    EXPECT_EQ(CurrentLesson, c.lessonAfter);
    EXPECT_EQ(FocusedButton, nullptr);
    EXPECT_EQ(ExerciseOptions.Cells.PendingAction, 0);
  }
  ScreenState = ScreenExerciseOptions;  // never draw the quit state here

  // Keys: a letter and a Return without the focus on Go explain.
  EnterOptions(13, 70);
  Keys("g");
  EXPECT_EQ(AlertLines[0], "Click \"Go\" or hit <Return>");
  EXPECT_EQ(AlertLines[1], "to start exercise");
  EXPECT_EQ(AlertLines[2], "or \"ChangeLesson\" to return");
  Keys("\x1b");
  EXPECT_FALSE(AlertShown());
  Keys("\r");
  EXPECT_EQ(AlertLines[0], "Click \"Go\"");
  Tick();
  EXPECT_EQ(ScreenState, ScreenExerciseOptions);
}

TEST(ExerciseOptionsScreen, ListsAndSwitches) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  EnterOptions(13, 70);
  // A drop-down opens on the press.
  Press(C().SongPartVoice);
  Tick();
  ASSERT_TRUE(ListOpen);
  EXPECT_EQ(OpenListId, 1);
  EXPECT_EQ(ListItemCount, 4);
  EXPECT_EQ(PromptLine, "Choose voice");
  EXPECT_EQ(ListItems[3].Caption, "sinus");
  EXPECT_EQ(ListItems[0].Y1, C().SongPartVoice.Y1 - 22);
  Release(C().SongPartVoice);
  Tick();
  Click(ListItems[3]);
  Tick();
  EXPECT_FALSE(ListOpen);
  EXPECT_EQ(LessonOptionsCells.SongPartVoice, 3);
  EXPECT_EQ(C().SongPartVoice.Caption, "sinus");
  EXPECT_EQ(ListItems[3].On, 0);
  EXPECT_EQ(ListItems[0].On, 1);
  EXPECT_EQ(PromptLine, "");

  struct ListCase {
    ButtonRecord Controls::*opener;
    int32_t id, items, choose;
    const char* prompt;
    int32_t* option;
    const char* caption;
  } lists[] = {
      {&Controls::BeatClicks, 2, 6, 5, "Choose Beat Clicks", &LessonOptionsCells.BeatClicks, "RhythmClickVoice"},
      {&Controls::NoteAssistance, 3, 6, 2, "Choose Note Assistance", &LessonOptionsCells.NoteAssistance,
       "FirstNoteOnly"},
      {&Controls::AssistanceVoice, 4, 4, 1, "Choose Assistance voice", &LessonOptionsCells.AssistanceVoice, "flute"},
      {&Controls::AssistanceClick, 5, 6, 4, "Choose Assistance Clicks", &LessonOptionsCells.AssistanceClick,
       "RhythmClick"},
      {&Controls::CountOff, 6, 5, 3, "Choose the Count-Off type", &LessonOptionsCells.CountOff, "withRefNote"}};
  for (const ListCase& l : lists) {
    SCOPED_TRACE(l.prompt);
    Press(C().*(l.opener));
    Tick();
    ASSERT_TRUE(ListOpen);
    EXPECT_EQ(OpenListId, l.id);
    EXPECT_EQ(ListItemCount, l.items);
    EXPECT_EQ(PromptLine, l.prompt);
    Release(C().*(l.opener));
    Click(ListItems[l.choose]);
    Tick();
    EXPECT_EQ(*l.option, l.choose);
    EXPECT_EQ((C().*(l.opener)).Caption, l.caption);
  }

  // A click beside an open list closes it and changes nothing.
  Press(C().CountOff);
  Tick();
  MouseCallback(0, 0, 1000, 700);
  Tick();
  EXPECT_FALSE(ListOpen);
  EXPECT_EQ(LessonOptionsCells.CountOff, 3);

  // A switch clicked twice returns to its first state; option and switch
  // stay inverse.
  struct SwitchCase {
    ButtonRecord Controls::*button;
    uint8_t* option;
  } switches[] = {{&Controls::RhythmKick, &LessonOptionsCells.RhythmKick},
                  {&Controls::BlindExercise, &LessonOptionsCells.BlindExercise},
                  {&Controls::WaitTillHit, &LessonOptionsCells.WaitTillHit},
                  {&Controls::RepeatPartOnMiss, &LessonOptionsCells.RepeatPartOnMiss},
                  {&Controls::GuitarChords, &LessonOptionsCells.PlayGuitarChords},
                  {&Controls::Accompaniment, &LessonOptionsCells.PlayAccompaniment},
                  {&Controls::PitchProgression, &LessonOptionsCells.PitchProgression},
                  {&Controls::PitchWithAmplitudeEnvelope, &LessonOptionsCells.PitchWithAmplitudeEnvelope},
                  {&Controls::AmplitudeProgression, &LessonOptionsCells.AmplitudeProgression},
                  {&Controls::OnBeatHints, &LessonOptionsCells.OnBeatHints},
                  {&Controls::CountingHints, &LessonOptionsCells.CountingHints},
                  {&Controls::Scope, &LessonOptionsCells.Scope},
                  {&Controls::Mascot, &LessonOptionsCells.ShowMascot}};
  for (const SwitchCase& s : switches) {
    ButtonRecord& b = C().*(s.button);
    const uint8_t before = *s.option;
    for (int flip = 1; flip <= 2; ++flip) {
      Click(b);
      Tick();
      EXPECT_EQ(*s.option, flip == 1 ? !before : before);
      EXPECT_EQ(b.On, *s.option ? 0 : 1);
      EXPECT_EQ(b.VisualState, IdleState);
    }
  }
  // Help texts, with the two held texts of their own.
  PassiveMotionCallback(PointerX(C().Mascot), PointerY(C().Mascot));
  EXPECT_EQ(HelpLine, "Click to hide Purrlo");
  Press(C().AmplitudeProgression);
  MotionCallback(PointerX(C().AmplitudeProgression), PointerY(C().AmplitudeProgression));
  EXPECT_EQ(HelpLine, "Release Button to show the amplitude progression");
  MouseCallback(0, 1, 1000, 700);
}

struct FieldCase {
  const char* name;
  ButtonRecord Controls::*field;
  const char* keys;
  int32_t* option;
  int32_t value;
  const char* caption;
  const char* hint2;
  const char* hint3;
};

// The tempo's bounds themselves, without a window or a sound server.
// Each list of the screen takes the keys while it is open: Return chooses
// and never starts the lesson (Go has the focus), and nothing is left drawn.
TEST(ExerciseOptionsScreen, AnOpenListTakesTheKeys) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  EnterOptions(13, 70);
  ASSERT_EQ(FocusedButton, &C().Go);
  for (ButtonRecord Controls::*opener : {&Controls::NoteAssistance, &Controls::AssistanceVoice,
                                         &Controls::AssistanceClick, &Controls::CountOff, &Controls::SongPartVoice,
                                         &Controls::BeatClicks}) {
    ButtonRecord& o = C().*opener;
    testsupport::ExpectListKeys({o.Caption, &o,
                                 [&] {
                                   Press(o);
                                   Tick();
                                   Release(o);
                                 },
                                 [] { Tick(); }});
  }
  EXPECT_EQ(ScreenState, ScreenExerciseOptions);
}

TEST(ExerciseOptionsFields, TempoBoundsAreThirtyAndTwoHundredBothTaken) {
  struct Case {
    const char* text;
    std::optional<int32_t> tempo;
  } const cases[] = {{"29", std::nullopt}, {"30", 30},   {"31", 31},           {"199", 199},
                     {"200", 200},         {"201", std::nullopt}, {"0", std::nullopt}, {"-30", std::nullopt},
                     {"+30", 30},          {"", std::nullopt},    {"1200", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(TempoFieldValue(c.text), c.tempo) << '"' << c.text << '"';
}

TEST(ExerciseOptionsFields, CommittedAndRefused) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  SoundSession sound;
  if (!sound.ok()) SONOPTRA_MISSING() << "no sound server";
  OptionsData data;
  const char* tempoReset = "-- !!! Tempo reset to Default !!!! --";
  const char* noTranspose = "-- !!! No transpose made !!!! --";
  const char* pitchReset = "-- !!! Pitch Sensitivity reset to default !!!! --";
  const char* beatReset = "-- !!! BeatAccuracy reset to default !!!! --";
  // The tempo and transposition fields start as "70" and "0", the caret at
  // the end; the beat accuracy field starts empty.
  const FieldCase cases[] = {
      {"tempo 80", &Controls::TempoField, "\b\b80\r", &LessonOptionsCells.Tempo, 80, "80", "Tempo set to 80", ""},
      {"tempo emptied", &Controls::TempoField, "\b\b\r", &LessonOptionsCells.Tempo, 70, "070", tempoReset, ""},
      {"tempo 201", &Controls::TempoField, "\b\b201\r", &LessonOptionsCells.Tempo, 70, "070", tempoReset, ""},
      {"tempo 29", &Controls::TempoField, "\b\b29\r", &LessonOptionsCells.Tempo, 70, "070", tempoReset, ""},
      {"tempo 200", &Controls::TempoField, "\b\b200\r", &LessonOptionsCells.Tempo, 200, "200", "Tempo set to 200", ""},
      {"tempo 30", &Controls::TempoField, "\b\b30\r", &LessonOptionsCells.Tempo, 30, "30", "Tempo set to 30", ""},
      {"tempo +80", &Controls::TempoField, "\b\b+8+0\r", &LessonOptionsCells.Tempo, 80, "+80", "Tempo set to 80", ""},
      {"tempo minus ignored", &Controls::TempoField, "\b\b-8-0\r", &LessonOptionsCells.Tempo, 80, "80",
       "Tempo set to 80", ""},
      {"tempo + alone", &Controls::TempoField, "\b\b+\r", &LessonOptionsCells.Tempo, 70, "070", tempoReset, ""},
      {"tempo beyond 32 bits", &Controls::TempoField, "\b\b99999999999\r", &LessonOptionsCells.Tempo, 70, "070",
       tempoReset, ""},
      {"tempo letters ignored", &Controls::TempoField, "\b\b2x0a0\r", &LessonOptionsCells.Tempo, 200, "200",
       "Tempo set to 200", ""},
      {"transpose 13", &Controls::TransposeField, "\b13\r", &LessonOptionsCells.Transpose, 0, "0", noTranspose, ""},
      {"transpose - alone", &Controls::TransposeField, "\b-\r", &LessonOptionsCells.Transpose, 0, "0", noTranspose, ""},
      {"transpose emptied", &Controls::TransposeField, "\b\r", &LessonOptionsCells.Transpose, 0, "0",
       "Composition transposed 0 half steps", "from original"},
      {"transpose -99999999999", &Controls::TransposeField, "\b-99999999999\r", &LessonOptionsCells.Transpose, 0, "0",
       noTranspose, ""},
      {"pitch emptied", &Controls::PitchSensitivityField, "\b\b\r", &LessonOptionsCells.PitchSensitivity, 10, "10",
       "pitch sensitivity changed to 10", ""},
      {"pitch 501", &Controls::PitchSensitivityField, "\b\b501\r", &LessonOptionsCells.PitchSensitivity, 50, "50",
       pitchReset, ""},
      {"pitch 500", &Controls::PitchSensitivityField, "\b\b500\r", &LessonOptionsCells.PitchSensitivity, 500, "500",
       "pitch sensitivity changed to 500", ""},
      {"pitch 0", &Controls::PitchSensitivityField, "\b\b0\r", &LessonOptionsCells.PitchSensitivity, 50, "50",
       pitchReset, ""},
      {"pitch minus ignored", &Controls::PitchSensitivityField, "\b\b-3\r", &LessonOptionsCells.PitchSensitivity, 3,
       "3", "pitch sensitivity changed to 3", ""},
      {"pitch + alone", &Controls::PitchSensitivityField, "\b\b+\r", &LessonOptionsCells.PitchSensitivity, 50, "50",
       pitchReset, ""},
      {"pitch beyond 32 bits", &Controls::PitchSensitivityField, "\b\b4294967297\r",
       &LessonOptionsCells.PitchSensitivity, 50, "50", pitchReset, ""},
      {"beat 21", &Controls::BeatAccuracyField, "21\r", &LessonOptionsCells.BeatAccuracy, 12, "12", beatReset, ""},
      {"beat +7", &Controls::BeatAccuracyField, "+7\r", &LessonOptionsCells.BeatAccuracy, 7, "+7",
       "BeatAccuracy changed to 7", ""},
      {"beat 20", &Controls::BeatAccuracyField, "20\r", &LessonOptionsCells.BeatAccuracy, 20, "20",
       "BeatAccuracy changed to 20", ""},
      {"beat emptied", &Controls::BeatAccuracyField, "\r", &LessonOptionsCells.BeatAccuracy, 12, "12",
       "BeatAccuracy changed to 12", ""},
      {"beat minus ignored", &Controls::BeatAccuracyField, "-3\r", &LessonOptionsCells.BeatAccuracy, 3, "3",
       "BeatAccuracy changed to 3", ""},
      {"beat + alone", &Controls::BeatAccuracyField, "+\r", &LessonOptionsCells.BeatAccuracy, 12, "12", beatReset, ""},
      {"beat beyond 32 bits", &Controls::BeatAccuracyField, "99999999999\r", &LessonOptionsCells.BeatAccuracy, 12, "12",
       beatReset, ""},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.name);
    EnterOptions(13, 70);
    *c.option = -99;  // the commit must write it
    EditNumber(C().*(c.field), c.keys);
    EXPECT_FALSE(EditingActive);
    EXPECT_EQ(*c.option, c.value);
    EXPECT_EQ((C().*(c.field)).Caption, c.caption);
    EXPECT_EQ(AlertLines[0], "");
    EXPECT_EQ(AlertLines[1], c.hint2);
    EXPECT_EQ(AlertLines[2], c.hint3);
    // Return ended the edit on Go: a second Return starts the lesson.
    EXPECT_EQ(FocusedButton, &C().Go);
    EXPECT_EQ(ScreenState, ScreenExerciseOptions);
    EXPECT_EQ(PromptLine, "");
  }
  // A tempo commit loads the cached WAV of its tempo into the accompaniment.
  EnterOptions(13, 70);
  EditNumber(C().TempoField, "\b\b80\r");
  EXPECT_EQ(SourceBuffer(Sources[4]), static_cast<ALint>(SampleBuffers[254]));
  EXPECT_EQ(BufferBytes(SampleBuffers[254]), static_cast<ALint>(kCachedSamples * 2));
  EXPECT_NEAR(MsPerBeat, 750.0, 1e-9);
  EXPECT_NEAR(HalfBeatMs, 375.0, 1e-9);
  EXPECT_FALSE(FileExists(data.folder + "/ConvAccompaniment.mid"));
  EXPECT_EQ(AllowNestedDrawing, 0);
}

TEST(ExerciseOptionsFields, PromptsEscapeTabAndAClickOutside) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  SoundSession sound;
  if (!sound.ok()) SONOPTRA_MISSING() << "no sound server";
  OptionsData data;
  struct Prompt {
    ButtonRecord Controls::*field;
    const char* prompt;
  } prompts[] = {{&Controls::TempoField, "Enter the new tempo (beats per minute)"},
                 {&Controls::TransposeField,
                  "Type the number of half steps you would like to transpose the arrangement (a negative number "
                  "transposes down)"},
                 {&Controls::PitchSensitivityField, "Enter the new pitch sensitivity"},
                 {&Controls::BeatAccuracyField, "Enter the new BeatAccuracy"}};
  for (const Prompt& p : prompts) {
    EnterOptions(13, 70);
    Click(C().*(p.field));
    Tick();
    EXPECT_EQ(PromptLine, p.prompt);
    EXPECT_EQ(EditField, &(C().*(p.field)));
    EXPECT_EQ(FocusedButton, &(C().*(p.field)));
  }
  // The beat accuracy field's edit starts empty.
  EXPECT_EQ(EditLength, 0);

  // Escape restores the text and leaves the tempo and accompaniment alone.
  EnterOptions(13, 70);
  alSourcei(Sources[4], AL_BUFFER, 0);
  EditNumber(C().TempoField, "\b\b9\x1b");
  EXPECT_EQ(C().TempoField.Caption, "70");
  EXPECT_EQ(LessonOptionsCells.Tempo, 70);
  EXPECT_EQ(SourceBuffer(Sources[4]), 0);
  EXPECT_EQ(AlertLines[1], "Click \"Go\" to start the lesson");
  EXPECT_EQ(AlertLines[2], "with the selected options");
  EXPECT_FALSE(EditingActive);

  // Tab commits like Return and leaves the focus on Go, no other field edited.
  EnterOptions(13, 70);
  EditNumber(C().PitchSensitivityField, "\b\b60\t");
  EXPECT_EQ(LessonOptionsCells.PitchSensitivity, 60);
  EXPECT_FALSE(EditingActive);
  EXPECT_EQ(FocusedButton, &C().Go);
  Keys("\r");
  Tick();
  EXPECT_EQ(ScreenState, ScreenSingMiddleNoteLesson);

  // A click outside the field completes and commits what was typed; the
  // focus stays on the field.
  EnterOptions(13, 70);
  Click(C().PitchSensitivityField);
  Tick();
  Keys("\b\b77");
  MouseCallback(0, 0, 1000, 700);
  MouseCallback(0, 1, 1000, 700);
  Tick(2);
  EXPECT_EQ(LessonOptionsCells.PitchSensitivity, 77);
  EXPECT_EQ(C().PitchSensitivityField.Caption, "77");
  EXPECT_EQ(AlertLines[1], "pitch sensitivity changed to 77");
  EXPECT_FALSE(EditingActive);

  // Cursor keys move the caret inside the text.
  EnterOptions(13, 70);
  Click(C().TempoField);
  Tick();
  SpecialKeyCallback(100, 0, 0);
  Keys("5");
  EXPECT_EQ(C().TempoField.Caption, "750");
  SpecialKeyCallback(102, 0, 0);
  Keys("\b\b\r");
  Tick();
  EXPECT_EQ(LessonOptionsCells.Tempo, 70);  // "7" is out of range
}

// A transposition the lesson folder has no WAV for: the MIDI source is
// converted with the run's tempo and half steps and rendered into the
// file named by tempo and transposition, which is then loaded.
std::vector<int32_t> NestedPercents;
int32_t NestedAllowed = -1;

TEST(ExerciseOptionsAccompaniment, ATranspositionRendersItsNamedWav) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  SoundSession sound;
  if (!sound.ok()) SONOPTRA_MISSING() << "no sound server";
  OptionsData data;
  EnterOptions(13, 70);
  NestedPercents.clear();
  NestedAllowed = -1;
  // While the export runs the window is redrawn: a display call gets
  // through, draws the screen and performs nothing.
  ExportProgressObserver = [](int32_t percent) {
    NestedPercents.push_back(percent);
    NestedAllowed = AllowNestedDrawing;
    DrawingInProgress = 1;
    DisplayCallback();
  };
  EditNumber(C().TransposeField, "\b-5\r");
  ExportProgressObserver = nullptr;

  EXPECT_EQ(LessonOptionsCells.Transpose, -5);
  EXPECT_EQ(AlertLines[1], "Composition transposed -5 half steps");
  EXPECT_EQ(AlertLines[2], "from original");
  const std::string wav = data.folder + "/A070_0-5_Accompaniment.wav";
  ASSERT_TRUE(FileExists(wav));
  // The converted MIDI: tempo 70 (857,143 microseconds a beat), middle C
  // five half steps down.
  const std::string conv = testsupport::ReadFile(data.folder + "/ConvAccompaniment.mid");
  const std::size_t tempo = conv.find("\xFF\x51\x03");
  ASSERT_NE(tempo, std::string::npos);
  EXPECT_EQ((uint8_t(conv[tempo + 3]) << 16) | (uint8_t(conv[tempo + 4]) << 8) | uint8_t(conv[tempo + 5]), 857143);
  const std::size_t on = conv.find('\x90');
  ASSERT_NE(on, std::string::npos);
  EXPECT_EQ(uint8_t(conv[on + 1]), 60 - 5);
  // One beat at 70 per minute, loaded into the accompaniment source.
  const std::string bytes = testsupport::ReadFile(wav);
  ASSERT_GT(bytes.size(), 44u);
  EXPECT_NEAR((bytes.size() - 44) / 2 / 44100.0, 60.0 / 70, 0.05);
  EXPECT_EQ(BufferBytes(SampleBuffers[254]), static_cast<ALint>(bytes.size() - 44));
  EXPECT_EQ(SourceBuffer(Sources[4]), static_cast<ALint>(SampleBuffers[254]));
  EXPECT_EQ(AllowNestedDrawing, 0);
  ASSERT_FALSE(NestedPercents.empty());
  EXPECT_EQ(NestedAllowed, 1);
  EXPECT_FALSE(EditingActive);
  EXPECT_EQ(ExerciseOptions.Cells.PendingAction, 0);

  // The same transposition again finds the file and renders nothing.
  std::remove((data.folder + "/ConvAccompaniment.mid").c_str());
  EnterOptions(13, 70);
  EditNumber(C().TransposeField, "\b-5\r");
  EXPECT_FALSE(FileExists(data.folder + "/ConvAccompaniment.mid"));
  EXPECT_EQ(BufferBytes(SampleBuffers[254]), static_cast<ALint>(bytes.size() - 44));
}

// The cached WAV is only a cache: an empty one, or one whose header claims
// more sound than it holds, is built again from the MIDI file and loaded.
TEST(ExerciseOptionsAccompaniment, ADamagedCachedWavIsBuiltAgain) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  SoundSession sound;
  if (!sound.ok()) SONOPTRA_MISSING() << "no sound server";
  OptionsData data;
  struct Case {
    const char* what;
    ButtonRecord Controls::*field;
    const char* keys;
    std::string wav;
    std::string bytes;
  } cases[] = {
      {"empty, by the tempo", &Controls::TempoField, "\b\b80\r", data.folder + "/A080_00_Accompaniment.wav", ""},
      {"four gigabytes claimed, by the transposition", &Controls::TransposeField, "\b-4\r",
       data.folder + "/A070_0-4_Accompaniment.wav", WavFileHeader(0xFFFFFFF8u) + std::string(16, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFile(c.wav, c.bytes);
    EnterOptions(13, 70);
    EditNumber(C().*(c.field), c.keys);
    EXPECT_TRUE(WavCacheUsable(c.wav));
    const std::string bytes = testsupport::ReadFile(c.wav);
    ASSERT_GT(bytes.size(), 44u + 44100);
    EXPECT_EQ(BufferBytes(SampleBuffers[254]), static_cast<ALint>(bytes.size() - 44));
    EXPECT_EQ(SourceBuffer(Sources[4]), static_cast<ALint>(SampleBuffers[254]));
  }
}

// The lesson's song as the loader left it: the fields re-time, transpose and
// widen it from the loaded copies.
TEST(ExerciseOptionsSong, TempoTranspositionAndSensitivityReachTheLoadedSong) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  SoundSession sound;
  if (!sound.ok()) SONOPTRA_MISSING() << "no sound server";
  OptionsData data;
  for (const char* f : {"ABC-Notes.txt", "ABC-Chords.txt", "ExerciseParts.txt"})
    testsupport::WriteFile(data.folder + "/" + f, testsupport::ReadFile(BuiltDataFolder() + "Lesson10/" + f));
  WriteWav(data.folder + "/A140_00_Accompaniment.wav", kCachedSamples);
  WriteWav(data.folder + "/A140_02_Accompaniment.wav", kCachedSamples);
  CurrentLesson = 13;
  CurrentTessitura = 0;
  PrepareExerciseOptions();
  LoadLessonFiles();
  ASSERT_GT(NoteCount, 2);
  const int32_t secondStart = SongNotes[1].StartMs;
  const int32_t firstPitch = SongNotes[0].Pitch;
  const double width = SongNotes[0].UpperFrequency - SongNotes[0].LowerFrequency;
  ASSERT_GT(secondStart, 0);

  EnterOptions(13, LoadedTempo);
  EditNumber(C().TempoField, "\b\b140\r");
  ASSERT_EQ(LessonOptionsCells.Tempo, 140);
  EXPECT_NEAR(SongNotes[1].StartMs, secondStart * LoadedTempo / 140.0, 1.0);
  EditNumber(C().TransposeField, "\b2\r");
  ASSERT_EQ(LessonOptionsCells.Transpose, 2);
  EXPECT_EQ(SongNotes[0].Pitch, firstPitch + 2);
  EditNumber(C().PitchSensitivityField, "\b\b100\r");
  ASSERT_EQ(LessonOptionsCells.PitchSensitivity, 100);
  EXPECT_EQ(SongPitchWindowCents, 100);
  EXPECT_GT(SongNotes[0].UpperFrequency - SongNotes[0].LowerFrequency, width * 1.5);
}

TEST(ExerciseOptionsScreen, ListenAndCloseBringTheTablesValuesBack) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  SoundSession sound;
  if (!sound.ok()) SONOPTRA_MISSING() << "no sound server";
  OptionsData data;
  ASSERT_TRUE(FileExists(data.folder + "/SampleSound.ogg")) << "build the data folder first";
  EnterOptions(13, 70);
  EditNumber(C().TempoField, "\b\b80\r");
  Click(C().Scope);
  Tick();
  ASSERT_EQ(LessonOptionsCells.Tempo, 80);
  ASSERT_EQ(LessonOptionsCells.Scope, 0);
  Click(C().Listen);
  Tick();
  ASSERT_EQ(ScreenState, ScreenExerciseSample);
  Tick(2);  // entering, then playing
  Click(ExerciseSample.CloseButton);
  Tick();
  ASSERT_EQ(ScreenState, ScreenExerciseOptions);
  Tick(2);
  EXPECT_EQ(ExerciseOptionsPhase, 1);
  EXPECT_EQ(LessonOptionsCells.Tempo, 70);
  EXPECT_EQ(LessonOptionsCells.Scope, 1);
  EXPECT_EQ(C().TempoField.Caption, "70");
  EXPECT_EQ(C().Scope.On, 0);
  EXPECT_EQ(FocusedButton, &C().Go);
}

// Every value a drop-down can show, and every item of its list, fits the
// drop-down's box left of its arrow (which takes the right 14 pixels), and
// the left column's labels end before its controls.
TEST(ExerciseOptionsControls, EveryCaptionAndListItemFitsItsBox) {
  CurrentLesson = 13;
  PrepareExerciseOptions();
  struct Case {
    ButtonRecord Controls::*opener;
    const char* const* names;
    int32_t count;
  } cases[] = {{&Controls::NoteAssistance, NoteAssistanceNames, 8}, {&Controls::AssistanceVoice, VoiceNames, 5},
               {&Controls::AssistanceClick, ClickNames, 6},         {&Controls::CountOff, CountOffNames, 5},
               {&Controls::SongPartVoice, VoiceNames, 5},           {&Controls::BeatClicks, ClickNames, 6}};
  for (const Case& c : cases) {
    const ButtonRecord& b = C().*(c.opener);
    for (int32_t i = 0; i < c.count; ++i) {
      const int32_t right = b.X1 + 4 + 9 * static_cast<int32_t>(std::strlen(c.names[i]));
      EXPECT_LE(right, b.X2 - 14) << c.names[i] << " in the drop-down at x " << b.X1;
    }
  }
  for (int32_t i = 0; i < kExerciseOptionsControlCount; ++i) {
    const ButtonRecord& b = *ExerciseOptionsControl(i);
    if (b.X1 < 465) {
      EXPECT_GE(b.X1, 30 + 9 * 26 + 9) << i;  // the labels hold at most 26 characters
    }
  }
}

// A lesson that is not sung shows only what acts on it: Listen, Info, Go,
// Exit and ChangeLesson. The singing options are neither drawn nor taken by
// a click, and the tab ring runs through the five.
TEST(ExerciseOptionsScreen, ALessonThatIsNotSungShowsNoSingingOptions) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  struct Case {
    int32_t lesson;
    bool sung;
  } cases[] = {{12, false}, {27, false}, {26, false}, {8, true}, {25, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lesson);
    EnterOptions(c.lesson, 70);
    Tick();
    const auto p = guitest::Picture::Read();
    // The group headings and their rows: "Exercise Options", "Display Options", "Sound Options".
    EXPECT_EQ(p.Dark(30, 212, 452, 500) > 200, c.sung);
    EXPECT_EQ(p.Dark(470, 212, 928, 600) > 200, c.sung);
    EXPECT_GT(p.Dark(30, 540, 260, 575), 100);  // "Listen to Exercise", "Display Info"
    EXPECT_GT(p.Dark(470, 110, 740, 165), 100);  // the Control group's rows
    int32_t ring = 1;
    for (const ButtonRecord* walk = C().Go.NextField; walk != &C().Go && ring <= 28; walk = walk->NextField) {
      ASSERT_NE(walk, nullptr);
      ++ring;
    }
    EXPECT_EQ(ring, c.sung ? kExerciseOptionsControlCount : 5);
    const int32_t scope = LessonOptionsCells.Scope;
    Click(C().Scope);
    Tick();
    EXPECT_EQ(LessonOptionsCells.Scope != scope, c.sung);
    Press(C().CountOff);
    Tick();
    EXPECT_EQ(ListOpen != 0, c.sung);
    Release(C().CountOff);
    MouseCallback(0, 0, 1000, 700);
    Tick();
    MouseCallback(0, 1, 1000, 700);
    Tick();
  }
}

TEST(ExerciseOptionsWindow, TheScreenIsDrawn) {
  if (!testsupport::HaveDisplay()) SONOPTRA_MISSING() << "no display";
  EnterOptions(13, 70);
  CurrentExerciseType = 4;
  Tick();
  testsupport::SaveWindowPng(PicturePath("exercise_options.png"));
  auto p = guitest::Picture::Read();
  EXPECT_GT(p.Dark(30, 627, 400, 642), 50);   // "Exercise Title: Sing the middle note"
  EXPECT_GT(p.Dark(470, 627, 650, 642), 30);  // "Exercise Type: Song"
  for (int y = 458; y >= 216; y -= 22) EXPECT_GT(p.Dark(30, y - 2, 300, y + 11), 20) << y;
  for (int y = 568; y >= 436; y -= 22) EXPECT_GT(p.Dark(470, y - 2, 730, y + 11), 20) << y;
  EXPECT_GT(p.Dark(280, 284, 312, 298), 5);   // the tempo "70"

  // With the count-off list open, and the hint bar's title.
  Press(C().CountOff);
  Tick(2);
  testsupport::SaveWindowPng(PicturePath("exercise_options_list.png"));
  p = guitest::Picture::Read();
  EXPECT_GT(p.Dark(334, 304 - 22 * 5, 446, 304), 50);  // five items below the opener
  Release(C().CountOff);
  MouseCallback(0, 0, 1000, 700);
  Tick();
  EXPECT_FALSE(ListOpen);
}

}  // namespace
