// Lengths and CRC-32s of files: what the lengths file beside a restart file records of the
// files of a run, and what a continued run checks them with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace porvane {

// A length in bytes and the CRC-32 (zlib's crc32) of those bytes; the empty sum is {0, 0}.
struct FileSum {
  std::uintmax_t bytes = 0;
  std::uint32_t crc = 0;
  // The sum of the bytes followed by `text`.
  void add(std::string_view text);
  bool operator==(const FileSum&) const = default;
};

// The sum of a file's bytes, or of its first `upto` bytes; none when it cannot be read, or
// holds fewer than `upto`.
std::optional<FileSum> file_sum(const std::string& path,
                                std::optional<std::uintmax_t> upto = std::nullopt);

// A CRC-32 as the lengths file writes it: 8 lower-case hexadecimal digits.
std::string crc_text(std::uint32_t crc);

// How far an output file went when a restart file was written: its length, and the CRC-32 of
// its bytes up to that length (none for a file that a continued run writes anew, whose bytes
// are not checked).
struct RecordedLength {
  std::uintmax_t bytes = 0;
  std::optional<std::uint32_t> crc;
  bool operator==(const RecordedLength&) const = default;
};

}  // namespace porvane
