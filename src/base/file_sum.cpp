// Lengths and CRC-32s of files.
#include "base/file_sum.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace porvane {

// Each piece continues the running CRC from the one before, so a long text gets the same CRC as a
// single pass over all its bytes, and two adds in a row sum the joined text.
void FileSum::add(std::string_view text) {
  // zlib takes the length as a uInt: long texts go in pieces.
  constexpr std::size_t piece = std::size_t{1} << 30;
  for (std::string_view rest = text; !rest.empty();) {
    const std::size_t n = std::min(rest.size(), piece);
    crc = static_cast<std::uint32_t>(
        ::crc32(crc, reinterpret_cast<const Bytef*>(rest.data()), static_cast<uInt>(n)));
    rest.remove_prefix(n);
  }
  bytes += text.size();
}

std::optional<FileSum> file_sum(const std::string& path, std::optional<std::uintmax_t> upto) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  FileSum s;
  char buf[1 << 16];
  bool read_error = false;
  for (;;) {
    std::size_t want = sizeof buf;
    // The count left before `upto` caps every read, so no byte past it is summed; once `upto`
    // bytes are in, want is 0 and reading stops.
    if (upto) want = static_cast<std::size_t>(std::min<std::uintmax_t>(want, *upto - s.bytes));
    if (want == 0) break;
    const std::size_t n = std::fread(buf, 1, want, f);
    s.add(std::string_view(buf, n));
    if (n < want) {
      read_error = std::ferror(f) != 0;
      break;
    }
  }
  std::fclose(f);
  // A file shorter than `upto` gives none, just as a read error does.
  if (read_error || (upto && s.bytes < *upto)) return std::nullopt;
  return s;
}

std::string crc_text(std::uint32_t crc) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(crc));
  return buf;
}

}  // namespace porvane
