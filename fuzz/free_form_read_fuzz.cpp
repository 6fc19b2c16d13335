// Free-form reads over arbitrary bytes, with every item list the two programs
// read: one integer (the count record of BeamIn.txt); a 20-character text then
// a real (its value records); one real (panel length, truss height of
// weight.inp); an integer then two reals (its node lines); an integer then a
// real (its load lines).
//
// Each list is read again and again from the start of the bytes until a read
// fails, on three connections at once: two asking for a status whose items
// start with different old values, and one asking for none. A read must
// either fill its items or return -1, 59 or 64; an item it did not fill must
// keep its old value; the read without a status must fail with the matching
// failure number; and the next read must not depend on the old values.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_input.hpp"
#include "records/free_form_reader.hpp"
#include "records/io_failure.hpp"
#include "records/io_item.hpp"

namespace records = structural::records;

namespace {

using records::FreeFormReader;
using records::ReadItem;
using records::RecordFile;
using Kind = records::ItemKind;

constexpr std::size_t LABEL_LENGTH = 20;
constexpr int MAX_READS = 200;

// The item lists of the programs' free-form reads.
const std::vector<std::vector<Kind>> ITEM_LISTS = {
    {Kind::Integer},
    {Kind::Text, Kind::Real},
    {Kind::Real},
    {Kind::Integer, Kind::Real, Kind::Real},
    {Kind::Integer, Kind::Real},
};

// Old values no read can confuse with a value it gives: distinct for the two
// status connections, NaNs for reals (a read never gives a NaN).
std::int32_t old_integer(int which) { return which == 0 ? 0x5A5A5A5A : -0x2468ACE1; }
std::uint32_t old_real_bits(int which) { return which == 0 ? 0x7FC0DEADu : 0xFFC0BEEFu; }
char old_text_char(int which) { return which == 0 ? '\x01' : '\x02'; }

// The storage of one item list; a text has exactly its length on the heap so
// that a write past it is caught.
class ItemSet {
 public:
  ItemSet(const ItemSet&) = delete;  // the items point into this storage
  ItemSet& operator=(const ItemSet&) = delete;
  explicit ItemSet(const std::vector<Kind>& kinds) : kinds_(kinds) {
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
      switch (kinds_[i]) {
        case Kind::Integer: items_.push_back(ReadItem::integer(integers_[i])); break;
        case Kind::Real: items_.push_back(ReadItem::real(reals_[i])); break;
        case Kind::Text:
          texts_[i] = std::make_unique<char[]>(LABEL_LENGTH);
          items_.push_back(ReadItem::text(texts_[i].get(), LABEL_LENGTH));
          break;
      }
    }
  }

  void set_old_values(int which) {
    for (std::size_t i = 0; i < kinds_.size(); ++i) {
      integers_[i] = old_integer(which);
      reals_[i] = std::bit_cast<float>(old_real_bits(which));
      if (texts_[i]) std::memset(texts_[i].get(), old_text_char(which), LABEL_LENGTH);
    }
  }

  bool same(std::size_t i, const ItemSet& other) const {
    switch (kinds_[i]) {
      case Kind::Integer: return integers_[i] == other.integers_[i];
      case Kind::Real: return std::bit_cast<std::uint32_t>(reals_[i]) == std::bit_cast<std::uint32_t>(other.reals_[i]);
      case Kind::Text: return std::memcmp(texts_[i].get(), other.texts_[i].get(), LABEL_LENGTH) == 0;
    }
    return false;
  }

  bool has_old_value(std::size_t i, int which) const {
    switch (kinds_[i]) {
      case Kind::Integer: return integers_[i] == old_integer(which);
      case Kind::Real: return std::bit_cast<std::uint32_t>(reals_[i]) == old_real_bits(which);
      case Kind::Text:
        for (std::size_t k = 0; k < LABEL_LENGTH; ++k)
          if (texts_[i][k] != old_text_char(which)) return false;
        return true;
    }
    return false;
  }

  // A filled real is a number: a read gives no infinity and no NaN. (A
  // filled text with an old character left in it shows as not filled alike.)
  bool well_formed(std::size_t i) const { return kinds_[i] != Kind::Real || std::isfinite(reals_[i]); }

  std::size_t size() const { return kinds_.size(); }
  const std::vector<ReadItem>& items() const { return items_; }

 private:
  std::vector<Kind> kinds_;
  std::int32_t integers_[3] = {};
  float reals_[3] = {};
  std::unique_ptr<char[]> texts_[3];
  std::vector<ReadItem> items_;
};

void read_list_until_failure(const std::vector<Kind>& kinds) {
  const fuzz_support::InputFile& input = fuzz_support::input_file();
  RecordFile file_a, file_b, file_fatal;
  input.open(file_a);
  input.open(file_b);
  input.open(file_fatal);
  ItemSet a(kinds), b(kinds), fatal(kinds);
  for (int n = 0; n < MAX_READS; ++n) {
    a.set_old_values(0);
    b.set_old_values(1);
    fatal.set_old_values(0);
    int status = FreeFormReader::read(file_a, a.items(), true);
    int status_b = FreeFormReader::read(file_b, b.items(), true);
    FUZZ_CHECK(status == 0 || status == -1 || status == 59 || status == 64);
    FUZZ_CHECK(status_b == status);

    const int fatal_number = fuzz_support::fatal_failure_of([&] { FreeFormReader::read(file_fatal, fatal.items()); });
    FUZZ_CHECK(fatal_number == (status == -1 ? records::failure::END_OF_FILE : status));

    for (std::size_t i = 0; i < a.size(); ++i) {
      bool filled = a.same(i, b);
      bool kept = a.has_old_value(i, 0) && b.has_old_value(i, 1);
      FUZZ_CHECK(filled != kept);  // either filled alike or both old values kept
      if (filled) FUZZ_CHECK(a.well_formed(i));
      FUZZ_CHECK(fatal.same(i, a));
    }
    if (status != 0) {
      // The failing item and every item after it keep their old values.
      FUZZ_CHECK(!a.same(a.size() - 1, b));
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz_support::input_file().set(fuzz_support::as_text(data, size));
  for (const auto& kinds : ITEM_LISTS) read_list_until_failure(kinds);
  return 0;
}
