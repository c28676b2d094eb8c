/*
 * Reads lesson text through a C file handle, with one character of look-ahead to find line ends.
 * The caller must have opened the file successfully before reading, since the read methods use the
 * handle unchecked. Opening again closes the previous file first.
 */
#include "music/course_text.h"

#include <cstring>

#include "core/stop.h"

CourseTextFile::~CourseTextFile() { Close(); }

bool CourseTextFile::Open(const std::string& path) {
  Close();
  path_ = path;
  file_ = std::fopen(path.c_str(), "rb");
  return file_ != nullptr;
}

void CourseTextFile::Close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
}

bool CourseTextFile::AtEnd() {
  const int c = std::getc(file_);
  // End of file shows only after a read attempt, so one character is read and pushed back.
  if (c == EOF) return true;
  std::ungetc(c, file_);
  return false;
}

bool CourseTextFile::AtLineEnd() {
  const int c = std::getc(file_);
  if (c == EOF) return true;
  std::ungetc(c, file_);
  return c == '\r' || c == '\n';
}

char CourseTextFile::Read() {
  const int c = std::getc(file_);
  return c == EOF ? kEndOfFileMark : static_cast<char>(c);
}

std::string CourseTextFile::ReadLine(std::size_t keep) {
  std::string text;
  for (;;) {
    const int c = std::getc(file_);
    if (c == EOF) break;
    if (c == '\n') break;
    if (c == '\r') {
      const int d = std::getc(file_);
      if (d != '\n' && d != EOF) std::ungetc(d, file_);
      break;
    }
    if (text.size() < keep) text.push_back(static_cast<char>(c));
  }
  return text;
}

int32_t CourseTextFile::ReadJoinedLine(char (&line)[kCourseLineSize], int32_t tooLongStop) {
  std::memset(line, ' ', sizeof line);
  int32_t pos = 0;
  for (;;) {
    // Room for the character and the line-end character after it.
    if (pos + 1 >= kCourseLineSize) StopOnDamagedFile(0, tooLongStop, path_);
    line[pos] = Read();
    if (!AtLineEnd()) {
      ++pos;
      continue;
    }
    line[pos + 1] = Read();
    // For "ab\", a line end and "c", pos stays at 2, so "c" replaces the '\' and the result is 3.
    if (line[pos] == '\\') continue;  // the next character overwrites the '\'
    return pos + 1;
  }
}
