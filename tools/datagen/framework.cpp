/*
 * Keeps a registry of build groups and runs the stale ones on a pool of threads. Staleness is
 * decided first, on the calling thread, by hashing each group's name, version and sources and
 * comparing that with the stamp of its last successful build. Workers then claim groups from a
 * shared counter. While a group builds, a thread-local log collects the files it writes under the
 * output folder, and that list goes into the new stamp so a later run notices a deleted output.
 */
#include "framework.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace datagen {
namespace fs = std::filesystem;

namespace {
std::vector<Group>& Groups() {
  // A function-local static is constructed on first use, so static initialisers in other files can
  // register groups whatever order they run in.
  static std::vector<Group> groups;
  return groups;
}

// FNV-1a: xor the byte in, then multiply. Taking h as a parameter lets calls be chained over many
// strings.
uint64_t Fnv(uint64_t h, const std::string& s) {
  for (unsigned char c : s) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return h;
}

std::string GroupStamp(const Group& g, const BuildContext& ctx) {
  uint64_t h = Fnv(1469598103934665603ull, g.name + "\n" + g.version + "\n");
  for (const auto& rel : g.sources) {
    fs::path p = fs::path(ctx.sources) / rel;
    std::vector<fs::path> files;
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      for (auto& e : fs::recursive_directory_iterator(p, ec))
        if (e.is_regular_file()) files.push_back(e.path());
      // Directory iteration order is unspecified; without the sort, unchanged sources could hash
      // differently.
      std::sort(files.begin(), files.end());
    } else {
      files.push_back(p);
    }
    for (auto& f : files) {
      std::string bytes;
      ReadWholeFile(f.string(), bytes);
      // The relative path is hashed with the contents, so renaming a source also makes the group
      // stale. An unreadable file counts as empty.
      h = Fnv(h, f.lexically_relative(ctx.sources).string() + "\n" + bytes);
    }
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}
// Stamps live inside the output folder they describe: another output folder
// never shares them.
std::string StampFolder(const BuildContext& ctx) { return ctx.out + ".datagen-stamps/"; }

// The files a group writes into the output folder, recorded as it builds
// (groups run one per thread).
struct OutputLog {
  std::string root;
  std::vector<std::string> files;
};
// Null outside a build. A build function that writes from a thread it starts itself would not have
// those files recorded.
thread_local OutputLog* currentOutputs = nullptr;

// A stamp is the group's hash on its first line and the files it wrote, one
// a line, relative to the output folder.
std::string StampText(const std::string& hash, const std::vector<std::string>& files) {
  std::string text = hash + "\n";
  for (const auto& f : files) text += f + "\n";
  return text;
}

// The group is built when its stamp holds the same hash and every file it
// wrote last time is still there.
bool UpToDate(const std::string& stampPath, const std::string& hash, const BuildContext& ctx) {
  std::string text;
  if (!ReadWholeFile(stampPath, text)) return false;
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != hash) return false;
  while (std::getline(lines, line))
    if (!line.empty() && !fs::is_regular_file(ctx.out + line)) return false;
  return true;
}
}  // namespace

bool RegisterGroup(Group group) {
  Groups().push_back(std::move(group));
  return true;
}

bool EnsureFolder(const std::string& path) {
  std::error_code ec;
  fs::create_directories(path, ec);
  // Asks the file system instead of using the result of create_directories, which is false for a
  // folder that already exists.
  return fs::is_directory(path);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  bytes = s.str();
  return true;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
  fs::path p(path);
  if (p.has_parent_path()) EnsureFolder(p.parent_path().string());
  // The path must begin with the output folder exactly as spelled in the context to be recorded;
  // it is stored without that prefix, as the stamp check expects.
  if (currentOutputs != nullptr && path.compare(0, currentOutputs->root.size(), currentOutputs->root) == 0)
    currentOutputs->files.push_back(path.substr(currentOutputs->root.size()));
  // The temporary file sits beside the target, so the rename stays within one file system. The
  // inner block closes the stream first, which flushes the data before the rename.
  const std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  return !ec;
}

int RunGroups(const BuildContext& ctx, int threads, const std::vector<std::string>& only) {
  EnsureFolder(ctx.out);
  EnsureFolder(StampFolder(ctx));
  // These point into the registry's vector, so no group may be registered while groups run.
  std::vector<const Group*> todo;
  std::vector<std::string> stamps;
  for (const auto& g : Groups()) {
    if (!only.empty() && std::find(only.begin(), only.end(), g.name) == only.end()) continue;
    // Hashed before the build, so a source edited after this point leaves a stamp that no longer
    // matches next time.
    const std::string stamp = GroupStamp(g, ctx);
    // Asking for contact sheets rebuilds even groups that are up to date.
    if (ctx.contactSheets.empty() && UpToDate(StampFolder(ctx) + g.name, stamp, ctx)) continue;
    todo.push_back(&g);
    stamps.push_back(stamp);
  }
  std::atomic<size_t> next{0};
  std::atomic<int> failures{0};
  std::mutex printLock;
  auto worker = [&] {
    // The atomic increment hands each index to one worker; a worker leaves once the index passes
    // the end.
    for (size_t i; (i = next++) < todo.size();) {
      const Group& g = *todo[i];
      {
        std::lock_guard<std::mutex> lock(printLock);
        std::fprintf(stderr, "sonoptra-data: building %s\n", g.name.c_str());
      }
      // A group whose build fails leaves no stamp, so it is tried again next time.
      std::remove((StampFolder(ctx) + g.name).c_str());
      OutputLog outputs{ctx.out, {}};
      currentOutputs = &outputs;
      const bool built = g.build(ctx);
      // Cleared before the stamp is written, so that write is not logged as an output, and before
      // the local log goes out of scope.
      currentOutputs = nullptr;
      if (built) {
        // A file written twice by the group is listed once.
        std::sort(outputs.files.begin(), outputs.files.end());
        outputs.files.erase(std::unique(outputs.files.begin(), outputs.files.end()), outputs.files.end());
        WriteWholeFile(StampFolder(ctx) + g.name, StampText(stamps[i], outputs.files));
      } else {
        std::lock_guard<std::mutex> lock(printLock);
        std::fprintf(stderr, "sonoptra-data: %s FAILED\n", g.name.c_str());
        ++failures;
      }
    }
  };
  std::vector<std::thread> pool;
  // A thread count of zero or less still gives one worker.
  for (int t = 0; t < std::max(1, threads); ++t) pool.emplace_back(worker);
  for (auto& t : pool) t.join();
  return failures.load();
}

}  // namespace datagen
