// Output records in memory: each ended by CR LF, found again by number,
// growing past the room the buffer starts with, appended to other buffers
// and files, and laid out in place by the writers.
#include "records/record_buffer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "records/free_form_writer.hpp"
#include "records/record_file.hpp"
#include "records/record_format.hpp"
#include "../support/scratch_dir.hpp"

namespace records = structural::records;

namespace {

using records::FieldDescriptor;
using records::FormattedWriter;
using records::FreeFormWriter;
using records::RecordBuffer;
using records::RecordFile;
using records::RecordFormat;
using records::WriteItem;

TEST(RecordBuffer, RecordsEndInCarriageReturnLineFeedAndAreFoundAgain) {
  RecordBuffer buffer;
  EXPECT_EQ(buffer.bytes(), "");
  buffer.put_record(" one");
  buffer.put_record("");
  buffer.put_record("a\nb\r\nc");  // line ends inside a record are its text
  char* at = buffer.record_space(3);
  at[0] = 'x';
  at = buffer.record_space(300);  // more room for the same record keeps what was put
  at[1] = 'y';
  buffer.end_record(2);
  EXPECT_EQ(buffer.bytes(), " one\r\n\r\na\nb\r\nc\r\nxy\r\n");
  ASSERT_EQ(buffer.size(), 4u);
  EXPECT_EQ(buffer.record(0), " one");
  EXPECT_EQ(buffer.record(1), "");
  EXPECT_EQ(buffer.record(2), "a\nb\r\nc");
  EXPECT_EQ(buffer.record(3), "xy");
  buffer.clear();
  EXPECT_EQ(buffer.size(), 0u);
  EXPECT_EQ(buffer.bytes(), "");
}

TEST(RecordBuffer, ARecordLongerThanItsRoomIsALogicError) {
  RecordBuffer buffer;
  buffer.record_space(5);
  EXPECT_THROW(buffer.end_record(6), std::logic_error);
  buffer.record_space(5);
  buffer.end_record(5);
  EXPECT_THROW(buffer.end_record(0), std::logic_error);  // no room given since
}

TEST(RecordBuffer, GrowsPastItsInlineBytesAndRecordsAndAppends) {
  RecordBuffer many;
  std::string expected;
  for (int i = 0; i < 1000; ++i) {  // more records and bytes than it holds inline
    std::string text(static_cast<std::size_t>(i % 13), static_cast<char>('a' + i % 26));
    many.put_record(text);
    expected += text + "\r\n";
  }
  ASSERT_EQ(many.bytes(), expected);
  // Records of one length laid out at once, more than the buffer holds inline.
  RecordBuffer at_once;
  at_once.put_record(" head");
  at_once.lay_out_records(1000, 7, [](std::size_t k, char* text) {
    std::memcpy(text, "record ", 7);
    text[6] = static_cast<char>('a' + k % 26);
  });
  ASSERT_EQ(at_once.size(), 1001u);
  EXPECT_EQ(at_once.record(0), " head");
  for (std::size_t k = 0; k < 1000; ++k) {
    ASSERT_EQ(at_once.record(1 + k), "record" + std::string(1, static_cast<char>('a' + k % 26))) << k;
  }
  EXPECT_EQ(at_once.bytes().size(), 7u + 1000u * 9u);
  RecordBuffer joined;
  joined.put_record(" head");
  joined.append(many);
  joined.append(RecordBuffer());
  joined.append(many);
  EXPECT_EQ(joined.bytes(), " head\r\n" + expected + expected);
  ASSERT_EQ(joined.size(), 2001u);
  for (std::size_t i = 0; i < many.size(); ++i) {
    ASSERT_EQ(joined.record(1 + i), many.record(i)) << i;
    ASSERT_EQ(joined.record(1001 + i), many.record(i)) << i;
  }
}

TEST(RecordBuffer, FileMuchLargerThanItsFirstBufferKeepsEveryRecord) {
  test_support::ScratchDir dir;
  dir.write("out", std::string(200000, 'o'));  // an older, longer file
  static constexpr FieldDescriptor fields[] = {FieldDescriptor::fixed(15, 6)};
  static constexpr RecordFormat format{fields};
  std::string expected;
  {
    RecordFile file;
    file.open(10, dir.file("out"), RecordFile::Direction::Write, false);
    FreeFormWriter<> free_form;
    for (std::int32_t i = 0; i < 3000; ++i) {
      // Records of growing lengths through each way of writing one.
      std::string text(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
      file.put_record(text);
      expected += text + "\r\n";
      const WriteItem real[] = {WriteItem::real(static_cast<float>(i))};
      FormattedWriter::write(file, format, real);
      std::string number = std::to_string(i) + ".000000";
      expected += std::string(15 - number.size(), ' ') + number + "\r\n";
      free_form.record(file, "N", i);
      std::string digits = std::to_string(i);
      expected += " N" + std::string(12 - digits.size(), ' ') + digits + "\r\n";
    }
    file.close();
  }
  EXPECT_EQ(dir.read("out"), expected);
}

TEST(RecordBuffer, RecordWiderThanTheRoomFirstGiven) {
  test_support::ScratchDir dir;
  static constexpr FieldDescriptor fields[] = {FieldDescriptor::literal(" head "), FieldDescriptor::text(),
                                               FieldDescriptor::move_right(3), FieldDescriptor::integer(6)};
  static constexpr RecordFormat format{fields};
  const std::string wide(20000, 'w');  // beyond the file's first buffer
  const WriteItem items[] = {WriteItem::text(wide), WriteItem::integer(-42)};
  RecordFile file;
  file.open(10, dir.file("out"), RecordFile::Direction::Write, false);
  file.put_record(" before");
  FormattedWriter::write(file, format, items);
  file.put_record(" after");
  file.close();
  EXPECT_EQ(dir.read("out"), " before\r\n head " + wide + "      -42\r\n after\r\n");
}

}  // namespace
