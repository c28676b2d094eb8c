/*
 * Runs a screen on which the learner builds a chord by dragging four notes or typing its name,
 * then hears it and reads its names. The input callbacks mostly just store action codes in
 * E.Actions; the display callback carries them out through HandleChordExplorerAction before it
 * draws. LiveVoices holds the notes as arranged, and PlayedVoices holds them in playing order,
 * tied back by Number. CreateChordExplorerButtons has to run first, because it fills the hit order
 * the callbacks use. Stage 0 makes the next display call run Enter, stage 2 is the running screen,
 * and Quit goes back to 0.
 */
#include "lessons/chord_intro/explorer.h"

#include <GL/gl.h>

#include <array>

#include "music/abc_reader.h"
#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "gui/mascot.h"
#include "gui/screen_template.h"
#include "gui/shapes.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "lessons/chord_intro/note_handles.h"
#include "media/sound.h"
#include "music/chord_player.h"
#include "music/chords.h"
#include "music/generator.h"
#include "music/note_names.h"
#include "music/note_panel.h"
#include "music/pitch.h"
#include "music/playback.h"
#include "music/points_panel.h"
#include "music/spelling.h"
#include "music/staff_drawing.h"
#include "music/voice_drawing.h"
#include "music/voices.h"
#include "core/learner.h"
#include "core/stop.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/staff_symbols.h"
#include "users/users_file.h"

// Index: tables; creation; input; actions; display.

ChordExplorerCells ChordExplorer;

namespace {
ChordExplorerCells& E = ChordExplorer;

// --- tables -----------------------------------------------------------------------

constexpr const char* kExamples1 = "e. g. C, Cm, C7, Cm7, Cdim, Caug, Cdim7, C+M7, Caug7, CmM7, CMaj7, Cm7b5";
constexpr const char* kExamples2 = "e. g. C#, C#m, C#7, C#m7, C#dim, C#aug, C#dim7, C#+M7, C#aug7";

constexpr const char* kInversionNames[4] = {"Root Position", "First Inversion", "Second Inversion",
                                            "ThirdInversion"};
constexpr const char* kVoiceInstrumentNames[7] = {"NoInstrument", "Flute", "Sine", "Solfege",
                                                  "Violin", "Trumpet", "Guitar"};
// Indexed by the chosen list item, so the order has to match the first four entries of
// kVoiceInstrumentNames: item 1 shows "Flute" and stores Flute.
constexpr int32_t kVoiceInstruments[4] = {NoInstrument, Flute, Sinus, Solfege};

// Open-list numbers.
constexpr int32_t kInversionListId = 1;
constexpr int32_t kKeyListId = 2;
constexpr int32_t kFirstInstrumentListId = 3;  // voices 1..4: 3..6

// Rows of the loudness sliders and instrument lists, voices 1..4.
constexpr int32_t kVoiceRowY1[5] = {0, 190, 210, 230, 250};

constexpr const char* kHandleHover = "Click to grab note";
constexpr const char* kHandleHeld = "Release Button to hear all notes";

// Codes of one kind lie three apart, so the kinds interleave voice by voice: voice 3 gets base +
// 6. HandleChordExplorerAction undoes this with / 3 and % 3, which needs the base codes of a group
// to be consecutive.
int32_t HandleCode(int32_t base, int32_t k) { return base + 3 * (k - 1); }

// The hit-test order: name field, ShowMe, the check boxes, the two lists,
// the sliders, the instrument lists, the handles, the play buttons, Quit.
std::array<ScreenButton, 21> HitOrder;

// The entries come to 6 + 4 + 4 + 4 + 3 = 21, exactly the size of the array. A new entry needs a
// larger array, or the last write lands past its end.
void FillHitOrder() {
  std::size_t i = 0;
  HitOrder[i++] = {&E.ChordNameField, 0, kExplorerNameField, "Click to activate Chord Name Input Field",
                   "Release Button to activate Chord Name Input Field"};
  HitOrder[i++] = {&E.ShowMe, 0, kExplorerShowMe, "Click to show select Chord", "Release Button to show select Chord"};
  HitOrder[i++] = {&E.MinorKeyCheckBox, 0, kExplorerMinorKey, "Click to use relative minor key",
                   "Release Button to use relative minor key"};
  HitOrder[i++] = {&E.FlatsCheckBox, 0, kExplorerFlats, "Click to use flats instead of sharps",
                   "Release Button to use flats instead of sharps"};
  HitOrder[i++] = {&E.InversionList, kExplorerInversionList, 0, "Click for inversion menu",
                   "Release Button for inversion menu"};
  HitOrder[i++] = {&E.KeyList, kExplorerKeyList, 0, "Click to select a key signature",
                   "Release Button to select Key signature"};
  for (int32_t k = 1; k <= 4; ++k)
    HitOrder[i++] = {&E.LoudnessSliders[k], HandleCode(kExplorerSliderPressed, k),
                     HandleCode(kExplorerSliderReleased, k), "Click to set loudness", "Release Button to set loudness"};
  // These codes step by one, not three, since a list has a press code and no release code.
  for (int32_t k = 1; k <= 4; ++k)
    HitOrder[i++] = {&E.InstrumentLists[k], kExplorerInstrumentList + k - 1, 0, "Click for instrument menu",
                     "Release Button for instrument menu"};
  for (int32_t k = 1; k <= 4; ++k)
    HitOrder[i++] = {&E.NoteHandles[k], HandleCode(kExplorerHandlePressed, k), HandleCode(kExplorerHandleReleased, k),
                     kHandleHover, kHandleHeld};
  HitOrder[i++] = {&E.Simultanious, 0, kExplorerSimultanious, "Click to Play all notes simultaneously",
                   "Release Button to Play all notes simultaneously"};
  HitOrder[i++] = {&E.Arpeggiated, 0, kExplorerArpeggiated, "Click to Play the notes arpeggiated",
                   "Release Button to Play the notes arpeggiated"};
  HitOrder[i++] = {&E.Quit, 0, kExplorerQuit, "Click to Return to Select-Lesson Dialog",
                   "Release Button to return to Select-Lesson Dialog"};
}

// Input callbacks return at once unless this holds, so nothing is accepted before Enter has set up
// the screen or after Quit.
bool Running() { return E.Stage == 2; }

// Follow-up 1, set by CommitChordName for an empty or unknown name, becomes the action that opens
// the name field again. Other values lead to no action.
int32_t FollowUp(int32_t alertFollowUp) { return alertFollowUp == 1 ? kExplorerNameField : 0; }

void ApplyListChoice(int32_t listId, int32_t item);

ScreenTemplate Template() {
  ScreenTemplate t;
  t.cells = &E.Actions;
  t.buttons = HitOrder;
  t.acceptsInput = Running;
  t.buttonHit = ChordExplorerButtonHit;
  t.followUpAction = FollowUp;
  t.applyListChoice = ApplyListChoice;
  return t;
}

void CopyLiveToPlayed() {
  for (int32_t k = 1; k <= 4; ++k) PlayedVoices[k] = LiveVoices[k];
}

// The voices are reset first because the handles take their heights from the staff codes.
// PlaceChordExplorerNoteHandles does the second half alone, for a chord that must be kept.
void PlaceHandlesAndVoices() {
  SetStartingChordVoices();
  for (int32_t k = 1; k <= 4; ++k) PlaceNoteHandle(E.NoteHandles[k], 336, LiveVoices[k].StaffCode);
}

// On works in reverse for these boxes: 1 is unticked and 0 is ticked. The flags have to change
// along with it, since the drawing reads the flags and not the records.
void ClearCheckBoxes() {
  for (ButtonRecord* b : {&E.MinorKeyCheckBox, &E.FlatsCheckBox}) {
    b->On = 1;
    b->Caption.clear();
  }
  E.UseMinorKey = false;
  E.UseFlats = false;
}

void SetExplorerKey(int32_t key) {
  E.Key = key;
  CurrentKey = key;
  SetKeyAccidentals(key);
}
}  // namespace

// --- creation -------------------------------------------------------------------------

int32_t SnapChordExplorerHandle(int32_t a, int32_t b) { return SnapStaffHandle(a, b); }

void PlaceChordExplorerNoteHandles() {
  for (int32_t k = 1; k <= 4; ++k) PlaceNoteHandle(E.NoteHandles[k], 336, LiveVoices[k].StaffCode);
}

// Fills order with the live voice for each played place. Inversion 1 gives 2, 3, 1, 4 for three
// voices, where voice 4 stays last, and 2, 3, 4, 1 for four. An inversion outside 0..3 counts as
// root position, and a voice count other than 3 uses the table for four.
void ExplorerPlayedOrder(int32_t inversion, int32_t voiceCount, int32_t order[4]) {
  static constexpr int32_t kThree[4][4] = {{1, 2, 3, 4}, {2, 3, 1, 4}, {3, 1, 2, 4}, {1, 2, 3, 4}};
  static constexpr int32_t kFour[4][4] = {{1, 2, 3, 4}, {2, 3, 4, 1}, {3, 4, 1, 2}, {4, 1, 2, 3}};
  const int32_t row = inversion >= 0 && inversion <= 3 ? inversion : 0;
  for (int32_t i = 0; i < 4; ++i) order[i] = voiceCount == 3 ? kThree[row][i] : kFour[row][i];
}

void CreateChordExplorerButtons() {
  E.Inversion = 0;
  SetExplorerKey(0);
  E.ChordCode = 160;
  PlaceHandlesAndVoices();
  for (int32_t k = 1; k <= 4; ++k) {
    LiveVoices[k].LastPanX = LiveVoices[k].X;
    LiveVoices[k].LastPitch = LiveVoices[k].Pitch;
    E.InstrumentChoice[k] = Flute;
    VoicePlayingSlot[k] = 0;
    VoiceSampleSlot[k] = 0;
  }
  E.PlayCount = CountActiveVoices();

  // Each record links to the one created before it; the first to Quit.
  ButtonRecord* previous = &E.Quit;
  // The order of the calls below is the order of the links. The first record links to Quit and
  // Quit is made last, so the chain closes into a ring; a new record belongs before Quit.
  auto make = [&](ButtonRecord& rec, int32_t editCode, int32_t kind, int32_t x1, int32_t x2, int32_t y1, int32_t y2,
                  const char* caption) {
    CreateButton(editCode, rec, kind, x1, x2, y1, y2, IdleState, 1, caption, previous);
    previous = &rec;
  };
  for (int32_t k = 1; k <= 4; ++k) {
    const int32_t code = LiveVoices[k].StaffCode;
    // A handle's bottom lies 270 above its staff code, the same offset ShowMe uses for a voice's
    // Y. Staff code 100 gives a handle from 370 to 390.
    make(E.NoteHandles[k], 0, PushButton, 336, 361, code + 270, code + 290, "N");
  }
  // The edit code 1 marks this as the name field. ChordExplorerKeyboard and CommitChordName
  // compare EditFieldCode with it.
  make(E.ChordNameField, 1, TextField, 866, 931, 270, 286, "C");
  make(E.ShowMe, 0, PushButton, 726, 786, 250, 268, "ShowMe");
  make(E.MinorKeyCheckBox, 0, ToggleButton, 90, 108, 632, 650, " ");
  make(E.FlatsCheckBox, 0, ToggleButton, 280, 298, 632, 650, " ");
  make(E.InversionList, 0, DropDownButton, 561, 716, 250, 268, kInversionNames[0]);
  make(E.KeyList, 0, DropDownButton, 90, 278, 655, 673, ExplorerKeyNames[0]);
  for (int32_t k = 1; k <= 4; ++k)
    make(E.LoudnessSliders[k], 0, LevelSlider, 90, 240, kVoiceRowY1[k], kVoiceRowY1[k] + 18, "");
  for (int32_t k = 1; k <= 4; ++k)
    make(E.InstrumentLists[k], 0, DropDownButton, 260, 380, kVoiceRowY1[k], kVoiceRowY1[k] + 18, "Flute");
  make(E.Simultanious, 0, PushButton, 215, 335, 290, 308, "Simultaneous");
  make(E.Arpeggiated, 0, PushButton, 351, 471, 290, 308, "Arpeggiated");
  make(E.Quit, 0, PushButton, 780, 840, 160, 178, "Quit");
  FillHitOrder();
  E.Font = 2;
  E.Stage = 0;
}

// --- input ----------------------------------------------------------------------------

int32_t ChordExplorerButtonHit(ButtonRecord& rec) { return TemplateButtonHit(Template(), rec); }

void ChordExplorerMouse(int button, int state, int x, int y) {
  if (!Running()) return;
  // While a note is held, its handle alone is tested, so a click cannot reach a button under the
  // pointer. An alert, an open list or an edit takes precedence and goes through the template.
  if (!AlertShown() && !ListOpen && !EditingActive && E.DragActive >= 1 && E.DragActive <= 4) {
    const int32_t k = E.DragActive;
    ButtonRecord& h = E.NoteHandles[k];
    if (ButtonMouse(button, state, x, y, h, HandleCode(kExplorerHandlePressed, k), 0,
                    HandleCode(kExplorerHandleReleased, k), 0, E.Actions.QueuedAction)) {
      E.Actions.PendingAction = ChordExplorerButtonHit(h);
      HelpLine.clear();
    } else {
      // A click off the held handle is stored as an outside click. HandleChordExplorerAction sees
      // DragActive still set and drops the note.
      E.Actions.PendingAction = ActionOutsideList;
      E.Actions.QueuedAction = ActionOutsideList;
      ClearAlertLines();
      HelpLine.clear();
    }
    PromptLine.clear();
  } else {
    TemplateMouse(Template(), button, state, x, y);
  }
  // State 1 is GLUT_UP. The held button is forgotten after the hit test, so when the display later
  // runs a slider's release code, PressedButton no longer names the slider.
  if (state == 1) PressedButton = nullptr;
}

void ChordExplorerMotion(int x, int y) {
  if (!Running()) return;
  ScreenCells& c = E.Actions;
  if (ListOpen || EditingActive) {
    TemplateMotion(Template(), x, y);
    return;
  }
  // A held note takes all motion until it is dropped, so passing over other buttons neither
  // presses them nor changes their help.
  if (E.DragActive >= 1 && E.DragActive <= 4) {
    const int32_t k = E.DragActive;
    if (ButtonMotion(x, y, E.NoteHandles[k], HandleCode(kExplorerHandleDragged, k), 0)) {
      c.PendingAction = ChordExplorerButtonHit(E.NoteHandles[k]);
      HelpLine = kHandleHeld;
    } else {
      ClearAlertLines();
      HelpLine.clear();
    }
    return;
  }
  // A press on a handle that the display has not taken yet survives the
  // motion that follows it at once.
  const int32_t p = c.PendingAction;
  // Press codes are three apart, with drag and release codes of the handles between them. The
  // remainder test lets only the press codes through, for example the base + 3 of voice 2.
  if (p >= kExplorerHandlePressed && p <= HandleCode(kExplorerHandlePressed, 4) &&
      (p - kExplorerHandlePressed) % 3 == 0)
    return;
  for (const ScreenButton& b : HitOrder) {
    // A slider passes its press code during motion, so each move counts as another press and the
    // level follows the pointer. The other records pass 0 and cause no action here.
    const bool slider = b.record->Kind == LevelSlider;
    if (!ButtonMotion(x, y, *b.record, slider ? b.leftPressCode : 0, 0)) continue;
    c.PendingAction = ChordExplorerButtonHit(*b.record);
    if (slider)
      HelpLine = PressedButton == b.record->Self ? b.releaseHelp : "";
    else
      HelpLine = b.releaseHelp;
    return;
  }
  HelpLine.clear();
}

void ChordExplorerPassiveMotion(int x, int y) {
  // A queued action that the display has not taken yet must not be disturbed by hovering, and
  // during an edit the prompt and help belong to the field.
  if (E.Actions.QueuedAction != 0 || !Running() || EditingActive) return;
  if (!ListOpen && E.DragActive >= 1 && E.DragActive <= 4) {
    if (ButtonHover(x, y, E.NoteHandles[E.DragActive], 0)) HelpLine = kHandleHover;
    return;
  }
  TemplatePassiveMotion(Template(), x, y);
}

HitOrders ChordExplorerHitOrders() { return SameHitOrders(Template().buttons); }

// Keys go to an alert first, then to the name field if it is being edited. Otherwise Return on the
// focused Quit leaves the screen, Tab moves the focus and Return clicks the focused button. Keys
// left over raise an alert, whose follow-up is set to 0 so that dismissing it does not open the
// name field.
void ChordExplorerKeyboard(unsigned char key, int, int) {
  if (!Running()) return;
  if (TemplateKeyboardAlert(Template(), key)) return;
  if (!EditingActive || EditFieldCode != 1) {
    if (key == 13 && FocusedButton == &E.Quit) {
      E.Actions.PendingAction = kExplorerQuit;
      return;
    }
    // Tab moves the focus over the buttons, and Return clicks the focused one.
    if (!EditingActive && key == 9) return FocusNextButton(Template());
    if (!EditingActive && key == 13 && ClickFocusedButton(Template())) return;
    SetAlertLines("No default button active", "", "");
    AlertFollowUp = 0;
    return;
  }
  // Besides the control keys, these are the letters, digits and signs a chord name may hold. A
  // space is refused as the first character, when EditLength is still 0.
  const bool accepted = key == 8 || key == 9 || key == 10 || key == 13 || key == 27 || key == 127 || key == '#' ||
                        key == '+' || key == '-' || key == '_' || (key >= '0' && key <= '9') ||
                        (key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z') || (key == ' ' && EditLength > 0);
  if (accepted)
    PassKeyToEditField(key);
  else
    RefuseFieldKey(key);
}

void ChordExplorerSpecialKey(int key, int, int) {
  if (!Running()) return;
  TemplateSpecialKey(Template(), key);
}

// --- actions --------------------------------------------------------------------------

void SetChordExplorerVoiceGain(int32_t voice, int32_t percent) {
  if (voice < 1 || voice > 4) return;
  LiveVoices[voice].Gain = percent;
  // The gain is stored even when there is no sound layer, so the sliders still show it. A layer
  // that exists has its source changed at once.
  VoiceSoundLayer* layer = CurrentVoiceSoundLayer();
  if (layer != nullptr) SetSourceGainPercent(layer->VoiceSource(voice), percent);
}

namespace {
void StartNameEdit(const std::string& prompt) {
  E.Actions.PendingAction = StartEditField(E.ChordNameField);
  PromptLine = prompt;
}

// An ended edit of the name field: the name is checked against the chord symbols.
void CommitChordName() {
  const uint8_t endKey = EditLastKey;
  const bool inField = EditFieldCode == 1;
  if (!inField) {
    // Escape: the caption was restored.
    FocusNextEditField();
    PromptLine.clear();
    SetAlertLines("", "Click \"Simultaneous\" to hear all notes",
                  "or click \"Quit\" to return to the Select-Lesson Dialog");
    E.Actions.PendingAction = 0;
    return;
  }
  // The code is 0 until the name has been recognised, so an empty or unknown name leaves no
  // earlier chord's code behind.
  E.ChordCode = 0;
  E.ChordNameField.Caption = EditedText().substr(0, 127);
  E.CommittedName = E.ChordNameField.Caption;
  const std::string name = E.CommittedName;
  int32_t code = 0;
  // Dismissing an alert about the name opens the field again (follow-up 1).
  if (name.empty()) {
    SetAlertLines("ChordName must have at least 1 character", kExamples1, kExamples2);
    AlertFollowUp = 1;
  } else {
    PromptLine.clear();
    code = ParseChordSymbol(name);
    if (code == 0) {
      SetAlertLines("Chord name " + name + " not found", kExamples1, kExamples2);
      AlertFollowUp = 1;
    } else {
      SetAlertLines("", "ChordName set to: " + name, "");
    }
  }
  E.ChordCode = code;
  // An unknown name ended with Return or Tab reopens the field at once, with the message as its
  // prompt. An empty name is not reopened here; its alert does that through follow-up 1.
  if ((endKey == 13 || endKey == 9) && code == 0 && !name.empty()) {
    FocusNextEditField();
    StartNameEdit("Chord name " + name + " not found");
    return;
  }
  // When another field takes the focus, the editing action stays pending for it; otherwise the
  // screen goes back to idle.
  if (FocusNextEditField()) {
    E.Actions.PendingAction = ActionEditing;
  } else {
    PromptLine.clear();
    E.Actions.PendingAction = 0;
  }
}

// Builds the named chord in the live voices, then derives the played order, the handles and the
// check boxes from it. An unknown name returns before any voice is touched, so the arranged notes
// stay.
void ShowMe() {
  E.ShowMe.VisualState = IdleState;
  PromptLine.clear();
  ClearAlertLines();
  const std::string text = E.ChordNameField.Caption;
  E.ChordCode = ParseChordSymbol(text);
  if (E.ChordCode == 0) {
    SetAlertLines("Chord Name not found", kExamples1, kExamples2);
    return;
  }
  int32_t quality = 0, voices = 0, root = 0;
  const int32_t key = ParseExplorerChordName(text, E.ChordCode, quality, E.Inversion, voices, root);
  // A negative key means that the name settles none, and the key already chosen stays.
  if (key >= 0) {
    E.Key = key;
    E.KeyList.Caption = ExplorerKeyNames[key];
  }
  CopyLiveToPlayed();
  // A single note ("X") has no chord to build around it: the parser's bass stays alone.
  if (voices >= 3) {
    VoiceRecord rootVoice = LiveVoices[1];
    // With an inversion the chord is built from the root an octave higher: a root of 3 becomes 15.
    // The staff code is worked out after that, so that it matches the raised pitch.
    rootVoice.Pitch = root + (E.Inversion != 0 ? 12 : 0);
    rootVoice.StaffCode = SemitoneToStaffCode(rootVoice.Pitch);
    BuildChordFromRootVoice(false, E.Key, true, voices == 3 ? 2 : 3, E.Inversion, rootVoice, quality, E.Inversion);
    for (int32_t k = 1; k <= 4; ++k) {
      VoiceRecord& v = LiveVoices[k];
      // For three voices, voices 1 to 3 get level 100 and voice 4 gets 0. Level has to be set
      // along with Active, because RunningFrame works Active out again from Level.
      v.Active = k <= voices ? 1 : 0;
      v.Instrument = E.InstrumentChoice[k];
      v.Level = v.Active ? 100 : 0;
      v.Y = v.StaffCode + 270;
    }
    if (voices == 3) {
      // The unused fourth voice needs gain 0 as well as level 0: a slider that is not held shows
      // the gain, and a sound still playing follows it.
      SetChordExplorerVoiceGain(4, 0);
      LiveVoices[4].Level = 0;
    }
  }
  // The numbers go in before the copies below, because ReadPlayedNotes finds the live voice of a
  // played one through Number.
  for (int32_t k = 1; k <= 4; ++k) {
    LiveVoices[k].Number = k;
    LiveVoices[k].Instrument = E.InstrumentChoice[k];
  }
  int32_t order[4];
  ExplorerPlayedOrder(E.Inversion, voices, order);
  // For a triad in first inversion, played voices 1 to 4 become copies of live voices 2, 3, 1 and
  // 4.
  for (int32_t i = 0; i < 4; ++i) PlayedVoices[i + 1] = LiveVoices[order[i]];
  PlaceChordExplorerNoteHandles();
  ClearCheckBoxes();
}

// Opens the list under the button that was pressed. The item coordinates repeat those given to the
// opener in CreateChordExplorerButtons, so moving a list button means changing both places.
void OpenList(int32_t code) {
  if (code == kExplorerInversionList) {
    OpenDropDownList(kInversionListId, E.InversionList, 4);
    for (int32_t i = 0; i < 4; ++i)
      SetListItem(i, PushButton, 561, 716, 250, 268, IdleState, 1, kInversionNames[i]);
    PromptLine = "Choose inversion";
  } else if (code == kExplorerKeyList) {
    OpenDropDownList(kKeyListId, E.KeyList, kExplorerKeyCount);
    for (int32_t i = 0; i < kExplorerKeyCount; ++i)
      SetListItem(i, PushButton, 90, 278, 655, 673, IdleState, 1, ExplorerKeyNames[i]);
    PromptLine = "Choose Key signature";
  } else {
    // The code gives the voice and the voice gives the list number: kExplorerInstrumentList + 2 is
    // voice 3 and list 5. ApplyListChoice turns the number back into the voice.
    const int32_t k = code - kExplorerInstrumentList + 1;
    ButtonRecord& opener = E.InstrumentLists[k];
    // Seven names are filled, four are offered.
    OpenDropDownList(kFirstInstrumentListId + k - 1, opener, 4);
    for (int32_t i = 0; i < 7; ++i)
      SetListItem(i, PushButton, 260, 380, opener.Y1, opener.Y2, IdleState, 1, kVoiceInstrumentNames[i]);
    PromptLine = "Choose instrument";
  }
}

// Stores the chosen item and shows it on the button that opened the list. A list number that
// belongs to none of the lists leaves everything unchanged.
void ApplyListChoice(int32_t listId, int32_t item) {
  ButtonRecord* opener = nullptr;
  if (listId == kInversionListId) {
    opener = &E.InversionList;
    // The choice is only stored here. The notes take the new inversion when ShowMe next builds a
    // chord.
    E.Inversion = item;
  } else if (listId == kKeyListId) {
    opener = &E.KeyList;
    SetExplorerKey(item);
    ClearCheckBoxes();
  } else if (listId >= kFirstInstrumentListId && listId < kFirstInstrumentListId + 4 && item < 4) {
    const int32_t k = listId - kFirstInstrumentListId + 1;
    opener = &E.InstrumentLists[k];
    E.InstrumentChoice[k] = kVoiceInstruments[item];
    LiveVoices[k].Instrument = kVoiceInstruments[item];
  }
  if (opener == nullptr) return;
  opener->Caption = ListItems[item].Caption;
  // In an open list On = 0 marks the chosen item, so the others are set to 1 first to leave a
  // single mark.
  for (int32_t i = 0; i < ListItemCount; ++i) ListItems[i].On = 1;
  ListItems[item].On = 0;
  PromptLine.clear();
}

void SetSliderLevel(int32_t k, bool released) {
  ButtonRecord& s = E.LoudnessSliders[k];
  // The slider is 150 pixels long, so position 75 gives level 50. The released flag is needed
  // because ChordExplorerMouse has cleared PressedButton by the time this runs. On release,
  // position 6 gives level 4 and silences the voice, while position 9 gives 6 and keeps it active.
  if (PressedButton == s.Self || released) LiveVoices[k].Level = Round(100.0 * s.RelX / 150.0);
  if (released) LiveVoices[k].Active = LiveVoices[k].Level > 5 ? 1 : 0;
  PromptLine.clear();
}

void ToggleCheckBox(ButtonRecord& box, bool& flag) {
  box.VisualState = IdleState;
  PromptLine.clear();
  ClearAlertLines();
  if (box.On == 0) {
    box.On = 1;
    flag = false;
  } else {
    box.On = 0;
    flag = true;
  }
  box.Caption.clear();
}
}  // namespace

// Carries out one waiting action per call. The name field and a held note are looked at before
// RunToolkitActions, which handles the codes shared by the screens. What is left is decoded into
// handle, slider or button actions.
void HandleChordExplorerAction() {
  ScreenCells& c = E.Actions;
  const int32_t waiting = TakeQueuedAction(c);
  if (waiting == ActionEditing && EditCommitted && EditField == &E.ChordNameField) {
    CommitChordName();
    return;
  }
  // Lists and fields use the same outside codes, so the note is dropped only when neither is open.
  if ((waiting == ActionOutsideList || waiting == ActionOutsideField) && E.DragActive != 0 && !ListOpen &&
      !EditingActive) {
    DropNoteHandleSilently(E.NoteHandles, E.DragActive);
    c.PendingAction = 0;
    return;
  }
  if (waiting == kExplorerNameField) {
    StartNameEdit("Type chord name");
    // Returns without the clearing at the end, because StartNameEdit has left the edit's own
    // action pending.
    return;
  }
  const int32_t code = RunToolkitActions(Template());
  if (code <= 0) {
    // An outside click with nothing open has nothing left to do.
    if (c.PendingAction == ActionOutsideList || c.PendingAction == ActionOutsideField) c.PendingAction = 0;
    return;
  }
  if (code >= kExplorerHandleReleased && code <= HandleCode(kExplorerHandleDragged, 4)) {
    // The offset from the first code holds both voice and kind. Offset 4 gives 4 / 3 + 1 = 2 and 4
    // % 3 = 1, a press on the handle of voice 2.
    const int32_t k = (code - kExplorerHandleReleased) / 3 + 1;
    switch ((code - kExplorerHandleReleased) % 3) {
      case 0: ReleaseNoteHandle(E.NoteHandles, E.DragActive, k); break;
      case 1: PressNoteHandle(E.NoteHandles, E.DragActive, k); break;
      default: DragNoteHandle(E.NoteHandles, E.DragActive, k); break;
    }
  } else if (code >= kExplorerSliderPressed && code <= HandleCode(kExplorerSliderReleased, 4)) {
    const int32_t k = (code - kExplorerSliderPressed) / 3 + 1;
    const int32_t step = (code - kExplorerSliderPressed) % 3;
    if (step != 2) SetSliderLevel(k, step == 1);
  } else {
    switch (code) {
      case kExplorerShowMe: ShowMe(); break;
      case kExplorerSimultanious:
        // Earlier notes are stopped before the new playback starts, so that two chords do not
        // overlap. The arpeggio below keeps the same order.
        StopAllVoices();
        MarkAllVoicesSounding();
        StartChordPlayback(11, 0);
        SaveVoicesA();
        ClearAlertLines();
        E.Simultanious.VisualState = IdleState;
        PromptLine.clear();
        break;
      case kExplorerArpeggiated:
        StopAllVoices();
        UpdatePlayedVoiceCount();
        MarkSoundingVoices = true;
        StartChordPlayback(12, 0);
        SaveVoicesA();
        ClearAlertLines();
        E.Arpeggiated.VisualState = IdleState;
        PromptLine.clear();
        break;
      case kExplorerQuit:
        InvertButton(E.Quit);
        StopAllVoices();
        SetUserLesson(CurrentUserId, 4);
        DropKeyboardFocus();
        // RunningFrame checks the stage right after the action and draws nothing more. Stage 0
        // also makes the next visit begin with Enter.
        E.Stage = 0;
        ScreenState = ScreenLessonMenu;
        E.Quit.VisualState = IdleState;
        PromptLine.clear();
        ClearAlertLines();
        break;
      case kExplorerMinorKey: ToggleCheckBox(E.MinorKeyCheckBox, E.UseMinorKey); break;
      case kExplorerFlats: ToggleCheckBox(E.FlatsCheckBox, E.UseFlats); break;
      case kExplorerInversionList:
      case kExplorerKeyList:
      case kExplorerInstrumentList:
      case kExplorerInstrumentList + 1:
      case kExplorerInstrumentList + 2:
      case kExplorerInstrumentList + 3: OpenList(code); break;
      default: break;  // a code of no record of this screen is dropped
    }
  }
  // RunningFrame calls this function for as long as an action is pending, so a finished one has to
  // be cleared or it would run again in the next frame.
  c.PendingAction = 0;
}

// --- display ----------------------------------------------------------------------------

namespace {
void Text(const std::string& s, int32_t x, int32_t y, float r = 0.0f, float g = 0.0f, float b = 0.0f,
          float a = 0.4f) {
  glColor4f(r, g, b, a);
  DrawBitmapText(E.Font, s, x, y);
}

void Outline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float r, float g, float b) {
  glColor4f(r, g, b, 0.4f);
  OutlineRect(x1, y1, x2, y2, -6);
}

void Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, float r, float g, float b, float width = 1.0f) {
  glColor4f(r, g, b, 0.4f);
  glLineWidth(width);
  DrawLine(x1, y1, x2, y2, -6);
  // The width is GL state that outlasts the call, so it is set back to 1 or the outlines drawn
  // later would be thick too.
  glLineWidth(1.0f);
}

void Enter() {
  HelpLine.clear();
  PromptLine.clear();
  ClearAlertLines();
  PlaceHandlesAndVoices();
  SetExplorerKey(0);
  // RunningFrame reads the count before it works it out for the first time, so it needs a starting
  // value.
  E.VoiceCount = 3;
  E.DragActive = 0;
  // Codes left from the screen that led here would act on the first frame.
  E.Actions.PendingAction = 0;
  E.Actions.QueuedAction = 0;

  BeginScreenFrame();
  DrawMascotFrame(E.Frame / 5);
  Text("Chord-Explorer", 30, 630);
  Line(25, 623, 985, 623, 0.5f, 0.5f, 0.1f);
  DrawGrandStaffLines(1, 500, 0);
  DrawChordExplorerButtons();
  DrawChordExplorerLoudnessSliders();
  EndScreenFrame(3, "Chord Explorer", false);

  TickNumber = 0;
  TickOrigin = TickTime;
  // Input is accepted from here on, after the voices, the key and the action codes have been
  // reset. With the focus on Quit, Return pressed straight away leaves the screen.
  E.Stage = 2;
  GiveKeyboardFocus(E.Quit);
  AlertFollowUp = 0;
}

int32_t TonicStaffCode() { return SemitoneToStaffCode(KeyTonicPitchClass(E.UseMinorKey, E.Key)); }

void DrawTonicMarks(int32_t t) {
  // Four marks lie an octave apart, 70 in staff codes, and a low tonic starts one octave higher.
  // Code 20 gives marks at 370, 440, 510 and 580; code 40 gives 320, 390, 460 and 530.
  const int32_t first = t <= 30 ? 350 : 280;
  for (int32_t i = 0; i < 4; ++i) Line(200, t + first + 70 * i, 210, t + first + 70 * i, 0.8f, 0.5f, 0.1f, 3.0f);
}

// The live voice behind each played voice (0 none).
struct PlayedNote {
  int32_t index = 0;
  int32_t staffCode = 0;
  int32_t pitch = 0;
};

void ReadPlayedNotes(PlayedNote notes[5]) {
  for (int32_t i = 1; i <= 4; ++i) {
    const int32_t n = PlayedVoices[i].Number;
    if (n < 0 || n > 4) StopProgram(0, kStopExplorerPlayedVoice + i - 1);
    notes[i] = PlayedNote{};
    if (n == 0) continue;
    notes[i] = {n, LiveVoices[n].StaffCode, LiveVoices[n].Pitch};
  }
}

void DrawHalfSteps(const PlayedNote notes[5], int32_t tonic) {
  Outline(530, 312, 585, 620, 0.0f, 0.0f, 1.0f);
  Text("half", 528, 650);
  Text("steps", 528, 634);
  const int32_t n = E.VoiceCount;
  if (n < 0 || n > 4) StopProgram(0, kStopExplorerHalfSteps);
  // A single note has no neighbour, so it is measured from a tonic. With two or more, each note is
  // joined to the next, so three notes give two connectors; with none, nothing is joined.
  if (n == 1) {
    int32_t t = tonic;
    int32_t tonicPitch = StaffCodeToSemitone(tonic);
    // Climbs by octaves to the highest tonic not above the note, 70 in staff code and 12 in pitch
    // at a time. From tonic 20, a note at 100 moves t to 90 and leaves a step of 10. A note below
    // the first tonic keeps that tonic and gets a negative step.
    while (notes[1].staffCode - 70 >= t) {
      t += 70;
      tonicPitch += 12;
    }
    Line(474, t + 280, 523, t + 280, 0.8f, 0.5f, 0.1f, 3.0f);
    DrawVoiceStepConnector(4, notes[1].index - 1, notes[1].index - 1, 538, t, notes[1].staffCode - t, tonicPitch,
                           notes[1].pitch);
  } else {
    for (int32_t i = 1; i < n; ++i)
      DrawVoiceStepConnector(notes[i].index - 1, notes[i + 1].index - 1, notes[i + 1].index - 1, 538,
                             notes[i].staffCode, notes[i + 1].staffCode - notes[i].staffCode, notes[i].pitch,
                             notes[i + 1].pitch);
  }
}

}  // namespace

ExplorerNoteName ExplorerNoteNameOf(int32_t voice) {
  const VoiceRecord& v = LiveVoices[voice];
  ExplorerNoteName name;
  name.written = WrittenNoteName(v.Pitch, v.DrawnStaffCode);
  int32_t suggested = E.Key;
  // inKey stays empty when the written accidental already fits the key, and DrawNoteNames then
  // leaves out the second column.
  if (!AccidentalFitsKey(E.Key, v, suggested)) KeyNoteName(E.Key, v.Pitch, name.inKey);
  return name;
}

namespace {

void DrawNoteNames(const PlayedNote notes[5]) {
  Outline(620, 312, 1005, 453, 0.0f, 0.0f, 1.0f);
  Text("Note Names    in KeySignature", 630, 428);
  const int32_t n = E.VoiceCount;
  if (n < 0 || n > 4) StopProgram(0, kStopExplorerNoteNames);
  for (int32_t i = 1; i <= n; ++i) {
    // Rows are counted down from the heading's height, so the last note is on top: three notes lie
    // at 378, 403 and 428.
    const int32_t y = 428 - 25 * (n - i);
    const int32_t kind = notes[i].index - 1;
    DrawNoteSprite(64, kind, 0, 630, y, 100);
    glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
    const ExplorerNoteName name = ExplorerNoteNameOf(notes[i].index);
    DrawLargeText(E.Font, "= " + name.written, 670, y - 27);
    if (!name.inKey.empty()) DrawLargeText(E.Font, "= " + name.inKey, 755, y - 27);
  }
}

void DrawVoiceLegend() {
  for (int32_t k = 1; k <= 4; ++k) {
    DrawNoteSprite(64, k - 1, 0, 20, 199 + 20 * k, 100);
    Text("=", 65, 176 + 20 * k);
  }
}

// While an arpeggio plays only the note being heard wobbles.
void MarkArpeggioVoice() {
  // States 15 to 18 are the notes of an arpeggio. The last note is always state 18, so with three
  // voices state 17 has no note and leaves the marks alone. In other states the function changes
  // nothing, which keeps a whole chord marked.
  const int32_t s = ChordPlaybackState;
  int32_t played = 0;
  if (s == 15) played = 1;
  else if (s == 16) played = 2;
  else if (s == 17 && E.VoiceCount == 4) played = 3;
  else if (s == 18) played = E.VoiceCount;
  if (played == 0) return;
  ClearVoicesSounding();
  MarkVoiceSounding(PlayedVoices[played].Number);
}

// Draws one frame and moves the sound on. Actions come first so the frame shows their result, then
// the staff, then the voices are counted again for the names and panels. The sound work stands
// just before EndScreenFrame.
void RunningFrame() {
  if (E.Actions.PendingAction != 0 || E.Actions.QueuedAction != 0) HandleChordExplorerAction();
  if (E.Stage != 2) return;  // Quit has left the screen
  for (int32_t k = 1; k <= 4; ++k) {
    const int32_t s = E.NoteHandles[k].VisualState;
    LiveVoices[k].DotKind = s >= 0 && s <= 2 ? s : 0;
  }
  // ShowMe changes E.Key alone, so the shared key and its accidentals are brought into line here
  // before the staff is drawn.
  CurrentKey = E.Key;
  SetKeyAccidentals(CurrentKey);

  BeginScreenFrame();
  Text("Chord-Explorer", 30, 730);
  Line(25, 723, 1005, 723, 0.5f, 0.5f, 0.1f);
  Text("Key Signature", 90, 675);
  Text("Play:", 168, 294);
  Outline(530, 241, 1005, 291, 0.0f, 0.0f, 1.0f);
  Text("Arrange the notes to show the chord:", 535, 274);
  Text("in", 535, 254);
  Text("Loudness", 90, 270);
  Text("Instrument", 260, 270);
  Outline(215, 312, 470, 620, 0.8f, 0.0f, 0.0f);
  Text("left", 175, 590);
  Text("right", 475, 590);
  DrawGrandStaffLines(1, 500, 0);
  DrawClefs();
  DrawKeySignature();
  const int32_t tonic = TonicStaffCode();
  DrawTonicMarks(tonic);

  // This is still the count of the frame before; the new one is worked out below. Flats are passed
  // on for one or two notes only, the same limit that shows the check box.
  if (E.VoiceCount <= 2) {
    DrawVoicesOnStaff(E.UseFlats, E.Key, 0, 0, 0);
  } else {
    MarkArpeggioVoice();
    DrawVoicesOnStaff(false, E.Key, 0, 0, 0);
  }
  // A level of 5 or less counts as silent. Active has to be up to date before the voices are
  // packed and counted.
  for (int32_t k = 1; k <= 4; ++k) LiveVoices[k].Active = LiveVoices[k].Level > 5 ? 1 : 0;
  PackActiveVoices();
  E.VoiceCount = 0;
  for (int32_t k = 1; k <= 4; ++k) E.VoiceCount += LiveVoices[k].Active ? 1 : 0;

  static constexpr const char* kHeadings[5] = {"", "Note Name", "Interval Name", "Triad Name", "Seventh Chord Name"};
  glColor4f(0.0f, 0.0f, 1.0f, 0.4f);
  DrawLargeText(E.Font, kHeadings[E.VoiceCount], 620, 634);
  Line(620, 620, 1005, 620, 0.0f, 0.0f, 1.0f);
  Text("Use minor key", 114, 634);
  if (E.VoiceCount <= 2) Text("Use flats", 304, 634);

  PlayedNote notes[5];
  ReadPlayedNotes(notes);
  DrawHalfSteps(notes, tonic);
  DrawNoteNames(notes);
  static int32_t rootKey, pattern, inversion, step1, step2, step3, rootPitch, third, fifth, seventh;
  DrawNoteInfoPanel(1, E.UseMinorKey, E.UseFlats ? 1 : 0, 620, 1005, 468, 560, E.VoiceCount, E.Key, rootKey, pattern,
                    inversion, step1, step2, step3, rootPitch, third, fifth, seventh);
  DrawVoiceLegend();
  Text("Control:", 535, 187, kHeadingGreen.r, kHeadingGreen.g, kHeadingGreen.b);
  Outline(530, 132, 1005, 180, kHeadingGreen.r, kHeadingGreen.g, kHeadingGreen.b);
  Text("Quit ChordExplorer .......", 540, 158);
  DrawChordExplorerButtons();
  DrawChordExplorerLoudnessSliders();

  // The voices sound before the frame is shown: a frame's calls are drawn
  // when it is shown, and a note moved or a chord started waits for no
  // drawing.
  for (int32_t k = 1; k <= 4; ++k) {
    VoiceRecord& v = LiveVoices[k];
    // Only the held slider with a level not yet passed on goes further. SetChordExplorerVoiceGain
    // then makes the gain equal to the level, so the next frame skips it until the slider moves
    // again.
    if (PressedButton != E.LoudnessSliders[k].Self || v.Level == v.Gain) continue;
    v.Active = v.Level > 5 ? 1 : 0;
    for (int32_t i = 1; i <= 4; ++i)
      if (PlayedVoices[i].Number == k) {
        PlayedVoices[i].Active = v.Active;
        PlayedVoices[i].Gain = PlayedVoices[i].Level = v.Level;
      }
    SetChordExplorerVoiceGain(k, v.Level);
  }
  PanMovedVoices();
  SoundMovedVoices(E.PlayCount);
  RunVoicePlayerTick();
  EndScreenFrame(4, "Select a key and move the notes to build a chord");
  E.Frame += 1;
  // The counter runs from 0 to 189, so the Frame / 5 in Enter picks mascot frames 0 to 37.
  if (E.Frame >= 190) E.Frame = 0;
}
}  // namespace

void DrawChordExplorerButtons() {
  DrawButton(E.ChordNameField);
  DrawButton(E.ShowMe);
  DrawButton(E.MinorKeyCheckBox);
  if (E.VoiceCount <= 2) DrawButton(E.FlatsCheckBox);
  DrawButton(E.InversionList);
  DrawButton(E.KeyList);
  for (int32_t k = 1; k <= 4; ++k) DrawButton(E.InstrumentLists[k]);
  DrawButton(E.Simultanious);
  DrawButton(E.Arpeggiated);
  DrawButton(E.Quit);
}

void DrawChordExplorerLoudnessSliders() {
  for (int32_t k = 1; k <= 4; ++k) {
    ButtonRecord& s = E.LoudnessSliders[k];
    const VoiceRecord& v = LiveVoices[k];
    // A held slider shows the level being set, and one at rest shows the gain in force: a gain of
    // 40 puts the knob at 60 of 150 pixels.
    s.RelX = Round((PressedButton == s.Self ? v.Level : v.Gain) / 100.0 * 150.0);
    DrawButton(s);
  }
}

// The first call after creation or Quit only sets up and draws the entry frame; later calls run
// the screen. At any other stage nothing is drawn.
void ChordExplorerDisplay() {
  if (E.Stage == 0) {
    Enter();
    return;
  }
  if (E.Stage == 2) RunningFrame();
}
