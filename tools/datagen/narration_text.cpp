/*
 * Reads narration sources line by line and checks each clip against its own file name.
 * ParseNarration splits a line into fields, takes the phrase out of the file name with
 * NarrationPhrase, and lets BeginsWithPhrase compare that phrase, put into spoken form by
 * SpokenPhrase, with the words given. The first bad line ends the parse with a numbered message.
 * No state is kept between calls.
 */
#include "narration_text.h"

#include <cctype>
#include <set>
#include <sstream>
#include <utility>

namespace datagen {
namespace {

const std::string kPrefix = "Purrlo", kExtension = ".ogg";

std::string Folded(const std::string& s) {
  std::string out;
  for (unsigned char c : s)
    if (std::isalnum(c)) out += static_cast<char>(std::tolower(c));
  return out;
}

// Tabs are not in the list, so a tab between two words is refused although tabs may separate the
// fields.
bool PlainText(const std::string& s) {
  for (unsigned char c : s)
    if (!std::isalnum(c) && std::string(" ,.;:?!'-").find(static_cast<char>(c)) == std::string::npos) return false;
  return true;
}

bool ReadCount(std::istringstream& in, int& value) {
  std::string w;
  // At most six digits keeps std::stoi within int, and a sign or a decimal point fails the digit
  // test below. On failure value is left as it was.
  if (!(in >> w) || w.empty() || w.size() > 6) return false;
  for (unsigned char c : w)
    if (!std::isdigit(c)) return false;
  value = std::stoi(w);
  return true;
}

// Clip names whose words are misspelled, run together or written as digits:
// the line begins with the words as they are spoken instead.
const std::pair<const char*, const char*> kSpokenPhrases[] = {
    {"Hmmm", "Hmm"},
    {"nTheExercisesWeWill", "In the exercises we will"},
    {"ThereforeItIsCalledAnAugemented", "Therefore it is called an augmented"},
    {"WeCanrecognizeThatATrias", "We can recognize that a triad"},
    {"ListeToThe8", "Listen to the eight"},
    {"ForAFundamentalOfC4", "For a fundamental of C four"},
    {"AndNowOneImmediatly", "And now one immediately"},
    {"ThereAreNineth", "There are ninth"},
    {"SeeWhatUsCan", "See what we can"},
    {"Example1SoundSource", "Example one sound source"},
    {"Example2ThePaseShift", "Example two the phase shift"},
    {"Example3ThePaseshift", "Example three the phase shift"},
    {"TheQualtityOfTheChord", "The quality of the chord"},
    {"ButTheLowsetNote", "But the lowest note"},
};

}  // namespace

std::string SpokenPhrase(const std::string& phrase) {
  // The match is exact, case and digits included, so a numbered variant of a listed name needs an
  // entry of its own.
  for (const auto& [name, spoken] : kSpokenPhrases)
    if (phrase == name) return spoken;
  return phrase;
}

std::string NarrationPhrase(const std::string& file) {
  // This must come first: it keeps the size subtractions below from wrapping around. "Purrlo.ogg"
  // has exactly 10 characters and is refused for want of a phrase.
  if (file.size() <= kPrefix.size() + kExtension.size()) return "";
  if (file.compare(0, kPrefix.size(), kPrefix) != 0) return "";
  if (file.compare(file.size() - kExtension.size(), kExtension.size(), kExtension) != 0) return "";
  const std::string phrase = file.substr(kPrefix.size(), file.size() - kPrefix.size() - kExtension.size());
  for (unsigned char c : phrase)
    if (!std::isalnum(c)) return "";
  return phrase;
}

bool BeginsWithPhrase(const std::string& phrase, const std::string& words) {
  // The lookup runs before the final digits are dropped, since "ListeToThe8" must become "...the
  // eight" while its 8 is still there. A phrase of digits only ends up empty and matches nothing.
  std::string p = SpokenPhrase(phrase);
  while (!p.empty() && std::isdigit(static_cast<unsigned char>(p.back()))) p.pop_back();
  const std::string a = Folded(p), b = Folded(words);
  // When the words are shorter than the phrase, compare sees only what there is and reports a
  // difference.
  return !a.empty() && b.compare(0, a.size(), a) == 0;
}

bool ParseNarration(const std::string& text, std::vector<NarrationLine>& lines, std::string& error) {
  lines.clear();
  std::set<std::string> seen;
  std::istringstream in(text);
  std::string raw;
  for (int number = 1; std::getline(in, raw); ++number) {
    // Sources with CRLF line ends leave a carriage return here, which would make a blank line look
    // filled and the last word fail PlainText.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const size_t first = raw.find_first_not_of(" \t");
    if (first == std::string::npos || raw[first] == '#') continue;
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(number) + ": " + why;
      return false;
    };
    std::istringstream fields(raw);
    NarrationLine line;
    fields >> line.file;
    const std::string phrase = NarrationPhrase(line.file);
    if (phrase.empty()) return fail("\"" + line.file + "\" is not a narrator clip's name (Purrlo...ogg)");
    if (!seen.insert(line.file).second) return fail(line.file + " is given twice");
    if (!ReadCount(fields, line.span) || !ReadCount(fields, line.talk))
      return fail("the span and the talk length must be whole numbers of frames");
    if (line.talk <= 0 || line.talk > line.span) return fail("the talk length must lie in 1..span");
    // The rest of the line still starts with the blank after the talk length, hence the trimming
    // on both sides.
    std::getline(fields, line.words);
    const size_t start = line.words.find_first_not_of(" \t");
    line.words = start == std::string::npos ? "" : line.words.substr(start);
    while (!line.words.empty() && (line.words.back() == ' ' || line.words.back() == '\t')) line.words.pop_back();
    if (line.words.empty()) return fail(line.file + " has no words");
    if (!PlainText(line.words)) return fail(line.file + ": only letters, digits, blanks and , . ; : ? ! ' - may be said");
    if (!BeginsWithPhrase(phrase, line.words)) return fail(line.file + ": the words must begin with \"" + phrase + "\"");
    lines.push_back(std::move(line));
  }
  // A source holding nothing but comments and blank lines counts as a failure too.
  if (lines.empty()) {
    error = "no clips";
    return false;
  }
  return true;
}

}  // namespace datagen
