/*
 * Reads small pieces of ABC text by moving a caller's index over the string, so a parser can run
 * one reader after another on the same line. The number reader serves both the field and the
 * note-length readers; it gives 0 when no digit is found, which note lengths turn into defaults.
 * Chord lookup stands apart and takes a whole symbol.
 */
#include "abc_text.h"

#include <map>

namespace datagen {

int AbcNumber(const std::string& s, std::size_t& i) {
  // The bound is tested before each digit, so the result stays at or below 999999 and further
  // digits are left unread.
  int v = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && v < 100000) v = v * 10 + (s[i++] - '0');
  return v;
}

bool NextAbcLine(const std::string& text, std::size_t& start, std::string& line) {
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    line = text.substr(start, end - start);
    // After a last line without a newline this is size + 1, which ends the next call's loop.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] != '%') return true;
  }
  return false;
}

bool ReadUnitOrMeter(const std::string& line, std::size_t i, int& unitDenominator, int& meterBeats,
                     int& meterUnit) {
  if (line[0] == 'L') {
    AbcNumber(line, i);
    ++i;
    unitDenominator = AbcNumber(line, i);
    return true;
  }
  if (line[0] == 'M') {
    meterBeats = AbcNumber(line, i);
    ++i;
    meterUnit = AbcNumber(line, i);
    return true;
  }
  return false;
}

void ReadNoteLength(const std::string& line, std::size_t& i, int& m, int& d) {
  m = AbcNumber(line, i);
  if (m == 0) m = 1;
  d = 1;
  if (i < line.size() && line[i] == '/') {
    ++i;
    d = AbcNumber(line, i);
    if (d == 0) {
      // A bare slash halves and each further one halves again: "//" gives d = 4.
      d = 2;
      while (i < line.size() && line[i] == '/') {
        d *= 2;
        ++i;
      }
    }
  }
}

bool ChordNotes(const std::string& symbol, int& root, std::vector<int>& intervals) {
  static const std::map<char, int> kRoots = {{'C', 0}, {'D', 2}, {'E', 4}, {'F', 5}, {'G', 7}, {'A', 9}, {'B', 11}};
  if (symbol.empty() || kRoots.count(symbol[0]) == 0) return false;
  root = kRoots.at(symbol[0]);
  std::size_t i = 1;
  if (i < symbol.size() && (symbol[i] == '#' || symbol[i] == 'b')) root += symbol[i++] == '#' ? 1 : -1;
  // Wraps a flattened C from -1 to 11.
  root = (root + 12) % 12;
  static const std::map<std::string, std::vector<int>> kKinds = {
      {"", {0, 4, 7}},         {"m", {0, 3, 7}},      {"7", {0, 4, 7, 10}},    {"m7", {0, 3, 7, 10}},
      {"dim", {0, 3, 6}},      {"aug", {0, 4, 8}},    {"Maj7", {0, 4, 7, 11}}, {"dim7", {0, 3, 6, 9}},
      {"m7b5", {0, 3, 6, 10}}, {"mM7", {0, 3, 7, 11}}};
  const auto k = kKinds.find(symbol.substr(i));
  if (k == kKinds.end()) return false;
  intervals = k->second;
  return true;
}

}  // namespace datagen
