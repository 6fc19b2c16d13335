// Records laid out in place in a result file's buffer: files and records
// larger than the room the file starts with, and the walk over formats of
// data fields alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "records/free_form.hpp"
#include "records/record_file.hpp"
#include "records/record_format.hpp"
#include "../support/scratch_dir.hpp"

namespace {

using records::FieldDescriptor;
using records::FormattedWriter;
using records::FreeFormWriter;
using records::IoItem;
using records::RecordFile;
using records::RecordFormat;

// Each round writes one record in each of three ways and adds the bytes it must give to expected,
// so a record lost, cut or out of order shows in the one comparison at the end.
TEST(RecordLayout, FileMuchLargerThanItsFirstBufferKeepsEveryRecord) {
  test_support::ScratchDir dir;
  dir.write("out", std::string(200000, 'o'));  // an older, longer file
  static constexpr FieldDescriptor fields[] = {FieldDescriptor::fixed(15, 6)};
  static constexpr RecordFormat format{fields};
  std::string expected;
  {
    RecordFile file;
    file.open(10, dir.file("out"), RecordFile::Direction::Write, false);
    for (std::int32_t i = 0; i < 3000; ++i) {
      // Records of growing lengths through each way of writing one.
      std::string text(static_cast<std::size_t>(i % 97), static_cast<char>('a' + i % 26));
      // put_record adds the CR LF itself. When i is a multiple of 97 the text is empty and the
      // record is the CR LF alone.
      file.put_record(text);
      expected += text + "\r\n";
      // Whole numbers up to 2999 are exact in a float, so the six decimals are zeros and the
      // expected text can be built from the integer.
      const float value = static_cast<float>(i);
      const IoItem real[] = {IoItem::real(value)};
      FormattedWriter::write(file, format, real);
      std::string number = std::to_string(i) + ".000000";
      expected += std::string(15 - number.size(), ' ') + number + "\r\n";
      const IoItem free[] = {IoItem::text("N"), IoItem::integer(i)};
      FreeFormWriter::write(file, free);
      std::string digits = std::to_string(i);
      // The integer takes 12 columns: for i = 2999, eight blanks and the four digits.
      expected += " N" + std::string(12 - digits.size(), ' ') + digits + "\r\n";
    }
    file.close();
  }
  EXPECT_EQ(dir.read("out"), expected);
}

TEST(RecordLayout, RecordWiderThanTheRoomFirstGiven) {
  test_support::ScratchDir dir;
  // The literal and the move take no item, so two items serve four descriptors. In six columns -42
  // has three blanks before it, which with the three of the move make six.
  static constexpr FieldDescriptor fields[] = {FieldDescriptor::literal(" head "), FieldDescriptor::text(),
                                               FieldDescriptor::move_right(3), FieldDescriptor::integer(6)};
  static constexpr RecordFormat format{fields};
  const std::string wide(20000, 'w');  // beyond the file's first buffer
  std::int32_t number = -42;
  const IoItem items[] = {IoItem::text(wide), IoItem::integer(number)};
  RecordFile file;
  file.open(10, dir.file("out"), RecordFile::Direction::Write, false);
  // Short records on both sides show whether the wide one disturbs its neighbours.
  file.put_record(" before");
  FormattedWriter::write(file, format, items);
  file.put_record(" after");
  file.close();
  EXPECT_EQ(dir.read("out"), " before\r\n head " + wide + "      -42\r\n after\r\n");
}

TEST(RecordLayout, FormatsOfDataFieldsAlone) {
  // The third argument repeats the field: one pass takes two reals.
  static constexpr FieldDescriptor pair[] = {FieldDescriptor::fixed(15, 5, 2)};
  static constexpr FieldDescriptor mixed[] = {FieldDescriptor::fixed(15, 6), FieldDescriptor::integer(5)};
  static constexpr FieldDescriptor integer[] = {FieldDescriptor::integer(5)};
  const float r1 = 1.0f, r2 = 2.0f, r3 = 3.0f;
  const std::int32_t seven = 7;
  // Items left after a pass start the format again on a new record, and the last record ends where
  // the items run out: three reals through pair give two fields, CR LF, then one field.
  const struct {
    const char* what;
    RecordFormat format;
    std::vector<IoItem> items;
    const char* bytes;
  } cases[] = {
      {"no items: one empty record", RecordFormat{pair}, {}, "\r\n"},
      {"one item short of a pass", RecordFormat{pair}, {IoItem::real(r1)}, "        1.00000\r\n"},
      {"a pass and a half",
       RecordFormat{pair},
       {IoItem::real(r1), IoItem::real(r2), IoItem::real(r3)},
       "        1.00000        2.00000\r\n        3.00000\r\n"},
      {"items end inside the second pass",
       RecordFormat{mixed},
       {IoItem::real(r1), IoItem::integer(seven), IoItem::real(r2)},
       "       1.000000    7\r\n       2.000000\r\n"},
      {"item of another kind", RecordFormat{integer}, {IoItem::real(r1)}, "*****\r\n"},
  };
  for (const auto& c : cases) {
    test_support::ScratchDir dir;
    RecordFile file;
    file.open(10, dir.file("out"), RecordFile::Direction::Write, false);
    FormattedWriter::write(file, c.format, c.items);
    file.close();
    EXPECT_EQ(dir.read("out"), c.bytes) << c.what;
  }
}

}  // namespace
