// The introduction lesson's rules that need no window: the topic table with
// its presets, which image sets each progress state releases and loads, the
// narrator clip table and its loading batches, the mascot's picture choice,
// the how-many-notes draw, the ratio slider, the delay slider and the
// reference-frequency field.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

constexpr int32_t kIntroTopicCount = 16;
constexpr int32_t kIntroClipCount = 456;         // table entries 1..456
constexpr int32_t kIntroClipBufferCount = 458;   // buffer names 0..457

// Stop numbers of the unit (7001 .. 7064).
constexpr int32_t kStopIntroFreeStop = 7001;
constexpr int32_t kStopIntroFreeSongDetach = 7002;
constexpr int32_t kStopIntroFreeClipDetach = 7003;
constexpr int32_t kStopIntroFreeClipDelete = 7004;
constexpr int32_t kStopIntroTopic = 7005;
constexpr int32_t kStopIntroQuitStop = 7006;
constexpr int32_t kStopIntroQuitDetach = 7007;
constexpr int32_t kStopIntroMascotPose = 7016;
constexpr int32_t kStopIntroThreeClipPose = 7033;
constexpr int32_t kStopIntroStillKind = 7035;
constexpr int32_t kStopIntroQuietKind = 7036;
constexpr int32_t kStopIntroUnnamedProgress = 7045;
constexpr int32_t kStopIntroPrepStop = 7046;
constexpr int32_t kStopIntroPrepDetach = 7047;
constexpr int32_t kStopIntroSong = 7048;
constexpr int32_t kStopIntroClipBuffers = 7049;
constexpr int32_t kStopIntroFirstClipBatch = 7050;  // .. 7058 by batch
constexpr int32_t kStopIntroPrepEndStop = 7060;
constexpr int32_t kStopIntroImageSet = 7038;        // a set number the lesson has no table for
constexpr int32_t kStopIntroHearingLabels = 7061;   // an ear-training play mode of 0: the labels,
constexpr int32_t kStopIntroHearingPicture = 7062;  // the picture
constexpr int32_t kStopIntroHearingString = 7063;   // and the first tone's string
constexpr int32_t kStopIntroUnbuiltProgress = 7064;
constexpr int32_t kStopIntroTexture = 77;

// What starting a topic does besides entering its state at its frame.
enum IntroPreset : int32_t {
  IntroPresetNone = 0,
  IntroPresetNewChord,      // the question draws a new chord
  IntroPresetNoteCount,     // NoOfSoundsAnswer := IntroNoteCount
  IntroPresetStringLength,  // StringLengthAnswer := 2
  IntroPresetRatios,        // all three RatioFound flags
  IntroPresetFrets,         // FretCountAnswer := 5
  IntroPresetBMajor,        // the three B major flags
};

struct IntroTopicStart {
  int32_t progress;    // the state entered; 0: the topic leaves the lesson
  int32_t startFrame;
  bool stopsSong;      // sources 1 and 4 are stopped (1 and 6 always are)
  bool question;       // IntroTopicPrepared is cleared
  int32_t preset;      // written first when the page buttons started the topic
  bool restartsClock;  // the tick grid starts again
};

// Entry t (1..16) of the topic table; entry 0 is unused.
extern const IntroTopicStart kIntroTopics[kIntroTopicCount + 1];

// The image sets a progress state (2..16) releases when it begins and the
// sets it loads (at once or through its loading windows).
struct IntroSetPlan {
  std::span<const int32_t> released;
  std::span<const int32_t> loaded;
};
IntroSetPlan IntroSetPlanOf(int32_t progress);
// Every set the topics load and free, in the order the ways out free them.
std::span<const int32_t> IntroTopicSets();

// The narrator clips: phrase k (1..456) of the file "Sounds/Purrlo" + phrase + ".ogg".
const char* IntroClipPhrase(int32_t k);
// The clips decoded by preparation frame 143 + b (b = 0..8): first .. last.
struct IntroClipBatch {
  int32_t first, last;
};
extern const IntroClipBatch kIntroClipBatches[9];

// The mascot pictures: (set, picture) with set 27 or 14, pictures 1-based.
struct IntroPictureRef {
  int32_t set = 0;
  int32_t index = 0;
};
struct IntroMascotChoice {
  bool drawBody = true;    // pose 5 has no separate body quad
  IntroPictureRef body;
  IntroPictureRef mouth;   // drawn at z -3 over the body (pose 5: the whole picture)
  int32_t stop = 0;        // non-zero: the arguments are impossible and the program ends
};
// One pose with one clip: speaking while frame < clipLength, else the rest mouth.
IntroMascotChoice ChooseIntroMascot(int32_t pose, int32_t frame, int32_t clipLength, int32_t restMouth);
// One pose with up to three clips (frames relative to the row).
IntroMascotChoice ChooseIntroMascotThreeClips(int32_t pose, int32_t frame, int32_t end1, int32_t rest1,
                                              int32_t start2, int32_t end2, int32_t rest2, int32_t start3,
                                              int32_t end3, int32_t rest3);

// The how-many-notes question's note count: a draw of 1 is drawn again
// twice, so one note comes with 1/64 and two to four with 21/64 each.
int32_t DrawIntroNoteCount(int32_t (*randomBelow)(int32_t));

// The ratio slider, from the knob's height above the slider's bottom (0..180).
double IntroRatioSliderHz(int32_t relY);
int32_t IntroRatioMarkerX(double hz);
inline int32_t IntroRatioMarkerY(int32_t relY) { return relY + 158; }
// The window (0..2) that holds a marker height, or -1.
int32_t IntroRatioWindow(int32_t markerY);

// The delay slider: 1500 ms at its left end, 0 at its right (220 pixels).
double IntroGapSliderMs(int32_t relX);

// The reference-frequency field: a whole number from 20 to 20000. Anything
// else (empty, blanks, other characters, out of range) is refused.
std::optional<int32_t> ParseIntroReferenceHz(const std::string& text);

// The name of a progress value as shown in ProgressName (empty: unnamed).
const char* IntroProgressName(int32_t progress);
