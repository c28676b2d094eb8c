/*
 * Overwrites the toolkit's global cells one by one; a cell not listed here keeps its value from
 * test to test.
 */
#include "support/toolkit_state.h"

#include "gui/toolkit.h"

namespace testsupport {

void ResetToolkitState() {
  HeldMouseButton = 0;
  ListOpen = 0;
  OpenListId = 0;
  EditingActive = 0;
  EditFieldCode = 0;
  EditCommitted = 0;
  EditLastKey = 0;
  EditField = nullptr;
  FocusedButton = nullptr;
  TabFocusedButton = nullptr;
  HelpLine.clear();
  PromptLine.clear();
  ClearAlertLines();
  AlertFollowUp = 0;
}

}  // namespace testsupport
