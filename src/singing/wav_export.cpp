#include "singing/wav_export.h"

#include "gui/hint_bar.h"
#include "gui/save_box.h"
#include "platform/paths.h"
#include "shell/startup.h"
#include "shell/stop.h"
#include "singing/aiff_to_wav.h"
#include "singing/capture.h"

void ExportRecordingWav(const std::string& path) {
  const int32_t n = RecordedSampleCount;
  if (n < 0 || n > kRecordingBufferSamples) StopProgram(0, kStopExportWavLength);
  if (path.empty() || !FolderOfFileExists(path)) StopProgram(0, kStopExportWavName);
  std::string bytes = WavFileHeader(static_cast<uint32_t>(n) * 2);
  bytes.reserve(bytes.size() + static_cast<std::size_t>(n) * 2);
  for (int32_t i = 0; i < n; ++i) {
    const auto s = static_cast<uint16_t>(RecordingBuffer[i]);
    bytes += static_cast<char>(s & 0xFF);
    bytes += static_cast<char>(s >> 8);
  }
  if (!WriteFileAtomically(path, bytes.data(), bytes.size())) StopProgram(0, kStopExportWavWrite);
  SetAlertLines("File exported successfully to " + path, "", "");
  AlertFollowUp = 0;
}

void ExportRecording(void (*pump)()) {
  std::string path;
  ChooseWavSaveFile(WorkingFolder, path, pump);
  if (!path.empty()) ExportRecordingWav(path);
}
