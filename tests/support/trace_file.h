// A file for strace's record of a run (its option -o), removed with the
// row.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

class TraceFile {
 public:
  // A name of its own, made by mkstemp: rows in other PID namespaces, as
  // the mutation tool runs them side by side, share pids and /tmp.
  TraceFile() : path(testing::TempDir() + "key_wait_trace_XXXXXX") {
    const int descriptor = mkstemp(path.data());
    if (descriptor == -1) {
      ADD_FAILURE() << "no file for strace's record";
      return;
    }
    close(descriptor);
  }
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;
  ~TraceFile() { std::remove(path.c_str()); }

  [[nodiscard]] const std::string& name() const { return path; }
  [[nodiscard]] std::string text() const {
    std::ifstream file{path};
    return {std::istreambuf_iterator<char>{file}, std::istreambuf_iterator<char>{}};
  }
  // How often the record holds `what`.
  [[nodiscard]] std::size_t count(const std::string& what) const {
    const std::string record = text();
    std::size_t found = 0;
    for (std::size_t at = record.find(what); at != std::string::npos;
         at = record.find(what, at + what.size())) {
      ++found;
    }
    return found;
  }

 private:
  std::string path;
};
