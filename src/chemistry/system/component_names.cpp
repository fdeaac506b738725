#include <algorithm>

#include "chemistry/system/chem_text.hpp"
#include "chemistry/system/chemical_entities.hpp"
#include "chemistry/system/component.hpp"

namespace porvane::chem {

void CompSplitNames(std::string_view text, std::vector<std::string>& names, int& count) {
  names.clear();
  count = 1 + static_cast<int>(std::count(text.begin(), text.end(), ';'));
  std::size_t start = 0;
  for (int i = 1; i <= count; ++i) {
    const std::size_t q = text.find(';', start);
    const std::string_view item =
        text.substr(std::min(start, text.size()), q == std::string_view::npos ? std::string_view::npos : q - start);
    // Leading blanks go; the item is cut to a name's length.  Trailing blanks carry no
    // meaning in a name.
    names.emplace_back(rtrim(ltrim(item).substr(0, chem_name_length)));
    start = q == std::string_view::npos ? text.size() : q + 1;
  }
}

}  // namespace porvane::chem
