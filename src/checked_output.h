// Standard output as a stream buffer over C stdio that notices every byte
// the system does not take, up to the close: the run must not report
// success after output was lost.
#pragma once

#include <cstdio>
#include <optional>
#include <streambuf>

class CheckedOutputBuffer final : public std::streambuf {
 public:
  explicit CheckedOutputBuffer(std::FILE* file);

  // Closes the file and notes a failure that the system reports only now
  // (NFS, quotas). A closed buffer refuses every byte.
  void close();

  // The errno of the first write, flush or close that failed, if any did.
  [[nodiscard]] std::optional<int> firstError() const { return firstFailure; }

 protected:
  int_type overflow(int_type character) override;
  std::streamsize xsputn(const char_type* characters, std::streamsize count) override;
  int sync() override;

 private:
  void noteFailure();

  std::FILE* file;
  std::optional<int> firstFailure;
};
