// The screen table: which routines serve which screen state, and the buttons
// the screens create before they are first shown.
#pragma once

// Fills the dispatch's tables with every screen the program has.
void RegisterAllScreens();
// Creates the buttons of the start and terminate screens, before the first frame.
void CreateStartupScreenButtons();
// Creates the installation screen's buttons (the start screen's loading
// step 2); a no-op while that screen does not exist.
void CreateFirstRunScreenButtons();
// Creates the buttons of every other screen (the end of the start screen's loading).
void CreateLoadedScreenButtons();
