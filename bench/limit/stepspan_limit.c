/* The least a stepspan run can cost: read BeamIn.txt, write BeamOut.txt with
 * the 22 records of the example run's lengths. */
#include "limit_run.h"

/* BeamOut.txt: 22 records, 374 bytes */
static const char BEAM_OUT[] =
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n"
    "               \r\n";

int main(void) {
  if (read_input("BeamIn.txt") != 0) return 1;
  if (write_result("BeamOut.txt", BEAM_OUT, sizeof BEAM_OUT - 1) != 0) return 1;
  return 0;
}
