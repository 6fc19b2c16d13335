#include "records/free_form_reader.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "records/io_failure.hpp"
#include "records/number_conversion.hpp"
#include "records/number_scan.hpp"
#include "../support/scratch_dir.hpp"

namespace records = structural::records;

namespace {

using records::FreeFormReader;
using records::ReadItem;
using records::RecordFile;

// An input file with the given bytes, opened for reading.
class Input {
 public:
  explicit Input(const std::string& bytes) {
    dir_.write("in.txt", bytes);
    file_.open(10, dir_.file("in.txt"), RecordFile::Direction::Read, false);
  }
  RecordFile& file() { return file_; }
  // The next record, or "<eof>".
  std::string next_record() {
    try {
      return std::string(file_.get_record());
    } catch (const records::IoFailure&) {
      return "<eof>";
    }
  }

 private:
  test_support::ScratchDir dir_;
  RecordFile file_;
};

std::string text(const char* chars, std::size_t n) { return std::string(chars, n); }

struct LabelledCase {
  const char* input;
  const char* label;  // 20 characters expected
  float value;
  const char* next;  // the record the following read starts on
};

TEST(FreeFormReader, LabelAndValueRecords) {
  const LabelledCase cases[] = {
      {"HEIGHT1 2.5\nnext\n", "HEIGHT1             ", 2.5f, "next"},
      {"'tip height', 3\nnext\n", "tip height          ", 3.0f, "next"},
      {"A_VERY_LONG_LABEL_OF_30_CHARS 1e-2\nnext\n", "A_VERY_LONG_LABEL_OF", 0.01f, "next"},
      {"LABEL\n4.0\nnext\n", "LABEL               ", 4.0f, "next"},
      {"LABEL\n\n   \n4.0\nnext\n", "LABEL               ", 4.0f, "next"},  // empty and blank lines passed over
      {"'it''s' 1\nnext\n", "it's                ", 1.0f, "next"},
      {"\"say \"\"hi\"\" 'x'\" 2\nnext\n", "say \"hi\" 'x'        ", 2.0f, "next"},
      {"'over a\nline end' 5\nnext\n", "over aline end      ", 5.0f, "next"},
      {"L\t7.5\r\nnext\r\n", "L                   ", 7.5f, "next"},
      {"L 1 2 3\nnext", "L                   ", 1.0f, "next"},  // the rest of the line is skipped
      {"L,6\nnext\n", "L                   ", 6.0f, "next"},
      {"L 9\n", "L                   ", 9.0f, "<eof>"},
      {"L 9", "L                   ", 9.0f, "<eof>"},  // no line end after the last line
      {"L\r2 5\nnext\n", "L\r2                 ", 5.0f, "next"},  // a lone carriage return is part of a text
      {"LABEL\r\n4.0\r\nnext\r\n", "LABEL               ", 4.0f, "next"},
      {"1*LBL 3\nnext\n", "LBL                 ", 3.0f, "next"},  // digits and an asterisk: a repeat count
      {"12 3\nnext\n", "12                  ", 3.0f, "next"},      // digits alone: a text
  };
  for (const auto& c : cases) {
    Input in(c.input);
    char label[20];
    std::memset(label, '#', sizeof label);
    float value = -1.0f;
    const ReadItem items[] = {ReadItem::text(label, sizeof label), ReadItem::real(value)};
    EXPECT_EQ(FreeFormReader::read(in.file(), items, true), 0) << c.input;
    EXPECT_EQ(text(label, sizeof label), c.label) << c.input;
    EXPECT_EQ(value, c.value) << c.input;
    EXPECT_EQ(in.next_record(), c.next) << c.input;
  }
}

TEST(FreeFormReader, RealTokenForms) {
  const struct {
    const char* token;
    float value;
  } cases[] = {
      {"1.5D0", 1.5f},   {"1.5d0", 1.5f},   {"15E-1", 1.5f},     {".15e1", 1.5f},       {"1.5+0", 1.5f},
      {"1.5q0", 1.5f},   {"1.0+5", 1.0e5f}, {"1.0-5", 1.0e-5f},  {"5", 5.0f},           {"5.", 5.0f},
      {".5", 0.5f},      {"-.5", -0.5f},    {"+7", 7.0f},        {"0.1", 0.1f},         {"-0", -0.0f},
      {"1e-40", 1.0e-40f},  // subnormal
      {"1e-50", 0.0f},      // below the smallest subnormal
      {"-1e-50", -0.0f},
      {"3.4028235e38", 3.4028235e38f},
      {"T", -1.0f},      {".TRUE.", -1.0f}, {"false", 0.0f},    {"f", 0.0f},
      // nearest single-precision number, rounded directly (not through double):
      // 1 + 2^-24 + 2^-60 lies just above halfway between 1 and 1 + 2^-23
      {"1.00000005960464477631", 1.00000011920928955078125f},
      {"1.000000059604644775390625", 1.0f},  // exactly halfway: to even
      {"0.000000000000000000000000000000000000000000000000001e51", 1.0f},
      {"100000000000000000000000000000000000000000000000000e-50", 1.0f},
  };
  for (const auto& c : cases) {
    Input in(std::string(c.token) + "\n");
    float value = 123.0f;
    const ReadItem items[] = {ReadItem::real(value)};
    ASSERT_EQ(FreeFormReader::read(in.file(), items, true), 0) << c.token;
    EXPECT_EQ(value, c.value) << c.token;
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.token;
  }
}

TEST(FreeFormReader, IntegerTokenForms) {
  const struct {
    const char* input;
    std::int32_t value;
    int status;
  } cases[] = {
      {"10 values follow", 10, 0}, {"10.0", 10, 0},     {"7.9", 7, 0},       {"-7.9", -7, 0},
      {"3.99", 3, 0},              {"-3.99", -3, 0},    {"1e3", 1000, 0},    {"1+5", 100000, 0},
      {"2147483647", 2147483647, 0}, {"-2147483648", -2147483647 - 1, 0},   {"0.5e-3", 0, 0},
      // read as a double first: just below 1 the nearest double is 1.0 itself
      {"0.9999999999999999", 0, 0},  {"0.99999999999999999", 1, 0},        {"-.99999999999999999", -1, 0},
      {"0.999999999999999944488848768742172978818416595458984375", 1, 0},   // halfway: to even, 1.0
      {"99999999999999999e-17", 1, 0},
      {"T", -1, 0},                {".F.", 0, 0},
      {"2147483648", 99, 64},      {"-2147483649", 99, 64}, {"99999999999999999999", 99, 64},
      {"5+", 99, 64},              {"+", 99, 64},      {"1e", 99, 64},      {"3e10", 99, 64},
      {"x10", 99, 59},             {"1.2.3", 99, 59},  {"1e5e5", 99, 59},   {"e5", 99, 59},
      {"12a", 99, 59},             {"'7'", 99, 59},    {"1\r2", 99, 59},
  };
  for (const auto& c : cases) {
    Input in(std::string(c.input) + "\n");
    std::int32_t value = 99;
    const ReadItem items[] = {ReadItem::integer(value)};
    EXPECT_EQ(FreeFormReader::read(in.file(), items, true), c.status) << c.input;
    EXPECT_EQ(value, c.value) << c.input;
  }
}

TEST(FreeFormReader, SeparatorsNullValuesRepeatsAndSlash) {
  const struct {
    const char* input;
    std::vector<std::int32_t> expected;  // three items, starting at 0, 0, 0 → -1 marks untouched
  } cases[] = {
      {"5,,7", {5, -1, 7}},
      {"5 , 7 8", {5, 7, 8}},
      {"5,7,8", {5, 7, 8}},
      {",5,7", {-1, 5, 7}},         // a comma first on the first record is a null value
      {"5\n,7,8", {5, 7, 8}},       // first on a later record after a value: only a separator
      {"5,\n,8", {5, -1, 8}},       // a comma at the end and one at the start: a null value
      {"3*4", {4, 4, 4}},
      {"2*4 9", {4, 4, 9}},
      {"2* 9", {-1, -1, 9}},
      {"2*,9", {-1, -1, 9}},
      {"5*4", {4, 4, 4}},           // copies past the list are dropped
      {"1 / 3", {1, -1, -1}},
      {"/", {-1, -1, -1}},
      {"1,/", {1, -1, -1}},
      {"1 2*/", {1, -1, -1}},
      {"1\n\n  \n2\n3", {1, 2, 3}},
      {"1 2\n3 4", {1, 2, 3}},
  };
  for (const auto& c : cases) {
    Input in(std::string(c.input) + "\nnext\n");
    std::int32_t v[3] = {-1, -1, -1};
    const ReadItem items[] = {ReadItem::integer(v[0]), ReadItem::integer(v[1]), ReadItem::integer(v[2])};
    EXPECT_EQ(FreeFormReader::read(in.file(), items, true), 0) << c.input;
    EXPECT_EQ(std::vector<std::int32_t>(v, v + 3), c.expected) << c.input;
  }
}

TEST(FreeFormReader, RepeatedValueFillsReals) {
  Input in("3*2.5\n");
  float v[3] = {};
  const ReadItem items[] = {ReadItem::real(v[0]), ReadItem::real(v[1]), ReadItem::real(v[2])};
  ASSERT_EQ(FreeFormReader::read(in.file(), items, true), 0);
  EXPECT_EQ(v[0], 2.5f);
  EXPECT_EQ(v[1], 2.5f);
  EXPECT_EQ(v[2], 2.5f);
}

TEST(FreeFormReader, FailuresKeepUnfilledItemsAndReportStatus) {
  const struct {
    const char* input;
    int status;
    std::int32_t first, second;
  } cases[] = {
      {"", -1, 0, 0},
      {"\n\n", -1, 0, 0},
      {"7\n", -1, 7, 0},         // the file ends before the second value
      {"7 x\n", 59, 7, 0},
      {"7 1e99\n", 64, 7, 0},
      {"\x1a\n5 6\n", -1, 0, 0},  // a control-Z record ends the file
      {"'open quote\n", -1, 0, 0},
      {"0*5 6\n", 59, 0, 0},
  };
  for (const auto& c : cases) {
    Input in(c.input);
    std::int32_t first = 0;
    float second = 0.0f;
    const ReadItem items[] = {ReadItem::integer(first), ReadItem::real(second)};
    EXPECT_EQ(FreeFormReader::read(in.file(), items, true), c.status) << c.input;
    EXPECT_EQ(first, c.first) << c.input;
    EXPECT_EQ(second, static_cast<float>(c.second)) << c.input;
  }
}

TEST(FreeFormReader, FailureWithoutStatusIsFatalWithItsNumber) {
  const struct {
    const char* input;
    int number;
  } cases[] = {{"", 24}, {"abc\n", 59}, {"1e39\n", 64}};
  for (const auto& c : cases) {
    Input in(c.input);
    float value = 0.0f;
    const ReadItem items[] = {ReadItem::real(value)};
    try {
      FreeFormReader::read(in.file(), items);
      ADD_FAILURE() << "no failure for " << c.input;
    } catch (const records::IoFailure& failure) {
      EXPECT_EQ(failure.number(), c.number) << c.input;
      EXPECT_EQ(failure.unit(), 10);
    }
  }
}

TEST(FreeFormReader, TextLengthLimit) {
  const std::string longest(2049, 'a');
  for (bool quoted : {false, true}) {
    for (std::size_t n : {longest.size(), longest.size() + 1, std::size_t(100000)}) {
      std::string value(n, 'a');
      Input in((quoted ? "'" + value + "'" : value) + " 1\n");
      char label[20];
      float number = 0.0f;
      const ReadItem items[] = {ReadItem::text(label, sizeof label), ReadItem::real(number)};
      int expected = n <= 2049 ? 0 : 59;
      EXPECT_EQ(FreeFormReader::read(in.file(), items, true), expected) << n << (quoted ? " quoted" : "");
    }
  }
}

TEST(FreeFormReader, HostileBytesNeverCrash) {
  std::string megabyte_line(1 << 20, '7');
  const struct {
    std::string input;
    int status;
  } cases[] = {
      {std::string("\0\0\0\n", 4), 59},
      {"\xff\xfe 1\n", 59},
      {megabyte_line + "\n", 64},                     // a million digits overflow
      {"0." + megabyte_line + "\n", 0},               // but not after a point
      {std::string(1 << 20, ' ') + "\n2\n", 0},       // a megabyte of blanks, then the value
      {"1e" + megabyte_line + "\n", 64},
      {"1e-" + megabyte_line + "\n", 0},
      {"\r\r\r", 59},                                 // lone carriage returns stay in the record
  };
  for (const auto& c : cases) {
    Input in(c.input);
    float value = 0.0f;
    const ReadItem items[] = {ReadItem::real(value)};
    EXPECT_EQ(FreeFormReader::read(in.file(), items, true), c.status) << c.input.substr(0, 20);
  }
}

// Tokens at the edges of the conversion's short path for plain numbers (up
// to 19 digits, one point; integers up to 2147483647; reals of up to seven
// significant digits times a power of ten from -10 to 10) and just past
// them: into a real item and into an integer item, each read must give the
// status and the very value of the token scan and conversion, and go on after
// the token.
TEST(FreeFormReader, PlainNumbersReadAsTheTokenConversionGives) {
  const char* const tokens[] = {
      "0",          "-0",          "+0",           "7",           "-7",          "2147483647",
      "-2147483647", "-2147483648", "2147483648",   "999999999",   "1000000000",  "0000000000000000007",
      "00000000000000000007",      "12345678901234567890",       "1234567",     "12345678",
      "1.234567",   "1.2345678",   "0.1234567",    "0.01234567",  "1234567000",  "10000000000",
      "100000000000", "0.0000000001", "0.00000000001", "1234567.",  ".1234567",    "-.5",
      "+.5",        "5.",          ".",            "-",           "+",           "-.",
      "1.5.",       "16777217",    "0.3",          "-5000.0",     "6.5",         "9999999",
      "99999995",   "0.000000",    "000.000",      "3.4028235",   "1.0000001",   "8388609",
      "-0.000000000000000000001",  "1000000.5",    "0.30",        "1.5e0",
  };
  for (const char* token : tokens) {
    records::ScannedNumber number;
    const int scanned = records::scan_number(token, number);
    const records::Outcome<float> real_expected = records::convert_real(number);
    const records::Outcome<std::int32_t> integer_expected = records::convert_integer(number);
    const int real_failure = scanned != 0 ? scanned : real_expected.failure;
    const int integer_failure = scanned != 0 ? scanned : integer_expected.failure;

    for (bool as_real : {true, false}) {
      Input in(std::string(token) + " 5\n");
      float real = 99.0f;
      std::int32_t integer = 99;
      std::int32_t after = 99;
      const ReadItem items[] = {as_real ? ReadItem::real(real) : ReadItem::integer(integer), ReadItem::integer(after)};
      const int status = FreeFormReader::read(in.file(), items, true);
      const int failure = as_real ? real_failure : integer_failure;
      ASSERT_EQ(status, failure != 0 ? records::status_of(failure) : 0) << token << (as_real ? " real" : " integer");
      if (failure != 0) continue;
      if (as_real) EXPECT_EQ(std::bit_cast<std::uint32_t>(real), std::bit_cast<std::uint32_t>(real_expected.value)) << token;
      else EXPECT_EQ(integer, integer_expected.value) << token;
      EXPECT_EQ(after, 5) << token;
    }
  }
}

}  // namespace
