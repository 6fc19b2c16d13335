// structural._models.files: the programs' input files read by the programs'
// own reading (beam/beam_input.hpp, truss/truss_input.hpp, over the record
// layer), so that structural.files reads BeamIn.txt and weight.inp exactly as
// stepspan and latticemass do: the same records, the same values to the
// bit, the same failures.
//
// Each reader returns (status, message, design): status 0, "" and the
// design's members as float32 arrays after a good read; otherwise the exit
// status the program would end with, the line it would write (its error line
// on the standard output, or the diagnostic line of a fatal failure, which
// names the file) and None. The package's structural.files raises them.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <structural/beam.hpp>
#include <structural/truss.hpp>

#include "beam/beam_input.hpp"
#include "records/fatal.hpp"
#include "records/free_form_writer.hpp"
#include "records/io_failure.hpp"
#include "records/record_buffer.hpp"
#include "records/record_file.hpp"
#include "truss/truss_input.hpp"

namespace py = pybind11;

namespace {

namespace records = structural::records;

// A float32 array of `shape`, filled in order from `values`.
py::array_t<float> floats(const float* values, std::vector<py::ssize_t> shape) {
  py::array_t<float> array(shape);
  std::copy(values, values + array.size(), array.mutable_data());
  return array;
}

// The design nodes' factors as rows of x and y.
py::array_t<float> node_rows(const structural::truss::Design& design) {
  float values[2 * structural::truss::DESIGN_NODES_COUNT];
  for (std::size_t k = 0; k < design.nodes.size(); ++k) {
    values[2 * k] = design.nodes[k].x;
    values[2 * k + 1] = design.nodes[k].y;
  }
  return floats(values, {structural::truss::DESIGN_NODES_COUNT, 2});
}

// A record written to the standard output as it appears there: without its
// first character, taken as carriage control.
std::string console_line(const records::RecordBuffer& written) {
  return std::string(written.record(0).substr(1));
}

py::tuple failed(int status, std::string message) { return py::make_tuple(status, message, py::none()); }

py::tuple read_beam(const std::string& path) {
  namespace beam = structural::beam;
  beam::detail::BeamInput input;
  records::RecordFile file;
  try {
    const std::int32_t IOS = beam::detail::read_beam_file(file, path, input);
    if (IOS != 0) {
      records::RecordBuffer line;
      beam::detail::write_unreadable_input(line, IOS);
      return failed(1, console_line(line));
    }
  } catch (const records::IoFailure& failure) {
    return failed(failure.number(), records::fatal_line(beam::detail::PROGRAM_NAME, failure));
  }
  const beam::Design design = beam::detail::design_of(input);
  return py::make_tuple(0, "",
                        py::make_tuple(floats(design.heights.data(), {beam::SEGMENTS}),
                                       floats(design.widths.data(), {beam::SEGMENTS})));
}

py::tuple read_truss(const std::string& path) {
  namespace truss = structural::truss;
  truss::Design design;
  records::RecordFile file;
  try {
    if (!truss::detail::read_truss_file(file, path, design)) {
      records::RecordBuffer line;
      records::FreeFormWriter<>().record(line, truss::detail::UNOPENED_INPUT_LINE);
      return failed(1, console_line(line));
    }
  } catch (const records::IoFailure& failure) {
    return failed(failure.number(), records::fatal_line(truss::detail::PROGRAM_NAME, failure));
  }
  return py::make_tuple(0, "",
                        py::make_tuple(node_rows(design),
                                       design.panel_length, design.height,
                                       floats(design.loads.data(), {truss::LOADS})));
}

}  // namespace

void define_files(py::module_ m) {
  m.doc() = "The programs' input files read as the programs read them.";
  // The record layer keeps the connection it opened last for its reports:
  // the reads hold the interpreter lock, one at a time.
  m.def("read_beam_input", &read_beam, py::arg("path"),
        "BeamIn.txt at path (bytes) as stepspan reads it: (status, message, (heights, widths) or None).");
  m.def("read_truss_input", &read_truss, py::arg("path"),
        "weight.inp at path (bytes) as latticemass reads it: "
        "(status, message, (nodes, panel_length, height, loads) or None).");
}
