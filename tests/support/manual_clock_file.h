// The file that the preloaded manual clock reads (withManualClock): the
// row sets the time the program's monotonic clock stands at, to the
// nanosecond. Removed with the row.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

class ManualClockFile {
 public:
  // A name of its own, made by mkstemp: rows in other PID namespaces, as
  // the mutation tool runs them side by side, share /tmp.
  explicit ManualClockFile(std::chrono::nanoseconds time)
      : path(testing::TempDir() + "manual_clock_XXXXXX") {
    const int descriptor = mkstemp(path.data());
    if (descriptor == -1) {
      ADD_FAILURE() << "no file for the clock";
      return;
    }
    close(descriptor);
    set(time);
  }
  ManualClockFile(const ManualClockFile&) = delete;
  ManualClockFile& operator=(const ManualClockFile&) = delete;
  ~ManualClockFile() { std::remove(path.c_str()); }

  [[nodiscard]] const std::string& name() const { return path; }

  // Replaced whole, so that the program reads the old time or the new.
  void set(std::chrono::nanoseconds time) const {
    const std::string next = path + ".next";
    {
      std::ofstream file{next};
      file << time.count();
    }
    if (std::rename(next.c_str(), path.c_str()) != 0) {
      ADD_FAILURE() << "the clock was not set";
    }
  }

 private:
  std::string path;
};
