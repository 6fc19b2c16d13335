/*
 * Checks the layout of free-form records: a leading blank, then text as it stands, integers in 12
 * characters and reals in 15. The same values go through record, whose argument types form a shape
 * known when compiled, through write, which takes a list of items, and through records, which
 * writes many of one shape. Targets are a file, a RecordBuffer and the standard output, where the
 * leading blank is dropped. Records follow the order of the calls, so the two ways must make
 * theirs in the same order to compare equal.
 */
#include "records/free_form_writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <tuple>

#include "records/record_buffer.hpp"
#include "records/record_file.hpp"
#include "records/remembered_fields.hpp"
#include "../support/captured.hpp"

namespace records = structural::records;

namespace {

using records::FreeFormRecord;
using records::FreeFormWriter;
using records::RecordFile;
using records::WriteItem;
using test_support::written;

// The lengths of the shapes the truss program writes, known when compiled.
static_assert(FreeFormRecord<>::LENGTH == 1);
// The array counts the closing null, which is not written: "BAR ANGLES:" is a char[12] and gives
// 11 characters after the leading blank.
static_assert(FreeFormRecord<char[12]>::LENGTH == 1 + 11);
static_assert(FreeFormRecord<char[10], float>::LENGTH == 1 + 9 + 15);
static_assert(FreeFormRecord<std::int32_t, float>::LENGTH == 1 + 12 + 15);
// 43 characters, the length that the batch test below uses to cut out its last record.
static_assert(FreeFormRecord<std::int32_t, float, float>::LENGTH == 1 + 12 + 15 + 15);

// Reals show seven significant digits. In plain form four blanks stand where an exponent would go,
// so 45.00000 and 0.1585882E-01 both fill 15 characters. The second record is the lone leading
// blank of an empty list.
constexpr char EXPECTED[] =
    " BAR ANGLES:\r\n"
    " \r\n"
    " WEIGHT =    45.00000    \r\n"
    "            7  -2.500000       1.000000    \r\n"
    "  -2147483648  0.1585882E-01 -0.1000000E-29\r\n"
    "          123 NaN            Infinity      \r\n";

const float NAN_VALUE = std::numeric_limits<float>::quiet_NaN();
const float INFINITE = std::numeric_limits<float>::infinity();

// The same records through a shape known when compiled and through items
// known at run time: one layout.
template <class Reals, class Target>
void write_both_ways(Target& target, bool shapes) {
  // One writer serves all six records, so a Reals that remembers fields carries them from record
  // to record.
  FreeFormWriter<Reals> writer;
  if (shapes) {
    writer.record(target, "BAR ANGLES:");
    writer.record(target);
    writer.record(target, "WEIGHT = ", 45.0f);
    writer.record(target, 7, -2.5f, 1.0f);
    // Written as a subtraction because 2147483648 does not fit an int: negating that literal would
    // give a wider type and so another shape.
    writer.record(target, -2147483647 - 1, 0.1585882e-1f, -1.0e-30f);
    writer.record(target, 123, NAN_VALUE, INFINITE);
    return;
  }
  const WriteItem heading[] = {WriteItem::text("BAR ANGLES:")};
  writer.write(target, heading);
  writer.write(target, {});
  const WriteItem weight[] = {WriteItem::text("WEIGHT = "), WriteItem::real(45.0f)};
  writer.write(target, weight);
  const WriteItem bar[] = {WriteItem::integer(7), WriteItem::real(-2.5f), WriteItem::real(1.0f)};
  writer.write(target, bar);
  const WriteItem extremes[] = {WriteItem::integer(-2147483647 - 1), WriteItem::real(0.1585882e-1f),
                                WriteItem::real(-1.0e-30f)};
  writer.write(target, extremes);
  const WriteItem odd[] = {WriteItem::integer(123), WriteItem::real(NAN_VALUE), WriteItem::real(INFINITE)};
  writer.write(target, odd);
}

// Both ways run under both policies against one literal text, so the four results must also equal
// each other.
TEST(FreeFormWriter, ShapesAndRunTimeItemsLayOutTheSameRecords) {
  for (bool shapes : {true, false}) {
    EXPECT_EQ(written([&](RecordFile& f) { write_both_ways<records::EachFieldRendered<>>(f, shapes); }), EXPECTED)
        << (shapes ? "shapes" : "items");
    EXPECT_EQ(written([&](RecordFile& f) { write_both_ways<records::RememberedFields<>>(f, shapes); }), EXPECTED)
        << (shapes ? "shapes" : "items") << ", fields remembered";
  }
}

TEST(FreeFormWriter, RecordsLaidOutOnceGoToFilesAndTheConsoleAlike) {
  records::RecordBuffer once;
  write_both_ways<records::RememberedFields<>>(once, true);
  ASSERT_EQ(once.bytes(), EXPECTED);
  // Stops the test before the records are used one by one if their number is wrong.
  ASSERT_EQ(once.size(), 6u);
  EXPECT_EQ(written([&](RecordFile& f) { f.put_records(once); }), EXPECTED);

  // On the standard output the first character of each record is carriage
  // control and is not written.
  std::string console_bytes;
  // substr(1) needs a record of at least one character; the blank record has just that one and
  // becomes an empty line.
  for (std::size_t i = 0; i < once.size(); ++i) console_bytes += std::string(once.record(i).substr(1)) + "\r\n";
  EXPECT_EQ(test_support::captured_stream(1,
                                          [&] {
                                            RecordFile console;
                                            console.open_standard_output();
                                            console.put_records(once);
                                          }),
            console_bytes);
}

// Records of one shape written at once are those of one call each, in a
// file, in a buffer and on the standard output; more of them than a buffer
// holds inline.
TEST(FreeFormWriter, RecordsOfOneShapeAtOnceAreThoseOfOneCallEach) {
  constexpr std::int32_t COUNT = 300;
  float values[COUNT];
  // Steps through seven values from -1.0 to 0.5, all exact in a float, so fields repeat often. At
  // k = 4 the value is 0.0, and its negation below gives -0.0.
  for (std::int32_t k = 0; k < COUNT; ++k) values[k] = static_cast<float>(k % 7) * 0.25f - 1.0f;
  const auto at_once = [&](auto& target) {
    FreeFormWriter<records::RememberedFields<>> writer;
    writer.record(target, "HEAD");
    // A count of zero must add nothing, not even a blank record; the size check below would count
    // one.
    writer.records(target, 0, [&](std::int32_t k) { return std::tuple{k}; });  // none
    // The function is called with k from 0 and returns the values of one record as a tuple, here
    // numbered from 1.
    writer.records(target, COUNT, [&](std::int32_t k) { return std::tuple{k + 1, values[k], -values[k]}; });
  };
  const auto one_by_one = [&](auto& target) {
    FreeFormWriter<> writer;
    writer.record(target, "HEAD");
    for (std::int32_t k = 0; k < COUNT; ++k) writer.record(target, k + 1, values[k], -values[k]);
  };
  const std::string expected = written([&](RecordFile& f) { one_by_one(f); });
  EXPECT_EQ(written([&](RecordFile& f) { at_once(f); }), expected);
  records::RecordBuffer buffer;
  at_once(buffer);
  EXPECT_EQ(buffer.bytes(), expected);
  ASSERT_EQ(buffer.size(), 1u + COUNT);
  // HEAD is record 0, so the last of the 300 is record COUNT. The final 45 bytes are its 43
  // characters and the line end.
  EXPECT_EQ(buffer.record(COUNT), expected.substr(expected.size() - 45, 43));
  // The standard output is opened inside the capture, and each way of writing gets a RecordFile of
  // its own.
  const auto on_console = [](auto write) {
    return test_support::captured_stream(1, [&] {
      RecordFile console;
      console.open_standard_output();
      write(console);
    });
  };
  EXPECT_EQ(on_console(at_once), on_console(one_by_one));
}

TEST(FreeFormWriter, ConsoleRecordLosesItsLeadingBlank) {
  EXPECT_EQ(test_support::captured_stream(1,
                                          [] {
                                            RecordFile console;
                                            console.open_standard_output();
                                            FreeFormWriter<>().record(console, " ABC");  // " " + " ABC"
                                            const WriteItem line[] = {WriteItem::text("ERROR")};
                                            FreeFormWriter<>().write(console, line);
                                            // put_record adds no blank of its own, so the one lost
                                            // here belongs to the text: " ABC" comes out as "ABC",
                                            // while the same text through record above keeps its
                                            // blank.
                                            console.put_record(" ABC");
                                          }),
            " ABC\r\nERROR\r\nABC\r\n");
}

}  // namespace
