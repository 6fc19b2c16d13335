/*
 * Fills a Design from weight.inp by position alone: lines are skipped by count and values parsed
 * in file order. Each read starts where the last ended, so the calls cannot be reordered.
 */
#include "truss/truss_input.hpp"

#include <cstdint>

#include "records/free_form_reader.hpp"

namespace structural::truss::detail {
namespace {

using records::FreeFormReader;
using records::ReadItem;
using records::RecordFile;

// Skipped lines are read one record each, with the failures of any read,
// and never looked at.
void skip_lines(RecordFile& input, int count) { input.skip_records(count); }

void read_real(RecordFile& input, float& value) {
  const ReadItem items[] = {ReadItem::real(value)};
  FreeFormReader::read(input, items);
}

}  // namespace

void read_truss_input(RecordFile& input, Design& design) {
  std::int32_t node_label = 0;  // labels, never looked at
  std::int32_t load_label = 0;
  // Skips of 14, 3, 1 and 8 plus two single values take 28 of the 41 lines, leaving 13 for nodes
  // and loads; an extra line shifts every later read.
  skip_lines(input, 14);
  for (Point& node : design.nodes) {
    const ReadItem items[] = {ReadItem::integer(node_label), ReadItem::real(node.x), ReadItem::real(node.y)};
    FreeFormReader::read(input, items);
  }
  skip_lines(input, 3);
  read_real(input, design.panel_length);
  skip_lines(input, 1);
  read_real(input, design.height);
  skip_lines(input, 8);
  for (float& load : design.loads) {
    const ReadItem items[] = {ReadItem::integer(load_label), ReadItem::real(load)};
    FreeFormReader::read(input, items);
  }
}

bool read_truss_file(RecordFile& file, std::string_view name, Design& design) {
  if (file.open(records::NAMED_FILE_UNIT, name, RecordFile::Direction::Read, true) != 0) return false;
  // The file stays open afterwards; run_latticemass closes it before reusing it for results.
  read_truss_input(file, design);
  return true;
}

}  // namespace structural::truss::detail
