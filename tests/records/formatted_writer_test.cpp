/*
 * Pins down the exact bytes that formatted writes produce. Most tests pair a RecordFormat, built
 * over a static array of field descriptors, with a list of items, run the write inside a lambda
 * given to written, and compare the bytes it returns, with a carriage return and line feed closing
 * each record. The early tests compare with literal text, which fixes how a format is walked,
 * reused and ended. Others take the general write into a file as the reference and require a
 * RecordBuffer, or write_reals with and without a policy, to give the same bytes.
 */
#include "records/record_format.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "records/real_fields.hpp"
#include "records/remembered_fields.hpp"

#include "../support/captured.hpp"

namespace records = structural::records;

namespace {

using records::FieldDescriptor;
using records::FormattedWriter;
using records::WriteItem;
using records::RecordFile;
using records::RecordFormat;

using test_support::written;

// The format holds a single data field, so each value uses up one pass and the next value starts a
// new record: 21 values, 21 records.
TEST(FormattedWriter, FormatReuseGivesOneRecordPerValue) {
  static constexpr FieldDescriptor fields[] = {FieldDescriptor::fixed(15, 6)};
  static constexpr RecordFormat format{fields};
  float values[21];
  for (int i = 0; i < 21; ++i) values[i] = static_cast<float>(i) - 10.0f;
  auto items = records::real_items(values);
  std::string bytes = written([&](RecordFile& f) { FormattedWriter::write(f, format, items); });
  std::string expected;
  // Whole numbers this small are exact in a float, so the integer's digits followed by ".000000"
  // are the exact text. For i = 0 that is "-10.000000", 10 characters after 5 blanks.
  for (int i = 0; i < 21; ++i) {
    std::string number = std::to_string(i - 10) + ".000000";
    expected += std::string(15 - number.size(), ' ') + number + "\r\n";
  }
  EXPECT_EQ(bytes, expected);
}

// The third argument of fixed repeats the field, so one descriptor takes two values and four
// values fill two records of 30 characters.
TEST(FormattedWriter, TwoFieldsPerRecord) {
  static constexpr FieldDescriptor fields[] = {FieldDescriptor::fixed(15, 5, 2)};
  static constexpr RecordFormat format{fields};
  float p[4] = {7.0f, 0.0f, 0.0f, -1.0f};
  auto items = records::real_items(p);
  EXPECT_EQ(written([&](RecordFile& f) { FormattedWriter::write(f, format, items); }),
            "        7.00000        0.00000\r\n        0.00000       -1.00000\r\n");
}

// Literals take no item: the text and the status go to the two data fields, and the literals
// between them are copied as the walk passes.
TEST(FormattedWriter, LiteralsTextIntegersAndTheWalksEnd) {
  static constexpr FieldDescriptor error_line[] = {
      FieldDescriptor::literal(" <Eval>ERROR: Cannot Open File: "), FieldDescriptor::text(),
      FieldDescriptor::literal(" IOS:"), FieldDescriptor::integer(5)};
  static constexpr RecordFormat format{error_line};
  std::int32_t status = 29;
  const WriteItem items[] = {WriteItem::text("BeamIn.txt"), WriteItem::integer(status)};
  std::string bytes = written([&](RecordFile& f) { FormattedWriter::write(f, format, items); });
  EXPECT_EQ(bytes, " <Eval>ERROR: Cannot Open File: BeamIn.txt IOS:   29\r\n");
  // 32 characters of the first literal, 10 of the file name, 5 of " IOS:" and 5 of the integer
  // field make 52; the other 2 are the line end.
  EXPECT_EQ(bytes.size(), 52u + 2u);

  // Literals after the last item's field are written up to the next field.
  static constexpr FieldDescriptor pairs[] = {FieldDescriptor::integer(3), FieldDescriptor::literal(" ="),
                                       FieldDescriptor::integer(3), FieldDescriptor::literal(";")};
  static constexpr RecordFormat pair_format{pairs};
  std::int32_t one = 1;
  const WriteItem single[] = {WriteItem::integer(one)};
  // The item fills the first integer field and " =" follows it; the walk then stops at the second
  // integer field, which has no item, so ";" is not reached.
  EXPECT_EQ(written([&](RecordFile& f) { FormattedWriter::write(f, pair_format, single); }), "  1 =\r\n");
  // With no items the walk stops at the first data field, yet the record is still ended, which
  // leaves a bare line end.
  EXPECT_EQ(written([&](RecordFile& f) { FormattedWriter::write(f, pair_format, {}); }), "\r\n");
}

TEST(FormattedWriter, IntoARecordBufferTheSameRecordsAsIntoAFile) {
  // One record, records by format reuse, and a record longer than the room
  // a record is first given.
  static constexpr FieldDescriptor error_line[] = {
      FieldDescriptor::literal(" <Eval>ERROR: Cannot Open File: "), FieldDescriptor::text(),
      FieldDescriptor::literal(" IOS:"), FieldDescriptor::integer(5)};
  static constexpr FieldDescriptor pairs[] = {FieldDescriptor::integer(3), FieldDescriptor::literal(" ="),
                                              FieldDescriptor::fixed(15, 6)};
  // Twelve fields of 15 characters make one record of 180 characters.
  static constexpr FieldDescriptor wide[] = {FieldDescriptor::fixed(15, 6, 12)};
  std::int32_t status = -1, one = 1, two = 2;
  const float x = 0.25f;
  const WriteItem error_items[] = {WriteItem::text("BeamIn.txt"), WriteItem::integer(status)};
  // A pass through pairs takes an integer and a real, so the third item begins a second record, "
  // 2 =", which ends at the real field that has no item.
  const WriteItem pair_items[] = {WriteItem::integer(one), WriteItem::real(x), WriteItem::integer(two)};
  std::vector<WriteItem> wide_items(12, WriteItem::real(x));
  const struct {
    RecordFormat format;
    std::span<const WriteItem> items;
    std::size_t records;
  } cases[] = {{RecordFormat{error_line}, error_items, 1},
               {RecordFormat{pairs}, pair_items, 2},
               {RecordFormat{wide}, wide_items, 1}};
  for (const auto& c : cases) {
    records::RecordBuffer buffer;
    FormattedWriter::write(buffer, c.format, c.items);
    // The count is checked apart from the bytes because a buffer could hold the right bytes with
    // its records divided wrongly.
    EXPECT_EQ(buffer.size(), c.records);
    EXPECT_EQ(buffer.bytes(), written([&](RecordFile& f) { FormattedWriter::write(f, c.format, c.items); }));
  }
}

// Text shorter than its field is set to the right, so "abc" in 6 gives three blanks first; text
// longer than its field keeps its leftmost characters, so "wxyz" in 2 gives "wx".
TEST(FormattedWriter, TextWidthsAndMovesRight) {
  static constexpr FieldDescriptor fields[] = {FieldDescriptor::text(6), FieldDescriptor::move_right(3),
                                        FieldDescriptor::text(2), FieldDescriptor::move_right(4)};
  static constexpr RecordFormat format{fields};
  const WriteItem items[] = {WriteItem::text("abc"), WriteItem::text("wxyz")};
  // A move right at the end never lengthens the record.
  EXPECT_EQ(written([&](RecordFile& f) { FormattedWriter::write(f, format, items); }), "   abc   wx\r\n");
}

// The first pass writes H, 1, 2 and 3. Later passes start again at the group, not at the front, so
// neither H nor the two-character field comes back: 4 and 5 share a record and 6 stands alone in
// the last.
TEST(FormattedWriter, ReuseRestartsAtTheLastTopLevelGroup) {
  // ('H', I2, 2(I3))
  static constexpr FieldDescriptor fields[] = {FieldDescriptor::literal("H"), FieldDescriptor::integer(2),
                                        FieldDescriptor::group(2), FieldDescriptor::integer(3),
                                        FieldDescriptor::end_group()};
  static constexpr RecordFormat format{fields};
  std::int32_t v[6] = {1, 2, 3, 4, 5, 6};
  const WriteItem items[] = {WriteItem::integer(v[0]), WriteItem::integer(v[1]), WriteItem::integer(v[2]),
                          WriteItem::integer(v[3]), WriteItem::integer(v[4]), WriteItem::integer(v[5])};
  EXPECT_EQ(written([&](RecordFile& f) { FormattedWriter::write(f, format, items); }),
            "H 1  2  3\r\n  4  5\r\n  6\r\n");
}

// Real items given as their values, with or without a policy of a field
// known when compiled: the records of the same items as WriteItems, for every
// number of items (a short last record, none at all), whether the format is
// the policy's field repeated (the walk of its own) or not.
TEST(FormattedWriter, RealsAndPoliciesChangeNoRecord) {
  using F15_5 = records::FixedFieldOf<15, 5>;
  // Built from F15_5::FIELD itself, so this format and the next hold exactly the policy's field,
  // repeated twice or standing once.
  static constexpr FieldDescriptor pair[] = {FieldDescriptor::fixed(F15_5::FIELD, 2)};
  static constexpr FieldDescriptor single[] = {FieldDescriptor::fixed(F15_5::FIELD)};
  // A field with other decimals than the policy's: output rendered with the policy's constants
  // would show five decimals here, not six.
  static constexpr FieldDescriptor other_field[] = {FieldDescriptor::fixed(15, 6, 2)};
  // Starts with the policy's field but goes on with another field and a literal, so a match on the
  // first field alone must not be enough.
  static constexpr FieldDescriptor mixed[] = {FieldDescriptor::fixed(15, 5), FieldDescriptor::fixed(9, 2),
                                              FieldDescriptor::literal(";")};
  // 6.5 and -0.3 come back so that a remembered field can be used again, and the two zeros compare
  // equal though their bits differ. 1.0e9 needs 16 characters with five decimals, one more than
  // the field has, and so gives asterisks.
  const float values[] = {6.5f, -0.3f, 6.5f, 6.5f, 0.0f, -0.0f, -0.3f, 1.0e9f, std::nanf(""), 12345.678f, 6.5f};
  for (const RecordFormat& format : {RecordFormat{pair}, RecordFormat{single}, RecordFormat{other_field},
                                     RecordFormat{mixed}}) {
    // Runs from 0 to all 11 values; with two data fields in a pass, each odd count leaves a last
    // record with one value.
    for (std::size_t n = 0; n <= std::size(values); ++n) {
      const std::span<const float> reals(values, n);
      std::vector<WriteItem> items;
      for (float v : reals) items.push_back(WriteItem::real(v));
      const std::string expected = written([&](RecordFile& f) { FormattedWriter::write(f, format, items); });
      EXPECT_EQ(written([&](RecordFile& f) { FormattedWriter::write_reals(f, format, reals); }), expected) << n;
      // Made anew for each count, so no field remembered from an earlier write can hide a
      // difference.
      records::RememberedFields<F15_5> memo;
      EXPECT_EQ(written([&](RecordFile& f) { FormattedWriter::write_reals(f, format, reals, memo); }), expected) << n;
      records::EachFieldRendered<F15_5> each;
      EXPECT_EQ(written([&](RecordFile& f) { FormattedWriter::write_reals(f, format, reals, each); }), expected) << n;
    }
  }
  // On the standard output, too, each record loses its first character.
  records::EachFieldRendered<F15_5> each;
  // Eleven values in pairs give six records, the last with a single value. The character lost is
  // the first of the record, not of each field: the first column is 14 wide and the second keeps
  // its 15, and NaN moves to the very start of its line.
  EXPECT_EQ(test_support::captured_stream(1,
                                          [&] {
                                            RecordFile console;
                                            console.open_standard_output();
                                            FormattedWriter::write_reals(console, RecordFormat{pair}, values, each);
                                          }),
            "       6.50000       -0.30000\r\n       6.50000        6.50000\r\n       0.00000        0.00000\r\n"
            "      -0.30000***************\r\nNaN               12345.67773\r\n       6.50000\r\n");
}

// Formats of data fields of fixed widths alone take a walk of their own:
// it must end records and the write where the general walk does.
TEST(FormattedWriter, FormatsOfDataFieldsAlone) {
  static constexpr FieldDescriptor pair[] = {FieldDescriptor::fixed(15, 5, 2)};
  // Two fields of different kinds, so three items end the write after the real field of the second
  // pass and the integer field adds nothing, not even blanks.
  static constexpr FieldDescriptor mixed[] = {FieldDescriptor::fixed(15, 6), FieldDescriptor::integer(5)};
  // Given a real item, this field is filled with asterisks over its whole width of 5; the write
  // does not fail.
  static constexpr FieldDescriptor integer[] = {FieldDescriptor::integer(5)};
  const float r1 = 1.0f, r2 = 2.0f, r3 = 3.0f;
  const std::int32_t seven = 7;
  const struct {
    const char* what;
    RecordFormat format;
    std::vector<WriteItem> items;
    const char* bytes;
  } cases[] = {
      {"no items: one empty record", RecordFormat{pair}, {}, "\r\n"},
      {"one item short of a pass", RecordFormat{pair}, {WriteItem::real(r1)}, "        1.00000\r\n"},
      {"a pass and a half",
       RecordFormat{pair},
       {WriteItem::real(r1), WriteItem::real(r2), WriteItem::real(r3)},
       "        1.00000        2.00000\r\n        3.00000\r\n"},
      {"items end inside the second pass",
       RecordFormat{mixed},
       {WriteItem::real(r1), WriteItem::integer(seven), WriteItem::real(r2)},
       "       1.000000    7\r\n       2.000000\r\n"},
      {"item of another kind", RecordFormat{integer}, {WriteItem::real(r1)}, "*****\r\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(written([&](RecordFile& f) { FormattedWriter::write(f, c.format, c.items); }), c.bytes) << c.what;
  }
}

}  // namespace
