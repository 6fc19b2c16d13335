#include "records/record_format.hpp"

#include <gtest/gtest.h>

#include <string>

#include "records/free_form.hpp"
#include "../support/scratch_dir.hpp"

namespace {

using records::FieldDescriptor;
using records::FormattedWriter;
using records::FreeFormWriter;
using records::IoItem;
using records::RecordFile;
using records::RecordFormat;

// Runs a write against a scratch file and returns the bytes written.
template <class Write>
std::string written(Write write) {
  test_support::ScratchDir dir;
  RecordFile file;
  file.open(10, dir.file("out"), RecordFile::Direction::Write, false);
  write(file);
  file.close();
  return dir.read("out");
}

TEST(FormattedWriter, FormatReuseGivesOneRecordPerValue) {
  static constexpr FieldDescriptor fields[] = {FieldDescriptor::fixed(15, 6)};
  static constexpr RecordFormat format{fields};
  float values[21];
  for (int i = 0; i < 21; ++i) values[i] = static_cast<float>(i) - 10.0f;
  auto items = records::real_items(values);
  std::string bytes = written([&](RecordFile& f) { FormattedWriter::write(f, format, items); });
  std::string expected;
  for (int i = 0; i < 21; ++i) {
    std::string number = std::to_string(i - 10) + ".000000";
    expected += std::string(15 - number.size(), ' ') + number + "\r\n";
  }
  EXPECT_EQ(bytes, expected);
}

TEST(FormattedWriter, TwoFieldsPerRecord) {
  static constexpr FieldDescriptor fields[] = {FieldDescriptor::fixed(15, 5, 2)};
  static constexpr RecordFormat format{fields};
  float p[4] = {7.0f, 0.0f, 0.0f, -1.0f};
  auto items = records::real_items(p);
  EXPECT_EQ(written([&](RecordFile& f) { FormattedWriter::write(f, format, items); }),
            "        7.00000        0.00000\r\n        0.00000       -1.00000\r\n");
}

TEST(FormattedWriter, LiteralsTextIntegersAndTheWalksEnd) {
  static constexpr FieldDescriptor error_line[] = {
      FieldDescriptor::literal(" <Eval>ERROR: Cannot Open File: "), FieldDescriptor::text(),
      FieldDescriptor::literal(" IOS:"), FieldDescriptor::integer(5)};
  static constexpr RecordFormat format{error_line};
  std::int32_t status = 29;
  const IoItem items[] = {IoItem::text("BeamIn.txt"), IoItem::integer(status)};
  std::string bytes = written([&](RecordFile& f) { FormattedWriter::write(f, format, items); });
  EXPECT_EQ(bytes, " <Eval>ERROR: Cannot Open File: BeamIn.txt IOS:   29\r\n");
  EXPECT_EQ(bytes.size(), 52u + 2u);

  // Literals after the last item's field are written up to the next field.
  static constexpr FieldDescriptor pairs[] = {FieldDescriptor::integer(3), FieldDescriptor::literal(" ="),
                                       FieldDescriptor::integer(3), FieldDescriptor::literal(";")};
  static constexpr RecordFormat pair_format{pairs};
  std::int32_t one = 1;
  const IoItem single[] = {IoItem::integer(one)};
  EXPECT_EQ(written([&](RecordFile& f) { FormattedWriter::write(f, pair_format, single); }), "  1 =\r\n");
  EXPECT_EQ(written([&](RecordFile& f) { FormattedWriter::write(f, pair_format, {}); }), "\r\n");
}

TEST(FormattedWriter, TextWidthsAndMovesRight) {
  static constexpr FieldDescriptor fields[] = {FieldDescriptor::text(6), FieldDescriptor::move_right(3),
                                        FieldDescriptor::text(2), FieldDescriptor::move_right(4)};
  static constexpr RecordFormat format{fields};
  const IoItem items[] = {IoItem::text("abc"), IoItem::text("wxyz")};
  // A move right at the end never lengthens the record.
  EXPECT_EQ(written([&](RecordFile& f) { FormattedWriter::write(f, format, items); }), "   abc   wx\r\n");
}

TEST(FormattedWriter, ReuseRestartsAtTheLastTopLevelGroup) {
  // ('H', I2, 2(I3))
  static constexpr FieldDescriptor fields[] = {FieldDescriptor::literal("H"), FieldDescriptor::integer(2),
                                        FieldDescriptor::group(2), FieldDescriptor::integer(3),
                                        FieldDescriptor::end_group()};
  static constexpr RecordFormat format{fields};
  std::int32_t v[6] = {1, 2, 3, 4, 5, 6};
  const IoItem items[] = {IoItem::integer(v[0]), IoItem::integer(v[1]), IoItem::integer(v[2]),
                          IoItem::integer(v[3]), IoItem::integer(v[4]), IoItem::integer(v[5])};
  EXPECT_EQ(written([&](RecordFile& f) { FormattedWriter::write(f, format, items); }),
            "H 1  2  3\r\n  4  5\r\n  6\r\n");
}

TEST(FreeFormWriter, RecordsOfTextIntegersAndReals) {
  float weight = 45.0f;
  std::int32_t index = 7;
  float angle = -2.5f;
  float length = 1.0f;
  std::string bytes = written([&](RecordFile& f) {
    const IoItem heading[] = {IoItem::text("BAR ANGLES:")};
    FreeFormWriter::write(f, heading);
    FreeFormWriter::write(f, {});
    const IoItem weight_line[] = {IoItem::text("WEIGHT = "), IoItem::real(weight)};
    FreeFormWriter::write(f, weight_line);
    const IoItem bar[] = {IoItem::integer(index), IoItem::real(angle), IoItem::real(length)};
    FreeFormWriter::write(f, bar);
  });
  EXPECT_EQ(bytes,
            " BAR ANGLES:\r\n"
            " \r\n"
            " WEIGHT =    45.00000    \r\n"
            "            7  -2.500000       1.000000    \r\n");
}

TEST(StandardOutput, FirstCharacterIsCarriageControl) {
  test_support::ScratchDir dir;
  std::string path = dir.file("stdout");
  std::fflush(stdout);
  int saved = dup(1);
  FILE* redirected = std::freopen(path.c_str(), "w", stdout);
  ASSERT_NE(redirected, nullptr);
  {
    RecordFile console;
    console.open_standard_output();
    const IoItem line[] = {IoItem::text(" ABC")};
    FreeFormWriter::write(console, line);  // " " + " ABC"
    console.put_record(" ABC");
  }
  std::fflush(stdout);
  dup2(saved, 1);
  close(saved);
  EXPECT_EQ(dir.read("stdout"), " ABC\r\nABC\r\n");
}

}  // namespace
