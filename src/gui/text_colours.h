// The colours of the screens' coloured texts, in shades that read on the
// page grey (0.9) with at least the 4.5:1 contrast that WCAG asks of text.
// Each is the designed colour made darker in the same hue; the lines drawn
// with a text (a group's frame, a panel's outline) keep to its colour.
#pragma once

struct TextColour {
  float r, g, b;
};

// Group headings and their frames.
inline constexpr TextColour kHeadingGreen = {0.09f, 0.45f, 0.09f};
// The points and score panels.
inline constexpr TextColour kPanelTeal = {0.0f, 0.44f, 0.44f};
// Red texts: a wrong answer, the scores of grade 4, a found row of a table.
inline constexpr TextColour kTextRed = {0.8f, 0.0f, 0.0f};
// Green texts: the correct answer, the scores of grade 2, the syllable now sung,
// the table row now sounding.
inline constexpr TextColour kTextGreen = {0.0f, 0.46f, 0.0f};
// The scores of grade 3.
inline constexpr TextColour kGradeOlive = {0.4f, 0.4f, 0.0f};
// The singing screens' help multiplier.
inline constexpr TextColour kMultiplierGreen = {0.0f, 0.46f, 0.15f};
// The scope's frequency.
inline constexpr TextColour kScopeMagenta = {0.7f, 0.0f, 0.7f};
// Orange texts on the narrated lessons' white table boxes (4.5:1 on white).
inline constexpr TextColour kTextOrange = {0.64f, 0.384f, 0.128f};

// Sets the current drawing colour.
void SetTextColour(TextColour c, float alpha = 0.4f);
