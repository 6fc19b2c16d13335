#pragma once
// Free-form reading: values separated by blanks or commas, found and
// converted item by item.
#include <cstddef>
#include <span>

#include "records/io_item.hpp"
#include "records/record_file.hpp"

namespace records {

class FreeFormReader {
 public:
  // Longest text value a read accepts (quoted or not).
  inline static constexpr std::size_t MAX_TEXT = 2049;

  // Fills the items from the next records of the file. Returns 0 when every
  // item was filled (or the read was ended by a slash). On a failure the
  // items filled before it keep their new values and the others their old
  // ones; with want_status the status value is returned (-1 end of file,
  // 59 syntax error, 64 conversion error, 39 read error), otherwise the
  // failure is fatal (IoFailure).
  static int read(RecordFile& file, std::span<const ReadItem> items, bool want_status = false);
};

}  // namespace records
