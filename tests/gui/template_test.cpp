// The screen template's protocol, driven through a small screen of its own:
// a plain button, a drop-down opener and two chained text fields.
#include "gui/screen_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/fields.h"
#include "gui/hint_bar.h"
#include "gui/lists.h"
#include "app/startup.h"
#include "support/toolkit_state.h"

namespace {
// Zero means no action in both action cells, so each code here has to be nonzero, and
// RunToolkitActions must hand it back instead of treating it as one of its own.
constexpr int32_t kGo = 30, kOpenList = 31, kNameField = 32, kPinField = 33, kFollowUp = 40;

// Shared state lives in one global because the template calls plain function pointers, which can't
// carry a fixture object with them.
struct Fixture {
  ScreenCells cells;
  ButtonRecord go, opener, name, pin;
  std::vector<std::string> events;  // what the screen's own arms did
} S;

// Only an alert whose AlertFollowUp is 1 leads to another action. With 0, dismissing the alert
// leaves PendingAction at 0.
int32_t FollowUp(int32_t v) { return v == 1 ? kFollowUp : 0; }
void ApplyListChoice(int32_t listId, int32_t item) {
  S.events.push_back("list " + std::to_string(listId) + " item " + std::to_string(item) + " " + ListItems[item].Caption);
}
// The code that arrives is the field's own number, 1 for name and 2 for pin as given to
// CreateButton, not kNameField or kPinField.
void TakeFieldText(int32_t code, const std::string& text) {
  S.events.push_back("field " + std::to_string(code) + " '" + text + "'");
}
// Replaces the middle line only and passes the other two back as they were.
void EscapedEdit() { SetAlertLines(AlertLines[0], "Escaped", AlertLines[2]); }

// The first number is posted on the press, the second on the release. The opener therefore acts as
// soon as it is pressed and its release posts nothing, while the others wait for the release.
const ScreenButton kButtons[] = {
    {&S.go, 0, kGo, "Click to start", "Release Button to start"},
    {&S.opener, kOpenList, 0, "Click to choose", "Release Button to choose"},
    {&S.name, 0, kNameField, "Click to enter a name", "Release Button to enter a name"},
    {&S.pin, 0, kPinField, "Click to enter the pin", "Release Button to enter the pin"},
};

// Declared early because kScreen stores its address and its body in turn needs kScreen.
void HandleAction();
const ScreenTemplate kScreen = {
    .cells = &S.cells,
    .buttons = kButtons,
    .followUpAction = FollowUp,
    .applyListChoice = ApplyListChoice,
    .takeFieldText = TakeFieldText,
    .escapedEdit = EscapedEdit,
    .handleAction = HandleAction,
};

void HandleAction() {
  // Toolkit codes for lists and fields are dealt with inside this call. What comes back is one of
  // the screen's own codes, or 0, which falls through to the default arm.
  switch (RunToolkitActions(kScreen)) {
    case kGo:
      S.events.push_back("go");
      // The tick calls HandleAction for as long as a cell is nonzero, so an arm that left its code
      // here would run again on the next tick.
      S.cells.PendingAction = 0;
      break;
    case kOpenList:
      OpenDropDownList(1, S.opener, 3);
      // Every item is given the opener's own rectangle, and the toolkit moves it down by 22 for
      // each row: item 0 starts at 500 - 22 = 478 and item 2 at 500 - 66 = 434.
      for (int i = 0; i < 3; ++i)
        SetListItem(i, PushButton, S.opener.X1, S.opener.X2, S.opener.Y1, S.opener.Y2, IdleState, 1,
                    "item" + std::to_string(i));
      S.cells.PendingAction = 0;
      break;
    case kNameField:
      // Once editing has begun the cell holds ActionEditing instead of 0, so the following ticks
      // keep reaching RunToolkitActions while the field is open.
      S.cells.PendingAction = StartEditField(S.name);
      break;
    case kPinField:
      S.cells.PendingAction = StartEditField(S.pin);
      break;
    default:
      break;
  }
}

// Pointer positions in window pixels, y upwards.
struct Point {
  int x, yUp;
};
constexpr Point kOnGo{120, 510}, kOnOpener{320, 510}, kOnName{120, 410}, kOnPin{120, 380}, kNowhere{700, 700};
// The centres of the three rows: item 0 covers 478 to 498, item 1 456 to 476 and item 2 434 to
// 454.
constexpr Point kOnItem0{320, 488}, kOnItem1{320, 466}, kOnItem2{320, 444};

enum Op { Press, Release, RightPress, RightRelease, Drag, Hover, Tick };
struct Event {
  Op op;
  Point at;
};

void Fire(const Event& e) {
  // The handlers take y downwards from the top of the window, while buttons are laid out upwards.
  // With a height of 775, kOnGo at 510 is sent as 265.
  const int y = WindowHeight - e.at.yUp;
  switch (e.op) {
    case Press: TemplateMouse(kScreen, 0, 0, e.at.x, y); break;
    case Release: TemplateMouse(kScreen, 0, 1, e.at.x, y); break;
    case RightPress: TemplateMouse(kScreen, 2, 0, e.at.x, y); break;
    case RightRelease: TemplateMouse(kScreen, 2, 1, e.at.x, y); break;
    case Drag: TemplateMotion(kScreen, e.at.x, y); break;
    case Hover: TemplatePassiveMotion(kScreen, e.at.x, y); break;
    // Stands in for one frame of the main loop. Input only posts codes; they are carried out here,
    // and a tick with both cells at 0 performs nothing.
    case Tick:
      if (S.cells.PendingAction != 0 || S.cells.QueuedAction != 0) HandleAction();
      ++S.cells.FrameCounter;
      break;
  }
}

struct TemplateTest : ::testing::Test {
  // The table tests also call this by hand before each case, so it has to restore everything a
  // case can change, not just what a new fixture needs.
  void SetUp() override {
    WindowWidth = 1124;
    WindowHeight = 775;
    // Assigning in place keeps the addresses of S and its members, which kButtons and kScreen hold
    // as constants.
    S = Fixture{};
    CreateButton(0, S.go, PushButton, 100, 160, 500, 520, IdleState, 1, "Go", nullptr);
    CreateButton(0, S.opener, DropDownButton, 300, 400, 500, 520, IdleState, 1, "Choose", nullptr);
    CreateButton(1, S.name, TextField, 100, 300, 400, 418, IdleState, 1, "", nullptr);
    // The last argument links pin to the field before it. That link is what lets Tab go from name
    // to pin.
    CreateButton(2, S.pin, PasswordField, 100, 300, 370, 388, IdleState, 1, "", &S.name);
    // Phase 1 is the running phase. With 0 the mouse handlers neither post codes nor change button
    // states.
    S.cells.ScreenPhase = 1;
    ButtonUnitInit();
    testsupport::ResetToolkitState();
  }
  void Run(const std::vector<Event>& events) {
    for (const Event& e : events) Fire(e);
  }
};

// A release posts its code in both cells. A later hover over a button resets PendingAction to 0,
// yet QueuedAction still holds the click. Hovering over empty space leaves both cells alone. A
// release needs no earlier press on the same button.
TEST_F(TemplateTest, PressesReleasesAndMotionPostTheRightCodes) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    int32_t pending, queued;
    const char* help;
  } cases[] = {
      {"press", {{Press, kOnGo}}, 0, 0, ""},
      {"release inside", {{Press, kOnGo}, {Release, kOnGo}}, kGo, kGo, ""},
      {"release outside", {{Press, kOnGo}, {Drag, kNowhere}, {Release, kNowhere}}, 0, 0, ""},
      {"release elsewhere after pressing outside", {{Press, kNowhere}, {Release, kOnGo}}, kGo, kGo, ""},
      {"release then hover", {{Press, kOnGo}, {Release, kOnGo}, {Hover, kOnGo}}, 0, kGo, "Click to start"},
      {"release then leave", {{Press, kOnGo}, {Release, kOnGo}, {Hover, kNowhere}}, kGo, kGo, ""},
      {"hover", {{Hover, kOnOpener}}, 0, 0, "Click to choose"},
      {"drag", {{Press, kOnGo}, {Drag, kOnGo}}, 0, 0, "Release Button to start"},
      {"drag off", {{Press, kOnGo}, {Drag, kOnGo}, {Drag, kNowhere}}, 0, 0, ""},
      {"opener acts on the press", {{Press, kOnOpener}}, kOpenList, 0, ""},
      {"opener release posts nothing", {{Release, kOnOpener}}, 0, 0, ""},
      {"right click", {{RightPress, kOnGo}, {RightRelease, kOnGo}}, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    Run(c.events);
    EXPECT_EQ(S.cells.PendingAction, c.pending);
    EXPECT_EQ(S.cells.QueuedAction, c.queued);
    EXPECT_EQ(HelpLine, c.help);
  }
}

TEST_F(TemplateTest, AReleaseFollowedByMotionIsStillPerformedAtTheTick) {
  // By the time of the tick the hovers have cleared PendingAction, so "go" can only come from
  // QueuedAction. It is recorded once, since RunToolkitActions empties the queue as it hands the
  // code over.
  Run({{Press, kOnGo}, {Release, kOnGo}, {Hover, kOnGo}, {Hover, kOnOpener}, {Tick, {}}});
  EXPECT_EQ(S.events, std::vector<std::string>{"go"});
  EXPECT_EQ(S.cells.PendingAction, 0);
  EXPECT_EQ(S.cells.QueuedAction, 0);
  // S is not reset between the two runs, so the size stays at 1 only if the release outside posts
  // nothing.
  Run({{Press, kOnGo}, {Drag, kNowhere}, {Release, kNowhere}, {Tick, {}}});
  EXPECT_EQ(S.events.size(), 1u);  // nothing more
}

TEST_F(TemplateTest, OnlyTheHitButtonKeepsItsVisualState) {
  Run({{Hover, kOnOpener}, {Press, kOnGo}});
  EXPECT_EQ(S.go.VisualState, LeftPressedState);
  EXPECT_EQ(S.opener.VisualState, IdleState);
  Run({{Hover, kOnName}});
  EXPECT_EQ(S.name.VisualState, HoverState);
  EXPECT_EQ(S.go.VisualState, IdleState);
}

TEST_F(TemplateTest, NoInputOutsideTheRunningPhase) {
  S.cells.ScreenPhase = 0;
  Run({{Hover, kOnGo}, {Press, kOnGo}, {Release, kOnGo}});
  EXPECT_EQ(S.cells.PendingAction, 0);
  EXPECT_EQ(S.cells.QueuedAction, 0);
  EXPECT_EQ(HelpLine, "");
  EXPECT_EQ(S.go.VisualState, IdleState);
}

// While an alert shows, the release that dismisses it is used up: it lands on Go but kGo is not
// posted. PendingAction gets the result of FollowUp instead, 40 for a follow-up of 1.
TEST_F(TemplateTest, AnAlertIsDismissedByAReleaseAnywhereOrByReturnOrEscape) {
  struct Case {
    const char* name;
    int32_t followUp;
    unsigned char key;  // 0: a mouse release on Go
    bool dismissed;
    int32_t pending;
  } cases[] = {
      {"release on a button", 0, 0, true, 0},
      {"release with follow-up", 1, 0, true, kFollowUp},
      {"Return", 1, 13, true, kFollowUp},
      {"Escape", 0, 27, true, 0},
      {"other key", 1, 'x', false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    // Focus and text lines are filled in first so that the checks below can tell a real clearing
    // from values that were empty anyway.
    FocusedButton = &S.go;
    S.go.Focused = 1;
    HelpLine = "help";
    PromptLine = "prompt";
    SetAlertLines("Wrong key", "use the mouse", "");
    AlertFollowUp = c.followUp;
    Run({{Press, kOnGo}});  // presses are ignored while the alert shows
    EXPECT_EQ(S.cells.PendingAction, 0);
    EXPECT_EQ(S.go.VisualState, IdleState);
    if (c.key == 0) {
      Run({{Release, kOnGo}});
    } else {
      // True is returned even for 'x', which dismisses nothing: an alert swallows every key tried
      // here.
      EXPECT_TRUE(TemplateKeyboardAlert(kScreen, c.key));
    }
    EXPECT_EQ(AlertShown(), !c.dismissed);
    EXPECT_EQ(S.cells.PendingAction, c.pending);
    EXPECT_EQ(S.cells.QueuedAction, 0);  // no button was performed
    if (c.dismissed) {
      EXPECT_EQ(HelpLine, "");
      EXPECT_EQ(PromptLine, "");
      EXPECT_EQ(FocusedButton, nullptr);
      EXPECT_EQ(S.go.Focused, 0);
    }
  }
}

TEST_F(TemplateTest, KeysWithoutAnAlertClearTheHintLines) {
  SetAlertLines("", "a hint", "more");
  // With no alert up the key is reported as not consumed, though the hint lines are still cleared.
  EXPECT_FALSE(TemplateKeyboardAlert(kScreen, 'a'));
  EXPECT_EQ(AlertLines[1], "");
  EXPECT_EQ(AlertLines[2], "");
}

TEST_F(TemplateTest, AClickOnNoButtonClearsTheHintLines) {
  SetAlertLines("", "a hint", "");
  PromptLine = "prompt";
  HelpLine = "help";
  Run({{Release, kNowhere}});
  EXPECT_EQ(AlertLines[1], "");
  EXPECT_EQ(PromptLine, "");
  EXPECT_EQ(HelpLine, "");
}

// Opens the list through the protocol: a press on the opener, one tick.
void OpenTheList() {
  Fire({Press, kOnOpener});
  Fire({Tick, {}});
  ASSERT_EQ(ListOpen, 1);
  ASSERT_EQ(ListItemCount, 3);
}

TEST_F(TemplateTest, TheListOpensBelowItsOpener) {
  OpenTheList();
  EXPECT_EQ(OpenListId, 1);
  EXPECT_EQ(ListFrame.X1, S.opener.X1);
  EXPECT_EQ(ListItems[0].Y1, 500 - 22);
  EXPECT_EQ(ListItems[2].Y2, 520 - 66);
  EXPECT_EQ(OpenListBottom(), 500 - 66);
}

// A press outside the items closes the list without a choice, and that includes the opener, which
// does not reopen it. On an item it is the release that chooses, whichever item was pressed. The
// point at x 299 is level with item 2 but one pixel left of its edge at 300.
TEST_F(TemplateTest, TheOpenListTakesEveryClick) {
  struct Case {
    const char* name;
    std::vector<Event> events;
    bool open;
    std::vector<std::string> events_after;
  } cases[] = {
      {"item", {{Press, kOnItem1}, {Release, kOnItem1}, {Tick, {}}}, false, {"list 1 item 1 item1"}},
      {"release on another item", {{Press, kOnItem0}, {Release, kOnItem2}, {Tick, {}}}, false, {"list 1 item 2 item2"}},
      {"press on the opener", {{Press, kOnOpener}, {Tick, {}}}, false, {}},
      {"release on the opener keeps it open", {{Release, kOnOpener}, {Tick, {}}}, true, {}},
      {"outside", {{Press, kNowhere}, {Tick, {}}}, false, {}},
      {"the box's margin", {{Press, {299, 440}}, {Tick, {}}}, false, {}},
      {"Go is not hit while open", {{Press, kOnGo}, {Release, kOnGo}, {Tick, {}}}, false, {}},
      // The choice is the item released on, even when the pointer has left
      // the list before the tick.
      {"release then leave", {{Press, kOnItem1}, {Release, kOnItem1}, {Hover, kNowhere}, {Tick, {}}}, false,
       {"list 1 item 1 item1"}},
      {"release then hover another item", {{Release, kOnItem0}, {Hover, kOnItem2}, {Tick, {}}}, false,
       {"list 1 item 0 item0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    OpenTheList();
    Run(c.events);
    EXPECT_EQ(ListOpen, c.open ? 1 : 0);
    EXPECT_EQ(S.events, c.events_after);
    EXPECT_EQ(S.cells.PendingAction, 0);
  }
}

// Motion over the list changes only the marking, never the action cell. Leaving the list resets
// both the hit item and the item's state.
TEST_F(TemplateTest, HoverOverTheOpenListMarksTheItemUnderThePointer) {
  OpenTheList();
  Fire({Hover, kOnItem2});
  EXPECT_EQ(HitListItem, 2);
  EXPECT_EQ(ListItems[2].VisualState, HoverState);
  EXPECT_EQ(S.cells.PendingAction, 0);
  Fire({Hover, kNowhere});
  EXPECT_EQ(HitListItem, kNoListItem);
  EXPECT_EQ(ListItems[2].VisualState, IdleState);
  Fire({Press, kOnItem1});
  Fire({Drag, kOnItem1});
  EXPECT_EQ(ListItems[1].VisualState, LeftPressedState);
  EXPECT_EQ(HitListItem, 1);
}

// Starts editing the name field by a click at character position `at`.
void ClickNameField(int at) {
  // Characters are 9 pixels wide and the text starts 4 pixels inside the field, so position 3 is x
  // = 100 + 4 + 27 = 131.
  const Point p{S.name.X1 + 4 + 9 * at, 410};
  Fire({Press, p});
  Fire({Release, p});
  // The release has only posted kNameField; editing starts at this tick.
  Fire({Tick, {}});
}

TEST_F(TemplateTest, EditingAFieldThroughTheProtocol) {
  ClickNameField(0);
  ASSERT_EQ(EditingActive, 1);
  EXPECT_EQ(S.cells.PendingAction, ActionEditing);
  EXPECT_EQ(FocusedButton, &S.name);
  for (unsigned char k : std::string("abc")) PassKeyToEditField(k);
  // Key 8 deletes the character before the caret, turning "abc" into "ab".
  PassKeyToEditField(8);
  Fire({Tick, {}});
  EXPECT_EQ(S.name.Caption, "ab");
  // A press inside moves the caret; hover does nothing while editing.
  Fire({Press, {S.name.X1 + 4 + 9 * 1, 410}});
  EXPECT_EQ(EditCursor, 1);
  EXPECT_EQ(S.cells.PendingAction, ActionEditing);
  Fire({Hover, kOnGo});
  EXPECT_EQ(S.go.VisualState, IdleState);
  EXPECT_EQ(HelpLine, "");
  // A drag along the field moves the caret too.
  Fire({Drag, {S.name.X1 + 4 + 9 * 2, 410}});
  EXPECT_EQ(EditCursor, 2);
  // A click outside commits the first two letters.
  Fire({Press, kOnGo});
  // The press on Go ends the edit and does nothing else. It takes two ticks to finish, one to
  // commit and one to hand over the text, and no "go" event is recorded.
  EXPECT_EQ(S.cells.PendingAction, ActionOutsideField);
  EXPECT_EQ(S.cells.QueuedAction, ActionOutsideField);
  Fire({Tick, {}});  // 4 -> commit, 6
  Fire({Tick, {}});  // 6 -> the text is taken
  EXPECT_EQ(S.events, std::vector<std::string>{"field 1 'ab'"});
  EXPECT_EQ(EditingActive, 0);
  EXPECT_EQ(S.cells.PendingAction, 0);
}

TEST_F(TemplateTest, ReturnCommitsAndTabMovesAlongTheChain) {
  ClickNameField(0);
  for (unsigned char k : std::string("ann")) PassKeyToEditField(k);
  FocusedButton->Focused = 0;  // the screen passed the focus on: the chain decides
  FocusedButton = nullptr;
  PassKeyToEditField(9);
  // A single tick both hands over the name and opens pin for editing.
  Fire({Tick, {}});
  EXPECT_EQ(S.events, std::vector<std::string>{"field 1 'ann'"});
  ASSERT_EQ(EditField, &S.pin);
  EXPECT_EQ(S.cells.PendingAction, ActionEditing);
  for (unsigned char k : std::string("42")) PassKeyToEditField(k);
  Fire({Tick, {}});
  // The caption shows one star per character, while the text handed over below is the real "42".
  EXPECT_EQ(S.pin.Caption, "**");
  PassKeyToEditField(13);
  Fire({Tick, {}});
  EXPECT_EQ(S.events, (std::vector<std::string>{"field 1 'ann'", "field 2 '42'"}));
  EXPECT_EQ(EditingActive, 0);
  EXPECT_EQ(S.cells.PendingAction, 0);
}

// The typed 'x' is dropped and the caption returns to "old". TakeFieldText is not called;
// EscapedEdit is, and it sets the middle line.
TEST_F(TemplateTest, EscapeTakesNoTextAndShowsTheScreensHint) {
  S.name.Caption = "old";
  ClickNameField(3);
  PassKeyToEditField('x');
  PassKeyToEditField(27);
  Fire({Tick, {}});
  EXPECT_TRUE(S.events.empty());
  EXPECT_EQ(S.name.Caption, "old");
  EXPECT_EQ(AlertLines[1], "Escaped");
  EXPECT_EQ(S.cells.PendingAction, 0);
}

TEST_F(TemplateTest, ArrowKeysReachTheFieldThroughTheSpecialKeyHandler) {
  S.name.Caption = "abc";
  ClickNameField(3);
  // Code 100 moves the caret one place left and 102 one place right, so it goes from 3 to 1 and
  // then to 2.
  TemplateSpecialKey(kScreen, 100);
  TemplateSpecialKey(kScreen, 100);
  EXPECT_EQ(EditCursor, 1);
  TemplateSpecialKey(kScreen, 102);
  EXPECT_EQ(EditCursor, 2);
}

// During an edit, a hit on a button without an ActionCode yields ActionEditing, so the edit
// carries on; a button with a code yields that code. The button's own visual state is left as it
// was.
TEST_F(TemplateTest, ButtonHitWhileEditingKeepsTheFieldFocused) {
  ClickNameField(0);
  S.go.ActionCode = 0;
  S.go.VisualState = HoverState;
  EXPECT_EQ(TemplateButtonHit(kScreen, S.go), ActionEditing);
  EXPECT_EQ(S.go.VisualState, HoverState);
  EXPECT_EQ(S.name.VisualState, EditingState);  // the edited field goes back to editing
  EXPECT_EQ(FocusedButton, &S.name);
  EXPECT_EQ(S.name.Focused, 1);
  S.go.ActionCode = kGo;
  EXPECT_EQ(TemplateButtonHit(kScreen, S.go), kGo);
}

// An outside-list code with no list open is neither performed nor cleared, and the screen sees 0.
// It does not block a queued code, which is still returned and removed from the queue. A negative
// code also comes back as 0.
TEST_F(TemplateTest, ToolkitCodesWithoutAListOrFieldStayInTheCell) {
  S.cells.PendingAction = ActionOutsideList;
  EXPECT_EQ(RunToolkitActions(kScreen), 0);
  EXPECT_EQ(S.cells.PendingAction, ActionOutsideList);
  S.cells.QueuedAction = kGo;
  EXPECT_EQ(RunToolkitActions(kScreen), kGo);
  EXPECT_EQ(S.cells.QueuedAction, 0);
  S.cells.PendingAction = -3;
  EXPECT_EQ(RunToolkitActions(kScreen), 0);
}
}  // namespace
