/*
 * Paints one frame of the score page by calling the piece routines in a set order. Both layouts
 * first run the shared frame routine, which clears the colour buffer, sets the depth test and
 * draws staff, titles, tempo and cursor; they then add notes, texts and bands, with the score
 * panel after those. Play time and the note and chord indexes come from the caller, while
 * settings, points and scroll position are read from shared cells at the moment of drawing. An
 * index is one past the current item, so 1 means the first note is current.
 */
#include "singing/song_score.h"

#include <GL/gl.h>

#include <string>

#include "music/abc_reader.h"
#include "singing/lesson_loader.h"
#include "music/lesson_tables.h"
#include "music/song_events.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "singing/pitch_graph.h"
#include "music/staff_drawing.h"
#include "core/timer.h"
#include "core/util.h"
#include "singing/mascot_sprites.h"
#include "singing/scope.h"
#include "singing/song_score_pieces.h"
#include "singing/staff_symbols.h"
#include "singing/take_cells.h"

namespace {

// What both layouts draw first: the cleared frame, the staff, the titles, the
// tempo and the cursor.
void DrawScoreFrame(int32_t playTime, int32_t noteIndex, bool compact) {
  glClear(GL_COLOR_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  // Texturing is switched off again right below, so of these switches it is culling that outlasts
  // the block, until a later piece turns it off.
  if (compact) {
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  }
  glDisable(GL_TEXTURE_2D);
  DrawPageTurnBand();
  DrawScoreStaffLines();
  DrawClefs();
  DrawKeySignature();
  DrawTimeSignature();
  DrawSongTitles();
  DrawSongTempo();
  const double x = SongScoreCursorX(playTime, noteIndex);
  glBegin(GL_LINES);
  glColor4f(0.9f, 0.5f, 0.9f, 0.4f);
  glVertex3d(1, 120, -11);
  glVertex3d(kScoreAxisRight, 120, -11);
  glColor4f(0.4f, 0, 1, 0.4f);
  glVertex3d(x, 90, -9);
  glVertex3d(x, 650, -9);
  glEnd();
}

}  // namespace

// Index 4 reads the shift of SongNotes[3]. Indexes of 0 and below use the first entry and those
// past the table its last one, so the cursor has a place before the first note and the read stays
// inside the table.
double SongScoreCursorX(int32_t playTime, int32_t noteIndex) {
  const int32_t note = noteIndex <= 0 ? 0 : noteIndex - 1 < kSongTableSize ? noteIndex - 1 : kSongTableSize - 1;
  return ScoreAxisX(playTime, SongNotes[note].ScoreX, 0);
}

void DrawSongScreen(int32_t playTime, int32_t noteIndex, int32_t chordIndex) {
  DrawScoreFrame(playTime, noteIndex, false);
  DrawCountCurve();
  DrawCountSyllables();
  // A blind exercise leaves out the notes and their marks; the bar lines, syllables and chord
  // symbols below are still drawn.
  if (!LessonOptionsCells.BlindExercise) {
    DrawSongNoteRow();
    DrawBeamedNotes(noteIndex);
    DrawAccidentals(noteIndex);
    DrawNoteMarks(noteIndex);
    DrawSlurs(noteIndex);
  }
  DrawBarLines(noteIndex);
  DrawSongSyllables(noteIndex);
  DrawChordSymbols(chordIndex);
  DrawChordAccents(chordIndex);
  DrawLoudnessGraph();
  DrawOnBeatHints();
  // The bands lie behind the mascot, which stands on their strip.
  if (LessonOptionsCells.ShowMascot != 0) {
    const double left = ConductingMascotPose().Left;
    DrawExercisePartBands(left, left + kConductingMascotWidth);
  } else {
    DrawExercisePartBands();
  }
  DrawConductingMascot();
  glDisable(GL_TEXTURE_2D);
  DrawScope();
  // The curve's right end is worked out from the same arguments as the cursor line, so the two
  // share one x.
  DrawPitchCurve(SongScoreCursorX(playTime, noteIndex));
  DrawSongScorePanel();
  if (NextTickDelay == 0) DrawBitmapText(TextFont, "processor speed too slow", 20, 630);
}

void DrawSongScreenCompact(int32_t playTime, int32_t noteIndex, int32_t chordIndex) {
  DrawScoreFrame(playTime, noteIndex, true);
  DrawCountSyllables();
  if (!LessonOptionsCells.BlindExercise) {
    DrawSongNoteRowCompact();
    DrawBeamedNotesCompact(noteIndex);
    DrawAccidentalsCompact(noteIndex);
    DrawNoteMarksCompact(noteIndex);
    DrawSlursCompact(noteIndex);
  }
  DrawBarLines(noteIndex);
  DrawSongSyllablesCompact(noteIndex);
  DrawChordSymbols(chordIndex);
  DrawChordAccents(chordIndex);
  // The count-off conductor stands left of the axis.
  DrawExercisePartBands(ScoreStartX - kConductingMascotWidth, ScoreStartX);
  DrawSongScorePanel();
}

void DrawSongTitles() {
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(TextFont, LimitText("Title:   " + SongTitle), ScoreStartX + 50, 750);
  DrawBitmapText(TextFont, LimitText("Music: " + SongComposer), ScoreStartX + 450, 750);
  DrawBitmapText(TextFont, LimitText("Text : " + SongSource), ScoreStartX + 450, 730);
  glColor4f(0.5f, 0.5f, 0.1f, 0.4f);
  glBegin(GL_LINES);
  glVertex3d(ScoreStartX - 5, 725, -6);
  glVertex3d(980, 725, -6);
  glEnd();
}

void DrawSongTempo() {
  glColor4f(0, 0, 0, 0.4f);
  DrawBitmapText(TextFont, "Tempo = " + std::to_string(LessonOptionsCells.Tempo), 10, 610);
}

void DrawSongScorePanel() {
  SetTextColour(kHeadingGreen, 0.4f);
  DrawBitmapText(TextFont, "Scores:", 10, 750);
  glBegin(GL_LINE_STRIP);
  glVertex3d(5, 745, -6);
  glVertex3d(ScoreStartX - 10, 745, -6);
  glVertex3d(ScoreStartX - 10, 667, -6);
  glVertex3d(5, 667, -6);
  glVertex3d(5, 745, -6);
  glEnd();
  glColor4f(0, 0, 0, 0.4f);
  struct Counter {
    int32_t y;
    const char* label;
    const int32_t* value;
  };
  // The rows run from 730 down to 670 in steps of 20, which keeps them within the frame drawn
  // above from 745 to 667; a fifth row would fall below it.
  const Counter counters[] = {{730, "On Beat  = ", &RhythmPoints},
                              {710, "Note ok  = ", &NoteOkPoints},
                              {690, "Loudness = ", &LoudnessPoints},
                              {670, "PitchHit = ", &PitchPoints}};
  for (const Counter& c : counters) DrawBitmapText(TextFont, c.label + std::to_string(*c.value), 10, c.y);
}
