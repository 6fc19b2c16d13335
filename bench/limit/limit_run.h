/* What one run of either program must do at the system-call level, and
 * nothing more: read the whole input file, write each result file in one
 * piece from its start, cut it behind the last record (an older, longer file
 * leaves nothing behind), close, end with status 0. No formatting, no
 * evaluation: the result records are blanks of the real records' lengths. */
#ifndef LIMIT_RUN_H
#define LIMIT_RUN_H

#include <fcntl.h>
#include <unistd.h>

static int read_input(const char *name) {
  char buffer[8192];
  int fd = open(name, O_RDONLY);
  if (fd < 0) return -1;
  /* A regular file gives all its bytes to one read when they fit. */
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) == (ssize_t)sizeof buffer) {
  }
  close(fd);
  return n < 0 ? -1 : 0;
}

static int write_result(const char *name, const char *data, size_t size) {
  int fd = open(name, O_WRONLY | O_CREAT, 0666);
  if (fd < 0) return -1;
  int ok = write(fd, data, size) == (ssize_t)size && ftruncate(fd, (off_t)size) == 0;
  return close(fd) == 0 && ok ? 0 : -1;
}

#endif
