// Export of the last take's recording as a WAV file: the 44-byte header of
// the program's WAV files and RecordingBuffer[0 .. RecordedSampleCount - 1]
// as 16-bit mono samples at 44,100 Hz (the take's 2048-sample lead first).
// The file is written whole to a temporary file and renamed over the name.
#pragma once
#include <cstdint>
#include <string>

// Writes the file and shows "File exported successfully to " and the path.
void ExportRecordingWav(const std::string& path);

// The export the replay offers: the save box chooses the file (opening in
// the working folder); a cancelled box writes nothing.
void ExportRecording(void (*pump)() = nullptr);  // pump: see ChooseWavSaveFile

constexpr int32_t kStopExportWavName = 9002;    // no file name, or its folder is missing
constexpr int32_t kStopExportWavWrite = 9003;   // the file could not be written and renamed
constexpr int32_t kStopExportWavLength = 9007;  // RecordedSampleCount outside the recording buffer
