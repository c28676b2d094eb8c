// The note information panel: a translucent rectangle naming what the played
// voices hold, by the note count the caller passes: 0 "No Note Pattern",
// 1 the note with its solfege and scale degree, 2 the interval (up to six
// octaves), 3 the triad and 4 the seventh chord with their roman-numeral
// labels. Chord modes run the chord recognition into the caller's cells.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The ten recognition cells the caller owns, in argument order.
struct NoteInfoCells {
  int32_t* RootKey;
  int32_t* Pattern;
  int32_t* Inversion;
  int32_t* Step1;
  int32_t* Step2;
  int32_t* Step3;
  int32_t* RootPitch;
  int32_t* ThirdHint;
  int32_t* FifthHint;
  int32_t* SeventhHint;
};

// One text of the panel: bitmap text in TextFont, or large text.
struct PanelText {
  bool Large;
  std::string Text;
  int32_t X, Y;
};

// The texts of a panel in drawing order (headings, body, label); chord modes
// set the cells, set KeyAccidentals to the key's signature and may stop the
// program when the recognition and the chord table disagree.
std::vector<PanelText> NoteInfoPanelTexts(bool minorKey, int32_t left, int32_t bottom, int32_t top,
                                          int32_t noteCount, int32_t key, const NoteInfoCells& cells);

// The interval name lines of two pitches named name1 (lower) and name2; empty when none is drawn.
std::vector<std::string> IntervalNameLines(int32_t pitch1, int32_t pitch2, const std::string& name1,
                                           const std::string& name2);

void DrawNoteInfoPanel(int32_t colourKind, bool minorKey, uint8_t flag, int32_t left, int32_t right, int32_t bottom,
                       int32_t top, int32_t noteCount, int32_t key, int32_t& rootKey, int32_t& pattern,
                       int32_t& inversion, int32_t& step1, int32_t& step2, int32_t& step3, int32_t& rootPitch,
                       int32_t& thirdHint, int32_t& fifthHint, int32_t& seventhHint);
