#include "gui/save_box.h"

#include <GL/freeglut.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gui/shapes.h"
#include "gui/text.h"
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

PathKind KindOf(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return PathKind::Missing;
  if (S_ISDIR(st.st_mode)) return PathKind::Folder;
  return S_ISREG(st.st_mode) ? PathKind::File : PathKind::Other;
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The program's data folder, resolved as a target is.
std::string ResolvedDataFolder() {
  const std::string folder = !DataFolder.empty() ? DataFolder : AppDataRoot() + "/Quarvelt/Sonoptra/";
  return ResolvedAbsolutePath(folder, CurrentFolder());
}

bool InDataFolder(const std::string& target) {
  const std::string data = ResolvedDataFolder();
  return target == data || target.starts_with(data + "/");
}

void TrySave() {
  const std::string target = SaveBoxTarget(SaveBox.Text);
  if (target.empty()) {
    SaveBox.Message = "Type a file name after the folder";
  } else if (NameOf(target).size() > static_cast<std::size_t>(kFileNameLimit)) {
    SaveBox.Message = "The file name is longer than 255 characters";
  } else if (InDataFolder(target)) {
    SaveBox.Message = "Recordings cannot be saved in the program's data folder";
  } else if (KindOf(target.substr(0, target.find_last_of('/') + 1)) != PathKind::Folder) {
    SaveBox.Message = "This folder does not exist";
  } else if (KindOf(target) == PathKind::Folder) {
    SaveBox.Message = "This name is a folder";
  } else if (KindOf(target) == PathKind::Other) {
    SaveBox.Message = "This name is not a plain file";
  } else {
    SaveBox.Message.clear();
    SaveBox.Phase = KindOf(target) == PathKind::File ? SaveBoxPhase::ConfirmReplace : SaveBoxPhase::Saved;
    // The learner sees where the recording goes before anything is written.
    SaveBox.Text = target;
    SaveBox.Cursor = static_cast<int32_t>(target.size());
  }
}

void EditKey(unsigned char key) {
  std::string& t = SaveBox.Text;
  int32_t& c = SaveBox.Cursor;
  switch (key) {
    case 13: TrySave(); return;
    case 27: SaveBox.Phase = SaveBoxPhase::Cancelled; return;
    case 8:
      if (c > 0) t.erase(static_cast<std::size_t>(--c), 1);
      break;
    case 127:
      if (c < static_cast<int32_t>(t.size())) t.erase(static_cast<std::size_t>(c), 1);
      break;
    default:
      if (key < 32 || key > 126) return;
      if (static_cast<int32_t>(t.size()) >= kSaveBoxTextLimit) {
        SaveBox.Message = "The name cannot be longer than 255 characters";
        return;
      }
      t.insert(static_cast<std::size_t>(c++), 1, static_cast<char>(key));
      break;
  }
  SaveBox.Message.clear();
}

// The part of the text the field shows: the caret always in view.
int32_t FirstShownChar() {
  const int32_t over = SaveBox.Cursor - kFieldChars;
  return over > 0 ? over : 0;
}

}  // namespace

std::string SaveBoxTarget(const std::string& text) {
  std::string name = NameOf(text);
  if (name.empty() || name == "." || name == "..") return {};
  std::string path = text;
  const std::size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || dot == 0) path += ".wav";
  return ResolvedAbsolutePath(path, !WorkingFolder.empty() ? WorkingFolder : CurrentFolder());
}

void OpenSaveBox(const std::string& preset) {
  // A longer preset stays whole; only typing is held to the limit.
  SaveBox.Text = preset;
  SaveBox.Cursor = static_cast<int32_t>(SaveBox.Text.size());
  SaveBox.Phase = SaveBoxPhase::Editing;
  SaveBox.Message.clear();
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
  const int32_t length = static_cast<int32_t>(SaveBox.Text.size());
  switch (key) {
    case GLUT_KEY_LEFT: if (SaveBox.Cursor > 0) --SaveBox.Cursor; break;
    case GLUT_KEY_RIGHT: if (SaveBox.Cursor < length) ++SaveBox.Cursor; break;
    case GLUT_KEY_HOME: SaveBox.Cursor = 0; break;
    case GLUT_KEY_END: SaveBox.Cursor = length; break;
    default: break;
  }
}

void DrawSaveBox() {
  glDisable(GL_TEXTURE_2D);
  glColor4f(0.95f, 0.95f, 0.85f, 1);
  FillRect(kBoxX1, kBoxY1, kBoxX2, kBoxY2, -3);
  DrawTitledFrame(2, "Save Recording as .wav", kBoxX1, kBoxY1, kBoxX2, kBoxY2);
  glColor4f(1, 1, 1, 1);
  FillRect(kFieldX1, kFieldY1, kFieldX2, kFieldY2, -2.5);
  glColor4f(0, 0, 0, 1);
  OutlineRect(kFieldX1, kFieldY1, kFieldX2, kFieldY2, -2);
  const int32_t first = FirstShownChar();
  DrawTextAnywhere(2, SaveBox.Text.substr(static_cast<std::size_t>(first), kFieldChars), kFieldX1 + 4,
                   kFieldY1 + 6);
  if (SaveBox.Phase == SaveBoxPhase::Editing) {
    const double caret = kFieldX1 + 4 + (SaveBox.Cursor - first) * kCharWidth;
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
      DrawTextAnywhere(2, SaveBox.Message, kFieldX1, 340);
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
  SaveBox.Message = reason;
  RunSaveBox(path, pump);
}
