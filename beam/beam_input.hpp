#pragma once
// BeamIn.txt as stepspan reads it: the count record, then a labelled value a
// record, the first ten values the design. The one reading of the file, for
// the program's run and for the Python package (structural.files).
#include <cstdint>
#include <string_view>

#include <structural/beam.hpp>

#include "records/record_file.hpp"

namespace structural::beam::detail {

// The program's name, as its diagnostic lines start.
inline constexpr const char* PROGRAM_NAME = "stepspan";
inline constexpr char INPUT_NAME[] = "BeamIn.txt";

inline constexpr int LABEL_SLOTS = 30;
inline constexpr int VALUE_SLOTS = 20;
inline constexpr int LABEL_LENGTH = 20;

// What BeamIn.txt gives the run.
struct BeamInput {
  std::int32_t NVALUES = 0;
  char LABELS[LABEL_SLOTS][LABEL_LENGTH] = {};
  float XVALUES[VALUE_SLOTS] = {};
};

// Reads the count record and the value records from an open BeamIn.txt.
// Returns the status of the count read (0, or the status value of its
// failure, when nothing more is read); a failure in a value record is fatal
// (records::IoFailure).
std::int32_t read_beam_input(records::RecordFile& input, BeamInput& values);

// Opens the file `name` for reading on the named-file unit and reads it as
// read_beam_input does, leaving it open. Returns 0, or the status value of
// the failed open or count read; a failure in a value record is fatal
// (records::IoFailure).
std::int32_t read_beam_file(records::RecordFile& file, std::string_view name, BeamInput& values);

// The design of values 1 to 5 (the heights) and 6 to 10 (the widths).
Design design_of(const BeamInput& values);

// The record the program writes on the standard output for a BeamIn.txt
// that cannot be opened or whose count cannot be read, IOS the status value
// of that failure; its first character is carriage control. Into a record
// buffer, it is the line as text.
void write_unreadable_input(records::RecordFile& console, std::int32_t IOS);
void write_unreadable_input(records::RecordBuffer& records, std::int32_t IOS);

}  // namespace structural::beam::detail
