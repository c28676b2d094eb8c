// Folder platform, the lowest floor: the small Linux layer (paths, clocks, trace, window watch, media layer,
// sound output settings). May use: only the system and its libraries.

// Whole files saved durably (WriteFileAtomically: temporary file, flush,
// rename, folder flush) on a thread of their own, so that the flushes, which
// can take hundreds of milliseconds on a busy disk, never hold up a frame.
//
// The saves of every file reach the disk in the order they were asked for:
// a file saved after another is never on disk in a newer state than the
// other. A save asked while the save just before it, of the same file, has
// not begun takes its place (its bytes are the newer); anything else waits
// its turn. After a failed save nothing more is written: the caller learns
// of it (TakeFileSaveFailure) and stops, and every file stays as last saved.
//
// Saves asked while a group is open are one save, written when the group
// closes with WriteFilesTogether: after a crash at any moment, and the next
// start's FinishFilesWrittenTogether, either all of them are in place or
// none is. A later save of a file of the group replaces its earlier bytes.
//
// Before StartFileSaves (and in a program that never calls it) a save is
// written at once by the caller, as WriteFileAtomically writes it, and a
// group when it closes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

struct FileSaveFailure {
  std::string Path;
  int Error = 0;
  int32_t Tag = 0;
};

// Starts the saving thread (nothing when it runs already).
void StartFileSaves();
// Waits for every save, ends the thread and forgets a failure not taken
// and a group left open: saves are written at once by their callers again.
void EndFileSaves();

// Saves size bytes as the whole file path (taken as WriteFileAtomically
// takes it). tag travels with a failure. Returns 0 when the save is on its
// way (or, before StartFileSaves, written), else the errno of the write.
int SaveWholeFile(const std::string& path, const void* data, std::size_t size, int32_t tag);

// Opens a group of saves, or one more level of the group open (the
// outermost closing writes it). The saves of a group lie in one folder.
void OpenFileSaveGroup();
// Closes it: the group's saves go as one. Before StartFileSaves they are
// written here, and a failure is returned; with the saving thread a failure
// comes as any save's (TakeFileSaveFailure).
std::optional<FileSaveFailure> CloseFileSaveGroup();

// Has the saving thread make count buffers of size bytes ahead, for saves of
// a file of that size: a save copies its bytes into one instead of into
// memory the caller's copy would have to fault in page by page.
void ReserveFileSaveRoom(std::size_t size, int count);

// The first save that failed, once; empty while none has.
std::optional<FileSaveFailure> TakeFileSaveFailure();

// Returns once every save asked for so far is on disk or has failed.
void WaitForFileSaves();

// The same for a signal handler (async-signal-safe): waits at most about
// limitMs, and not at all on the saving thread itself, which would wait for
// itself. True when nothing was left unsaved.
bool WaitForFileSavesInSignal(int limitMs);

// Saves not yet on disk nor failed (for tests and benches).
int PendingFileSaves();
