#include <fstream>

#include "base/fortran_format.hpp"

// Placeholder until the readers land.
namespace porvane::fio {
struct InputFile::Impl {
  std::ifstream in;
};
InputFile::InputFile(std::string path, std::string display_name)
    : impl_(std::make_unique<Impl>()), name_(display_name.empty() ? path : display_name) {
  impl_->in.open(path);
}
InputFile::~InputFile() = default;
bool InputFile::is_open() const { return impl_->in.is_open(); }
bool InputFile::next_record(std::string& line) {
  if (!std::getline(impl_->in, line)) return false;
  ++record_;
  return true;
}
void InputFile::unread_record() {}
void InputFile::rewind() {}
void InputFile::fail(std::string_view what) const {
  throw ReadError(name_ + ", record " + std::to_string(record_) + ": " + std::string(what));
}
}  // namespace porvane::fio
