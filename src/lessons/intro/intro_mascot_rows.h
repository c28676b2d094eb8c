// The rows of the introduction lesson's mascot timelines and the mascot's
// moves between its places.
//
// A timeline's rows follow the narrator clips: a row begins on the frame a
// clip starts and its mouth moves while the clip's words are heard, as
// measured from the clip itself, and rests between them. Rows a timeline
// gives by hand (a rest on another mouth, a pose of their own, stretches
// that follow a scene rather than a clip) stand instead of the measured row
// that starts on their frame or the frame before.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The stretches of a clip in which its words are heard, in frames from the
// clip's first frame (to: the first frame after); at most three.
struct IntroClipSpeech {
  int32_t count = 0;
  int32_t from[3] = {};
  int32_t to[3] = {};
};

// Frames of 46.44 ms whose RMS reaches a twentieth of the loudest frame's
// (and 1/1000 of full scale) are heard. Pauses shorter than this many frames
// belong to the speech around them; more than three stretches are joined
// over their shortest pauses.
constexpr int32_t kIntroSpeechPauseFrames = 8;
IntroClipSpeech MeasureIntroClipSpeech(const int16_t* samples, std::size_t count, int32_t channels, int32_t rate);

// One row: a talking row (length frames of talk, then the rest mouth; 0 is
// a silent row) or a three-clip row (frames counted from the row's first).
struct IntroMascotRow {
  int32_t first = 0;
  int32_t pose = 0;
  int32_t length = 0;
  int32_t rest = 3;
  bool threeClips = false;
  int32_t end1 = 0, rest1 = 3, start2 = 0, end2 = 0, rest2 = 3, start3 = 0, end3 = 0, rest3 = 3;
};

// A clip start of a timeline's scenes: clip > 0 starts that clip, -1 only
// stops the narrator (a silent row begins).
struct IntroClipStart {
  int32_t frame;
  int32_t clip;
};

// The rows of a timeline from its first frame: a silent row until the first
// clip, then one row per clip start with the clip's measured stretches, cut
// where the next row begins (speech[k] is clip k's measurement), in the pose
// the timeline has on the row's first frame; the given rows in place of the
// measured ones.
std::vector<IntroMascotRow> BuildIntroMascotRows(int32_t first, std::span<const IntroClipStart> clips,
                                                 std::span<const IntroMascotRow> given, int32_t (*pose)(int32_t),
                                                 std::span<const IntroClipSpeech> speech);
// The row that holds the frame (the last whose first frame is not after it).
const IntroMascotRow* IntroMascotRowAt(std::span<const IntroMascotRow> rows, int32_t frame);

// The mascot's places: from frame `from` it moves from where it stood to
// (x, y) in `frames` frames (0: it is there at once), each step rounded to
// the nearest pixel, halves to even.
struct IntroMascotMove {
  int32_t from;
  int32_t x, y;
  int32_t frames = 0;
};
struct IntroPlace {
  int32_t x, y;
};
// The place on a frame; before the first move, the first move's place.
IntroPlace IntroMascotPlace(std::span<const IntroMascotMove> moves, int32_t frame);
