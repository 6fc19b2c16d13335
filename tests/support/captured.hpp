#pragma once
// What a piece of record-layer code writes: to a scratch result file, or to
// a standard stream (redirected to a scratch file while it runs).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "records/record_file.hpp"
#include "scratch_dir.hpp"

namespace test_support {

// Runs write on a result file opened on unit 10 and returns its bytes.
template <class Write>
std::string written(Write write) {
  ScratchDir dir;
  structural::records::RecordFile file;
  file.open(structural::records::NAMED_FILE_UNIT, dir.file("out"), structural::records::RecordFile::Direction::Write, false);
  write(file);
  file.close();
  return dir.read("out");
}

// Runs body with the standard output (fd 1) or standard error (fd 2) going
// to a scratch file, and returns what reached it.
template <class Body>
std::string captured_stream(int fd, Body body) {
  ScratchDir dir;
  const std::string path = dir.file("stream");
  std::fflush(nullptr);
  const int saved = dup(fd);
  FILE* to = std::fopen(path.c_str(), "w");
  dup2(fileno(to), fd);
  body();
  std::fflush(nullptr);
  dup2(saved, fd);
  close(saved);
  std::fclose(to);
  return dir.read("stream");
}

}  // namespace test_support
