// Export of the last take's recording as a WAV file: the 44-byte header of
// the program's WAV files and RecordingBuffer[0 .. RecordedSampleCount - 1]
// as 16-bit mono samples at 44,100 Hz (the take's 2048-sample lead first).
//
// The file is written whole under a hidden temporary name in its folder,
// ".<name>.sonoptra-tmp-XXXXXX", and renamed over the name, so a killed
// export never leaves a short file under the learner's name; temporaries of
// an earlier killed export in that folder are removed at the next export.
// A file that cannot be written (a full disk, a folder the learner may not
// write) is a reason shown in the save box: the take stays and another name
// can be tried.
#pragma once
#include <cstdint>
#include <string>

// Writes the file at the full path the save box chose and shows "File
// exported successfully to " and the path. Returns "" when the file was
// written, else the reason it was not, for the save box.
std::string ExportRecordingWav(const std::string& path);

// The export the replay offers: the save box chooses the file (opening in
// the working folder); a cancelled box writes nothing; a failed write goes
// back to the box with its reason.
void ExportRecording(void (*pump)() = nullptr);  // pump: see ChooseWavSaveFile

// The hidden temporary name the export writes first, for a file name: it
// fits the system's limit of 255 bytes whatever the name's length.
std::string ExportTempName(const std::string& name);
// Whether a name in a folder is such a temporary name.
bool IsExportTempName(const std::string& name);

constexpr int32_t kStopExportWavName = 9002;    // no file name given to the writer
constexpr int32_t kStopExportWavLength = 9007;  // RecordedSampleCount outside the recording buffer
