#include "records/record_file.hpp"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "records/free_form_writer.hpp"
#include "records/io_failure.hpp"
#include "records/record_buffer.hpp"
#include "records/record_format.hpp"
#include "../support/captured.hpp"
#include "../support/scratch_dir.hpp"

namespace records = structural::records;

namespace {

using records::RecordFile;

std::vector<std::string> all_records(const std::string& bytes) {
  test_support::ScratchDir dir;
  dir.write("in", bytes);
  RecordFile file;
  file.open(10, dir.file("in"), RecordFile::Direction::Read, false);
  std::vector<std::string> records;
  for (;;) {
    try {
      records.emplace_back(file.get_record());
    } catch (const records::IoFailure& failure) {
      EXPECT_EQ(failure.number(), 24);
      return records;
    }
  }
}

TEST(RecordFileReading, LineEnds) {
  using V = std::vector<std::string>;
  EXPECT_EQ(all_records(""), V{});
  EXPECT_EQ(all_records("a\r\nb\nc"), (V{"a", "b", "c"}));  // last line without a line end
  EXPECT_EQ(all_records("\n\n"), (V{"", ""}));
  EXPECT_EQ(all_records("a\rb\r\r\n"), (V{"a\rb\r"}));  // only the CR before the LF goes
  EXPECT_EQ(all_records("x\r"), (V{"x\r"}));
  EXPECT_EQ(all_records("a\n\x1a\nb\n"), (V{"a"}));  // control-Z record ends the file
  EXPECT_EQ(all_records("a\n\x1a\r\nb\n"), (V{"a"}));
  EXPECT_EQ(all_records("a\n\x1a"), (V{"a"}));
  EXPECT_EQ(all_records("a\n\x1a\x1a\n"), (V{"a", "\x1a\x1a"}));
  EXPECT_EQ(all_records(std::string("n\0l\n", 4)), (V{std::string("n\0l", 3)}));
}

TEST(RecordFileReading, LongLinesAcrossBufferRefills) {
  std::string big(300000, 'x');
  std::string bytes = "a\n" + big + "\r\nb\n" + big;
  auto records = all_records(bytes);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[0], "a");
  EXPECT_EQ(records[1], big);
  EXPECT_EQ(records[2], "b");
  EXPECT_EQ(records[3], big);
}

TEST(RecordFileReading, TextLineReadTakesExactlyOneRecord) {
  test_support::ScratchDir dir;
  std::string bytes = "\n";
  bytes.append(200, 'z');
  bytes.append("\nshort\n7\n");
  dir.write("in", bytes);
  RecordFile file;
  file.open(10, dir.file("in"), RecordFile::Direction::Read, false);
  char line[80];
  records::FormattedReader::read_text_line(file, line);
  EXPECT_EQ(std::string(line, 80), std::string(80, ' '));
  records::FormattedReader::read_text_line(file, line);
  EXPECT_EQ(std::string(line, 80), std::string(80, 'z'));
  records::FormattedReader::read_text_line(file, line);
  EXPECT_EQ(std::string(line, 80), "short" + std::string(75, ' '));
  EXPECT_EQ(file.get_record(), "7");
}

// What a reader sees after skipping count records: the next record, or the
// failure number of the skip or of the read after it.
std::string after_skipping(const std::string& bytes, int count, bool by_skip_records) {
  test_support::ScratchDir dir;
  dir.write("in", bytes);
  RecordFile file;
  file.open(10, dir.file("in"), RecordFile::Direction::Read, false);
  try {
    if (by_skip_records) {
      file.skip_records(count);
    } else {
      for (int i = 0; i < count; ++i) file.get_record();
    }
  } catch (const records::IoFailure& failure) {
    return "skip failed " + std::to_string(failure.number());
  }
  try {
    return std::string(file.get_record());
  } catch (const records::IoFailure& failure) {
    return "read failed " + std::to_string(failure.number());
  }
}

TEST(RecordFileReading, SkippingRecordsIsReadingThem) {
  const std::string long_line(10000, 'l');  // beyond the first buffer fill
  const struct {
    std::string bytes;
    int count;
  } cases[] = {
      {"a\nb\nc\n", 2},
      {"a\r\nb\r\n\r\nc\r\n", 3},
      {"a\n\x1a\nb\n", 2},         // a control-Z record ends the file
      {"a\n\x1a\r\nb\n", 3},
      {"\x1a\x1a\nb\n", 1},        // not a control-Z record
      {"\x1a" "b\nc\n", 1},
      {"a\n" + long_line + "\nz\n", 2},
      {long_line + long_line + "\nz\n", 1},
      {"a\nb", 1},                 // the last line without a line end
      {"a\nb", 2},
      {"a\nb\n", 3},               // past the end
      {"", 1},
      {"a\n", 0},
      {"\n\n\nz\n", 2},            // empty lines
      {"a\n\n", 2},
      {"a\n\n", 3},
      {long_line + "\n\n\nz\n", 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(after_skipping(c.bytes, c.count, true), after_skipping(c.bytes, c.count, false))
        << c.bytes.substr(0, 12) << " skipping " << c.count;
  }
}

TEST(RecordFileReading, SkippingOnAWriteConnectionFails) {
  test_support::ScratchDir dir;
  RecordFile file;
  file.open(10, dir.file("out"), RecordFile::Direction::Write, false);
  try {
    file.skip_records(1);
    ADD_FAILURE() << "skipping on a result file did not fail";
  } catch (const records::IoFailure& failure) {
    EXPECT_EQ(failure.number(), 24);
  }
}

TEST(RecordFileReading, FailuresAreStatusesUntilACallerAsksForNone) {
  test_support::ScratchDir dir;
  dir.write("in", "a\n\x1a\nb\n");
  RecordFile file;
  file.open(10, dir.file("in"), RecordFile::Direction::Read, false);
  const records::Outcome<records::InputRecord> r = file.read_record();
  EXPECT_EQ(r.failure, 0);
  EXPECT_EQ(r.value.text, "a");
  EXPECT_EQ(file.read_record().failure, 24);  // the control-Z record
  EXPECT_EQ(file.read_record().failure, 24);  // and it stays the end
  try {
    file.get_record();
    ADD_FAILURE() << "no failure at the end";
  } catch (const records::IoFailure& failure) {
    EXPECT_EQ(failure.number(), 24);
    EXPECT_EQ(failure.unit(), 10);
  }
  // A folder opens for reading but cannot be read.
  RecordFile folder;
  folder.open(10, dir.path().string(), RecordFile::Direction::Read, false);
  EXPECT_EQ(folder.read_record().failure, 39);
}

TEST(RecordFileWriting, RecordsPutAtOnceAreThoseOfPutRecord) {
  const std::vector<std::string> each = {" one", "", std::string(5000, 'w'), " two", "line\nfeed inside"};
  records::RecordBuffer block;
  for (const auto& r : each) block.put_record(r);
  records::RecordBuffer nothing;
  test_support::ScratchDir dir;
  {
    RecordFile at_once, one_by_one;
    at_once.open(10, dir.file("at_once"), RecordFile::Direction::Write, false);
    one_by_one.open(11, dir.file("one_by_one"), RecordFile::Direction::Write, false);
    at_once.put_record(" first");
    one_by_one.put_record(" first");
    at_once.put_records(block);  // grows the buffer past its inline part
    for (const auto& r : each) one_by_one.put_record(r);
    at_once.put_records(nothing);
    at_once.put_records(block);  // the same records again
    for (const auto& r : each) one_by_one.put_record(r);
    at_once.put_record(" last");
    one_by_one.put_record(" last");
    at_once.close();
    one_by_one.close();
  }
  EXPECT_EQ(dir.read("at_once"), dir.read("one_by_one"));

  // On the standard output each record keeps its carriage control, found
  // by the record's own length, not by looking for line feeds in it.
  records::RecordBuffer lines;
  lines.put_record(" one");
  lines.put_record(" x\ny");
  lines.put_record("");
  EXPECT_EQ(test_support::captured_stream(1,
                                          [&] {
                                            RecordFile console;
                                            console.open_standard_output();
                                            console.put_records(lines);
                                          }),
            "one\r\nx\ny\r\n\r\n");
}

TEST(RecordFileWriting, WritingToAFileNotOpenForWritingFails) {
  test_support::ScratchDir dir;
  dir.write("in", "a\n");
  RecordFile never_opened, input, closed_file, closed_console;
  input.open(10, dir.file("in"), RecordFile::Direction::Read, false);
  closed_file.open(10, dir.file("out"), RecordFile::Direction::Write, false);
  closed_file.close();
  closed_console.open_standard_output();
  closed_console.close();
  records::RecordBuffer one;
  one.put_record(" r");
  // Each way of writing a record: its text, records laid out elsewhere, a
  // record laid out in place of a length known before (a free-form record)
  // and after (a format's walk).
  static constexpr records::FieldDescriptor heading[] = {records::FieldDescriptor::literal(" x")};
  static constexpr records::RecordFormat heading_format{heading};
  for (RecordFile* file : {&never_opened, &input, &closed_file, &closed_console}) {
    for (int way = 0; way < 4; ++way) {
      try {
        if (way == 0) file->put_record(" x");
        else if (way == 1) file->put_records(one);
        else if (way == 2) records::FreeFormWriter<>().record(*file, "x");
        else records::FormattedWriter::write(*file, heading_format, {});
        ADD_FAILURE() << "writing did not fail, way " << way;
      } catch (const records::IoFailure& failure) {
        EXPECT_EQ(failure.number(), 38) << "way " << way;
      }
    }
  }
}

TEST(RecordFileOpening, StatusesOfOpenFailures) {
  test_support::ScratchDir dir;
  RecordFile file;
  EXPECT_EQ(file.open(10, dir.file("missing"), RecordFile::Direction::Read, true), 29);
  EXPECT_EQ(file.open(10, dir.file("no/such/folder"), RecordFile::Direction::Read, true), 29);
  EXPECT_EQ(file.open(10, dir.file(std::string(5000, 'n')), RecordFile::Direction::Read, true), 43);
  EXPECT_EQ(file.open(10, dir.file("no/such/folder"), RecordFile::Direction::Write, true), 29);
  EXPECT_EQ(file.open(10, dir.path().string(), RecordFile::Direction::Write, true), 9);  // a folder
  try {
    file.open(10, dir.file("missing"), RecordFile::Direction::Read, false);
    ADD_FAILURE() << "opening a missing file did not fail";
  } catch (const records::IoFailure& failure) {
    EXPECT_EQ(failure.number(), 29);
    EXPECT_EQ(failure.file_name(), dir.file("missing"));
  }
}

TEST(RecordFileWriting, ReplacesLongerOldContent) {
  test_support::ScratchDir dir;
  dir.write("out", std::string(1000, 'o'));
  {
    RecordFile file;
    file.open(10, dir.file("out"), RecordFile::Direction::Write, false);
    file.put_record(" one");
    file.put_record("");
    file.close();
  }
  EXPECT_EQ(dir.read("out"), " one\r\n\r\n");
  {
    RecordFile file;
    file.open(10, dir.file("out"), RecordFile::Direction::Write, false);
    file.close();
  }
  EXPECT_EQ(dir.read("out"), "");
}

// A run reads its input and writes its result files through one record
// file, whose input bytes and records share memory: each file opened holds
// only what was written through it since, whether the input fitted inside
// the object or moved to the heap.
TEST(RecordFileWriting, OneConnectionReadThenWrittenInTurn) {
  for (const std::size_t input_length : {std::size_t(40), std::size_t(20000)}) {
    test_support::ScratchDir dir;
    dir.write("in", std::string(input_length, 'i') + "\nlast\n");
    dir.write("first", std::string(5000, 'o'));
    RecordFile file;
    file.open(10, dir.file("in"), RecordFile::Direction::Read, false);
    EXPECT_EQ(file.get_record(), std::string(input_length, 'i'));
    file.close();
    file.open(10, dir.file("first"), RecordFile::Direction::Write, false);
    file.put_record(" one");
    file.close();
    file.open(10, dir.file("second"), RecordFile::Direction::Write, false);
    file.put_record(" two");
    file.put_record(std::string(4000, 't'));
    file.close();
    file.open(10, dir.file("in"), RecordFile::Direction::Read, false);
    EXPECT_EQ(file.get_record(), std::string(input_length, 'i'));
    EXPECT_EQ(file.get_record(), "last");
    file.close();
    EXPECT_EQ(dir.read("first"), " one\r\n");
    EXPECT_EQ(dir.read("second"), " two\r\n" + std::string(4000, 't') + "\r\n");
  }
}

TEST(RecordFileWriting, DiskFullIsWriteFailure) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full here";
  RecordFile file;
  file.open(10, "/dev/full", RecordFile::Direction::Write, false);
  file.put_record(" x");
  try {
    file.close();
    ADD_FAILURE() << "writing to a full disk did not fail";
  } catch (const records::IoFailure& failure) {
    EXPECT_EQ(failure.number(), 38);
  }
}

// A file system that writes behind (a network or FUSE one) reports a failed
// write at the close. In a child whose closes all fail: close() throws the
// write failure 38, and the destructor of a file never closed passes the
// same failure over; either way the file is removed, since which of its
// bytes reached it is not known.
TEST(RecordFileWriting, FailingCloseIsTheWriteFailureAndRemovesTheFile) {
  constexpr int PASSED = 0, NOT_THROWN = 1, OTHER_FAILURE = 2, NO_FILTER = 3;
  for (const bool by_close : {true, false}) {
    SCOPED_TRACE(by_close ? "close()" : "the destructor");
    test_support::ScratchDir dir;
    dir.write("out", "old records\r\n");
    const std::string name = dir.file("out");
    const pid_t child = fork();
    if (child == 0) {
      sock_filter filter[] = {
          BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
          BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_close, 0, 1),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO),
          BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      };
      const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
      {
        RecordFile file;
        file.open(10, name, RecordFile::Direction::Write, false);
        file.put_record(" new");
        if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
          _exit(NO_FILTER);
        if (by_close) {
          try {
            file.close();
            _exit(NOT_THROWN);
          } catch (const records::IoFailure& failure) {
            _exit(failure.number() == 38 ? PASSED : OTHER_FAILURE);
          }
        }
      }
      _exit(PASSED);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == NO_FILTER) GTEST_SKIP() << "no system-call filter here";
    EXPECT_EQ(WEXITSTATUS(status), PASSED);
    EXPECT_FALSE(dir.exists("out"));
  }
}

}  // namespace
