/* Whole-process timing: runs each program many times, round by round in an
 * order that rotates every round, so that whatever else the machine does at a
 * moment falls on all of them alike, and prints the median wall time of one
 * run from start to the parent seeing its exit.
 *
 *   timer ROUNDS NAME DIR PROGRAM [NAME DIR PROGRAM]...
 *
 * Each PROGRAM runs with no arguments in DIR with the environment
 * PATH=/usr/bin:/bin and nothing else. Every run must end with status 0.
 * Prints one line per program: NAME, median, first and third quartile, in
 * microseconds. */
#define _GNU_SOURCE
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { WARM_UP_ROUNDS = 10 };

struct subject {
  const char *name;
  const char *dir;
  const char *program;
  double *micros;
};

static char *const ENVIRONMENT[] = {"PATH=/usr/bin:/bin", NULL};

static double now_micros(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

static double run_once(const struct subject *s) {
  if (chdir(s->dir) != 0) {
    perror(s->dir);
    exit(2);
  }
  char *argv[] = {(char *)s->program, NULL};
  pid_t pid;
  double start = now_micros();
  int error = posix_spawn(&pid, s->program, NULL, NULL, argv, ENVIRONMENT);
  if (error != 0) {
    fprintf(stderr, "%s: cannot start: %s\n", s->program, strerror(error));
    exit(2);
  }
  int status;
  while (waitpid(pid, &status, 0) < 0) {
  }
  double elapsed = now_micros() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "%s: run did not end with status 0\n", s->program);
    exit(2);
  }
  return elapsed;
}

static int compare(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return (x > y) - (x < y);
}

int main(int argc, char **argv) {
  if (argc < 5 || (argc - 2) % 3 != 0) {
    fprintf(stderr, "usage: %s ROUNDS NAME DIR PROGRAM [NAME DIR PROGRAM]...\n", argv[0]);
    return 2;
  }
  int rounds = atoi(argv[1]);
  if (rounds < 1) rounds = 1;
  int count = (argc - 2) / 3;
  struct subject *subjects = calloc((size_t)count, sizeof *subjects);
  for (int i = 0; i < count; ++i) {
    subjects[i].name = argv[2 + 3 * i];
    subjects[i].dir = argv[3 + 3 * i];
    subjects[i].program = argv[4 + 3 * i];
    subjects[i].micros = calloc((size_t)rounds, sizeof(double));
  }
  for (int r = 0; r < WARM_UP_ROUNDS; ++r)
    for (int i = 0; i < count; ++i) run_once(&subjects[i]);
  for (int r = 0; r < rounds; ++r)
    for (int k = 0; k < count; ++k) {
      int i = (k + r) % count;
      subjects[i].micros[r] = run_once(&subjects[i]);
    }
  for (int i = 0; i < count; ++i) {
    double *m = subjects[i].micros;
    qsort(m, (size_t)rounds, sizeof *m, compare);
    printf("%s %.1f %.1f %.1f\n", subjects[i].name, m[rounds / 2], m[rounds / 4], m[(3 * rounds) / 4]);
  }
  return 0;
}
