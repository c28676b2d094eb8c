// The data builder's frame: asset groups that are rebuilt only when what
// they are made from changes.
//
// A group names the authored source files it reads and a version string that
// is bumped whenever its generating code changes meaning. Before building, the
// builder hashes the version and the sources; when the stamp left by the last
// build (in the output folder's .datagen-stamps/) matches and every file that
// build wrote is still there, the group is skipped.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace datagen {

struct BuildContext {
  std::string out;      // the data folder being built, ends with "/"
  std::string sources;  // the authored sources (data/), ends with "/"
  std::string contactSheets;  // when not empty: write review pictures here
};

struct Group {
  std::string name;
  std::string version;
  // Authored files (relative to data/) the group reads; folders are taken whole.
  std::vector<std::string> sources;
  // Builds the group; returns false (after printing why) when it failed.
  std::function<bool(const BuildContext&)> build;
};

// Registers a group; called from static initialisers in the group files.
bool RegisterGroup(Group group);

// Runs every group whose stamp is stale, on the given number of threads.
int RunGroups(const BuildContext& context, int threads, const std::vector<std::string>& only);

// Helpers for group code.
bool EnsureFolder(const std::string& path);
// Writes a file through a temporary name and a rename. Files written into
// the output folder while a group builds are that group's outputs.
bool WriteWholeFile(const std::string& path, const std::string& bytes);
bool ReadWholeFile(const std::string& path, std::string& bytes);

}  // namespace datagen
