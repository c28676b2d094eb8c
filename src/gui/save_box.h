// The save box: the program's own window for choosing the file a recording
// is saved to. It shows one text field holding the path, which the learner
// types or edits; Return saves, Escape cancels. The file may be new, but its
// folder must exist; an existing file is replaced only after the learner
// confirms it (Return or "y"; Escape or "n" goes back to editing).
//
// The box opens with a preset path; the first character typed replaces it
// whole (a relative name is taken in the working folder), while an editing
// key keeps it for editing.
//
// Return checks the name before anything is written: a relative name is
// taken in the working folder, ".wav" is added to a name without an
// extension, and the folder is opened as the system finds it (links and ".."
// followed where they stand; a name that is a link followed to its file).
// A folder that is, or lies anywhere inside, the program's data folder is
// refused, told by device and inode so that no link or bind mount hides it
// (a recording must never replace the learners' records): the identities
// of the data folder and of every folder in it are taken at each check,
// since a bind mount of a folder inside leads up past the data folder, and
// a folder made inside it while the box is open must be known too. A
// folder the learner may not search is refused as one that cannot be
// opened. The field then holds the full resolved path. Every refusal is a
// line in the box. The export makes the same folder check again after the
// confirmation, at the moment of writing, on the folder it then writes
// through (OpenSaveFolder).
//
// ChooseWavSaveFile runs the box modally inside the caller's display call;
// while it is open the window's key callbacks pass every key to SaveBoxKey
// and SaveBoxSpecialKey, and the pointer callbacks do nothing.
#pragma once
#include <cstdint>
#include <string>

#include "platform/paths.h"

// Characters the learner can type into the field.
constexpr int32_t kSaveBoxTextLimit = 255;
// Bytes of one name in a folder (the system's limit).
constexpr int32_t kFileNameLimit = 255;

enum class SaveBoxPhase : int32_t { Editing, ConfirmReplace, Saved, Cancelled };

struct SaveBoxCells {
  std::string Text;
  int32_t Cursor = 0;
  SaveBoxPhase Phase = SaveBoxPhase::Cancelled;
  std::string Message;  // why Return did not save, or empty
  bool Preset = false;  // the text is the preset, which the first typed character replaces
  bool Cut = false;     // a typed character found the text full; Return refuses until one is deleted
};
extern SaveBoxCells SaveBox;

// The keys while the box is open (the window's key callbacks pass them on:
// the box is registered with the screen dispatch at start-up).
bool SaveBoxOpen();
void SaveBoxKey(unsigned char key);
// Left, right, Home and End move the caret.
void SaveBoxSpecialKey(int key);

// Opens the box with a preset path, the caret at its end.
void OpenSaveBox(const std::string& preset);
void DrawSaveBox();

// The folder a recording is written through, open, and the name in it; or
// the refusal line when it cannot take a recording: the folder cannot be
// opened (the line says why), it is the system's /proc, or it is or lies in
// the program's data folder. A relative path is taken in WorkingFolder.
struct SaveFolder {
  FileInFolder Place;
  std::string Refusal;
  // Owner-only in the application-data folder beside the data folder,
  // ordinary in a folder of the learner's.
  NewFileMode Mode = NewFileMode::Ordinary;
};
SaveFolder OpenSaveFolder(const std::string& path, bool followLastLink);

// Shows the box over the current screen until the learner saves or cancels;
// path is the chosen full resolved path, or empty when the box was cancelled
// (or the window was closed). The box opens with initialFolder +
// "soundout.wav". pump, when given, replaces one round of the window's event
// loop (tests).
void ChooseWavSaveFile(const std::string& initialFolder, std::string& path, void (*pump)() = nullptr);
// Opens the box again after the chosen file could not be written: the path
// stays in the field and the reason is shown, so another name can be tried.
void ReturnToSaveBox(const std::string& reason, std::string& path, void (*pump)() = nullptr);
