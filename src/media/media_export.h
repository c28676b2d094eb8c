// The media-layer export: renders a MIDI file into a 16-bit stereo 44,100 Hz
// AIFF file, driven like a small command-line export tool by an argument
// vector. On this platform the media layer is FluidSynth with the General
// MIDI SoundFont, rendering offline; the AIFF file (FORM, COMM, SSND) is
// written by the program itself and replaces an existing file whole.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

using FourCharCode = uint32_t;

constexpr FourCharCode MakeFourCharCode(const char (&t)[5]) {
  return (uint32_t(uint8_t(t[0])) << 24) | (uint32_t(uint8_t(t[1])) << 16) | (uint32_t(uint8_t(t[2])) << 8) |
         uint32_t(uint8_t(t[3]));
}

struct ExportOptions {
  std::string InputPath;
  std::string OutputPath;
  int32_t ReplaceFile = 0;
  int32_t Verbosity = 0;
  FourCharCode ExporterSubtype = 0;
  FourCharCode ExporterManufacturer = 0;
  double AudioSampleRate = 0;
  int16_t AudioSampleSize = 0;
  int16_t AudioChannels = 0;
  double DurationStart = 0;
  double DurationEnd = 0;
};

void RunQtExport(const std::string& inputPath, const std::string& outputPath);

// Option reading of the export tool (the part the program's export uses).
int32_t FindExportArgument(int32_t count, const std::vector<std::string>& arguments, int32_t limit,
                           const std::string& name, int32_t* intValue, std::string* textValue);
int32_t ParseExportOptions(int32_t count, const std::vector<std::string>& arguments, int32_t limit,
                           ExportOptions& options);
void ExporterTypeForExtension(ExportOptions& options);
std::string FileNameExtension(const std::string& path);
int32_t SameTextIgnoringCase(const std::string& a, const std::string& b);

// Progress of a running export: percentDone is 16.16 fixed point.
int32_t ExportProgress(void* movie, int32_t message, int32_t operation, int32_t percentDone, void* refcon);
// Draws the conversion's progress box over the current frame and shows it.
void ShowRecalculatingMessage(int32_t done, int32_t total);
// Called with each percentage the export reports (tests and the benchmark
// watch the progress through it).
extern void (*ExportProgressObserver)(int32_t percent);

// The rendered sound of a MIDI file as interleaved 16-bit stereo frames at
// 44,100 Hz; false when the file cannot be played.
bool RenderMidiToFrames(const std::string& midiPath, std::vector<int16_t>& frames);
// The synthesizer of the conversions is made, with its SoundFont loaded, by
// the first one and kept for the run (again only when the SoundFont found
// changes). The count of SoundFont loads so far, and the release of the
// synthesizer.
int32_t AccompanimentSoundFontLoads();
void ReleaseAccompanimentSynth();
// What a person reads when the SoundFont (empty: none was found) cannot be
// loaded: which file, the library's complaint, and what to do about it.
std::string SoundFontAccount(const std::string& soundFont, const std::string& complaint);
// The bytes of an AIFF file holding the frames (FORM, COMM, SSND).
std::string BuildAiffFile(const std::vector<int16_t>& frames);

constexpr int32_t kStopExportMan = 11751;
constexpr int32_t kStopExportVersion = 11752;
constexpr int32_t kStopExportHelp = 11753;
constexpr int32_t kStopExportWrite = 11779;    // the output cannot be written
constexpr int32_t kStopExportFailed = 11780;   // the rendering itself fails
constexpr int32_t kStopExportNoMovie = 11781;  // the input cannot be opened as a MIDI file
constexpr int32_t kStopExportSoundFont = 11782;  // no SoundFont, or one the synthesizer cannot load
constexpr int32_t kStopExportNoExporter = 14019;
