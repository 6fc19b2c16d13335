// Differential: reading a numeric token into a real item and into an integer
// item, against the C library's correctly rounded conversion of the same
// decimal value in the "C" locale. The token is read twice: by the token
// scan and conversion alone, and by a free-form read of a record holding only
// the token, which must agree in status and value.
//
// The first byte chooses how the rest becomes a token: odd, each byte picks a
// character of the number alphabet (digits, point, signs, exponent letters),
// so that most tokens are numbers; even, the bytes are taken as they are, up
// to the first separator, quote, asterisk or line end.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "fuzz_input.hpp"
#include "records/free_form_reader.hpp"
#include "records/io_item.hpp"
#include "records/number_conversion.hpp"
#include "records/number_scan.hpp"
#include "reference/c_locale_number.hpp"

namespace records = structural::records;

namespace {

using records::FreeFormReader;
using records::ReadItem;

constexpr std::string_view NUMBER_ALPHABET = "0123456789012345678900000.+-eEdDqQ";
constexpr std::string_view NOT_IN_A_TOKEN = " \t,/*'\"\r\n";

std::string token_of(const std::uint8_t* data, std::size_t size) {
  std::string token;
  if (size == 0) return token;
  const bool mapped = data[0] & 1;
  for (std::size_t i = 1; i < size; ++i) {
    char c = static_cast<char>(data[i]);
    if (mapped) {
      token += NUMBER_ALPHABET[data[i] % NUMBER_ALPHABET.size()];
    } else {
      if (NOT_IN_A_TOKEN.find(c) != std::string_view::npos) break;
      token += c;
    }
  }
  return token;
}

void differs(const std::string& token, const char* path, int expected_status, double expected, int status,
             double value) {
  std::fprintf(stderr, "token \"%s\" (%s): expected status %d value %.17g, got status %d value %.17g\n",
               token.c_str(), path, expected_status, expected, status, value);
  fuzz_support::broken("reading differs from the C library's conversion", __FILE__, __LINE__);
}

bool same_real(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// A free-form read of one item from a record holding only the token.
int read_record(const std::string& token, const ReadItem& item) {
  fuzz_support::input_file().set(token + "\n");
  records::RecordFile file;
  fuzz_support::input_file().open(file);
  const ReadItem items[] = {item};
  return FreeFormReader::read(file, items, true);
}

void check_real(const std::string& token) {
  const reference::Reading expected = reference::read_real(token);
  FUZZ_CHECK(expected.status != -999);

  records::ScannedNumber number;
  int status = records::scan_number(token, number);
  const records::Outcome<float> converted = status == 0 ? records::convert_real(number) : records::Outcome<float>{};
  const float value = converted.value;
  if (status == 0) status = converted.failure;
  if (status != expected.status || (status == 0 && !same_real(value, expected.real)))
    differs(token, "real, token scan", expected.status, expected.real, status, value);

  constexpr float OLD = 12345.0f;
  float read = OLD;
  status = read_record(token, ReadItem::real(read));
  const float expected_read = expected.status == 0 ? expected.real : OLD;
  if (status != expected.status || !same_real(read, expected_read))
    differs(token, "real, free-form read", expected.status, expected_read, status, read);
}

void check_integer(const std::string& token) {
  const reference::Reading expected = reference::read_integer(token);
  FUZZ_CHECK(expected.status != -999);

  records::ScannedNumber number;
  int status = records::scan_number(token, number);
  const records::Outcome<std::int32_t> converted =
      status == 0 ? records::convert_integer(number) : records::Outcome<std::int32_t>{};
  const std::int32_t value = converted.value;
  if (status == 0) status = converted.failure;
  if (status != expected.status || (status == 0 && value != expected.integer))
    differs(token, "integer, token scan", expected.status, expected.integer, status, value);

  constexpr std::int32_t OLD = 12345;
  std::int32_t read = OLD;
  status = read_record(token, ReadItem::integer(read));
  const std::int32_t expected_read = expected.status == 0 ? expected.integer : OLD;
  if (status != expected.status || read != expected_read)
    differs(token, "integer, free-form read", expected.status, expected_read, status, read);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string token = token_of(data, size);
  // An empty record has no value, and a record of control-Z alone ends the
  // file: neither is a token.
  if (token.empty() || token == "\x1a") return 0;
  check_real(token);
  check_integer(token);
  return 0;
}
