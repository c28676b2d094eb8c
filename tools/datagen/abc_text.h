// The pieces of the ABC subset the lesson sources are written in that every
// reader of them needs: lines, numbers, note lengths, the unit and meter
// fields and chord symbols.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace datagen {

// The decimal number at s[i], moving i past it; 0 when there is none.
int AbcNumber(const std::string& s, std::size_t& i);

// The next line of text from start on that is neither empty nor a comment,
// without its line end; false when there is none left.
bool NextAbcLine(const std::string& text, std::size_t& start, std::string& line);

// An "L:" or "M:" field with its value at line[i]: sets the unit's
// denominator or the meter; false for any other field.
bool ReadUnitOrMeter(const std::string& line, std::size_t i, int& unitDenominator, int& meterBeats,
                     int& meterUnit);

// The length after a note's letter at line[i] as a fraction of the unit
// (m / d: "3", "/", "//", "3/2"), moving i past it.
void ReadNoteLength(const std::string& line, std::size_t& i, int& m, int& d);

// A chord symbol's root (semitones above C) and its intervals; false for a
// symbol that names no chord (a rest).
bool ChordNotes(const std::string& symbol, int& root, std::vector<int>& intervals);

}  // namespace datagen
