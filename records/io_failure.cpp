/*
 * Maps each failure number of the record layer to a fixed phrase through a single switch.
 */
#include "records/io_failure.hpp"

namespace structural::records {

// Every result is a string literal: it lives for the whole run, is not to be freed, and needs no
// allocation even for OUT_OF_MEMORY.
const char* describe_failure(int failure_number) {
  switch (failure_number) {
    case failure::END_OF_FILE: return "end of file while reading";
    case failure::WRITE_ERROR: return "write to the file failed";
    case failure::READ_ERROR: return "read from the file failed";
    case failure::SYNTAX_ERROR: return "free-form syntax error";
    case failure::CONVERSION_ERROR: return "value cannot be converted to its item's kind";
    case failure::FILE_NOT_FOUND: return "file does not exist";
    case failure::ACCESS_DENIED: return "access to the file denied";
    case failure::NO_SUCH_DEVICE: return "device does not exist";
    case failure::INVALID_NAME: return "file name not valid";
    case failure::OPEN_FAILED: return "file cannot be opened";
    case failure::OUT_OF_MEMORY: return "not enough memory";
    // Any other number lands here, even the 0 of a successful Outcome, so the result is never
    // null.
    default: return "record input or output failed";
  }
}

}  // namespace structural::records
