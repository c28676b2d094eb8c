// sonoptra-data --out FOLDER --sources FOLDER [--contact-sheets FOLDER] [--jobs N] [GROUP...]
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "framework.h"

namespace {
std::string WithSlash(std::string s) {
  if (!s.empty() && s.back() != '/') s += '/';
  return s;
}
}  // namespace

int main(int argc, char** argv) {
  datagen::BuildContext ctx;
  int jobs = static_cast<int>(std::thread::hardware_concurrency());
  std::vector<std::string> only;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--out" && i + 1 < argc)
      ctx.out = WithSlash(argv[++i]);
    else if (a == "--sources" && i + 1 < argc)
      ctx.sources = WithSlash(argv[++i]);
    else if (a == "--contact-sheets" && i + 1 < argc)
      ctx.contactSheets = WithSlash(argv[++i]);
    else if (a == "--jobs" && i + 1 < argc)
      jobs = std::atoi(argv[++i]);
    else if (!a.empty() && a[0] != '-')
      only.push_back(a);
    else {
      std::fprintf(stderr, "usage: sonoptra-data --out FOLDER --sources FOLDER [--contact-sheets FOLDER] [--jobs N] [GROUP...]\n");
      return 2;
    }
  }
  if (ctx.out.empty() || ctx.sources.empty()) {
    std::fprintf(stderr, "sonoptra-data: --out and --sources are required\n");
    return 2;
  }
  if (jobs < 1) jobs = 1;
  // The program creates its own files here; the folder itself must exist,
  // its owner's alone as the program keeps it (the learners' files).
  datagen::EnsureFolder(ctx.out + "ResourceFiles");
  std::error_code ignored;
  std::filesystem::permissions(ctx.out + "ResourceFiles", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace, ignored);
  return datagen::RunGroups(ctx, jobs, only) == 0 ? 0 : 1;
}
