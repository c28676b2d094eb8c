// Reading the lesson text files one character at a time, the way their
// line format is defined: a line ends where the next character is CR, LF or
// the end of the file, and that line-end character is read into the buffer
// after the line; a '\' before a line end joins the next line on. With CR LF
// line ends the LF is left over and starts the next line.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

constexpr int32_t kCourseLineSize = 1001;  // positions 0 .. 1000
constexpr char kEndOfFileMark = 26;

class CourseTextFile {
 public:
  CourseTextFile() = default;
  ~CourseTextFile();
  CourseTextFile(const CourseTextFile&) = delete;
  CourseTextFile& operator=(const CourseTextFile&) = delete;

  bool Open(const std::string& path);
  void Close();
  bool AtEnd();
  // The next character is a line end (CR or LF) or the end of the file.
  bool AtLineEnd();
  // The next character, or the end-of-file mark at the end.
  char Read();
  // Reads up to the line end, keeps at most keep characters and consumes
  // the line end (CR, LF or CR LF).
  std::string ReadLine(std::size_t keep);
  // Reads one joined line into line (filled with blanks first); returns the
  // number of characters before the line-end character. A line that would not
  // fit the buffer stops the program with tooLongStop (a damaged file).
  int32_t ReadJoinedLine(char (&line)[kCourseLineSize], int32_t tooLongStop);
  const std::string& Path() const { return path_; }

 private:
  FILE* file_ = nullptr;
  std::string path_;
};
