/*
 * Builds the buttons of the chords introduction screen, feeds mouse and keyboard input to the
 * shared screen template, and carries out the resulting actions. CreateChordsIntroLessonButtons
 * has to run first, because it creates the button records and fills HitOrder, the table that ties
 * each record to its action code and help texts. Input then goes through Template(), where Allowed
 * narrows the table to the buttons of the present progress state. HandleChordsIntroLessonAction
 * takes the code that comes out, finds its record again through RecordOf, and plays a chord,
 * stores a quiz answer or changes the chapter. State is shared through the global
 * ChordsIntroLesson cells, the live voices and PointsToEarn.
 */
#include "lessons/chords_narrated/chords_intro_lesson.h"

#include <array>
#include <string>

#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/screen_template.h"
#include "gui/text.h"
#include "media/sample_bank.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/generator.h"
#include "music/note_names.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/voices.h"
#include "core/learner.h"

// Index: tables; creation; input; actions.

ChordsIntroLessonCells ChordsIntroLesson;

namespace {
// Short name for the global cells, not a copy: a write through L is seen wherever
// ChordsIntroLesson is used.
ChordsIntroLessonCells& L = ChordsIntroLesson;

// --- tables -----------------------------------------------------------------------

constexpr int32_t kRootListId = 2;

struct Rect {
  int32_t x1, x2, y1;
};
// The order in these three caption tables is fixed by the action codes: caption k goes on the
// record whose code is the row's first code plus k, so "Major" at index 2 belongs to 108 + 2 =
// 110.
constexpr const char* kPlayRowCaptionsQuality[4] = {"Simultaneous", "Arpeggiated", "Major", "ShowOnLadder"};
constexpr const char* kPlayRowCaptionsInversion[4] = {"Simultaneous", "Arpeggiated", "RootPosition", "ShowOnLadder"};
constexpr const char* kPlayRowCaptionsNotes[4] = {"Simultaneous", "Arpeggiated", "showIntervals", "NotesOnStaff"};
// The third button is wide enough for "showIntervals" inside its outline.
constexpr int32_t kPlayRowX[4][2] = {{130, 250}, {255, 375}, {380, 506}, {511, 631}};
constexpr const char* kQualityCaptions[4] = {"C minor", "C Major", "C diminished", "C augmented"};
// Maps an answer button to the quality number stored in QualityAnswer. The buttons start with
// minor but the numbers do not: "C minor" gives 3, "C Major" 2, "C diminished" 5 and "C augmented"
// 4.
constexpr int32_t kQualityOfAnswer[4] = {3, 2, 5, 4};
constexpr int32_t kMatrixX[3][2] = {{205, 335}, {344, 474}, {488, 618}};
constexpr const char* kInversionCaptions[3] = {"Root Position", "1st Inversion", "2nd Inversion"};
constexpr const char* kNoteCaptions[13] = {"C5", "B4", "A#4 or Bb4", "A4", "G#4 or Ab4", "G4", "F#4 or Gb4",
                                           "F4", "E4", "D#4 or Eb4", "D4", "C#4 or Db4", "C4"};
// Answer number of each note button, in caption order. From C4 up to A#4 it is the pitch minus 25
// (G4: 34 - 25 = 9) and C5 follows with 14, but B4 has 1, so the number has to be looked up and
// cannot be computed from the pitch.
constexpr int32_t kNoteNumbers[13] = {14, 1, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2};
// Pitch of each note button in semitone steps, from 39 for C5 down to 27 for C4. It must keep the
// same order as kNoteCaptions and kNoteNumbers, since one index reads all three.
constexpr int32_t kNotePitches[13] = {39, 38, 37, 36, 35, 34, 33, 32, 31, 30, 29, 28, 27};

// Help texts.
constexpr const char* kCountHover[5] = {
    "Click if you think 1 combination is possible", "Click if you think 2 combinations are possible",
    "Click if you think 3 combinations are possible", "Click if you think 4 combinations are possible",
    "Click if you think 5 combinations are possible"};
constexpr const char* kCountHeld[5] = {"Release Button if you think 1 combination is possible",
                                       "Release Button if you think 2 combinations are possible",
                                       "Release Button if you think 3 combinations are possible",
                                       "Release Button if you think 4 combinations are possible",
                                       "Release Button if you think 5 combinations are possible"};
// Entry k speaks of k + 5 combinations, matching the answer k + 5 that the action handler stores.
constexpr const char* kSeventhCountHover[5] = {
    "Click if you think 5 combinations are possible", "Click if you think 6 combinations are possible",
    "Click if you think 7 combinations are possible", "Click if you think 8 combinations are possible",
    "Click if you think 9 combinations are possible"};
constexpr const char* kSeventhCountHeld[5] = {"Release Button if you think 5 combinations are possible",
                                              "Release Button if you think 6 combinations are possible",
                                              "Release Button if you think 7 combinations are possible",
                                              "Release Button if you think 8 combinations are possible",
                                              "Release Button if you think 9 combinations are possible"};
constexpr const char* kQualityPlayHover[4] = {"Click to rehear notes simultaneously",
                                              "Click to hear each note after the other", "Click to hear the major chord",
                                              "Click to display the notes on the ladder"};
constexpr const char* kQualityPlayHeld[4] = {
    "Release Button to rehear notes simultaneously", "Release Button to hear each note after the other",
    "Release Button to hear the Major chord", "Release Button to display the notes on the ladder"};
constexpr const char* kQualityAnswerHover[4] = {"Click to hear a minor chord", "Click to hear a Major chord",
                                                "Click to hear a diminished chord", "Click to hear an augmented chord"};
constexpr const char* kQualityAnswerHeld[4] = {
    "Release Button to hear a minor chord", "Release Button to hear a Major chord",
    "Release Button to hear a diminished chord", "Release Button to hear an augmented chord"};
// Indexed by 3 * row + column like the matrix records and codes: entry 5 is row 1, column 2, the
// Major chord in second inversion, released as 116 + 5 = 121.
constexpr const char* kMatrixHover[12] = {
    "Click to hear the minor chord in root position",       "Click to hear the minor chord in first inversion",
    "Click to hear the minor chord in second inversion",    "Click to hear the Major  chord in root position",
    "Click to hear the Major chord in first inversion",     "Click to hear the Major chord in second inversion",
    "Click to hear the diminished chord in root position",  "Click to hear the diminished chord in first inversion",
    "Click to hear the diminished chord in second inversion", "Click to hear the augmented chord in root position",
    "Click to hear the augmented chord in first inversion", "Click to hear the augmented chord in second inversion"};
constexpr const char* kMatrixHeld[12] = {"Release Button to hear the minor chord in root position",
                                         "Release Button to hear the minor chord in first inversion",
                                         "Release Button to hear the minor chord in second inversion",
                                         "Release Button to hear the Major chord in root position",
                                         "Release Button to hear the Major chord in first inversion",
                                         "Release Button to hear the Major chord in second inversion",
                                         "Release Button to hear the diminished chord in root position",
                                         "Release Button to hear the diminished chord in first inversion",
                                         "Release Button to hear the diminished chord in second inversion",
                                         "Release Button to hear the augmented chord in root position",
                                         "Release Button to hear the augmented chord in first inversion",
                                         "Release Button to hear the augmented chord in second inversion"};
constexpr const char* kInversionPlayHover[4] = {
    "Click to rehear the notes simultaneously", "Click to play the notes each after the other",
    "Click to hear the chord in root position", "Click to see the notes displayed on the ladder"};
constexpr const char* kInversionPlayHeld[4] = {
    "Release Button to rehear notes simultaneously", "Release Button to hear each note after the other",
    "Release Button to hear the chord in root position", "Release Button to display the notes on the ladder"};
constexpr const char* kInversionAnswerHover[3] = {"Click to hear the chord in root position",
                                                  "Click to hear the chord in first inversion",
                                                  "Click to hear the chord in second inversion"};
constexpr const char* kInversionAnswerHeld[3] = {"Release Button to hear the chord in root position",
                                                 "Release Button to hear the chord in first inversion",
                                                 "Release Button to hear the chord in second inversion"};
constexpr const char* kNotePlayHover[4] = {"Click to rehear the notes simultaneously",
                                           "Click to play the notes each after the other", "Click to see the intervals",
                                           "Click to see the notes displayed on the staff"};
constexpr const char* kNotePlayHeld[4] = {
    "Release Button to rehear notes simultaneously", "Release Button to hear each note after the other",
    "Release Button to show the Intervals", "Release Button to show the notes on the Staff"};

// Hover and held texts of the note buttons are built from their captions.
std::array<std::string, 13> NoteHover, NoteHeld;

// Every record in hit-test order with its codes and texts; which of them
// answer depends on the progress state (Allowed).
enum Group : int32_t { Page, Counts, QualityRow, RootDrop, MatrixGroup, InversionRow, SeventhRow, NoteRow, QuitGroup };
// The terms of the size count the add calls in FillHitOrder, 58 in total. A new button needs both
// a new add call and a larger size, because the array index is not checked and an extra entry
// would be written past the end.
std::array<ScreenButton, 2 + 5 + 8 + 1 + 12 + 7 + 5 + 17 + 1> HitOrder;
// Parallel to HitOrder: entry i is the group of button i, which Allowed reads by the same index.
std::array<Group, HitOrder.size()> HitGroup;

// Pairs each record with its codes by adding the loop index to the first code of its row, so the
// codes within a row must stay consecutive. It stores pointers to the records, so later changes to
// a button's state are seen without filling the table again.
void FillHitOrder() {
  std::size_t i = 0;
  auto add = [&](Group g, ButtonRecord& rec, int32_t press, int32_t release, const char* hover, const char* held) {
    HitGroup[i] = g;
    HitOrder[i++] = {&rec, press, release, hover, held};
  };
  add(Page, L.PreviousPage, 0, ChordsIntroPreviousPage, "Click to repeat previous practice session",
      "Release Button to repeat previous practice session");
  add(Page, L.NextPage, 0, ChordsIntroNextPage, "Click to leave current practice session and continue",
      "Release Button to leave current practice session and continue");
  for (int32_t k = 0; k < 5; ++k)
    add(Counts, L.Counts[k], 0, ChordsIntroCountFirst + k, kCountHover[k], kCountHeld[k]);
  for (int32_t k = 0; k < 4; ++k)
    add(QualityRow, L.QualityPlay[k], 0, ChordsIntroQualitySimultanious + k, kQualityPlayHover[k],
        kQualityPlayHeld[k]);
  for (int32_t k = 0; k < 4; ++k)
    add(QualityRow, L.QualityAnswers[k], 0, ChordsIntroQualityAnswerFirst + k, kQualityAnswerHover[k],
        kQualityAnswerHeld[k]);
  // The only record that acts on the press instead of the release: its release code is 0 and it
  // has no held text. RecordOf searches release codes, so the action handler has to deal with this
  // button before that search.
  add(RootDrop, L.RootList, ChordsIntroRootList, 0, "Click to choose the root note", nullptr);
  for (int32_t k = 0; k < 12; ++k)
    add(MatrixGroup, L.Matrix[k], 0, ChordsIntroMatrixFirst + k, kMatrixHover[k], kMatrixHeld[k]);
  for (int32_t k = 0; k < 4; ++k)
    add(InversionRow, L.InversionPlay[k], 0, ChordsIntroInversionSimultanious + k, kInversionPlayHover[k],
        kInversionPlayHeld[k]);
  for (int32_t k = 0; k < 3; ++k)
    add(InversionRow, L.InversionAnswers[k], 0, ChordsIntroInversionAnswerFirst + k, kInversionAnswerHover[k],
        kInversionAnswerHeld[k]);
  for (int32_t k = 0; k < 5; ++k)
    add(SeventhRow, L.SeventhCounts[k], 0, ChordsIntroSeventhCountFirst + k, kSeventhCountHover[k],
        kSeventhCountHeld[k]);
  for (int32_t k = 0; k < 4; ++k)
    add(NoteRow, L.NotePlay[k], 0, ChordsIntroNoteSimultanious + k, kNotePlayHover[k], kNotePlayHeld[k]);
  for (int32_t k = 0; k < 13; ++k) {
    // The texts are kept in arrays of namespace scope because HitOrder holds only their c_str
    // pointers. Assigning to one of these strings later would leave its entry pointing at old text
    // unless the table is filled again, as happens here.
    NoteHover[k] = std::string("Click if you think the missing note is ") + kNoteCaptions[k];
    NoteHeld[k] = std::string("Release Button if you think the missing note is ") + kNoteCaptions[k];
    add(NoteRow, L.NoteAnswers[k], 0, ChordsIntroNoteAnswerFirst + k, NoteHover[k].c_str(), NoteHeld[k].c_str());
  }
  add(QuitGroup, L.Quit, 0, ChordsIntroQuit, "Click to return to the lessons choice menu",
      "Release Button to return to the lessons choice menu");
}

// The group whose records answer in a progress state besides the page buttons and Quit.
Group LiveGroup(int32_t progress) {
  switch (progress) {
    case ChordsIntroCountQuiz: return Counts;
    case ChordsIntroQualityQuiz: return QualityRow;
    case ChordsIntroExplore: return MatrixGroup;
    case ChordsIntroInversionQuiz: return InversionRow;
    case ChordsIntroSeventhCountQuiz: return SeventhRow;
    case ChordsIntroMissingNoteQuiz: return NoteRow;
    // Page stands for no additional group: the page buttons are allowed in any case, so the
    // narrated states are left with those and Quit.
    default: return Page;
  }
}

// Progress 0 passes here although the keyboard handler wants at least 2. In that state the page
// buttons start no chapter, but Quit still works. Values above ChordsIntroFinish are refused.
bool AcceptsInput() { return L.Progress != ChordsIntroWaitInitialisation && L.Progress <= ChordsIntroFinish; }

// Buttons of different groups share screen areas, for instance the count, quality and inversion
// answers that all start at x 720, y 260. This filter by group decides which of the overlapping
// buttons may answer.
bool Allowed(std::size_t index) {
  const Group g = HitGroup[index];
  if (g == Page || g == QuitGroup) return true;
  const Group live = LiveGroup(L.Progress);
  // The root list button is a group of its own but belongs to the explore page, so it answers
  // together with the chord matrix.
  return g == live || (g == RootDrop && live == MatrixGroup);
}

// Takes over the root chosen in the open list. Items 0 to 11 stand for pitches 22 to 33, so item 5
// gives 27, the C4 the page starts with. The matrix buttons use the new root at their next click;
// nothing is played here.
void ApplyListChoice(int32_t listId, int32_t item) {
  if (listId != kRootListId || item < 0 || item > 11) return;
  L.RootList.Caption = ListItems[item].Caption;
  // All items are set to 1 before the chosen one gets 0, so exactly one item is marked and the
  // mark of an earlier choice disappears.
  for (int32_t k = 0; k < ListItemCount; ++k) ListItems[k].On = 1;
  ListItems[item].On = 0;
  L.ExploreRootPitch = 22 + item;
}

// Bundles the cells, the button table and the callbacks that the shared template routines need. It
// is put together anew for each call and holds no state of its own, so what must last belongs in L
// or the tables.
ScreenTemplate Template() {
  ScreenTemplate t;
  t.cells = &L.Actions;
  t.buttons = HitOrder;
  t.acceptsInput = AcceptsInput;
  t.buttonAllowed = Allowed;
  t.buttonHit = ChordsIntroLessonButtonHit;
  t.applyListChoice = ApplyListChoice;
  return t;
}

// Places count buttons of height 18 in a column, each step lower in y than the one before. With
// topY1 260 and step 20 the y ranges are 260 to 278, 240 to 258 and so on, so a step below 18
// would make neighbours overlap.
void MakeRow(ButtonRecord* records, int32_t count, const char* const* captions, int32_t x1, int32_t x2,
             int32_t topY1, int32_t step) {
  for (int32_t k = 0; k < count; ++k)
    CreateButton(0, records[k], PushButton, x1, x2, topY1 - step * k, topY1 - step * k + 18, IdleState, 1,
                 captions[k], nullptr);
}

void MakePlayRow(ButtonRecord* records, const char* const* captions, int32_t y1) {
  for (int32_t k = 0; k < 4; ++k)
    CreateButton(0, records[k], PushButton, kPlayRowX[k][0], kPlayRowX[k][1], y1, y1 + 18, IdleState, 1,
                 captions[k], nullptr);
}
}  // namespace

// --- creation -------------------------------------------------------------------------

void ChordsIntroLessonUnitInit() {
  static constexpr TextureSize kImages10[16] = {
      {1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024},
      {1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}, {1024, 1024}, {512, 1024}};
  static constexpr TextureSize kImages14[3] = {{190, 210}, {190, 210}, {190, 210}};
  static constexpr TextureSize kImages31[3] = {{1024, 1024}, {1024, 1024}, {512, 1024}};
  // One table of 53 equal sizes serves three picture sets, which take its first 53, 34 and 3
  // entries. It is static so that spans over it stay valid after the function returns.
  static const std::array<TextureSize, 53> kSquare = [] {
    std::array<TextureSize, 53> a{};
    a.fill({1024, 1024});
    return a;
  }();
  static const std::array<TextureSize, 37> kImages27 = [] {
    std::array<TextureSize, 37> a{};
    a[0] = {415, 147};
    for (int32_t k = 1; k <= 30; ++k) a[static_cast<std::size_t>(k)] = {190, 210};
    a[31] = {152, 207};
    a[32] = {124, 95};
    a[33] = {217, 436};
    a[34] = {193, 59};
    a[35] = {152, 207};
    a[36] = {85, 82};
    return a;
  }();
  // Resets a set completely and sizes its name table one larger than the size table, filled with
  // 0. Names held from an earlier load are overwritten, so a loaded set has to be released before
  // this runs again.
  auto set = [](NarratedImageSet& s, int32_t number, std::span<const TextureSize> sizes) {
    s = NarratedImageSet{};
    s.packNumber = number;
    s.sizes = sizes;
    s.names.assign(sizes.size() + 1, 0);
  };
  set(L.Images10, 10, kImages10);
  set(L.Images14, 14, kImages14);
  set(L.Images26, 26, std::span(kSquare).first(53));
  set(L.Images27, 27, kImages27);
  set(L.Images28, 28, std::span(kSquare).first(34));
  set(L.Images31, 31, kImages31);
  set(L.Images32, 32, std::span(kSquare).first(3));
  // The full pictures are drawn at their own size.
  for (NarratedImageSet* s : {&L.Images10, &L.Images26, &L.Images28, &L.Images31, &L.Images32})
    s->drawnAtOwnSize = true;
  // Of Images26 (the introduction's interval ladders) this lesson draws only
  // the ladder of its first chapter.
  static constexpr int32_t kImages26Drawn[] = {48};
  L.Images26.drawnPictures = kImages26Drawn;
}

void CreateChordsIntroLessonButtons() {
  ChordsIntroLessonUnitInit();
  CreateButton(0, L.PreviousPage, PushButton, 810, 930, 50, 68, IdleState, 1, "PreviousPage", nullptr);
  CreateButton(0, L.NextPage, PushButton, 935, 1055, 50, 68, IdleState, 1, "NextPage", nullptr);
  CreateButton(0, L.Quit, PushButton, 810, 859, 28, 46, IdleState, 1, "Quit", nullptr);
  static constexpr const char* kCounts[5] = {"1", "2", "3", "4", "5"};
  MakeRow(L.Counts, 5, kCounts, 720, 810, 260, 20);
  MakePlayRow(L.QualityPlay, kPlayRowCaptionsQuality, 105);
  MakeRow(L.QualityAnswers, 4, kQualityCaptions, 720, 850, 260, 20);
  CreateButton(0, L.RootList, DropDownButton, 845, 925, 426, 444, IdleState, 1, "C4", nullptr);
  static constexpr const char* kColumns[3] = {"root position", "1st inversion", "2nd inversion"};
  // Record 3 * r + c gets row r and column c. The same formula lies behind the action codes and is
  // undone in MatrixChord, so the loops and that division must agree.
  for (int32_t r = 0; r < 4; ++r)
    for (int32_t c = 0; c < 3; ++c)
      CreateButton(0, L.Matrix[3 * r + c], PushButton, kMatrixX[c][0], kMatrixX[c][1], 269 - 23 * r, 287 - 23 * r,
                   IdleState, 1, kColumns[c], nullptr);
  MakePlayRow(L.InversionPlay, kPlayRowCaptionsInversion, 105);
  MakeRow(L.InversionAnswers, 3, kInversionCaptions, 720, 855, 260, 20);
  static constexpr const char* kSevenths[5] = {"5", "6", "7", "8", "9"};
  MakeRow(L.SeventhCounts, 5, kSevenths, 720, 810, 260, 20);
  MakePlayRow(L.NotePlay, kPlayRowCaptionsNotes, 133);
  MakeRow(L.NoteAnswers, 13, kNoteCaptions, 775, 885, 409, 23);
  FillHitOrder();
  // Puts the lesson back to chapter 1 and progress 0, the preparation state. The Progress check in
  // the action handler then keeps the page buttons from starting a chapter until preparation has
  // moved on.
  L.Chapter = 1;
  L.Frame.hold = false;
  L.Progress = 0;
  TextFont = 2;
}

// --- input ----------------------------------------------------------------------------

void ChordsIntroLessonMouse(int button, int state, int x, int y) { TemplateMouse(Template(), button, state, x, y); }
void ChordsIntroLessonMotion(int x, int y) { TemplateMotion(Template(), x, y); }
void ChordsIntroLessonPassiveMotion(int x, int y) { TemplatePassiveMotion(Template(), x, y); }

HitOrders ChordsIntroLessonHitOrders() { return SameHitOrders(Template().buttons); }

// Also serves as the buttonHit callback inside Template(). Building the template only stores the
// function's address, so calling Template() here does not recurse.
int32_t ChordsIntroLessonButtonHit(ButtonRecord& rec) { return TemplateButtonHit(Template(), rec); }

void ChordsIntroLessonKeyboard(unsigned char key, int, int) {
  // Keys are ignored during preparation and waiting, outside the known progress range, and while
  // an edit field is open.
  if (L.Progress < 2 || L.Progress > ChordsIntroFinish || EditFieldCode != 0) return;
  // Return on a focused NextPage sets the action directly and comes before the EditingActive
  // tests, so it works even while editing is active. For other buttons, Return and Tab need
  // editing to be off.
  if (key == 13 && FocusedButton == &L.NextPage)
    L.Actions.PendingAction = ChordsIntroNextPage;
  else if (key == 9 && !EditingActive)
    FocusNextButton(Template());  // Tab moves the focus over the buttons,
  else if (key == 13 && !EditingActive)
    ClickFocusedButton(Template());  // and Return clicks the focused one
}

// No special key equals Return or Tab.
void ChordsIntroLessonSpecialKey(int key, int x, int y) {
  // Key codes above 255 become 0 before the cast, which would otherwise keep only the low byte:
  // 269 would turn into 13 and act as Return. Codes 9 and 13 themselves are dropped for the same
  // reason.
  ChordsIntroLessonKeyboard(static_cast<unsigned char>(key > 255 || key == 13 || key == 9 ? 0 : key), x, y);
}

// --- actions --------------------------------------------------------------------------

namespace {
// A help's first use turns it into a used toggle and lowers the points to
// its cap (forced: even when they were already at or below it). True when
// the sound should wait for the points highlight.
bool UseHelp(ButtonRecord& help, int32_t cap, bool forced = false) {
  // A help that was used before changes nothing and returns false, so each help costs points once,
  // until its On is set back to 1.
  if (help.On != 1) return false;
  help.On = 0;
  help.Kind = ToggleButton;
  // With 10 points and a cap of 5, the points drop to 5, the highlight starts and the caller
  // delays the sound. With 3 points and a cap of 5 nothing is lost and the sound starts at once.
  if (PointsToEarn > cap) {
    PointsToEarn = cap;
    TriggerPointsHighlight(1);
    return true;
  }
  // Forced use sets the points to the cap even from below: 0 points and a cap of 1 give 1, without
  // a highlight.
  if (forced) PointsToEarn = cap;
  return false;
}

void PlayNow(int32_t state) {
  StartChordPlayback(state, 0);
  SaveVoicesA();
}

// Plays the notes one after the other. State 14 with a delay of 40 is used when this click lowered
// the points, state 12 without delay otherwise.
void Arpeggio(ButtonRecord& help, int32_t cap) {
  UpdatePlayedVoiceCount();
  if (UseHelp(help, cap))
    StartChordPlayback(14, 40);
  else
    StartChordPlayback(12, 0);
  SaveVoicesA();
}

// Plays the notes together, with state 13 and a delay of 40 or state 11 at once. Callers pass the
// result of UseHelp, so the sound waits just when the points highlight was started.
void DelayedOrTogether(bool delayed) {
  if (delayed)
    StartChordPlayback(13, 40);
  else
    StartChordPlayback(11, 0);
  SaveVoicesA();
}

// The Major triad in root position on the quiz chord's root, for one sound;
// the quiz chord stays in the live voices.
void PlayMajorReference(ButtonRecord& help, int32_t cap, bool rootDown) {
  UpdatePlayedVoiceCount();
  SaveVoicesC();
  // The root is copied by value before the builder runs, because the builder fills the live voices
  // this record comes from.
  const VoiceRecord root = LiveVoices[1];
  BuildChordFromRootVoice(false, 0, true, 2, rootDown ? 1 : 0, root, 2, 0);
  SetActiveVoiceCount(3);
  DelayedOrTogether(UseHelp(help, cap));
  // The restore has to come last: the playback is started and SaveVoicesA called while the
  // reference chord is live, and only then does the quiz chord come back. Without it, the next
  // Simultaneous or Arpeggiated click would play the reference instead of the question.
  RestoreVoicesC();
}

// Splits the code back into row and column: 121 - 116 = 5 gives row 1 and column 2, the Major
// chord in second inversion. The builders are those of seventh chords, so the voice count is set
// to 3 afterwards to sound a triad.
void MatrixChord(int32_t code) {
  const int32_t row = (code - ChordsIntroMatrixFirst) / 3;
  const int32_t column = (code - ChordsIntroMatrixFirst) % 3;
  switch (row) {
    case 0: SetMinor7Voices(L.ExploreRootPitch, column); break;
    case 1: SetDominant7Voices(L.ExploreRootPitch, column); break;
    case 2: SetHalfDim7Voices(L.ExploreRootPitch, column); break;
    default: SetAug7Voices(L.ExploreRootPitch, column); break;
  }
  StopAllVoices();
  SetActiveVoiceCount(3);
  PlayNow(11);
}

// Leaves the lesson for the menu. The source is stopped and detached before the lesson's resources
// are freed, so that it no longer holds on to them. Progress goes back to 0, so the lesson begins
// with its preparation when it is entered again.
void QuitLesson() {
  LeaveNarratedPage();
  StopAndDetachSource(Sources[4], kStopChordsIntroQuitStop, kStopChordsIntroQuitDetach);
  FreeChordsIntroLessonResources();
  DropKeyboardFocus();
  SetChordsIntroLessonFrame(0);
  L.Progress = 0;
  ScreenState = ScreenLessonMenu;
}

// Finds the button that releases the given code, or null for a code this screen does not own. A
// code of 0 would match the root list, whose release code is 0; the caller returns on 0
// beforehand.
ButtonRecord* RecordOf(int32_t code) {
  for (const ScreenButton& b : HitOrder)
    if (b.leftReleaseCode == code) return b.record;
  return nullptr;
}
}  // namespace

void HandleChordsIntroLessonAction() {
  // A queued action takes precedence over a pending one. The raw code is read before
  // RunToolkitActions, which may deal with the code itself and return 0, and the focus must be
  // dropped for clicks outside a list or field in that case too.
  const int32_t raw = L.Actions.QueuedAction != 0 ? L.Actions.QueuedAction : L.Actions.PendingAction;
  if (raw == ActionOutsideList || raw == ActionOutsideField) DropKeyboardFocus();
  const int32_t code = RunToolkitActions(Template());
  if (code == 0) return;
  // Handled apart and left early: RecordOf cannot find this press code, and the common ending
  // would clear the prompt set here.
  if (code == ChordsIntroRootList) {
    OpenDropDownList(kRootListId, L.RootList, 12);
    // Item k is labelled with the note name at 22 + k, the same offset ApplyListChoice uses to
    // turn the chosen item into a pitch. Changing one without the other would play a different
    // root than the list shows.
    for (int32_t k = 0; k < 12; ++k)
      SetListItem(k, PushButton, 845, 925, 426, 444, IdleState, 1, KeyNoteNameTables[0][static_cast<std::size_t>(22 + k)]);
    PromptLine = "Choose Tonic";
    L.Actions.PendingAction = 0;
    return;
  }
  ButtonRecord* own = RecordOf(code);
  if (own == nullptr) {
    L.Actions.PendingAction = 0;
    return;
  }
  // The helps with a point cap, 109 to 111, 129 to 131 and 154 to 156. The Simultaneous buttons
  // 108, 128 and 153 are left out because rehearing the chord costs nothing.
  const bool helpArm = (code >= ChordsIntroQualityArpeggiated && code <= ChordsIntroQualityShowOnLadder) ||
                       (code >= ChordsIntroInversionArpeggiated && code <= ChordsIntroInversionShowOnLadder) ||
                       (code >= ChordsIntroNoteArpeggiated && code <= ChordsIntroShowOnStaff);
  switch (code) {
    case ChordsIntroPreviousPage:
      if (L.Progress != 0) {
        LeaveNarratedPage();
        // In chapter 1 the number stays as it is, so the button restarts that chapter.
        if (L.Chapter != 1) --L.Chapter;
        StartChordsIntroLessonChapter(true);
      }
      break;
    case ChordsIntroNextPage:
      if (L.Progress != 0) {
        LeaveNarratedPage();
        ++L.Chapter;
        StartChordsIntroLessonChapter(true);
      }
      break;
    case ChordsIntroQuit:
      QuitLesson();
      break;
    // Each of the four play buttons of this quiz sets ReferenceSounding, so the flag tells whether
    // the Major reference or the quiz chord was started last.
    case ChordsIntroQualitySimultanious:
      L.ReferenceSounding = false;
      PlayNow(11);
      break;
    case ChordsIntroQualityArpeggiated:
      L.ReferenceSounding = false;
      Arpeggio(*own, 10);
      break;
    case ChordsIntroQualityMajor:
      PlayMajorReference(*own, 5, false);
      L.ReferenceSounding = true;
      break;
    case ChordsIntroQualityShowOnLadder:
      UpdatePlayedVoiceCount();
      L.ReferenceSounding = false;
      // The forced cap of 1 means that a right answer after this help is worth no more than one
      // point, whatever other helps were used before.
      DelayedOrTogether(UseHelp(*own, 1, true));
      L.LadderShown = true;
      break;
    case ChordsIntroInversionSimultanious:
      L.InversionQuizReferencePlaying = false;
      PlayNow(11);
      break;
    case ChordsIntroInversionArpeggiated:
      L.InversionQuizReferencePlaying = false;
      Arpeggio(*own, 10);
      break;
    case ChordsIntroInversionRootPosition:
      // The builder is asked for the lowered root whenever the played inversion is not 0, that is,
      // when the quiz chord was not already in root position.
      PlayMajorReference(*own, 5, L.InversionQuizPlayed != 0);
      L.InversionQuizReferencePlaying = true;
      break;
    case ChordsIntroInversionShowOnLadder:
      UpdatePlayedVoiceCount();
      L.InversionQuizReferencePlaying = false;
      DelayedOrTogether(UseHelp(*own, 1, true));
      L.InversionQuizLadderShown = true;
      break;
    case ChordsIntroNoteSimultanious:
      PlayNow(11);
      break;
    case ChordsIntroNoteArpeggiated:
      Arpeggio(*own, 10);
      break;
    case ChordsIntroShowIntervals:
      UpdatePlayedVoiceCount();
      DelayedOrTogether(UseHelp(*own, 3));
      L.MissingNoteIntervalsShown = true;
      break;
    case ChordsIntroShowOnStaff: {
      UpdatePlayedVoiceCount();
      // Has to be read before UseHelp, which sets On to 0 and would make each use look like a
      // later one.
      const bool first = own->On == 1;
      const bool delayed = UseHelp(*own, 1, true);
      if (first) {
        // The staff view also shows the intervals, so its first use marks the showIntervals button
        // as used too. A later click on that button then finds On at 0 and takes no points.
        L.NotePlay[2].On = 0;
        L.NotePlay[2].Kind = ToggleButton;
      }
      DelayedOrTogether(delayed);
      L.MissingNoteBracketsShown = true;
      L.MissingNoteIntervalsShown = true;
      break;
    }
    default:
      if (code >= ChordsIntroCountFirst && code < ChordsIntroCountFirst + 5) {
        L.CountAnswer = code - ChordsIntroCountFirst + 1;
      } else if (code >= ChordsIntroQualityAnswerFirst && code < ChordsIntroQualityAnswerFirst + 4) {
        L.QualityAnswer = kQualityOfAnswer[code - ChordsIntroQualityAnswerFirst];
      } else if (code >= ChordsIntroMatrixFirst && code < ChordsIntroMatrixFirst + 12) {
        MatrixChord(code);
      } else if (code >= ChordsIntroInversionAnswerFirst && code < ChordsIntroInversionAnswerFirst + 3) {
        // Stores 0 to 2 for root position, first and second inversion. The cell starts at 4, so 0
        // is a real answer and cannot serve as a test for "not answered".
        L.InversionQuizAnswer = code - ChordsIntroInversionAnswerFirst;
      } else if (code >= ChordsIntroSeventhCountFirst && code < ChordsIntroSeventhCountFirst + 5) {
        L.SeventhCountAnswer = code - ChordsIntroSeventhCountFirst + 5;
      } else if (code >= ChordsIntroNoteAnswerFirst && code < ChordsIntroNoteAnswerFirst + 13) {
        // Code 145 gives k = 5, the "G4" button: number 9 is stored as the answer and pitch 34 is
        // played so the learner hears the choice.
        const int32_t k = code - ChordsIntroNoteAnswerFirst;
        L.MissingNoteAnswer = kNoteNumbers[k];
        ResetVoices(kNotePitches[k]);
        LiveVoices[1].X = 332;
        // The voice is inactive while the others are stopped and active again before PlayNow,
        // which needs it on to sound the answer note.
        LiveVoices[1].Active = 0;
        StopAllVoices();
        LiveVoices[1].Active = 1;
        PlayNow(6);
      }
      break;
  }
  // Ordinary buttons flip On with each click. The capped helps are excluded because On = 0 is
  // their used mark: flipping it back to 1 would let the next click take points again.
  if (!helpArm) own->On = own->On == 0 ? 1 : 0;
  own->VisualState = IdleState;
  PromptLine.clear();
  L.Actions.PendingAction = 0;
}

// An index outside 0 to 12 gives 0, which is not the number of any note button, since those run
// from 1 to 14.
int32_t ChordsIntroNoteButtonNumber(int32_t index) { return index >= 0 && index < 13 ? kNoteNumbers[index] : 0; }
int32_t ChordsIntroNoteButtonPitch(int32_t index) { return index >= 0 && index < 13 ? kNotePitches[index] : 0; }
