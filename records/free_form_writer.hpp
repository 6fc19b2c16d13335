#pragma once
// Free-form writing. A record is one blank, then each item in the field of
// its kind: a text as it is, an integer in 12 characters, a real in 15. The
// writer serves records whose items are known only at run time (a list of
// WriteItem) and records whose shape is known when the program is compiled
// (FreeFormRecord: item kinds as types, so that the length is a constant and
// each item's field is chosen by the compiler); both lay out their fields
// through the same FreeField of each kind, in a record whose length is known
// before it is laid out. Real fields go through the writer's policy: each
// rendered anew (EachFieldRendered<>), or copied from an earlier field of the
// same value (RememberedFields<>).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "records/io_item.hpp"
#include "records/real_fields.hpp"
#include "records/remembered_fields.hpp"
#include "records/render.hpp"

namespace structural::records {

// The field of one item kind: its width and how it is laid out.
template <class Item>
struct FreeField;

template <>
struct FreeField<std::int32_t> {
  static constexpr std::size_t WIDTH = FREE_INTEGER_WIDTH;
  template <class Reals>
  static void put(char* out, std::int32_t value, Reals&) {
    render_free_integer(out, value);
  }
};

template <>
struct FreeField<float> {
  static constexpr std::size_t WIDTH = FREE_REAL_WIDTH;
  template <class Reals>
  static void put(char* out, float value, Reals& reals) {
    reals.render(out, value);
  }
};

// A text known when the program is compiled (a string literal): its
// characters as they are, without the literal's terminating null.
template <std::size_t N>
struct FreeField<char[N]> {
  static constexpr std::size_t WIDTH = N - 1;
  template <class Reals>
  static void put(char* out, const char (&text)[N], Reals&) {
    if constexpr (N > 1) std::memcpy(out, text, N - 1);
  }
};

// A record shape known when compiled: the item kinds in order.
template <class... Items>
struct FreeFormRecord {
  static constexpr std::size_t LEADING_BLANK = 1;
  static constexpr std::size_t LENGTH = LEADING_BLANK + (FreeField<Items>::WIDTH + ... + 0);
};

// The shape of the records whose items a function gives as a tuple.
template <class Tuple>
struct FreeFormRecordOf;
template <class... Items>
struct FreeFormRecordOf<std::tuple<Items...>> {
  using type = FreeFormRecord<Items...>;
};

// Writes to a RecordFile or a RecordBuffer: anything with lay_out_records.
template <class Reals = EachFieldRendered<>>
class FreeFormWriter {
  static_assert(std::is_same_v<typename Reals::Field, FreeRealField>, "free-form reals take the free-form field");

 public:
  FreeFormWriter() = default;

  // One record of a shape known when compiled, e.g. record(file, "WEIGHT = ",
  // weight) or record(file, bar, radius, length); record(file) is the record
  // with no items, one blank.
  template <class Target, class... Items>
  void record(Target& target, const Items&... items) {
    lay_out(target, 1, FreeFormRecord<Items...>::LENGTH, [&](std::size_t, char* out) { put_fields(out, items...); });
  }

  // count records of one shape known when compiled, the same as count calls
  // of record with the items that items_of(k) gives as a tuple for k from 0,
  // e.g. records(file, BARS_COUNT, [&](std::int32_t k) { return std::tuple{k +
  // 1, forces[k]}; }). The room for them is asked for once.
  template <class Target, class ItemsOf>
  void records(Target& target, std::int32_t count, ItemsOf&& items_of) {
    using Shape = typename FreeFormRecordOf<decltype(items_of(std::int32_t{}))>::type;
    if (count <= 0) return;
    lay_out(target, static_cast<std::size_t>(count), Shape::LENGTH, [&](std::size_t k, char* out) {
      std::apply([&](const auto&... items) { put_fields(out, items...); }, items_of(static_cast<std::int32_t>(k)));
    });
  }

  // One record of items known only at run time.
  template <class Target>
  void write(Target& target, std::span<const WriteItem> items) {
    std::size_t length = FreeFormRecord<>::LEADING_BLANK;
    for (const WriteItem& item : items) length += width(item);
    lay_out(target, 1, length, [&](std::size_t, char* out) {
      for (const WriteItem& item : items) out = put(out, item);
    });
  }

 private:
  // The one layout rule: each record is the blank, then the fields.
  template <class Target, class Fields>
  static void lay_out(Target& target, std::size_t count, std::size_t length, Fields&& fields) {
    target.lay_out_records(count, length, [&](std::size_t k, char* out) {
      out[0] = ' ';
      fields(k, out + FreeFormRecord<>::LEADING_BLANK);
    });
  }

  // The fields of a shape known when compiled, each chosen by the compiler.
  template <class... Items>
  void put_fields([[maybe_unused]] char* out, const Items&... items) {
    ((FreeField<Items>::put(out, items, reals_), out += FreeField<Items>::WIDTH), ...);
  }

  static std::size_t width(const WriteItem& item) {
    switch (item.kind()) {
      case ItemKind::Text: return item.text_value().size();
      case ItemKind::Integer: return FreeField<std::int32_t>::WIDTH;
      case ItemKind::Real: return FreeField<float>::WIDTH;
    }
    return 0;
  }

  char* put(char* out, const WriteItem& item) {
    switch (item.kind()) {
      case ItemKind::Text: {
        const std::string_view text = item.text_value();
        if (!text.empty()) std::memcpy(out, text.data(), text.size());
        return out + text.size();
      }
      case ItemKind::Integer:
        FreeField<std::int32_t>::put(out, item.integer_value(), reals_);
        return out + FreeField<std::int32_t>::WIDTH;
      case ItemKind::Real:
        FreeField<float>::put(out, item.real_value(), reals_);
        return out + FreeField<float>::WIDTH;
    }
    return out;
  }

  Reals reals_;
};

}  // namespace structural::records
