// Purrlo's authored lines: one clip a line, with the frames the film gives
// it, read from the narration sources under data/narration/.
#pragma once
#include <string>
#include <vector>

namespace datagen {

// One timer tick of the narrated lessons, in seconds.
inline constexpr double kNarrationFrameSeconds = 0.04644;

struct NarrationLine {
  std::string file;  // below Sounds/, e.g. "PurrloThisIsACMajorChord.ogg"
  int span = 0;      // frames the clip may sound: the clip must not be longer
  int talk = 0;      // frames the mouth moves: the length the clip aims at
  std::string words; // what is said
};

// "PurrloThisIsACMajorChord.ogg" -> "ThisIsACMajorChord"; empty when the
// name is not a narrator clip's.
std::string NarrationPhrase(const std::string& file);

// The words a phrase stands for: the phrase itself, or for the few names that
// are misspelled or hold digits, the words as spoken ("ListeToThe8" ->
// "Listen to the eight").
std::string SpokenPhrase(const std::string& phrase);

// True when the spoken words begin with the words of the phrase (as spoken): letters and
// digits compared without case, spaces and punctuation; a number that ends
// the phrase only tells clips with the same words apart and is not spoken.
bool BeginsWithPhrase(const std::string& phrase, const std::string& words);

// Parses a narration source ("#" comments, blank lines, then
// "FILE SPAN TALK words..."). Every file name must be a narrator clip's and
// appear once, 0 < talk <= span, the words begin with the phrase and use only
// letters, digits, blanks and plain punctuation (the speech engine reads
// them inside a quoted string). On failure `error` names the line and why.
bool ParseNarration(const std::string& text, std::vector<NarrationLine>& lines, std::string& error);

}  // namespace datagen
