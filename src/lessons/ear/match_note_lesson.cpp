/*
 * Runs an exercise in which the learner moves a vertical slider until its tone meets a target that
 * lies up to 100 cents from a drawn note. BuildMatchNoteQuestion picks the note and the target,
 * slider moves retune P.SecondFrequency, and "Check" sends the lesson to FeedbackStep, which
 * judges the two frequencies and passes on the points. MatchNote holds the lesson's state, and M,
 * P and C are references into it; the tones go through the global voice arrays. Pointer motion on
 * the slider leaves only a pending action, which the step functions carry out on a later frame. A
 * question must be built before its tones are played or judged, since the verdict is measured from
 * M.NoteFrequency.
 */
#include "lessons/ear/match_note_lesson.h"

#include <GL/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "music/abc_reader.h"
#include "music/exercise_reader.h"
#include "music/lesson_tables.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/screen_template.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "lessons/ear/ear_lesson_kit.h"
#include "lessons/ear/ear_training_lesson.h"
#include "music/arrows.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/pitch.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/spelling.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "core/util.h"

// Index: unit table and cells; slider and judging rules; buttons; question;
// actions; drawing; steps; input.

MatchNoteLessonCells MatchNote;

namespace {
// Both functions are declared ahead because the unit table below takes their addresses.
void PreparationFrame(int32_t frame);
void CheckMatchNotePart(const EarLessonUnit& unit, int32_t partIndex);
}  // namespace

// Stop numbers missing from this table are in use elsewhere: 18506 to 18508 and 18517 to 18519 are
// passed directly by the drawing code here, and 18502 to 18504 belong to the left-or-right lesson.
// A new stop must avoid them. Both range failures of a part share one code, so the code alone does
// not tell which it was.
const EarLessonUnit kMatchNoteUnit = PitchLessonUnit({.narrator = 18501,
                                                       .phase = 18505,
                                                       .quitStop = 18509,
                                                       .quitDetach = 18510,
                                                       .unnamedProgress = 18511,
                                                       .frame0 = 18512,
                                                       .buffer = 18513,
                                                       .clip = 18514,
                                                       .frame40 = 18516,
                                                       .idleProgress = 18520,
                                                       .partTooWide = kStopPitchPartRange,
                                                       .partTooNarrow = kStopPitchPartRange},
                                                      CheckMatchNotePart, PreparationFrame);

// --- rules ----------------------------------------------------------------------------

double MatchNoteSliderFrequency(double noteFrequency, int32_t place) {
  // The centre returns the note unchanged, with no trip through cents, so an untouched slider
  // equals the note exactly.
  if (place == kMatchNoteCentrePlace) return noteFrequency;
  // With 162 places to 100 cents, 81 places above the centre give 100 * 81 / 162 = 50 cents. The
  // factor 100.0 makes the division floating point; integers would cut it to whole cents.
  const double cents = std::fabs(100.0 * (place - kMatchNoteCentrePlace) / kMatchNotePlacesPer100Cents);
  return place > kMatchNoteCentrePlace ? RaiseByCents(noteFrequency, cents) : LowerByCents(noteFrequency, cents);
}

// Heights count 1920 to the octave, or 160 to 100 cents, measured from the note and negative below
// it. A target 50 cents up has height 80 and a slider 40 cents up has 64, so the deviation is 16 *
// 100 / 160 = 10 cents. The inside test compares the frequencies themselves, so rounding of the
// heights cannot change it. All three inputs must be positive for the logarithms.
MatchNoteJudgement JudgeMatchNote(double target, double slider, double note) {
  constexpr long double kWindow = 1.0215L;  // 36.83 cents each way
  const long double t = target, s = slider, n = note;
  const long double ln2 = std::log(2.0L);
  MatchNoteJudgement j{};
  j.inside = t / kWindow < s && s < t * kWindow;
  j.targetHeight = static_cast<int32_t>(std::nearbyint(1920.0L * (std::log(t) - std::log(n)) / ln2));
  j.sliderHeight = static_cast<int32_t>(std::nearbyint(1920.0L * (std::log(s) - std::log(n)) / ln2));
  j.deviation = Round(std::abs(j.targetHeight - j.sliderHeight) * 100.0 / 160.0);
  return j;
}

// With 24 points to earn, a deviation of 12 cents gives 72, 20 cents gives 48 and 30 cents gives
// 24. The window is tested first, so a miss earns nothing whatever its deviation.
int32_t MatchNotePoints(const MatchNoteJudgement& j, int32_t pointsToEarn) {
  if (!j.inside) return 0;
  if (j.deviation <= 12) return 3 * pointsToEarn;
  if (j.deviation <= 24) return 2 * pointsToEarn;
  return pointsToEarn;
}

namespace {
MatchNoteLessonCells& M = MatchNote;
PitchHearingCells& P = MatchNote.Pitch;
EarLessonCells& C = MatchNote.Pitch.Frame;

void CheckMatchNotePart(const EarLessonUnit& unit, int32_t partIndex) {
  CheckPitchPart(unit, partIndex);
  // A single note is widened by an octave upwards.
  const ExercisePart& p = ExerciseParts[partIndex];
  // BuildMatchNoteQuestion widens a single note in the same way, so this test must change with it.
  // A lone pitch 62 passes because it reaches 74; a lone 63 would reach 75 and stops the program.
  if (p.LowNote == p.HighNote && p.HighNote + 12 > 74) StopProgram(partIndex, unit.stops.partTooWide);
}

// --- buttons ------------------------------------------------------------------------

constexpr std::size_t kButtonCount = 9;
// Entry 1 must stay the frequency slider, because MatchNoteLessonMotion takes its help line from
// kHelps[1]. Keep kButtonCount in step with the rows: a row too few still compiles and leaves a
// blank entry at the end.
const std::array<PitchHelpTexts, kButtonCount> kHelps = {{
    {&M.Check, 0, kMatchNoteCheck, "Click to check the position", "Release Button to check the position"},
    {&M.FrequencySlider, kMatchNoteSliderMoved, kMatchNoteSliderReleased, "Click to set your frequency",
     "Release Button to set your frequency"},
    {&P.Sequential, 0, kPitchSequential, "Click to hear the notes sequentially",
     "Release Button to hear the notes sequentially"},
    {&P.Both, 0, kPitchBoth, "Click to hear the notes together", "Release Button to hear the notes together"},
    {&P.WithReference, 0, kPitchWithReference, "Click to hear the notes with the reference note",
     "Release Button to add the reference note"},
    {&P.Frequence, 0, kPitchFrequence, "Click to see the frequencies", "Release Button to see the frequencies"},
    {&P.ReferenceField, 0, kPitchReferenceField, "Click to set Reference Frequency",
     "Release Button to change the reference frequency"},
    {&P.DelaySlider, kPitchDelayPressed, kPitchDelayReleased, "Click to set the time between the notes",
     "Release Button to set the time between the notes"},
    {&P.Quit, 0, kPitchQuit, "Click to return to the lessons choice menu",
     "Release Button to return to the lessons choice menu"},
}};

std::array<ScreenButton, kButtonCount> AnswerOrder;
std::array<ScreenButton, 1> QuitOrder;

// A hit leaves the help line as the toolkit sets it.
const PitchScreen kScreen = {kMatchNoteUnit, P, AnswerOrder, QuitOrder, MatchNoteLessonButtonHit, {}};

LessonStep Step() { return EarProgressStep(kMatchNoteUnit.list, C.Progress); }
// kScreen is a template argument here, so it has to remain an object with static storage.
ScreenTemplate AnswerTemplate() { return PitchAnswerTemplate<kScreen>(); }
ScreenTemplate CurrentTemplate() { return PitchCurrentTemplate<kScreen>(); }

// --- preparation and question -------------------------------------------------------------

void ResetQuestionState() {
  // Feedback turns "Check" yellow and, after a right answer, green, so each question must give it
  // back its plain kind.
  M.Check.Kind = PushButton;
  ResetPitchQuestionHelps(P);
}

// The picture loader gets each frame first, and a true result ends the work for that frame. Frame
// 2 then sets starting values; the two tone frequencies are replaced when a question is built. The
// reference frequency and its caption are set separately and must agree.
void PreparationFrame(int32_t frame) {
  if (PitchPicturesFrame(P, frame)) return;
  if (frame == 2) {
    ResetQuestionState();
    P.FirstFrequency = 196.0;
    P.SecondFrequency = 198.0;
    P.ReferenceFrequency = 440.0;
    P.ReferenceField.Caption = "440";
    PointsToEarn = 24;
  }
}
}  // namespace

void BuildMatchNoteQuestion() {
  StopAllVoices();
  ResetVoices(27);
  for (int32_t k = 1; k <= 3; ++k) LiveVoices[k].Instrument = Sinus;
  const ExercisePart& part = ExerciseParts[C.PartIndex];
  M.HighNote = part.HighNote;
  M.LowNote = part.LowNote;
  // The octave is added to the lesson's own copy of the range, so the part in ExerciseParts stays
  // as it was and can be used again.
  if (M.LowNote == M.HighNote) M.HighNote += 12;
  // The range is shifted before the draw, so that the pitch comes from the range the learner will
  // hear.
  ShiftForTessitura(CurrentTessitura, M.LowNote, M.HighNote);
  // The target lies on a slider place: 1..162 places, up to 100 cents.
  const int32_t r = RandomBelow(kMatchNotePlacesPer100Cents) + 1;
  const double cents = 100.0 * r / kMatchNotePlacesPer100Cents;
  // The added 1 makes the top note reachable: a range of 60 to 72 draws from 13 values, 0 to 12.
  int32_t pitch = M.LowNote + RandomBelow(M.HighNote - M.LowNote + 1);
  // Only assist 0 fits the pitch to the key, within the same bounds; with other values the drawn
  // pitch stands.
  if (CurrentPartAssist == 0) pitch = FitPitchToKey(pitch, 0, M.LowNote, M.HighNote);
  int32_t staffCode = 0;
  // This call also fills staffCode, so it must come before the code is stored in the voice.
  const double note = PitchFrequencyOf(pitch, staffCode);
  LiveVoices[1].Pitch = pitch;
  LiveVoices[1].StaffCode = staffCode;
  // An unchanged note is rare: the third choice is drawn again up to three times.
  int32_t s = RandomBelow(3);
  // The note stays unchanged only if all four draws give 2, a chance of 1 in 81; raised and
  // lowered share the rest equally.
  for (int32_t k = 0; k < 3 && s == 2; ++k) s = RandomBelow(3);
  P.SecondFrequency = note;
  P.FirstFrequency = s == 0 ? RaiseByCents(note, cents) : (s == 1 ? LowerByCents(note, cents) : note);
  // The offset is signed and counted in slider places, so the target's string can be drawn on the
  // slider's scale. A target lowered by 81 places gives -81 and stands at height 427 - 81 = 346.
  M.TargetOffset = P.FirstFrequency == note ? 0 : (P.FirstFrequency < note ? -r : r);
  SetPitchQuestionVoices(P, pitch, staffCode);
  ResetQuestionState();
  StartPitchQuestion(kMatchNoteUnit, P);
  // The knob must start in agreement with P.SecondFrequency, which was set to the note above. A
  // learner who checks without moving it is then judged on the plain note.
  M.FrequencyKnob = kMatchNoteCentrePlace;
  M.NoteFrequency = note;
  // Clears the last verdict. FeedbackStep reads this cell before frame 143, when the new judgement
  // is made.
  M.Inside = 0;
}

// --- routines of the frame ---------------------------------------------------------------

void StopMatchNoteLessonNarrator() { StopEarNarrator(kMatchNoteUnit, C); }
void SetMatchNoteLessonFrame(int32_t n) { SetEarFrame(C, n); }
void AdvanceMatchNoteLessonFrame() { AdvanceEarFrame(C); }
void NextMatchNoteLessonPhase() { NextEarLessonPhase(kMatchNoteUnit, C); }
void DrawMatchNoteLessonScorePanel() { DrawEarScorePanel(kMatchNoteUnit, C); }
// Does nothing, but fills the hook that MatchNoteLessonDisplay hands to the frame.
void MatchNoteLessonStatisticsHook() {}
void LoadMatchNoteLessonImages() { LoadPitchPictures(P); }
void BindMatchNoteLessonTexture(uint32_t target, uint32_t texture) { BindPitchTexture(target, texture); }
void DrawMatchNoteLessonPicture(int32_t n) { DrawPitchPicture(P, n); }
// A value of 1 in "still" draws the string at rest; the callers then pass shape 0. For a sounding
// string they pass 0 and cycle the shape through 0 to 2 with the frame number.
void DrawMatchNoteLessonStringSegment(int32_t x, int32_t y, int32_t still, int32_t shape) {
  DrawPitchStringSegment(x, y, still == 1, shape);
}
void DrawMatchNoteLessonOptionLabels() { DrawPitchOptionLabels(P); }
void DrawMatchNoteLessonQuitButton() { DrawButton(P.Quit); }
void DrawMatchNoteLessonButtons() {
  for (ButtonRecord* b : {&M.Check, &P.Sequential, &P.Both, &P.WithReference, &P.Frequence, &P.ReferenceField})
    DrawButton(*b);
}
void DrawMatchNoteLessonSliders() {
  DrawPitchDelaySlider(P);
  // The drawn position is taken from the clamped knob, so a drag beyond the allowed places does
  // not show.
  M.FrequencySlider.RelY = M.FrequencyKnob;
  DrawButton(M.FrequencySlider);
}

void CreateMatchNoteLessonButtons() {
  C.LessonPhase = 1;
  C.Frame.hold = false;
  C.Progress = 0;
  P.PackName = "Images29";
  // The quit button is created first because its address is handed to the buttons that follow.
  CreatePitchQuitButton(P);
  CreateButton(0, M.Check, PushButton, 805, 895, 220, 238, IdleState, 1, "Check", &P.Quit);
  // The slider runs from y 205 to 610, a span of 405, which is why the knob is held to 1 to 404
  // and its string is drawn at 205 plus the knob. Move these numbers together.
  CreateButton(0, M.FrequencySlider, VerticalSlider, 772, 792, 205, 610, IdleState, 1, "", &P.Quit);
  EndPitchButtons(kScreen, kHelps);
}

int32_t MatchNoteLessonButtonHit(ButtonRecord& rec) { return TemplateButtonHit(AnswerTemplate(), rec); }

// --- drawing -------------------------------------------------------------------------------

namespace {
void DrawHead(int32_t lineEnd) {
  DrawPitchHead("Ear Training: Match the note", lineEnd);
  glColor4f(0.0f, 0.0f, 0.8f, 0.4f);
  OutlineRect(756, 192, 905, 620, -6);
  static constexpr struct {
    const char* text;
    int32_t y;
  } kBoxTexts[] = {{"Move the", 597}, {"slider", 577}, {"to match", 557}, {"the note", 537}, {"If done", 270}, {"click", 250}};
  for (const auto& t : kBoxTexts) DrawBitmapText(TextFont, t.text, 806, t.y);
  DrawMatchNoteLessonOptionLabels();
}

void DrawPanels() {
  DrawMatchNoteLessonScorePanel();
  DrawPointsToEarn();
}

// The two labels: the target at x 57, the slider tone at x 438.
void DrawFrequencyLabels(int32_t targetY, int32_t sliderY) {
  const std::string name = PitchNoteName(LiveVoices[1].StaffCode, CurrentKey, M.NoteFrequency);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawLargeText(TextFont, PitchLabel(name, P.SecondFrequency, M.NoteFrequency), 438, sliderY);
  DrawLargeText(TextFont, PitchLabel(name, P.FirstFrequency, M.NoteFrequency), 57, targetY);
}

// The answering view's picture and the slider tone's string; stops of the
// slider-press view or of the answering frame.
void DrawAnswerPictureAndString(int32_t frame, int32_t pictureShownStop, int32_t pictureStop, int32_t stringStop) {
  const bool shown = PitchHelpUsed(P.Frequence);
  CheckPitchPlayMode(P, shown ? pictureShownStop : pictureStop);
  const double r = ChordPlaybackCountdown;
  // In the sequential modes the target sounds first, while more than the delay plus the 2000 ms
  // second tone remains. With a delay of 500 ms the target's picture moves while over 2500 ms are
  // left, and the slider's string moves once the countdown is within kPitchToneTicks.
  const double a = static_cast<double>((P.PlayDelay + 2000.0L) / kPitchTickMs);
  const bool started = PitchVoicesStarted(P.PlayMode);
  const bool target = P.PlayMode == 3 ? started && r > 0 : started && r > a;
  // Pictures 1 and 2 are still, without and with the frequencies. The moving ones are 4 to 6 and 7
  // to 9: with frequencies shown, frame 5 gives 7 + 2 = 9.
  DrawMatchNoteLessonPicture(target ? (shown ? 7 : 4) + frame % 3 : (shown ? 2 : 1));
  if (shown) DrawFrequencyLabels(420, 420);
  // Texturing stays on in OpenGL until it is turned off, and would colour the string from the
  // bound picture.
  glDisable(GL_TEXTURE_2D);
  CheckPitchPlayMode(P, stringStop);
  const bool sliderTone = P.PlayMode == 3 ? started && r > 0 : started && r > 0 && r <= kPitchToneTicks;
  DrawMatchNoteLessonStringSegment(630, 205 + M.FrequencyKnob, sliderTone ? 0 : 1, sliderTone ? frame % 3 : 0);
}

void DrawSliderPressView() {
  const int32_t frame = C.Frame.value;
  DrawHead(980);
  // The points are brought up to date before the panels that show them are drawn;
  // DrawAnsweringScreen keeps the same order.
  UpdatePitchPointsToEarn(P);
  DrawPanels();
  // These stop numbers differ from those of DrawAnsweringScreen, so a stop tells which view met
  // the bad play mode.
  DrawAnswerPictureAndString(frame, 18506, 18507, 18508);
  SetTextColour(kHeadingGreen, 0.4f);
  DrawBitmapText(TextFont, "Navigation:", 620, 77);
  OutlineRect(615, 22, 1103, 70, -6);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(TextFont, "Quit Exercise ... ", 620, 28);
  DrawMatchNoteLessonQuitButton();
  DrawMatchNoteLessonSliders();
  DrawMatchNoteLessonButtons();
  DrawLessonHintBarOrAlert(4, "Match the frequency");
}

void DrawPrepareScreen() {
  DrawHead(980);
  DrawPanels();
  DrawMatchNoteLessonPicture(1);
  DrawPitchNavigation(P, 1067, true);
  DrawMatchNoteLessonSliders();
  DrawMatchNoteLessonButtons();
  DrawPitchSequentialProgress(P, -9, -6);
  DrawLessonHintBarOrAlert(1, "Preparing Exercise");
}

void DrawAnsweringScreen() {
  DrawHead(1065);
  UpdatePitchPointsToEarn(P);
  DrawPanels();
  DrawAnswerPictureAndString(C.Frame.value, 18517, 18518, 18519);
  DrawPitchNavigation(P, 1067, true);
  DrawMatchNoteLessonSliders();
  DrawMatchNoteLessonButtons();
  DrawPitchSilenceMark(P);
  DrawEditCaret();
  DrawPitchSequentialProgress(P, -9, -6);
  DrawLessonHintBarOrAlert(1, "When Frequencies match, click \"Check\"");
}

void DrawDeviation() {
  const int32_t yT = M.TargetHeight, yS = M.SliderHeight;
  const int32_t hT = 427 + yT, hS = 427 + yS;
  const int32_t gap = std::abs(yT - yS);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  // Beyond 12 pixels the two level lines overlap in x from 391 to 401, so that the pointers at x
  // 396 touch both. When closer, they are shortened to leave x 386 to 406 free for the number.
  if (gap > 12) {
    DrawLine(361, hT, 401, hT, -6);
    DrawLine(391, hS, 431, hS, -6);
  } else {
    DrawLine(361, hT, 386, hT, -6);
    DrawLine(406, hS, 431, hS, -6);
  }
  // Each line is pointed at from 6 pixels short of the midpoint between them.
  const int32_t reach = gap / 2 - 6;
  // With the target at 427 and the slider at 467 the gap is 40 and the reach 14. The arrows run
  // from 441 to 427 and from 453 to 467, leaving 12 pixels in the middle for the number. Above a
  // gap of 34 the reach is at least 11, enough for arrowheads; from 15 to 34 plain lines are
  // drawn, and below that nothing.
  const int32_t towardS = hS > hT ? 1 : -1;
  if (gap > 34) {
    DrawSmallArrow(0, 396, hT + towardS * reach, 396, hT, 1);
    DrawSmallArrow(0, 396, hS - towardS * reach, 396, hS, 1);
  } else if (gap > 14) {
    glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
    DrawLine(396, hT + towardS * reach, 396, hT, -6);
    DrawLine(396, hS - towardS * reach, 396, hS, -6);
  }
  const int32_t d = M.Deviation;
  // The text starts further left as digits are added, to keep the number roughly centred on x 396.
  const int32_t x = d <= 9 ? 395 : (d <= 99 ? 387 : 383);
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(TextFont, std::to_string(d), x, 422 + (yT + yS) / 2);
}

void DrawFeedbackScreen(int32_t f) {
  DrawHead(1065);
  DrawPanels();
  DrawPitchNavigation(P, 1067, false);
  const bool sounding = ChordPlaybackState != 30 && ChordPlaybackCountdown > 0;
  // The result may appear only from frame 143, when FeedbackStep fills the heights and the
  // deviation. Shown sooner, they would be those of an earlier question.
  if (f <= 142) {
    const bool shown = PitchHelpUsed(P.Frequence);
    DrawMatchNoteLessonPicture(shown ? 2 : 1);
    if (shown) DrawFrequencyLabels(420, 420);
    glDisable(GL_TEXTURE_2D);
    DrawMatchNoteLessonStringSegment(630, 205 + M.FrequencyKnob, 1, 0);
    DrawMatchNoteLessonStringSegment(243, 427 + M.TargetOffset, 1, 0);
    DrawMatchNoteLessonSliders();
    DrawMatchNoteLessonButtons();
  } else if (f <= 232) {
    DrawMatchNoteLessonPicture(3);
    // Labels follow the judged heights, 160 to 100 cents, while the strings below follow slider
    // places, 162 to 100 cents. At 100 cents the two differ by 2 pixels.
    DrawFrequencyLabels(420 + M.TargetHeight, 420 + M.SliderHeight);
    glDisable(GL_TEXTURE_2D);
    DrawDeviation();
    glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
    DrawBitmapText(TextFont, "Your ", 806, 494);
    DrawBitmapText(TextFont, "Deviation:", 806, 474);
    DrawLargeText(TextFont, std::to_string(M.Deviation), 815, 444);
    DrawLargeText(TextFont, "Cents", 815, 419);
    // The limits 24 and 12 repeat those of MatchNotePoints and must change with them, or the text
    // would promise other points than are given.
    if (M.Inside && M.Deviation <= 24) {
      DrawBitmapText(TextFont, "! Points  !", 806, 394);
      DrawBitmapText(TextFont, M.Deviation <= 12 ? "! tripled !" : "! Doubled !", 806, 374);
    }
    DrawMatchNoteLessonStringSegment(630, 205 + M.FrequencyKnob, sounding ? 0 : 1, sounding ? f % 3 : 0);
    DrawMatchNoteLessonStringSegment(243, 427 + M.TargetOffset, sounding ? 0 : 1, sounding ? f % 3 : 0);
    DrawMatchNoteLessonSliders();
    DrawMatchNoteLessonButtons();
  } else {
    DrawPanels();
    DrawMatchNoteLessonButtons();
  }
  DrawPitchFeedbackEnd(P);
}

// Arms 158 and 159: the learner's tone follows the knob.
void MoveFrequencySlider(bool pressed) {
  // The clamp comes before the frequency is worked out, so that tone, string and knob all use the
  // same place.
  M.FrequencyKnob = std::clamp(M.FrequencySlider.RelY, 1, 404);
  P.SecondFrequency = MatchNoteSliderFrequency(M.NoteFrequency, M.FrequencyKnob);
  if (pressed) DrawSliderPressView();
  StopAllVoices();
  VoiceRecord& v = LiveVoices[1];
  v.X = 332;
  v.Active = 1;
  v.ToneFrequency = P.SecondFrequency;
  v.ToneMs = 2000;
  // The played copy is taken after the frequency and length are set and before playback starts;
  // later changes to the live voice do not reach it.
  PlayedVoices[1] = v;
  StartChordPlayback(6, 0);
  // The press view is shown after the tick that starts the tone, so that the
  // tone waits for no drawing.
  if (pressed) {
    ChordPlaybackTick();
    EarSwap();
  }
  M.FrequencySlider.On = M.FrequencySlider.On != 0 ? 0 : 1;
  M.FrequencySlider.VisualState = IdleState;
  PromptLine.clear();
  // The progress line covers one 2000 ms tone plus the delay: with a delay of 500 ms it is the
  // tick count of 2500 ms.
  P.PlayProgressLeft = P.PlayProgressTotal = PitchTicks(2000.0 + P.PlayDelay);
  // The action is cleared once it is done, otherwise it would still be pending on the next frame
  // and restart the tone.
  C.Actions.PendingAction = 0;
}

void PlayBoth() {
  // Moving the slider leaves its tone in live voice 1, so both frequencies are written again: the
  // target in voice 1, the slider in voice 2.
  LiveVoices[1].ToneFrequency = P.FirstFrequency;
  LiveVoices[2].ToneFrequency = P.SecondFrequency;
  LiveVoices[1].ToneMs = LiveVoices[2].ToneMs = 2000;
  StopAllVoices();
  PlayVoice(PlayedVoices[1].Number, 2);
  PlayVoice(PlayedVoices[2].Number, 2);
  RecordPlayingSlots(2);
  // The button's kind doubles as the record of a first use. Only then is the points highlight
  // triggered, and the tones are started with 20 instead of 2.
  const bool first = P.Both.Kind != ToggleButton;
  if (first) {
    P.Both.Kind = ToggleButton;
    P.Both.On = 0;
    TriggerPointsHighlight(1);
  }
  PlayPitchTones(P, 3, first ? 20 : 2);
  P.Both.VisualState = IdleState;
  PromptLine.clear();
  C.Actions.PendingAction = 0;
}
}  // namespace

// --- actions -------------------------------------------------------------------------------

void HandleMatchNoteLessonAction() {
  C.Actions.FrameCounter = C.Frame.value;
  const int32_t code = RunToolkitActions(AnswerTemplate());
  // A code of zero or less leaves nothing for this lesson to do.
  if (code <= 0) return;
  switch (code) {
    case kMatchNoteCheck:
      M.Check.On = M.Check.On != 0 ? 0 : 1;
      M.Check.VisualState = IdleState;
      PromptLine.clear();
      // FeedbackStep tests for frames 60 and 143 by equality, so the count has to enter feedback
      // at 60, however long the answer took.
      SetEarFrame(C, 60);
      C.Progress = EarProgressValue(kMatchNoteUnit.list, LessonStep::ExerciseFeedback);
      C.Actions.PendingAction = 0;
      return;
    case kMatchNoteSliderMoved:
    case kMatchNoteSliderReleased:
      MoveFrequencySlider(code == kMatchNoteSliderMoved);
      return;
    case kPitchBoth:
      PlayBoth();
      return;
    default:
      PitchCommonAction(kMatchNoteUnit, P, code);  // a code of no arm stays
      return;
  }
}

// --- steps ---------------------------------------------------------------------------------

namespace {
void PrepareStep() {
  // The question is built only while none is ready, so the following frames of this step keep the
  // same target.
  if (!C.QuestionReady) BuildMatchNoteQuestion();
  // A frame that handles an action ends here, neither drawn nor counted.
  if (EarActionWaiting(C)) {
    HandleMatchNoteLessonAction();
    return;
  }
  DrawPrepareScreen();
  EarSoundThenSwap();
  if (C.Frame.value >= 30) {
    // Play mode 1 sounds the target and then the note, which is still the slider's tone at this
    // point.
    PlayPitchTones(P, 1, 20);
    C.LessonPhase = 3;
    NextMatchNoteLessonPhase();
  }
  AdvanceMatchNoteLessonFrame();
}

void AnsweringStep() {
  // Unlike the other two steps, this one goes on after an action, so the screen is still drawn in
  // the same frame.
  if (EarActionWaiting(C)) HandleMatchNoteLessonAction();
  DrawAnsweringScreen();
  EarSoundThenSwap();
  // The count returns to 1 after 1120, as an answer may take any length of time. The step is read
  // again because the action above may already have moved the lesson to feedback.
  if (Step() == LessonStep::GetExerciseAnswer && C.Frame.value > 1120) SetEarFrame(C, 1);
  AdvanceMatchNoteLessonFrame();
}

void FeedbackStep() {
  if (EarActionWaiting(C)) {
    HandleMatchNoteLessonAction();
    return;
  }
  const int32_t f = C.Frame.value;
  if (f == 60) {
    M.Check.Kind = YellowFilledButton;
    StartChordPlayback(1, 0);
  } else if (f == 143) {
    // Judged once and stored in M, so the drawing and the points on later frames use one verdict.
    // A miss leaves "Check" yellow.
    const MatchNoteJudgement j = JudgeMatchNote(P.FirstFrequency, P.SecondFrequency, M.NoteFrequency);
    M.Inside = j.inside ? 1 : 0;
    M.Deviation = j.deviation;
    M.TargetHeight = j.targetHeight;
    M.SliderHeight = j.sliderHeight;
    PlayPitchTones(P, 3, 2);
    if (j.inside) M.Check.Kind = GreenFilledButton;
  }
  // The values are given by position, so they must follow the order of the fields in
  // MatchNoteJudgement; swapped integers would compile without complaint.
  const MatchNoteJudgement j{M.Inside != 0, M.TargetHeight, M.SliderHeight, M.Deviation};
  const FeedbackMoment moment = EarFeedbackFrameWork(kMatchNoteUnit, C, j.inside, MatchNotePoints(j, PointsToEarn));
  // Once the frame work reports that the step was left, nothing more is drawn or counted for it.
  if (moment == FeedbackMoment::Left) return;
  DrawFeedbackScreen(f);
  EarSoundThenSwap();
  AdvanceMatchNoteLessonFrame();
}
}  // namespace

void MatchNoteLessonDisplay() {
  EarRunDisplay(kMatchNoteUnit, C,
                {.handleAction = HandleMatchNoteLessonAction,
                 .statisticsHook = MatchNoteLessonStatisticsHook,
                 .answering = AnsweringStep,
                 .feedback = FeedbackStep,
                 .prepareExercise = PrepareStep});
}

// --- input ---------------------------------------------------------------------------------

void MatchNoteLessonKeyboard(unsigned char key, int, int) {
  PitchKeyboard(kMatchNoteUnit, P, key, CurrentTemplate());
}
void MatchNoteLessonSpecialKey(int key, int, int) { PitchSpecialKey(kMatchNoteUnit, P, key); }

void MatchNoteLessonMouse(int button, int state, int x, int y) {
  // CurrentTemplate is passed as a function here, while the keyboard and motion handlers pass the
  // template it returns.
  PitchMouse(kScreen, CurrentTemplate, button, state, x, y);
}

void MatchNoteLessonMotion(int x, int y) {
  // A move with the left button held inside the frequency slider retunes the tone.
  if (Step() == LessonStep::GetExerciseAnswer && EarAcceptsPointer(kMatchNoteUnit, C) && !EditingActive && !ListOpen &&
      HeldMouseButton == 1 && ButtonMotion(x, y, M.FrequencySlider, kMatchNoteSliderMoved, 0)) {
    // Only the code is stored; the retuning waits for the next step. Several moves before that
    // overwrite one another, so the tone restarts once, at the last position.
    C.Actions.PendingAction = MatchNoteLessonButtonHit(M.FrequencySlider);
    HelpLine = kHelps[1].held;
    return;
  }
  TemplateMotion(CurrentTemplate(), x, y);
}

void MatchNoteLessonPassiveMotion(int x, int y) { PitchPassiveMotion(CurrentTemplate(), P, x, y); }

HitOrders MatchNoteLessonHitOrders() { return SameHitOrders(CurrentTemplate().buttons); }
