#include "base/fortran_format.hpp"

// Placeholder until the format interpreter lands.
namespace porvane::fio {
struct FormatProgram {};
Format Format::parse(std::string_view text) {
  Format f;
  f.prog_ = std::make_shared<FormatProgram>();
  f.text_ = std::string(text);
  return f;
}
const Format& cached_format(std::string_view text) {
  thread_local Format f;
  f = Format::parse(text);
  return f;
}
void write_formatted(std::string&, const Format&, std::span<const Item>) {}
std::string format_records(const Format&, std::span<const Item>) { return {}; }
std::string list_record(std::span<const Item>) { return " "; }
}  // namespace porvane::fio
