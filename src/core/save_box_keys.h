// What the window's callbacks ask of the save box (gui/save_box.cpp): while
// it is open, every key goes to it and the pointer does nothing.
#pragma once

bool SaveBoxOpen();
void SaveBoxKey(unsigned char key);
// Left, right, Home and End move the caret.
void SaveBoxSpecialKey(int key);
