// The free-form read of one value record, a label and a real, as the beam
// program reads BeamIn.txt: each iteration is one read from a file of many
// such records, opened again (untimed) when they are used up.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "records/free_form_reader.hpp"
#include "records/io_item.hpp"
#include "records/record_file.hpp"

namespace records = structural::records;

namespace {

constexpr int RECORDS = 100000;

// A temporary file of value records, removed at the end.
class ValueFile {
 public:
  ValueFile() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/free_form_read_XXXXXX";
    int fd = ::mkstemp(path_.data());
    if (fd < 0) std::abort();
    std::FILE* f = ::fdopen(fd, "w");
    for (int k = 0; k < RECORDS; ++k) std::fprintf(f, "HEIGHT%d %d.%d\n", k % 5 + 1, 40 + k % 20, k % 10);
    std::fclose(f);
  }
  ~ValueFile() { ::unlink(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

void BM_FreeFormReadValueRecord(benchmark::State& state) {
  ValueFile values;
  char label[20];
  float value = 0.0f;
  const records::ReadItem items[] = {records::ReadItem::text(label, sizeof label), records::ReadItem::real(value)};
  auto file = std::make_unique<records::RecordFile>();
  file->open(10, values.path(), records::RecordFile::Direction::Read, false);
  int left = RECORDS;
  for (auto _ : state) {
    if (left == 0) {
      state.PauseTiming();
      file = std::make_unique<records::RecordFile>();
      file->open(10, values.path(), records::RecordFile::Direction::Read, false);
      left = RECORDS;
      state.ResumeTiming();
    }
    records::FreeFormReader::read(*file, items);
    --left;
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(BM_FreeFormReadValueRecord);

}  // namespace
