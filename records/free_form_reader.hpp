#pragma once
// Free-form reading: values separated by blanks or commas, found and
// converted item by item.
#include <cstddef>
#include <span>

#include "records/free_form_walk.hpp"
#include "records/io_failure.hpp"
#include "records/io_item.hpp"
#include "records/record_file.hpp"

namespace structural::records {

class FreeFormReader {
 public:
  // Fills the items from the next records of the file. Returns 0 when every
  // item was filled (or the read was ended by a slash). On a failure the
  // items filled before it keep their new values and the others their old
  // ones; with want_status the status value is returned (-1 end of file,
  // 59 syntax error, 64 conversion error, 39 read error), otherwise the
  // failure is fatal (IoFailure). Always inline, so that a read of the
  // common record is compiled into its caller (free_form_walk.hpp).
  [[gnu::always_inline]] static int read(RecordFile& file, std::span<const ReadItem> items, bool want_status = false) {
    const int failure = free_form_detail::read_items(file, items);
    if (failure == 0) return 0;
    if (want_status) return status_of(failure);
    file.fail(failure);
  }
};

}  // namespace structural::records
