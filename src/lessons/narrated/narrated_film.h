// The pieces the two narrated lessons share: the film clock's tick grid, the
// image sets loaded one texture per frame, the narrator clips, the opening
// song, the loading bar, the mascot with its poses and speaking mouths, and
// the speech bubbles.
//
// Index: clock; image sets; narrator clips and song; the film's clip and its
// clock; mascot; bubbles and bars.
//
// The frame counter itself with its hold rule is LessonFrameCounter
// (core/screens.h): Set shows the set frame on the next drawn call, Advance
// clears the hold or counts on.
#pragma once
#include <AL/al.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "media/sound.h"

// --- clock ------------------------------------------------------------------------------

// Starts the timer's 46.44 ms grid again at this moment, so that the ticks do
// not hurry to catch up with time spent loading.
void RestartTickGrid();
// A loading step that would wait for the workers is not taken yet within a
// tick: the next tick comes in a few ms to try again, and the screen shows
// what it showed.
void RetryLoadingStepSoon();
// The length of the sound in an OpenAL buffer, in ms (0 for an empty one).
double ClipLengthMs(ALuint buffer);

// --- image sets -------------------------------------------------------------------------

struct TextureSize {
  int32_t width;
  int32_t height;
};

struct NarratedImageSet;

// The pack reading and texture deletion the image sets use; tests put a fake in.
struct NarratedPackReader {
  void (*open)(const std::string& path);
  uint32_t (*load)(int32_t width, int32_t height, int32_t wrap);
  void (*close)();
  void (*deleteTexture)(uint32_t name);
  // Starts reading the opened set's pictures ahead (none: read as loaded);
  // mipmapped as load makes them, else as loadAtOwnSize does; the pictures
  // the set's lesson never draws are read past.
  void (*readAhead)(const std::string& path, const NarratedImageSet& set, bool mipmapped) = nullptr;
  // The next picture as a texture of one level without its clear margins,
  // for a picture never drawn smaller than it is (none: load serves).
  uint32_t (*loadAtOwnSize)(int32_t width, int32_t height, int32_t wrap) = nullptr;
  // Reads past the next picture without making a texture of it (none: the
  // picture is loaded all the same).
  void (*skip)(int32_t width, int32_t height) = nullptr;
  // Whether the next picture can be loaded or skipped without waiting for
  // the read-ahead (none: always).
  bool (*pictureReady)() = nullptr;
};
extern NarratedPackReader NarratedPacks;
// The reader on the real texture packs and OpenGL.
NarratedPackReader RealNarratedPackReader();

// One texture pack "images.prod/Images" + number with its texture names.
struct NarratedImageSet {
  int32_t packNumber = 0;
  std::span<const TextureSize> sizes;  // one per texture, in file order
  // The step that completes the set returns this (most sets true; a few of
  // the introduction's report completion one call later).
  bool completingStepReports = true;
  // A step after the last texture that reads nothing and closes the pack
  // (0: the last texture's step closes it).
  int32_t closingStep = 0;
  // Every picture is drawn at its own size (or not at all), blended or alpha
  // tested, by FillTexturedRect: no mipmap levels, whose making costs more
  // than the picture's upload, and no clear margins.
  bool drawnAtOwnSize = false;
  // The pictures (1-based) the lesson draws, in rising order; empty: all.
  // The others are read past and never held: a pack may carry pictures no
  // scene of this lesson shows.
  std::span<const int32_t> drawnPictures;
  std::vector<uint32_t> names;  // entry k = texture k (1-based); 0 = not loaded
  bool loaded = false;
  int32_t nextStep = 0;  // the step after the last one taken (0: none taken, or loaded)

  int32_t Count() const { return static_cast<int32_t>(sizes.size()); }
  bool Drawn(int32_t k) const {
    return drawnPictures.empty() || std::binary_search(drawnPictures.begin(), drawnPictures.end(), k);
  }
  uint32_t Texture(int32_t k) const {
    return k >= 1 && k < static_cast<int32_t>(names.size()) ? names[static_cast<std::size_t>(k)] : 0;
  }
};

// One loading step: step 0 opens the pack, step k reads texture k, the last
// step also closes the pack and sets the flag. True when the set was loaded
// already (nothing is read) or, for sets that report it, completed now.
bool LoadNarratedImageSetStep(NarratedImageSet& set, int32_t step);
// Loads a set that is not loaded in one call.
void LoadNarratedImageSetAtOnce(NarratedImageSet& set);
// For a frame that draws the sets from its start: true once they are all
// loaded. Within a tick, each call loads only the pictures the read-ahead
// has ready, and no more than a tick can afford; the frame returns without
// drawing while this is false, so the window keeps showing the frame before
// it and the tick stays short. Outside a tick the sets are loaded at once.
// The sets stay waited for until they are loaded or freed, whatever page
// the film turns to meanwhile, and are loaded before those of a later call.
bool NarratedImageSetsReady(std::span<NarratedImageSet* const> sets);
inline bool NarratedImageSetsReady(std::initializer_list<NarratedImageSet*> sets) {
  return NarratedImageSetsReady(std::span<NarratedImageSet* const>(sets.begin(), sets.size()));
}
// At the head of every film frame: true once no set is waited for. A page
// turned to while sets are still waited for is drawn only once they are
// loaded (the pages after a wait may draw from them), a little per tick,
// the window showing the page before meanwhile.
bool WaitedImageSetsReady();
// Whether the next loading step of the set whose pack is open can read its
// picture without waiting for the read-ahead (outside a tick, or with no
// set half loaded: true). A frame of a loading window that reads a picture
// is not drawn before, so that its tick never waits for the worker.
bool OpenImageSetStepReady();
// Deletes the textures the set holds (a set whose loading was cut short
// too), zeroes the names and clears the flag; nothing when it holds none.
void FreeNarratedImageSet(NarratedImageSet& set);

// Binds a picture; a texture name of 0 (a set drawn before it was loaded or
// after its release) ends the program with stop 77.
void BindNarratedTexture(uint32_t texture);
constexpr int32_t kStopUnloadedPicture = 77;

// --- narrator clips and the opening song --------------------------------------------------

// DataFolder + "Sounds/Purrlo" + phrase + ".ogg".
std::string NarratorClipPath(const std::string& phrase);

// What a film needs of its clips soon, besides the clips that follow the one
// it started last (the clip tables list the clips in the order the film
// plays them): the first clip of each page, for a page turn, and the clips
// it may start at any moment (answers, chimes, the few out of that order).
struct NarratorClipPlan {
  std::span<const int32_t> pageFirstClip;  // entry p: page p's first clip (0: none)
  std::span<const int32_t> anyTime;
  int32_t ahead = 16;          // clips held after the last one started
  int32_t behind = 3;          // and before it
  int32_t pageAhead = 8;       // clips held from a neighbouring page's first
  // The stop of a clip that cannot be decoded (null: the loader's own).
  int32_t (*failStop)(int32_t clip) = nullptr;
};

struct NarratorClips {
  std::vector<std::string> paths;  // entry k (1..count) the clip file of phrase k
  std::vector<ALuint> buffers;     // count + 2 names: entry k holds clip k, 0 and count + 1 stay empty
  bool buffersMade = false;
  // The clips are decoded a little before the film starts them, on the
  // prefetch's workers, and emptied once the film has moved away from them,
  // so that a lesson never holds all its narration at once.
  const NarratorClipPlan* plan = nullptr;
  std::vector<uint8_t> held;  // per clip: kClipNotHeld, kClipAsked or kClipBuffered
  int32_t page = 1;
  int32_t anchor = 0;             // the last clip of the film's order started (or a page's first - 1)
  int32_t decodedWhenStarted = 0; // clips that were not ready when the film started them
};
constexpr uint8_t kClipNotHeld = 0, kClipAsked = 1, kClipBuffered = 2;

// Fills entries 1.. of the paths from the phrase table (entry 0 unused).
void BuildNarratorClipPaths(NarratorClips& clips, std::span<const char* const> phrases);
// Makes bufferCount OpenAL buffer names at once (stop on an OpenAL error);
// the clips already asked of the workers go into them.
void MakeNarratorClipBuffers(NarratorClips& clips, int32_t bufferCount, int32_t stop);
// Whether the clips first..last that LoadNarratorClipBatch takes from the
// workers are decoded and buffered, so that taking them waits for nothing
// (outside a tick, where the taking may wait: true).
bool NarratorClipBatchReady(const NarratorClips& clips, int32_t first, int32_t last);
// Loads the clips first..last that the film needs first into their buffers
// (taking them from the running prefetch); a clip the loader refuses ends
// the program with the loader's stop for an unreadable Ogg file.
void LoadNarratorClipBatch(NarratorClips& clips, int32_t first, int32_t last, int32_t stop);
// Clip k started by the scene of frame `frame` (StartFilmClip); a clip not
// decoded yet is waited for or decoded here. The clips held follow it.
void PlayNarratorClip(NarratorClips& clips, int32_t k, int32_t frame);

// The clips the film may need soon: the plan's, around the anchor and the
// first clips of the page and its neighbours. All of them without a plan.
std::vector<bool> WantedNarratorClips(const NarratorClips& clips);
// A page starts: the clips held move to it.
void SetNarratorClipPage(NarratorClips& clips, int32_t page);
// Once a film frame: clips the workers finished are taken, the wanted ones
// not held are asked of them, and the buffers of the others emptied (not
// the one on the clip source).
void KeepNarratorClipsAhead(NarratorClips& clips);
// Clip k in its buffer before the film starts it: taken from the workers
// (waiting for them) or decoded here.
void ReadyNarratorClip(NarratorClips& clips, int32_t k);
// Buffers the decoded clip k (the stops of the loader) and marks it held.
void BufferNarratorClip(NarratorClips& clips, int32_t k, const DecodedOgg& decoded, int32_t failStop);
// The bytes of sound the clip buffers hold.
int64_t NarratorClipBytes(const NarratorClips& clips);

struct ClipReleaseStops {
  int32_t stopSource;
  int32_t detach;
  int32_t deleteBuffers;
};
// Stops the clip source, detaches its buffer and deletes the clip buffers
// when they exist. The flag is cleared with them, so that a second release
// (a Quit before the next loading made new ones) deletes nothing twice.
void ReleaseNarratorClips(NarratorClips& clips, const ClipReleaseStops& stops);

// Stops a source and detaches its buffer, each checked with its own stop.
void StopAndDetachSource(ALuint source, int32_t stopStop, int32_t detachStop);
// The song of a narrated lesson's loading: the song source is stopped and
// emptied, "Sounds/HeIsAJollyGoodFellow.ogg" decoded into the accompaniment
// buffer and started on the song source.
void StartLoadingSong(int32_t stopStop, int32_t detachStop, int32_t loadStop);
// Starts decoding the loading song and the clips the film needs first on
// worker threads (see media/ogg_prefetch.h), for the loading steps to take;
// the workers also fill the accompaniment's buffer with the song, so a
// source holding that buffer is stopped and lets go of it, and an
// accompaniment still loading into it is awaited (a step that calls this
// within a tick waits until AccompanimentLoadRunning is false).
void PrefetchNarratedSounds(NarratorClips& clips);
// Whether the loading song can be started without waiting: no
// accompaniment load is still at work (the song's source lets go of the
// accompaniment's buffer first) and the workers have decoded the song
// (outside a tick: true).
bool LoadingSongReady();

// --- the film's clip and its clock ----------------------------------------------------------

// The clip the scene of frame `frame` starts on the clip source (Sources[1]).
// A clip of the film that still sounds is never cut for it: the new clip
// waits and starts when that one ends, and the film waits with it. The same
// clip asked again by a second drawing of the same frame goes on sounding.
void StartFilmClip(ALuint buffer, int32_t frame);
// Stops the clip source and drops a clip waiting to start: a page change,
// a way out, or a scene that wants silence.
void StopFilmClip();
// The learner leaves the page (a page button, or the way out): what it set
// sounding stops with it, the film's clip and the voices, and a sound still
// held for its samples (media/sample_bank.h) is dropped, so that none of
// them is heard on the page or screen turned to.
void LeaveNarratedPage();
// At the head of a drawn film frame: a waiting clip starts once the one
// before it has ended.
void StartWaitingFilmClip();
// At the head of a film frame, after StartWaitingFilmClip, with the frame it
// would show: true when the timer's tick came before the mixer had played
// that frame's share of the sounding clip (a tick per frame from the clip's
// own frame), or, past the frame of a clip waiting for the sounding one,
// before the sounding clip had ended. The frame is then not drawn (the
// window keeps the frame on show, and the next frame is compared with it),
// and the next tick comes when the clip has played that far. A clip whose play position stands still for a
// second holds the film no longer; a display outside a tick is never held.
bool FilmFrameEarly(int32_t frame);
// Once a film frame is done, with the frame the next drawn call shows: while
// the film's clip sounds, the next tick comes when the clip's play position
// reaches that frame, so that after a stall the film catches up with its
// clip and never past it; while a clip waits, it comes when the sounding one
// ends. Other ticks keep the timer's grid.
void TimeFilmByClip(int32_t nextFrame);

// The film's own record of its clips, oldest first (the last 256): each
// clip it started, and where a stop or a new clip cut one still sounding.
// It is taken where the film acts, since a starved mixer reports a source's
// state and position late.
struct FilmClipRecord {
  ALuint buffer = 0;
  int32_t frame = 0;     // the frame whose scene asked for it
  int32_t startMs = 0;   // the clock when it started
  double lengthMs = 0;
  double cutAtMs = -1;   // its play position when cut; -1: not cut
};
std::span<const FilmClipRecord> FilmClipRecords();
void ClearFilmClipRecords();

// --- mascot -------------------------------------------------------------------------------

// The mascot's pictures of one lesson: Images27 (poses 0..4 as a body and
// four mouths each, pose 5 a single picture) and Images14 (bodies of poses 6
// and 7, the shared resting mouth).
struct MascotPictures {
  const NarratedImageSet* images27;
  const NarratedImageSet* images14;
};

// Stop numbers of one lesson's mascot routines.
struct MascotStops {
  int32_t restBase;       // one clip: + pose (0..4), + 5 pose 5 without rest 4, + 6/+7 poses 6/7, + 8 bad pose
  int32_t threeRestBase;  // three clips: + 3 * pose + the clip (0..2) whose rest code is bad
  int32_t threePose5Rest; // three clips, pose 5 with rest1 other than 4 (0: not checked)
  int32_t threeBadPose;   // three clips, pose outside 0..5
};

// What the mouth shows: a speaking mouth 1..4 of the six-frame cycle, or a
// rest code (0..3 the pose's mouth 1..4, 5 the shared resting mouth, 4 none).
struct MouthChoice {
  bool speaking;
  int32_t value;
};
// Mouth 1, 2, 3, 3, 2, 1 for the six frames of the cycle.
int32_t SpeakingMouth(int32_t frameInClip);
MouthChoice MascotMouth(int32_t frame, int32_t clipLength, int32_t restMouth);
MouthChoice MascotMouthThreeClips(int32_t frame, int32_t end1, int32_t rest1, int32_t start2, int32_t end2,
                                  int32_t rest2, int32_t start3, int32_t end3, int32_t rest3);

// One pose at the current origin: body at z -4, mouth at z -3 (190 x 210).
void DrawNarratedMascot(const MascotPictures& pictures, const MascotStops& stops, int32_t pose, int32_t frame,
                        int32_t clipLength, int32_t restMouth);
void DrawNarratedMascotThreeClips(const MascotPictures& pictures, const MascotStops& stops, int32_t pose,
                                  int32_t frame, int32_t end1, int32_t rest1, int32_t start2, int32_t end2,
                                  int32_t rest2, int32_t start3, int32_t end3, int32_t rest3);

// A mascot timeline: scene ranges from their first frame, each with a pose
// and either one talk length or up to three talk spans (from-to, counted
// from the range's first frame; the three-clip form).
struct MascotScene {
  int32_t first;
  int32_t pose;
  int32_t talk;  // frames of mouth movement; 0 silent
  int32_t spans[6] = {0, 0, 0, 0, 0, 0};  // start1 (0), end1, start2, end2, start3, end3
  bool threeClips = false;
};
struct MascotTimeline {
  std::span<const MascotScene> scenes;  // in frame order
  int32_t lastFrame;                    // the last range runs to here
  int32_t stop;                         // a frame outside first..lastFrame
};
// Index of the scene holding the frame, or -1 outside the timeline.
int32_t FindMascotScene(const MascotTimeline& timeline, int32_t frame);
// Draws the timeline's mascot at (x, y) for the frame (rest mouth 3).
void DrawMascotTimeline(const MascotPictures& pictures, const MascotStops& stops, const MascotTimeline& timeline,
                        double x, double y, int32_t frame);

// --- bubbles and bars ---------------------------------------------------------------------

// A white box from (x, y) of the given size with three blue text lines (none
// when line 1 is empty); the pointer hangs below the box at pointerX.
void DrawSpeechBubble(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pointerX, const std::string& line1,
                      const std::string& line2, const std::string& line3);
// The same with a 50-pixel pointer rising from the top edge.
void DrawSpeechBubbleTailUp(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pointerX,
                            const std::string& line1, const std::string& line2, const std::string& line3);
// The same with the pointer out of the right edge, pointerX down from the top.
void DrawSpeechBubbleTailRight(int32_t x, int32_t y, int32_t width, int32_t height, int32_t pointerX,
                               const std::string& line1, const std::string& line2, const std::string& line3);
// The box height for one to three lines: 30, 50 or 70.
constexpr int32_t BubbleHeight(int32_t lines) { return 10 + 20 * lines; }

// Where the bubbles drawn while a watch is set lie, in window pixels (the
// lessons draw them unmoved): each gives its box, then the box round its
// pointer. With hide set they are measured but not drawn, so the frame shows
// what they would stand on.
struct SpeechBubbleWatch {
  struct Box {
    int32_t x1, y1, x2, y2;  // x2 and y2 lie just outside
  };
  std::vector<Box> drawn;
  bool hide = false;
};
// Null ends the watch.
void WatchSpeechBubbles(SpeechBubbleWatch* watch);

// The loading bar: its frame 615..865 x 100..120 and the fill up to fraction 0..1.
void DrawNarratedLoadingBar(double fraction);
