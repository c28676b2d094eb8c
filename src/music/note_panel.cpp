/*
 * Builds the panel's contents as a list of placed texts, then draws that list over a coloured
 * rectangle. One voice is described by the key's name and degree tables, two by their distance in
 * semitones and in letters, and three or four by the chord recognition, whose pattern number picks
 * a row of the chord tables. Recognition results go straight into the caller's variables through
 * the cells' pointers. Voices are read from the shared PlayedVoices, starting at entry 1.
 */
#include "music/note_panel.h"

#include <GL/gl.h>

#include "gui/text.h"
#include "music/note_names.h"
#include "music/recognition.h"
#include "music/spelling.h"
#include "music/voices.h"
#include "core/stop.h"

namespace {

// Absolute solfege by letter A..G: natural, sharp, flat.
constexpr const char* kAbsoluteSyllables[7][3] = {
    {"La", "Li", "Le"}, {"Ti", "Do", "Te"}, {"Do", "Di", "Ti"}, {"Re", "Ri", "Ra"},
    {"Mi", "Fa", "Me"}, {"Fa", "Fi", "Mi"}, {"So", "Si", "Se"},
};

// The same distance reads differently by key group: 10 semitones above a major tonic is "#6" (Li)
// in a sharp key and "b7" (Te) in a flat one. In minor, distances 3, 8 and 10 are the plain
// degrees "3", "6" and "7", so the note below the tonic becomes "#7" or "b8".
struct Degree {
  const char* number;
  const char* name;
  const char* syllable;
};
// [minor][flat group][semitones above the tonic]
constexpr Degree kDegrees[2][2][12] = {
    {{{"1", "(Tonic)", "(Do)"}, {"#1", "", "(Di)"}, {"2", "(Supertonic)", "(Re)"}, {"#2", "", "(Ri)"},
      {"3", "(Mediant)", "(Mi)"}, {"4", "(Subdominant)", "(Fa)"}, {"#4", "", "(Fi)"}, {"5", "(Dominant)", "(So)"},
      {"#5", "", "(Si)"}, {"6", "(Submediant)", "(La)"}, {"#6", "", "(Li)"}, {"7", "(Leading Tone)", "(Ti)"}},
     {{"1", "(Tonic)", "(Do)"}, {"b2", "", "(Ra)"}, {"2", "(Supertonic)", "(Re)"}, {"b3", "", "(Me)"},
      {"3", "(Mediant)", "(Mi)"}, {"4", "(Subdominant)", "(Fa)"}, {"b5", "", "(Se)"}, {"5", "(Dominant)", "(So)"},
      {"b6", "", "(Le)"}, {"6", "(Submediant)", "(La)"}, {"b7", "", "(Te)"}, {"7", "(Leading Tone)", "(Ti)"}}},
    {{{"1", "(Tonic)", "(Do)"}, {"#1", "", "(Di)"}, {"2", "(Supertonic)", "(Re)"}, {"3", "(Mediant)", "(Me)"},
      {"#3", "", "(Mi)"}, {"4", "(Subdominant)", "(Fa)"}, {"#4", "", "(Fi)"}, {"5", "(Dominant)", "(So)"},
      {"6", "(Submediant)", "(Le)"}, {"#6", "", "(La)"}, {"7", "(Subtonic)", "(Te)"},
      {"#7", "(Leading Tone)", "(Ti)"}},
     {{"1", "(Tonic)", "(Do)"}, {"b2", "", "(Ra)"}, {"2", "(Supertonic)", "(Re)"}, {"3", "(Mediant)", "(Me)"},
      {"b4", "", "(Fe)"}, {"4", "(Subdominant)", "(Fa)"}, {"b5", "", "(Se)"}, {"5", "(Dominant)", "(So)"},
      {"6", "(Submediant)", "(Le)"}, {"b7", "", "(La)"}, {"7", "(Subtonic)", "(Te)"},
      {"b8", "(Leading Tone)", "(De)"}}},
};

// Lists the same keys as IsFlatKey in pitch.cpp, so the two must change together; C counts as a
// sharp key here.
bool IsFlatGroup(int32_t key) {
  switch (key) {
    case 2: case 4: case 5: case 7: case 9: case 11: case 13: return true;
    default: return false;
  }
}

// s is the distance in semitones within an octave and d the distance in letters. Both are needed:
// C to Eb and C to D# are each 3 semitones, but d = 2 makes a Minor Third and d = 1 an Augmented
// Second.
struct BaseName {
  int32_t s, d;
  const char* name;
};
constexpr BaseName kBaseNames[] = {
    {0, 0, "Perfect Unison"},   {0, 1, "Diminished Second"}, {1, 0, "Augmented Unison"},
    {1, 1, "Minor Second"},     {2, 1, "Major Second"},      {2, 2, "Diminished Third"},
    {3, 1, "Augmented Second"}, {3, 2, "Minor Third"},       {4, 2, "Major Third"},
    {4, 3, "Diminished Fourth"}, {5, 2, "Augmented Third"},  {5, 3, "Perfect Fourth"},
    {6, 3, "Tritone or Augmented Fourth"}, {6, 4, "Tritone or Diminished Fifth"},
    {7, 4, "Perfect Fifth"},    {7, 5, "Diminished Sixth"},  {8, 4, "Augmented Fifth"},
    {8, 5, "Minor Sixth"},      {9, 5, "Major Sixth"},       {9, 6, "Diminished Seventh"},
    {10, 5, "Augmented Sixth"}, {10, 6, "Minor Seventh"},    {11, 6, "Major Seventh"},
    {11, 0, "Diminished Octave"},
};

constexpr const char* kOctaveWords[7] = {"", "One", "Two", "Three", "Four", "Five", "Six"};

// Holds what the recognition must report along with a pattern; stop is the number the program
// stops with if it differs. Augmented triads and diminished sevenths divide the octave evenly, so
// their inversions have equal steps and no particular one can be demanded.
struct ChordRow {
  int32_t pattern;
  const char* name;
  int32_t inversion;  // -1: any
  int32_t quality;
  int32_t stop;
};
// Patterns 5, 9, 12, 14 and 15 have no row; ChordTexts describes them by their steps instead.
constexpr ChordRow kTriadRows[] = {
    {1, " Diminished Triad", 0, 5, 18038}, {2, " Minor Triad", 0, 3, 18039},     {3, " Major Triad", 1, 2, 18040},
    {4, " Diminished Triad", 1, 5, 18041}, {6, " Major Triad", 0, 2, 18035},     {7, " Augmented Triad", -1, 4, 18036},
    {8, " Minor Triad", 1, 3, 18037},      {10, " Minor Triad", 2, 3, 18043},    {11, " Major Triad", 2, 2, 18042},
    {13, " Diminished Triad", 2, 5, 18044},
};
// Every quality capitalised, as the triads' are.
constexpr ChordRow kSeventhRows[] = {
    {16, " MinorMajor 7th Chord", 3, 8, 18045},      {18, " Major 7th Chord", 3, 2, 18046},
    {19, " Augmented Major 7th Chord", 3, 9, 18047}, {22, " Augmented 7th Chord", 2, 4, 18048},
    {24, " HalfDiminished 7th Chord", 3, 7, 18049},  {25, " Minor 7th Chord", 3, 3, 18050},
    {27, " Dominant 7th Chord", 3, 6, 18051},        {28, " Augmented 7th Chord", 3, 4, 18052},
    {31, " Augmented Major 7th Chord", 2, 9, 18053}, {33, " Minor 7th Chord", 2, 3, 18054},
    {34, " Dominant 7th Chord", 2, 6, 18055},        {36, " Dominant 7th Chord", 1, 6, 18056},
    {37, " Diminished 7th Chord", -1, 5, 18057},     {38, " HalfDiminished 7th Chord", 0, 7, 18058},
    {40, " Major 7th Chord", 1, 2, 18059},           {41, " HalfDiminished 7th Chord", 1, 7, 18060},
    {42, " Minor 7th Chord", 0, 3, 18061},           {43, " MinorMajor 7th Chord", 0, 8, 18062},
    {46, " MinorMajor 7th Chord", 2, 8, 18063},      {47, " Major 7th Chord", 2, 2, 18064},
    {49, " Augmented 7th Chord", 1, 4, 18065},       {50, " HalfDiminished 7th Chord", 2, 7, 18066},
    {52, " Augmented Major 7th Chord", 1, 9, 18067}, {53, " Minor 7th Chord", 1, 3, 18068},
    {54, " Dominant 7th Chord", 0, 6, 18069},        {55, " Major 7th Chord", 0, 2, 18070},
    {57, " MinorMajor 7th Chord", 1, 8, 18071},      {58, " Augmented 7th Chord", 0, 4, 18072},
    {59, " Augmented Major 7th Chord", 0, 9, 18073}, {60, " Augmented Triad with duplication", 0, 10, 18074},
};

template <std::size_t N>
const ChordRow* FindRow(const ChordRow (&rows)[N], int32_t pattern) {
  for (const ChordRow& row : rows)
    if (row.pattern == pattern) return &row;
  return nullptr;
}

// A set of notes the recognition does not name, said in words: the half
// steps between neighbouring notes (lowest first), or that notes share a pitch.
std::vector<std::string> UnnamedChordWords(int32_t noteCount, int32_t step1, int32_t step2, int32_t step3) {
  const int32_t steps[3] = {step1, step2, step3};
  const int32_t gaps = noteCount - 1;
  // Each step that is not zero adds a pitch, which works because equal notes are neighbours in
  // lowest-first order. Steps 0 and 4 of a triad give 2, hence "only two different pitches".
  int32_t distinct = 1;
  for (int32_t i = 0; i < gaps; ++i) distinct += steps[i] != 0 ? 1 : 0;
  const std::string chord = noteCount == 3 ? "triad" : "seventh chord";
  if (distinct < noteCount) {
    static constexpr const char* kCount[4] = {"", "one", "two", "three"};
    const std::string why =
        distinct == 1 ? "all of them on one pitch" : std::string("only ") + kCount[distinct] + " different pitches";
    return {"These notes make no " + chord + ":", why};
  }
  std::string apart = std::to_string(steps[0]);
  for (int32_t i = 1; i < gaps; ++i) apart += (i + 1 == gaps ? " and " : ", ") + std::to_string(steps[i]);
  return {"No " + chord + " in close position:", "steps of " + apart + " half steps"};
}

// The key a played voice is written in: the key, or the one its accidental suggests.
int32_t WritingKey(int32_t key, const VoiceRecord& voice) {
  // Starts as key, so a failed check that suggests nothing still leaves a key to write in.
  int32_t suggested = key;
  return AccidentalFitsKey(key, voice, suggested) ? key : suggested;
}

void ChordTexts(std::vector<PanelText>& out, bool minorKey, int32_t left, int32_t bottom, int32_t noteCount,
                int32_t key, const NoteInfoCells& c) {
  // A triad's analysis starts from a root pitch of 0, so nothing left from an earlier chord gets
  // into it; for a seventh chord the caller's value goes in as it stands.
  if (noteCount == 3) *c.RootPitch = 0;
  int32_t quality = 0;
  AnalyseVoiceChord(key, *c.RootKey, *c.Pattern, quality, *c.Inversion, *c.Step1, *c.Step2, *c.Step3, *c.RootPitch,
                    *c.ThirdHint, *c.FifthHint, *c.SeventhHint);
  const int32_t pattern = *c.Pattern;
  // Patterns 1..15 belong to triads and 16..63 to seventh chords; with any other number the panel
  // gets no chord text beyond its heading.
  if (noteCount == 3 ? (pattern < 1 || pattern > 15) : (pattern < 16 || pattern > 63)) return;
  const ChordRow* row = noteCount == 3 ? FindRow(kTriadRows, pattern) : FindRow(kSeventhRows, pattern);
  if (row == nullptr) {
    const std::vector<std::string> words = UnnamedChordWords(noteCount, *c.Step1, *c.Step2, *c.Step3);
    out.push_back({true, words[0], left + 20, bottom + 32});
    out.push_back({true, words[1], left + 20, bottom + 7});
    return;
  }
  // The root is named as the staff writes it.
  out.push_back({true, ChordRootName(pattern, *c.Inversion, *c.RootPitch, key) + row->name, left + 20, bottom + 32});
  // The recognition and this table must agree; a disagreement is a program fault.
  if (row->inversion >= 0 && *c.Inversion != row->inversion) StopProgram(0, row->stop);
  // Both checks share the row's stop number; the first argument tells them apart, 0 for the
  // inversion and 1 for the quality.
  if (quality != row->quality) StopProgram(1, row->stop);
  const RomanNumeralLabel label = MakeRomanNumeralLabel(key, noteCount, *c.Inversion, *c.RootPitch, minorKey);
  if (label.Text.empty()) return;
  out.push_back({true, label.Text, left + 20, bottom + 7});
  if (label.RaisedOOffset != 0) out.push_back({true, "o", left + 20 + label.RaisedOOffset, bottom + 19});
}

}  // namespace

std::vector<std::string> IntervalNameLines(int32_t pitch1, int32_t pitch2, const std::string& name1,
                                           const std::string& name2) {
  // For C2 (3) and E3 (19), o = 16 / 12 = 1, s = 16 - 12 = 4 and d = 'E' - 'C' = 2, which gives
  // "One octave plus a Major Third".
  const int32_t o = (pitch2 - pitch1) / 12;
  const int32_t s = pitch2 - (pitch1 + 12 * o);
  int32_t d = (name2.empty() ? 0 : name2[0]) - (name1.empty() ? 0 : name1[0]);
  // Letters start again after G: from G up to C the difference is -4, which wraps to 3, the letter
  // distance of a fourth.
  if (d < 0) d += 7;
  // s is negative when the second pitch lies below the first by anything but whole octaves; no
  // lines are given then.
  if (s < 0 || s > 11) return {};
  const BaseName* base = nullptr;
  for (const BaseName& b : kBaseNames)
    if (b.s == s && b.d == d) base = &b;
  if (base == nullptr) return {"Incorrect Accidental Combination"};
  if (o < 0 || o > 6) return {};
  const std::string name = base->name;
  if (o == 0) return {name};
  const std::string octaves = o == 1 ? "One octave" : std::string(kOctaveWords[o]) + " Octaves";
  if (s == 0) return {o == 1 ? (d == 0 ? "Perfect Octave" : "Augmented Seventh") : octaves};
  const std::string prefix = octaves + " plus ";
  // The table's tritone entries hold two names each, too much after the octave prefix, so the
  // second name gets its own indented line. The lookup above has left d as 3 or 4 here.
  if (s == 6) return {prefix + "a Tritone", d == 3 ? "          or an Augmented Fourth" : "          or a Diminished Fifth"};
  if (s == 10 && d == 5 && o == 4) return {"Four Octaves plus an Augmented Sixth"};
  // rfind from position 0 can match at the start alone, which makes it a prefix test for choosing
  // "an" or "a".
  return {prefix + (name.rfind("Augmented", 0) == 0 ? "an " : "a ") + name};
}

std::vector<PanelText> NoteInfoPanelTexts(bool minorKey, int32_t left, int32_t bottom, int32_t top,
                                          int32_t noteCount, int32_t key, const NoteInfoCells& cells) {
  std::vector<PanelText> out;
  if (noteCount < 0 || noteCount > 4) return out;
  // Headings sit as high as bottom + 72, so a lower panel leaves them out and keeps the body
  // texts, which start at bottom + 32.
  if (top - bottom > 80) {
    switch (noteCount) {
      case 0: out.push_back({false, "No Notes", left + 10, bottom + 72}); break;
      case 1:
        out.push_back({false, "Note Name:     Absolute Solfege  Relative", left + 10, bottom + 72});
        out.push_back({false, "               Syllable:         Solfege", left + 10, bottom + 56});
        out.push_back({false, "                                 Syllable:", left + 10, bottom + 40});
        break;
      case 2: out.push_back({false, "Interval Name:", left + 10, bottom + 72}); break;
      case 3: out.push_back({false, "Chord Name:", left + 10, bottom + 72}); break;
      default: out.push_back({false, "Seventh Chord Name:", left + 10, bottom + 72}); break;
    }
  }
  switch (noteCount) {
    case 0: out.push_back({true, "No Note Pattern", left + 20, bottom + 32}); break;
    case 1: {
      const VoiceRecord& v = PlayedVoices[1];
      std::string name;
      KeyNoteName(WritingKey(key, v), v.Pitch, name);
      out.push_back({true, name, left + 20, bottom + 32});
      // The name is still empty if the pitch was out of range, and entry 75 reads "None"; neither
      // has a syllable. Otherwise the second character decides: "F#4" gives "Fi", while "F4" has
      // its octave there and gives "Fa".
      if (!name.empty() && name[0] >= 'A' && name[0] <= 'G') {
        const int32_t accidental = name.size() > 1 && name[1] == '#' ? 1 : name.size() > 1 && name[1] == 'b' ? 2 : 0;
        out.push_back({true, kAbsoluteSyllables[name[0] - 'A'][accidental], left + 175, bottom + 32});
      }
      // A# or Bb in C major gives 1 - 3 = -2, which wraps to 10. The degree is counted in the
      // panel's key even when the name above was spelled in the key that the accidental suggests.
      int32_t s = PitchClassFromA(v.Pitch) - KeyTonicPitchClass(minorKey, key);
      if (s < 0) s += 12;
      if (s >= 0 && s <= 11) {
        const Degree& degree = kDegrees[minorKey ? 1 : 0][IsFlatGroup(key) ? 1 : 0][s];
        out.push_back({true, std::string("Scale degree ") + degree.number, left + 20, bottom + 7});
        out.push_back({true, degree.name, left + 175, bottom + 7});
        out.push_back({true, degree.syllable, left + 335, bottom + 7});
      }
      break;
    }
    case 2: {
      std::string name1, name2;
      // Each note is spelled in its own writing key first, because the letters of the two names
      // decide between intervals that sound alike.
      KeyNoteName(WritingKey(key, PlayedVoices[1]), PlayedVoices[1].Pitch, name1);
      KeyNoteName(WritingKey(key, PlayedVoices[2]), PlayedVoices[2].Pitch, name2);
      const std::vector<std::string> lines = IntervalNameLines(PlayedVoices[1].Pitch, PlayedVoices[2].Pitch, name1, name2);
      for (std::size_t i = 0; i < lines.size(); ++i)
        out.push_back({true, lines[i], left + 20, i == 0 ? bottom + 32 : bottom + 7});
      break;
    }
    default: ChordTexts(out, minorKey, left, bottom, noteCount, key, cells); break;
  }
  return out;
}

void DrawNoteInfoPanel(int32_t colourKind, bool minorKey, uint8_t, int32_t left, int32_t right, int32_t bottom,
                       int32_t top, int32_t noteCount, int32_t key, int32_t& rootKey, int32_t& pattern,
                       int32_t& inversion, int32_t& step1, int32_t& step2, int32_t& step3, int32_t& rootPitch,
                       int32_t& thirdHint, int32_t& fifthHint, int32_t& seventhHint) {
  switch (colourKind) {
    case 1: glColor4f(0.8f, 0, 0, 0.4f); break;
    case 2: glColor4f(0, 0.8f, 0, 0.4f); break;
    case 3: glColor4f(1, 1, 0, 0.4f); break;
    default: break;
  }
  // Alpha 0.4 lets the scene show through only if blending is already enabled, as nothing here
  // turns it on. The corners run round the rectangle, since a crossed order would not fill it.
  glBegin(GL_QUADS);
  glVertex3d(left, bottom, -11);
  glVertex3d(right, bottom, -11);
  glVertex3d(right, top, -11);
  glVertex3d(left, top, -11);
  glEnd();
  // Black on the red panel reads at only 3.6:1; white reads at 5.9:1.
  if (colourKind == 1)
    glColor4f(1, 1, 1, 0.4f);
  else
    glColor4f(0, 0, 0, 0.4f);
  // Points at the caller's own variables, so the results of a chord's recognition remain there
  // after the panel is drawn.
  const NoteInfoCells cells{&rootKey, &pattern, &inversion, &step1, &step2, &step3,
                            &rootPitch, &thirdHint, &fifthHint, &seventhHint};
  for (const PanelText& t : NoteInfoPanelTexts(minorKey, left, bottom, top, noteCount, key, cells)) {
    if (t.Large)
      DrawLargeText(TextFont, t.Text, t.X, t.Y);
    else
      DrawBitmapText(TextFont, t.Text, t.X, t.Y);
  }
}
