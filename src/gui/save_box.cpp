#include "gui/save_box.h"

#include <GL/freeglut.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "gui/shapes.h"
#include "gui/text.h"
#include "gui/text_colours.h"
#include "platform/paths.h"
#include "platform/window.h"
#include "core/glut_guard.h"
#include "core/program_cells.h"

SaveBoxCells SaveBox;

namespace {

constexpr int32_t kBoxX1 = 162, kBoxX2 = 962, kBoxY1 = 300, kBoxY2 = 460;
constexpr int32_t kFieldX1 = 182, kFieldX2 = 942, kFieldY1 = 370, kFieldY2 = 392;
constexpr int32_t kCharWidth = 9;
// Characters of the path the field shows; a longer path scrolls with the caret.
constexpr int32_t kFieldChars = (kFieldX2 - kFieldX1 - 8) / kCharWidth;

enum class PathKind { Missing, File, Folder, Other };

PathKind KindIn(int folder, const std::string& name) {
  struct stat st {};
  if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return PathKind::Missing;
  if (S_ISDIR(st.st_mode)) return PathKind::Folder;
  return S_ISREG(st.st_mode) ? PathKind::File : PathKind::Other;
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string BaseFolder() { return !WorkingFolder.empty() ? WorkingFolder : CurrentFolder(); }

const char* const kDataFolderRefusal = "Recordings cannot be saved in the program's data folder";

// Why a folder could not be opened, for the learner.
std::string FolderRefusal(int error) {
  switch (error) {
    case ENOENT: return "This folder does not exist";
    case ENOTDIR: return "A part of this folder's path is a file, not a folder";
    case ELOOP: return "The links in this path lead round in a loop";
    case EACCES:
    case EPERM: return "You may not open this folder: choose another one";
    case ENAMETOOLONG: return "This name is too long for the system";
    default: return std::string("This folder cannot be opened (") + std::strerror(error) + ")";
  }
}

// Far more folders than the data folder holds; it bounds the walk should
// something huge be mounted inside it.
constexpr std::size_t kDataFolderLimit = 20000;

std::string DataFolderPath() { return !DataFolder.empty() ? DataFolder : AppDataRoot() + "/Quarvelt/Sonoptra/"; }

// The application-data folder the data folder lies in ("…/Quarvelt/").
std::string AppDataFolderPath() {
  std::string path = DataFolderPath();
  if (path.ends_with('/')) path.pop_back();
  return path.substr(0, path.find_last_of('/') + 1);
}

// Where the folder stands to a tree of folders, told by identity against
// the tree's folders as they are at this moment: a folder made in the tree
// and bind-mounted elsewhere a moment ago is known by its own identity,
// since a bind mount of a folder deep inside leads up past the tree's top.
// Unknown when the tree is there but cannot be examined.
FolderPlace PlaceToTree(int folder, const std::string& tree) {
  const std::vector<FolderIdentity> folders = FolderTreeIdentities(tree, kDataFolderLimit);
  // A tree that does not exist holds nothing.
  if (folders.empty() && errno != ENOENT && errno != ENOTDIR) return FolderPlace::Unknown;
  return PlaceOfFolder(folder, folders);
}

FolderPlace PlaceToDataFolder(int folder) { return PlaceToTree(folder, DataFolderPath()); }

// A folder that cannot be opened inside the data folder (one not made yet)
// is still the data folder's: the deepest part of its path that opens tells.
bool UnopenedFolderInDataFolder(const std::string& folder) {
  std::string part = folder;
  while (part.size() > 1) {
    part.pop_back();
    part.erase(part.find_last_of('/') + 1);
    if (part.empty()) return false;
    const OpenedFolder opened(::open(part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (opened.Fd() >= 0) return PlaceToDataFolder(opened.Fd()) == FolderPlace::Within;
  }
  return false;
}

bool IsProcFolder(int folder) {
  struct statfs fs {};
  return ::fstatfs(folder, &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// The path with ".wav" added when its name has no extension; empty when it
// names no file.
std::string WithExtension(const std::string& text) {
  const std::string name = NameOf(text);
  if (name.empty() || name == "." || name == "..") return {};
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? text + ".wav" : text;
}

void TrySave() {
  if (SaveBox.Cut) {
    SaveBox.Message = "The name cannot be longer than 255 characters";
    return;
  }
  const std::string path = WithExtension(SaveBox.Text);
  if (path.empty()) {
    SaveBox.Message = "Type a file name after the folder";
    return;
  }
  if (NameOf(path).size() > static_cast<std::size_t>(kFileNameLimit)) {
    SaveBox.Message = "The file name is longer than 255 characters";
    return;
  }
  const SaveFolder target = OpenSaveFolder(path, true);
  const int folder = target.Place.Folder.Fd();
  const std::string& name = target.Place.Name;
  if (!target.Refusal.empty()) {
    SaveBox.Message = target.Refusal;
  } else if (name.empty() || name == "." || name == "..") {
    SaveBox.Message = "Type a file name after the folder";  // a link named a folder
  } else if (name.size() > static_cast<std::size_t>(kFileNameLimit)) {
    SaveBox.Message = "The file name is longer than 255 characters";
  } else if (KindIn(folder, name) == PathKind::Folder) {
    SaveBox.Message = "This name is a folder";
  } else if (KindIn(folder, name) == PathKind::Other) {
    SaveBox.Message = "This name is not a plain file";
  } else {
    SaveBox.Message.clear();
    SaveBox.Phase = KindIn(folder, name) == PathKind::File ? SaveBoxPhase::ConfirmReplace : SaveBoxPhase::Saved;
    // The learner sees where the recording goes before anything is written.
    SaveBox.Text = target.Place.FolderPath + name;
    SaveBox.Cursor = static_cast<int32_t>(SaveBox.Text.size());
    SaveBox.Preset = false;
  }
}

// Bytes of the character before byte at.
std::size_t CharBytesBefore(const std::string& t, std::size_t at) {
  std::size_t start = at;
  while (start > 0 && at - start < 4) {
    --start;
    // A continuation byte starts no character: the character begins further back.
    if ((static_cast<unsigned char>(t[start]) & 0xC0) == 0x80) continue;
    if (Utf8CharBytes(t, start) == at - start) return at - start;
  }
  return at > 0 ? 1 : 0;
}

void EditKey(unsigned char key) {
  std::string& t = SaveBox.Text;
  int32_t& c = SaveBox.Cursor;
  const auto at = static_cast<std::size_t>(c);
  switch (key) {
    case 13: TrySave(); return;
    case 27: SaveBox.Phase = SaveBoxPhase::Cancelled; return;
    case 8: {
      const std::size_t n = CharBytesBefore(t, at);
      t.erase(at - n, n);
      c -= static_cast<int32_t>(n);
      SaveBox.Cut = false;
      break;
    }
    case 127:
      t.erase(at, Utf8CharBytes(t, at));
      SaveBox.Cut = false;
      break;
    default:
      if (key < 32 || key == 127) return;
      // The window gives a key past ASCII as its Latin-1 byte; the fonts draw
      // 160..255, which go into the path as UTF-8. 128..159 are no characters.
      if (key >= 128 && key < 160) {
        SaveBox.Message = "This key gives no character that a file name can hold";
        return;
      }
      if (SaveBox.Preset) {
        t.clear();
        c = 0;
      } else if (static_cast<int32_t>(t.size()) >= kSaveBoxTextLimit) {
        SaveBox.Message = "The name cannot be longer than 255 characters";
        SaveBox.Cut = true;
        return;
      }
      if (key < 128) {
        t.insert(static_cast<std::size_t>(c++), 1, static_cast<char>(key));
      } else {
        const char utf8[2] = {static_cast<char>(0xC0 | key >> 6), static_cast<char>(0x80 | (key & 0x3F))};
        t.insert(static_cast<std::size_t>(c), utf8, 2);
        c += 2;
      }
      break;
  }
  SaveBox.Preset = false;
  SaveBox.Message.clear();
}

// Light blue behind the preset, which typing replaces.
constexpr float kPresetShade[3] = {0.72f, 0.82f, 1.0f};

}  // namespace

SaveFolder OpenSaveFolder(const std::string& path, bool followLastLink) {
  SaveFolder target{OpenFolderOfFile(path, BaseFolder(), followLastLink), ""};
  const int folder = target.Place.Folder.Fd();
  if (folder < 0) {
    target.Refusal = UnopenedFolderInDataFolder(target.Place.FolderPath) ? kDataFolderRefusal
                                                                          : FolderRefusal(target.Place.Error);
    return target;
  }
  switch (PlaceToDataFolder(folder)) {
    case FolderPlace::Within: target.Refusal = kDataFolderRefusal; break;
    case FolderPlace::Closed: target.Refusal = FolderRefusal(EACCES); break;
    case FolderPlace::Unknown:
      target.Refusal = "The folders above this one cannot be opened: choose another folder";
      break;
    case FolderPlace::Outside:
      if (IsProcFolder(folder)) target.Refusal = "Files cannot be saved in /proc, the system's view of running programs";
      break;
  }
  if (!target.Refusal.empty()) {
    target.Place.Folder = OpenedFolder();
    return target;
  }
  // Beside the data folder, in the program's own application-data folder,
  // a recording is kept as the learners' files are.
  if (PlaceToTree(folder, AppDataFolderPath()) == FolderPlace::Within) target.Mode = NewFileMode::OwnerOnly;
  return target;
}

void OpenSaveBox(const std::string& preset) {
  // A longer preset stays whole; only typing is held to the limit.
  SaveBox.Text = preset;
  SaveBox.Cursor = static_cast<int32_t>(SaveBox.Text.size());
  SaveBox.Phase = SaveBoxPhase::Editing;
  SaveBox.Message.clear();
  SaveBox.Preset = true;
  SaveBox.Cut = false;
}

bool SaveBoxOpen() {
  return SaveBox.Phase == SaveBoxPhase::Editing || SaveBox.Phase == SaveBoxPhase::ConfirmReplace;
}

void SaveBoxKey(unsigned char key) {
  if (SaveBox.Phase == SaveBoxPhase::Editing) {
    EditKey(key);
  } else if (SaveBox.Phase == SaveBoxPhase::ConfirmReplace) {
    if (key == 13 || key == 'y' || key == 'Y') SaveBox.Phase = SaveBoxPhase::Saved;
    if (key == 27 || key == 'n' || key == 'N') SaveBox.Phase = SaveBoxPhase::Editing;
  }
}

void SaveBoxSpecialKey(int key) {
  if (SaveBox.Phase != SaveBoxPhase::Editing) return;
  const std::string& t = SaveBox.Text;
  const auto at = static_cast<std::size_t>(SaveBox.Cursor);
  switch (key) {
    case GLUT_KEY_LEFT: SaveBox.Cursor -= static_cast<int32_t>(CharBytesBefore(t, at)); break;
    case GLUT_KEY_RIGHT: SaveBox.Cursor += static_cast<int32_t>(Utf8CharBytes(t, at)); break;
    case GLUT_KEY_HOME: SaveBox.Cursor = 0; break;
    case GLUT_KEY_END: SaveBox.Cursor = static_cast<int32_t>(t.size()); break;
    default: return;
  }
  SaveBox.Preset = false;
}

void DrawSaveBox() {
  glDisable(GL_TEXTURE_2D);
  glColor4f(0.95f, 0.95f, 0.85f, 1);
  FillRect(kBoxX1, kBoxY1, kBoxX2, kBoxY2, -3);
  // The titled frame inside the box and in front of its fill, so that the
  // title reads on the box and not on the screen behind it.
  SetTextColour(kHeadingGreen, 1);
  DrawTextAnywhere(2, "Save Recording as .wav", kBoxX1 + 13, kBoxY2 - 19);
  OutlineRect(kBoxX1 + 8, kBoxY1 + 8, kBoxX2 - 8, kBoxY2 - 26, -2);
  glColor4f(1, 1, 1, 1);
  FillRect(kFieldX1, kFieldY1, kFieldX2, kFieldY2, -2.5);
  glColor4f(0, 0, 0, 1);
  OutlineRect(kFieldX1, kFieldY1, kFieldX2, kFieldY2, -2);
  // One drawn character per character of the text; the caret always in view.
  const std::string drawn = BitmapFontText(SaveBox.Text);
  const auto caretChar =
      static_cast<int32_t>(BitmapFontText(SaveBox.Text.substr(0, static_cast<std::size_t>(SaveBox.Cursor))).size());
  const int32_t first = std::max(0, caretChar - kFieldChars);
  const std::string shown = drawn.substr(static_cast<std::size_t>(first), kFieldChars);
  if (SaveBox.Preset && SaveBox.Phase == SaveBoxPhase::Editing) {
    glColor4f(kPresetShade[0], kPresetShade[1], kPresetShade[2], 1);
    FillRect(kFieldX1 + 3, kFieldY1 + 3, kFieldX1 + 4 + static_cast<int32_t>(shown.size()) * kCharWidth + 1,
             kFieldY2 - 3, -2.2);
    glColor4f(0, 0, 0, 1);
  }
  DrawTextAnywhere(2, shown, kFieldX1 + 4, kFieldY1 + 6);
  if (SaveBox.Phase == SaveBoxPhase::Editing && !SaveBox.Preset) {
    const double caret = kFieldX1 + 4 + (caretChar - first) * kCharWidth;
    DrawLine(caret, kFieldY1 + 3, caret, kFieldY2 - 3, -2);
  }
  DrawTextAnywhere(2, "File name (a new file, or one to replace) in an existing folder:", kFieldX1, 410);
  if (SaveBox.Phase == SaveBoxPhase::ConfirmReplace) {
    glColor4f(0.8f, 0, 0, 1);
    DrawTextAnywhere(2, "This file exists already. Replace it?", kFieldX1, 340);
    glColor4f(0, 0, 0, 1);
    DrawTextAnywhere(2, "<Return> or Y replaces it, <Escape> or N goes back", kFieldX1, 316);
  } else {
    if (!SaveBox.Message.empty()) {
      glColor4f(0.8f, 0, 0, 1);
      DrawTextAnywhere(2, BitmapFontText(SaveBox.Message), kFieldX1, 340);
    }
    glColor4f(0, 0, 0, 1);
    DrawTextAnywhere(2, "<Return> saves, <Escape> cancels", kFieldX1, 316);
  }
}

namespace {
void RealPump() {
  glutMainLoopEvent();
  usleep(10000);
}

void RunSaveBox(std::string& path, void (*pump)()) {
  // The window's callbacks hand the keys to the box while it is open.
  while (SaveBoxOpen()) {
    DrawSaveBox();
    glFlush();
    SafeGlutSwapBuffers();
    (pump != nullptr ? pump : RealPump)();
    if (!ProgramWindowExists()) SaveBox.Phase = SaveBoxPhase::Cancelled;
  }
  path = SaveBox.Phase == SaveBoxPhase::Saved ? SaveBox.Text : std::string();
}
}  // namespace

void ChooseWavSaveFile(const std::string& initialFolder, std::string& path, void (*pump)()) {
  OpenSaveBox(initialFolder + "soundout.wav");
  RunSaveBox(path, pump);
}

void ReturnToSaveBox(const std::string& reason, std::string& path, void (*pump)()) {
  OpenSaveBox(path);
  SaveBox.Preset = false;  // the learner's own path, kept for editing
  SaveBox.Message = reason;
  RunSaveBox(path, pump);
}
