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
// Before StartFileSaves (and in a program that never calls it) a save is
// written at once by the caller, as WriteFileAtomically writes it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

// Starts the saving thread (nothing when it runs already).
void StartFileSaves();
// Waits for every save, ends the thread and forgets a failure not taken:
// saves are written at once by their callers again.
void EndFileSaves();

// Saves size bytes as the whole file path (taken as WriteFileAtomically
// takes it). tag travels with a failure. Returns 0 when the save is on its
// way (or, before StartFileSaves, written), else the errno of the write.
int SaveWholeFile(const std::string& path, const void* data, std::size_t size, int32_t tag);

// Has the saving thread make count buffers of size bytes ahead, for saves of
// a file of that size: a save copies its bytes into one instead of into
// memory the caller's copy would have to fault in page by page.
void ReserveFileSaveRoom(std::size_t size, int count);

struct FileSaveFailure {
  std::string Path;
  int Error = 0;
  int32_t Tag = 0;
};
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
