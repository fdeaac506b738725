/*
 * Text helpers that treat only the space as a blank and fold case for A to Z alone; first_number
 * also skips tabs. They cover trimming, blank and character tests, case-blind name comparison, and
 * reading the first number of a text through fio::parse_real.
 */
#include "chemistry/system/chem_text.hpp"

#include "base/fortran_format.hpp"

namespace porvane::chem {

std::string lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

std::string_view rtrim(std::string_view text) {
  const auto last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string_view ltrim(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

bool is_blank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

bool holds(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

// Trailing blanks are cut from both names and their letters are folded. So "Calcite  " matches
// "calcite", while " Ca" differs from "Ca".
bool same_name(std::string_view a, std::string_view b) {
  a = rtrim(a);
  b = rtrim(b);
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The item ends at a blank, tab, comma or slash, so "  1.5,2" reads as 1.5. The text ",3" gives an
// empty item and returns false.
bool first_number(std::string_view text, double& value) {
  const auto begin = text.find_first_not_of(" \t");
  if (begin == std::string_view::npos) return false;
  text = text.substr(begin);
  const auto end = text.find_first_of(" \t,/");
  const std::string_view item = text.substr(0, end);
  if (item.empty()) return false;
  return fio::parse_real(item, value);
}

}  // namespace porvane::chem
