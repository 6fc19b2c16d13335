// The diagnostic line of a fatal failure as text, in a file of its own: only
// a caller that reports the failure itself links it, and the programs link
// nothing of its text handling.
#include <sys/uio.h>

#include <cstddef>
#include <string>

#include "records/diagnostic_line.hpp"
#include "records/fatal.hpp"

namespace structural::records {

std::string fatal_line(const char* program, const IoFailure& failure) {
  std::string text;
  fatal_detail::describe(program, failure.number(), failure.unit())
      .with_full_path(failure.file_name(), [&](const iovec* parts, std::size_t count) {
        // Every part but the line end.
        for (std::size_t k = 0; k + 1 < count; ++k)
          text.append(static_cast<const char*>(parts[k].iov_base), parts[k].iov_len);
      });
  return text;
}

}  // namespace structural::records
