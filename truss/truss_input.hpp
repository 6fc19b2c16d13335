#pragma once
// weight.inp as latticemass reads it: 41 lines, the skipped ones a record
// each, the value lines free-form. The one reading of the file, for the
// program's run and for the Python package (structural.files).
#include <string_view>

#include <structural/truss.hpp>

#include "records/record_file.hpp"

namespace structural::truss::detail {

// The program's name, as its diagnostic lines start.
inline constexpr const char* PROGRAM_NAME = "latticemass";
inline constexpr char INPUT_NAME[] = "weight.inp";
// The line the program writes on the standard output when weight.inp
// cannot be opened.
inline constexpr char UNOPENED_INPUT_LINE[] = "ERROR OPENING INPUT FILE weight.inp";

// Reads the 41 lines of an open weight.inp into `design`: skipped lines one
// record each, value lines free-form. Every failure is fatal
// (records::IoFailure).
void read_truss_input(records::RecordFile& input, Design& design);

// Opens the file `name` for reading on the named-file unit and reads it as
// read_truss_input does, leaving it open. Returns false, reading nothing,
// when the file cannot be opened; a failure of a read is fatal
// (records::IoFailure).
bool read_truss_file(records::RecordFile& file, std::string_view name, Design& design);

}  // namespace structural::truss::detail
