#include "singing/wav_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "gui/hint_bar.h"
#include "gui/save_box.h"
#include "gui/text.h"
#include "platform/paths.h"
#include "core/program_cells.h"
#include "core/stop.h"
#include "media/aiff_to_wav.h"
#include "singing/capture.h"

namespace {

constexpr const char* kTempMark = ".sonoptra-tmp-";
constexpr std::size_t kTempMarkLength = 14;
constexpr std::size_t kTempRandomLength = 6;
constexpr const char kTempCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Characters of one alert line in the hint bar.
constexpr std::size_t kAlertLineChars = 93;

// Temporaries of an export that was killed before its rename; only names of
// the program's own pattern, and only plain files, are touched.
void RemoveStaleTemps(int folder) {
  ForEachFolderEntry(folder, [](int fd, const char* name, unsigned char) {
    if (!IsExportTempName(name)) return true;
    struct stat st;
    if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)) ::unlinkat(fd, name, 0);
    return true;
  });
}

std::string ReasonFor(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return "The disk is full: free some space or choose another folder";
    case EACCES:
    case EPERM:
    case EROFS: return "You may not write in this folder: choose another one";
    case EFBIG: return "The file would be too big here: choose another folder";
    case ENAMETOOLONG: return "This name is too long for the system";
    case ENOENT:
    case ENOTDIR: return "This folder does not exist";
    case EISDIR: return "This name is a folder";
    default: return std::string("The file could not be written (") + std::strerror(error) + ")";
  }
}

// "File exported successfully to " and the path, the path going on in the
// next lines when it does not fit in the first.
void ShowExported(const std::string& written) {
  const std::string lead = "File exported successfully to ";
  const std::string path = BitmapFontText(written);
  if (lead.size() + path.size() <= kAlertLineChars) {
    SetAlertLines(lead + path, "", "");
  } else if (path.size() <= 2 * kAlertLineChars) {
    SetAlertLines(lead, path.substr(0, kAlertLineChars), path.substr(std::min(path.size(), kAlertLineChars)));
  } else {
    // The folder's middle gives way; the name and the folder's start stay.
    const std::size_t tail = kAlertLineChars - 3;
    SetAlertLines(lead, path.substr(0, kAlertLineChars), "..." + path.substr(path.size() - tail));
  }
  AlertFollowUp = 0;
}

}  // namespace

std::string ExportTempName(const std::string& name) {
  static std::mt19937 random{std::random_device{}()};
  std::string suffix = kTempMark;
  for (std::size_t i = 0; i < kTempRandomLength; ++i)
    suffix += kTempCharacters[random() % (sizeof kTempCharacters - 1)];
  const std::size_t room = static_cast<std::size_t>(kFileNameLimit) - 1 - suffix.size();
  return "." + name.substr(0, room) + suffix;
}

bool IsExportTempName(const std::string& name) {
  const std::size_t tail = kTempMarkLength + kTempRandomLength;
  if (name.size() < 1 + tail || name[0] != '.') return false;
  if (name.compare(name.size() - tail, kTempMarkLength, kTempMark) != 0) return false;
  for (std::size_t i = name.size() - kTempRandomLength; i < name.size(); ++i)
    if (std::strchr(kTempCharacters, name[i]) == nullptr) return false;
  return true;
}

std::string ExportRecordingWav(const std::string& path) {
  const int32_t n = RecordedSampleCount;
  if (n < 0 || n > kRecordingBufferSamples) StopProgram(0, kStopExportWavLength);
  if (path.empty()) StopProgram(0, kStopExportWavName);
  // The folder is checked here, after the learner's confirmation, and the
  // file is written through that same open folder: a folder swapped for a
  // link meanwhile cannot lead the write into the data folder.
  const SaveFolder target = OpenSaveFolder(path, false);
  if (!target.Refusal.empty()) return target.Refusal;
  const int folder = target.Place.Folder.Fd();
  const std::string& name = target.Place.Name;
  if (name.empty() || name == "." || name == "..") return "This name is a folder";
  RemoveStaleTemps(folder);

  std::string bytes = WavFileHeader(static_cast<uint32_t>(n) * 2);
  bytes.reserve(bytes.size() + static_cast<std::size_t>(n) * 2);
  for (int32_t i = 0; i < n; ++i) {
    const auto s = static_cast<uint16_t>(RecordingBuffer[i]);
    bytes += static_cast<char>(s & 0xFF);
    bytes += static_cast<char>(s >> 8);
  }
  int error = EEXIST;
  for (int attempt = 0; attempt < 16 && error == EEXIST; ++attempt)
    error = WriteFileThroughTempAt(folder, name, ExportTempName(name), bytes.data(), bytes.size(), target.Mode);
  if (error != 0) return ReasonFor(error);
  ShowExported(path);
  return "";
}

void ExportRecording(void (*pump)()) {
  std::string path;
  ChooseWavSaveFile(WorkingFolder, path, pump);
  while (!path.empty()) {
    const std::string reason = ExportRecordingWav(path);
    if (reason.empty()) return;
    ReturnToSaveBox(reason, path, pump);
  }
}
