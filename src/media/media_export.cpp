// Index: option reading; rendering with FluidSynth; the AIFF writer;
// progress; RunQtExport.
#include "media/media_export.h"

#include <GL/gl.h>
#include <GL/freeglut.h>
#include <fluidsynth.h>
#include <glib.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/text.h"
#include "platform/media_layer.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "core/glut_guard.h"
#include "core/stop.h"

// Null unless somebody sets it, so ExportProgress tests it before each call. It is called ahead of
// the drawing, and so also hears the progress when there is no window.
void (*ExportProgressObserver)(int32_t percent) = nullptr;

// ---- option reading --------------------------------------------------------

int32_t FindExportArgument(int32_t count, const std::vector<std::string>& arguments, int32_t limit,
                           const std::string& name, int32_t* intValue, std::string* textValue) {
  // After these two cuts an index below count is inside the vector, which the loops below rely on.
  if (count > limit) count = limit;
  if (count > static_cast<int32_t>(arguments.size())) count = static_cast<int32_t>(arguments.size());
  std::string value;
  bool found = false;
  int32_t n = 0;
  // A name of digits other than zero picks a positional argument, anything else an option. With
  // {"./qt_toolsp", "--replacefile", in, out} the name "1" gives in at index 2 and "2" gives out
  // at index 3: index 0 is the program, and what begins with '-' is not counted.
  const bool numeric = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
  if (numeric) n = std::atoi(name.c_str());
  if (numeric && n != 0) {
    int32_t seen = 0;
    for (int32_t i = 1; i < count && !found; ++i) {
      // An empty argument is still counted, so an empty input path does not make the output path
      // the first one.
      if (!arguments[i].empty() && arguments[i][0] == '-') continue;
      if (++seen == n) {
        value = arguments[i];
        found = true;
      }
    }
  } else {
    const std::string pattern = "--" + name;
    for (int32_t i = 1; i < count && !found; ++i) {
      if (arguments[i].compare(0, pattern.size(), pattern) != 0) continue;
      const std::string rest = arguments[i].substr(pattern.size());
      // "--verbosity=2" gives "2"; a bare "--replacefile" gives "1", so a plain switch reads as
      // the number 1.
      value = !rest.empty() && rest[0] == '=' ? rest.substr(1) : "1";
      found = true;
    }
  }
  // Nothing is stored for an argument not found. ParseExportOptions depends on it: its defaults
  // are set first and must survive.
  if (!found) return 0;
  if (intValue != nullptr) {
    *intValue = 0;
    // A value that does not begin with a number leaves the 0 stored just before.
    std::sscanf(value.c_str(), "%d", intValue);
  }
  if (textValue != nullptr) *textValue = value;
  return 1;
}

std::string FileNameExtension(const std::string& path) {
  // The last dot counts: "a.b.mid" gives "mid". No dot and a dot at the very end both give an
  // empty text.
  const std::size_t dot = path.find_last_of('.');
  return dot == std::string::npos ? std::string() : path.substr(dot + 1);
}

// Folds the letters A to Z alone, so the answer does not depend on the locale. The sizes are
// compared first, which keeps b[i] in range.
int32_t SameTextIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return 0;
  }
  return 1;
}

// Reads both paths, so they must be filled in before. Only an output of aif or aiff with an input
// of mid gives the pair AIFF and musi, the one RunQtExport goes on with.
void ExporterTypeForExtension(ExportOptions& options) {
  // This pair stays for an extension not listed below; dv replaces only its first half.
  options.ExporterSubtype = MakeFourCharCode("MooV");
  options.ExporterManufacturer = MakeFourCharCode("appl");
  const std::string out = FileNameExtension(options.OutputPath);
  const std::string in = FileNameExtension(options.InputPath);
  if (SameTextIgnoringCase(out, "aif") || SameTextIgnoringCase(out, "aiff")) {
    options.ExporterSubtype = MakeFourCharCode("AIFF");
    options.ExporterManufacturer = SameTextIgnoringCase(in, "mid") ? MakeFourCharCode("musi") : MakeFourCharCode("soun");
  } else if (SameTextIgnoringCase(out, "dv")) {
    options.ExporterSubtype = MakeFourCharCode("dvc!");
  } else if (SameTextIgnoringCase(out, "wav")) {
    options.ExporterSubtype = MakeFourCharCode("WAVE");
    options.ExporterManufacturer = MakeFourCharCode("soun");
  } else if (SameTextIgnoringCase(out, "mp2")) {
    options.ExporterSubtype = MakeFourCharCode("MPEG");
    options.ExporterManufacturer = 0;
  } else if (SameTextIgnoringCase(out, "mp3")) {
    options.ExporterSubtype = MakeFourCharCode("mp3 ");
    options.ExporterManufacturer = MakeFourCharCode("PYEh");
  }
}

int32_t ParseExportOptions(int32_t count, const std::vector<std::string>& arguments, int32_t limit,
                           ExportOptions& options) {
  // Everything is gathered in a local, so a return of -1 leaves the caller's options as they were.
  ExportOptions o;
  const bool haveInput = FindExportArgument(count, arguments, limit, "1", nullptr, &o.InputPath) != 0;
  const bool haveOutput = FindExportArgument(count, arguments, limit, "2", nullptr, &o.OutputPath) != 0;
  if (haveInput && !haveOutput) return -1;
  ExporterTypeForExtension(o);
  o.Verbosity = 1;
  FindExportArgument(count, arguments, limit, "verbosity", &o.Verbosity, nullptr);
  FindExportArgument(count, arguments, limit, "replacefile", &o.ReplaceFile, nullptr);
  o.AudioSampleRate = 44100;
  o.AudioSampleSize = 16;
  o.AudioChannels = 2;
  options = o;
  return 0;
}

// ---- rendering ---------------------------------------------------------------

namespace {
void QuietFluidLog(int, const char*, void*) {}

// The library's first complaint while it loads a SoundFont: it goes into the
// account of the stop instead of onto the terminal beside it.
std::string SoundFontComplaint;
void KeepFluidComplaint(int, const char* message, void*) {
  if (SoundFontComplaint.empty() && message != nullptr) SoundFontComplaint = message;
}
// The instrument-file library FluidSynth tries next says only that its own
// assertions failed.
void QuietGlibLog(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// One synthesizer for the run: loading the SoundFont takes far longer than
// rendering an accompaniment, so it is loaded by the first conversion and
// kept. Each conversion starts from a full reset of the synthesizer.
struct Synth {
  fluid_settings_t* settings = nullptr;
  fluid_synth_t* synth = nullptr;
  std::string soundFont;
};
Synth* RunSynth = nullptr;
int32_t soundFontLoads = 0;

// Returns the kept synthesizer, or null when no SoundFont is found or it does not load. A failure
// is not remembered: the next call tries again. The synthesizer stays owned by RunSynth, and
// callers must not delete it.
fluid_synth_t* SharedSynth() {
  const std::string soundFont = FindSoundFont();
  if (soundFont.empty()) return nullptr;
  // The path is what is compared; a file changed under the same path is not loaded again.
  if (RunSynth != nullptr && RunSynth->soundFont == soundFont) return RunSynth->synth;
  // The old synthesizer goes before the new one is made, so after a failed load there is none at
  // all, rather than one with the wrong SoundFont.
  ReleaseAccompanimentSynth();
  // The log functions hold for the whole process. These two levels stay quiet from here on, while
  // the error level is put back after the load.
  fluid_set_log_function(FLUID_WARN, QuietFluidLog, nullptr);
  fluid_set_log_function(FLUID_INFO, QuietFluidLog, nullptr);
  auto* s = new Synth;
  s->soundFont = soundFont;
  s->settings = new_fluid_settings();
  if (s->settings != nullptr) {
    fluid_settings_setnum(s->settings, "synth.sample-rate", 44100.0);
    // Keeps the samples from being locked into physical memory, which a rendering without a
    // real-time deadline does not need.
    fluid_settings_setint(s->settings, "synth.lock-memory", 0);
    // The library's default gain of 0.2 leaves an accompaniment far below the
    // level of the program's other sounds.
    fluid_settings_setnum(s->settings, "synth.gain", 0.6);
    // Offline: the player's clock is the number of rendered samples.
    fluid_settings_setstr(s->settings, "player.timing-source", "sample");
    s->synth = new_fluid_synth(s->settings);
  }
  // A complaint from an earlier load must not be taken for one about this SoundFont.
  SoundFontComplaint.clear();
  const fluid_log_function_t errors = fluid_set_log_function(FLUID_ERR, KeepFluidComplaint, nullptr);
  const guint glibLog = g_log_set_handler(
      nullptr, static_cast<GLogLevelFlags>(G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING), QuietGlibLog, nullptr);
  // The first test keeps the load from running on a null synthesizer. The last argument has the
  // channels' presets assigned anew from the loaded SoundFont.
  const bool loaded = s->synth != nullptr && fluid_synth_sfload(s->synth, soundFont.c_str(), 1) != FLUID_FAILED;
  g_log_remove_handler(nullptr, glibLog);
  fluid_set_log_function(FLUID_ERR, errors, nullptr);
  if (!loaded) {
    // The synthesizer goes before the settings it was made from. Each is tested by itself, because
    // the settings may exist without a synthesizer.
    if (s->synth != nullptr) delete_fluid_synth(s->synth);
    if (s->settings != nullptr) delete_fluid_settings(s->settings);
    delete s;
    return nullptr;
  }
  ++soundFontLoads;
  RunSynth = s;
  return s->synth;
}

// Deletes the player on every way out of RenderMidiToFrames. The synthesizer it plays on outlives
// it.
struct Player {
  fluid_player_t* player = nullptr;
  ~Player() {
    if (player != nullptr) delete_fluid_player(player);
  }
};
}  // namespace

// Does nothing when there is no synthesizer, so it may be called repeatedly. RunSynth is set only
// after a successful load, so neither pointer is null here. A pointer got earlier from SharedSynth
// is invalid afterwards.
void ReleaseAccompanimentSynth() {
  if (RunSynth == nullptr) return;
  delete_fluid_synth(RunSynth->synth);
  delete_fluid_settings(RunSynth->settings);
  delete RunSynth;
  RunSynth = nullptr;
}

int32_t AccompanimentSoundFontLoads() { return soundFontLoads; }

bool RenderMidiToFrames(const std::string& midiPath, std::vector<int16_t>& frames) {
  // On a return of false the frames may hold part of a rendering; they are meant for use only
  // after true.
  frames.clear();
  fluid_synth_t* synth = SharedSynth();
  if (synth == nullptr) return false;
  // Nothing of the last conversion may sound into this one: its notes are cut,
  // programs and controllers reset, and what still rings in the reverb and
  // chorus (a reset leaves it) is played out into nothing until it is below
  // the last bit.
  if (fluid_synth_all_sounds_off(synth, -1) != FLUID_OK || fluid_synth_system_reset(synth) != FLUID_OK) return false;
  {
    constexpr int kBlock = 512;
    int16_t block[2 * kBlock];
    int quietBlocks = 0;
    // Eight quiet blocks in a row, 4096 frames or about 93 ms, end the wait; a louder one starts
    // the count again. The upper bound, 2583 blocks or about 30 seconds of sound, ends it when the
    // tail never gets quiet.
    for (int n = 0; n < 44100 * 30 / kBlock && quietBlocks < 8; ++n) {
      // Both channels go into the same buffer, left from index 0 and right from index 1, each in
      // steps of 2. That gives interleaved stereo.
      if (fluid_synth_write_s16(synth, kBlock, block, 0, 2, block, 1, 2) != FLUID_OK) return false;
      int peak = 0;
      // The negation is done as int: -32768 becomes 32768, which an int16_t could not hold.
      for (int16_t v : block) peak = std::max(peak, v < 0 ? -v : static_cast<int>(v));
      quietBlocks = peak <= 2 ? quietBlocks + 1 : 0;
    }
  }
  Player s;
  s.player = new_fluid_player(synth);
  if (s.player == nullptr || fluid_player_add(s.player, midiPath.c_str()) != FLUID_OK) return false;
  if (fluid_player_play(s.player) != FLUID_OK) return false;
  constexpr int kBlock = 512;
  int16_t block[2 * kBlock];
  // Below any real percentage, so that the first one is reported even if it is 0.
  int32_t lastPercent = -1;
  // A MIDI file of more than an hour is not an accompaniment.
  constexpr std::size_t kMaxFrames = std::size_t{44100} * 3600;
  // The movie of a MIDI file lasts to its last tick; the release of the last
  // notes after it is not part of the rendering.
  int total = 0;
  bool rendered = true;
  for (;;) {
    // Read anew each round. While it is 0 the length is not known, and neither the test for the
    // last tick nor the progress may use it.
    total = fluid_player_get_total_ticks(s.player);
    if (fluid_player_get_status(s.player) != FLUID_PLAYER_PLAYING) break;
    // Tested once a block, so the rendered length is a whole number of 512-frame blocks.
    if (total > 0 && fluid_player_get_current_tick(s.player) >= total) break;
    // The vector counts samples, two to a frame, hence the halving before the comparison with the
    // limit.
    if (fluid_synth_write_s16(synth, kBlock, block, 0, 2, block, 1, 2) != FLUID_OK || frames.size() / 2 > kMaxFrames) {
      rendered = false;
      break;
    }
    frames.insert(frames.end(), block, block + 2 * kBlock);
    const int tick = fluid_player_get_current_tick(s.player);
    if (total > 0) {
      // Tick 480 of 960 gives 0.5, fixed 32768 and percent 50. The rounding is the same as in
      // ExportProgress, so the value compared here is the one reported there.
      const double fraction = tick >= total ? 1.0 : static_cast<double>(tick) / total;
      const int32_t fixed = static_cast<int32_t>(fraction * 65536.0);
      const int32_t percent = static_cast<int32_t>(fixed * 100.0 / 65536.0 + 0.5);
      // A block is under 12 ms of sound. Reporting only changes spares a redraw and a buffer swap
      // for each.
      if (percent != lastPercent) {
        lastPercent = percent;
        ExportProgress(nullptr, 0, 0, fixed, nullptr);
      }
    }
  }
  // With a total still at 0, only a player that says it is done counts as finished.
  const bool finished = total > 0 || fluid_player_get_status(s.player) == FLUID_PLAYER_DONE;
  // The player goes before the synthesizer is used again; its notes are cut.
  fluid_player_stop(s.player);
  if (!rendered || !finished) return false;
  // The loop can end before a block reaches the last tick, so 100 is reported here unless it
  // already was.
  if (lastPercent != 100) ExportProgress(nullptr, 0, 0, 65536, nullptr);
  return true;
}

// The variable's setting and the SoundFont's presence choose the text. An empty variable counts as
// unset, and only a SoundFont that was found can be called damaged.
std::string SoundFontAccount(const std::string& soundFont, const std::string& complaint) {
  const char* chosen = std::getenv("SONOPTRA_SOUNDFONT");
  const bool own = chosen != nullptr && *chosen != 0;
  std::string account = "Sonoptra stopped: ";
  if (soundFont.empty()) {
    account += own ? std::string("the SoundFont ") + chosen + " named by SONOPTRA_SOUNDFONT cannot be read"
                   : std::string("no General MIDI SoundFont can be read");
  } else {
    account += "the SoundFont " + soundFont + " is damaged: FluidSynth cannot load it";
    if (!complaint.empty()) account += " (" + complaint + ")";
  }
  account += ", so the accompaniment cannot be made.\n";
  if (own) {
    account += "Set SONOPTRA_SOUNDFONT to a General MIDI SoundFont file that loads, or unset it to use Debian's, "
               "and start the program again.\n";
  } else {
    // The file's name tells which package to reinstall. An empty path, none having been found,
    // leads to fluid-soundfont-gm.
    const bool timidity = soundFont.find("TimGM6mb") != std::string::npos;
    const std::string package = timidity ? "timgm6mb-soundfont" : "fluid-soundfont-gm";
    account += "Install the Debian package " + package + " again (apt-get install --reinstall " + package +
               "), or set SONOPTRA_SOUNDFONT to another General MIDI SoundFont file, and start the program "
               "again.\n";
  }
  return account;
}

// ---- the AIFF writer ---------------------------------------------------------

namespace {
// AIFF numbers are big-endian, so the highest byte goes first: 0x0000AC44 becomes 00 00 AC 44.
void Put32(std::string& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>(v >> s));
}
void Put16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>(v >> 8));
  b.push_back(static_cast<char>(v));
}
// 44,100 as an 80-bit extended real: exponent 16383 + 15, mantissa 0xAC44 << 48.
void PutRate44100(std::string& b) {
  // 0x400E is 16398, that is 16383 + 15, as 44,100 lies between 2^15 and 2^16. This format stores
  // the leading 1 of the mantissa, so 0xAC44 stands at its top unchanged.
  Put16(b, 0x400E);
  Put32(b, 0xAC440000u);
  Put32(b, 0);
}
}  // namespace

std::string BuildAiffFile(const std::vector<int16_t>& frames) {
  // Whole frames only: a single sample left over at the end is not written.
  const uint32_t frameCount = static_cast<uint32_t>(frames.size() / 2);
  const uint32_t dataBytes = frameCount * 4;
  std::string b;
  // 12 bytes of FORM header with its type, 26 of COMM and 16 of SSND before the samples, so one
  // frame makes a file of 58 bytes.
  b.reserve(54 + dataBytes);
  b += "FORM";
  // A chunk's length leaves out its own 8 bytes of name and length: 50 for the file of 58 bytes.
  Put32(b, 4 + 26 + 16 + dataBytes);
  b += "AIFF";
  b += "COMM";
  // Channels 2, frame count 4, sample size 2 and rate 10 bytes.
  Put32(b, 18);
  Put16(b, 2);
  Put32(b, frameCount);
  Put16(b, 16);
  PutRate44100(b);
  b += "SSND";
  // The 8 are the offset and block size written next, both 0. Frames of 4 bytes keep the chunk
  // even, so no padding byte is needed.
  Put32(b, 8 + dataBytes);
  Put32(b, 0);
  Put32(b, 0);
  for (std::size_t i = 0; i < std::size_t{frameCount} * 2; ++i) Put16(b, static_cast<uint16_t>(frames[i]));
  return b;
}

// ---- progress ----------------------------------------------------------------

int32_t ExportProgress(void*, int32_t, int32_t, int32_t percentDone, void*) {
  // 65536 is the whole, so 32768 gives 50; the added 0.5 rounds to the nearest percent.
  const int32_t percent = static_cast<int32_t>(percentDone * 100.0 / 65536.0 + 0.5);
  if (ExportProgressObserver != nullptr) ExportProgressObserver(percent);
  ShowRecalculatingMessage(percent, 100);
  return 0;
}

void ShowRecalculatingMessage(int32_t done, int32_t total) {
  // Keeps the division for the bar's width away from zero.
  if (total < 1) return;
  // Without a window (the data builder, tests) there is nothing to draw on.
  if (SafeGlutGet(GLUT_INIT_STATE) == 0 || !ProgramWindowExists()) return;
  // Black: otherwise the text would take the colour the bar below left.
  glColor4f(0.0f, 0.0f, 0.0f, 0.4f);
  DrawBitmapText(2, "Please wait while I recalculate the pitches and times", 465, 42);
  glColor4f(0.5f, 0.0f, 0.3f, 0.9f);
  glBegin(GL_QUADS);
  glVertex3f(465, 12, -9);
  glVertex3f(865, 12, -9);
  glVertex3f(865, 32, -9);
  glVertex3f(465, 32, -9);
  glEnd();
  // The full bar is 400 wide: 50 of 100 ends at 665. The value is not limited, so done must lie
  // within 0 and total.
  const float right = 465.0f + static_cast<float>(done) / static_cast<float>(total) * 400.0f;
  glColor4f(1.0f, 0.0f, 0.3f, 0.9f);
  glBegin(GL_QUADS);
  glVertex3f(465, 12, -6);
  glVertex3f(right, 12, -6);
  glVertex3f(right, 32, -6);
  glVertex3f(465, 32, -6);
  glEnd();
  glFlush();
  SafeGlutSwapBuffers();
}

// ---- RunQtExport -------------------------------------------------------------

void RunQtExport(const std::string& inputPath, const std::string& outputPath) {
  // The switch begins with '-', so the two paths remain positional arguments 1 and 2. Each is cut
  // to 2047 bytes.
  const std::vector<std::string> arguments = {"./qt_toolsp", "--replacefile", inputPath.substr(0, 2047),
                                              outputPath.substr(0, 2047)};
  const int32_t count = 4;
  if (count == 1 || FindExportArgument(count, arguments, 20, "help", nullptr, nullptr)) StopProgram(0, kStopExportHelp);
  if (FindExportArgument(count, arguments, 20, "man", nullptr, nullptr)) StopProgram(0, kStopExportMan);
  if (FindExportArgument(count, arguments, 20, "version", nullptr, nullptr)) StopProgram(0, kStopExportVersion);
  ExportOptions options;
  ParseExportOptions(count, arguments, 20, options);
  // The one exporter of this platform: a MIDI file rendered to AIFF.
  if (options.ExporterSubtype != MakeFourCharCode("AIFF") || options.ExporterManufacturer != MakeFourCharCode("musi"))
    StopProgram(0, kStopExportNoExporter);
  const std::string input = ResolvePath(options.InputPath);
  if (!FileExists(input) || fluid_is_midifile(input.c_str()) == 0) StopOnUnreadableFile(0, kStopExportNoMovie, input);
  // Asked for here, before the rendering, so that a SoundFont problem gets its own account and not
  // the general failure. RenderMidiToFrames then uses the same synthesizer without loading again.
  if (SharedSynth() == nullptr) {
    const std::string soundFont = FindSoundFont();
    // With no SoundFont found, SharedSynth returns before it clears the complaint, so the text
    // could be an older one and is left out.
    StopWithAccount(0, kStopExportSoundFont, SoundFontAccount(soundFont, soundFont.empty() ? "" : SoundFontComplaint));
  }
  std::vector<int16_t> frames;
  if (!RenderMidiToFrames(input, frames)) StopProgram(0, kStopExportFailed);
  const std::string aiff = BuildAiffFile(frames);
  if (!WriteFileAtomically(options.OutputPath, aiff.data(), aiff.size()))
    StopOnUnwritableFile(0, kStopExportWrite, ResolvePath(options.OutputPath), errno);
}
