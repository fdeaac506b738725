// The user's reference lists every value each option switch runs with: a value the readers accept
// but docs/INPUT.md does not list, or a listed value the readers refuse, fails here.  Values the
// readers take only to stop with a message of their own (the chemistry, the homogenised medium)
// are not in the tables.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "input/option_rules.hpp"

namespace porvane::input {
namespace {

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// The rows "| switch | value | meaning |" of the section "Option values", as switch -> values.
// Rows whose value is not a whole number (ranges of law columns) are left to their own pages.
std::map<std::string, std::set<int>> documented_values(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot open " << path;
  std::map<std::string, std::set<int>> values;
  std::string line;
  bool in_section = false;
  while (std::getline(in, line)) {
    if (line.rfind("## ", 0) == 0) in_section = line == "## Option values";
    if (!in_section || line.rfind("| ", 0) != 0) continue;
    std::istringstream cells(line.substr(1));
    std::string name, value;
    std::getline(cells, name, '|');
    std::getline(cells, value, '|');
    name = trimmed(name);
    value = trimmed(value);
    std::size_t used = 0;
    int v = 0;
    try {
      v = std::stoi(value, &used);
    } catch (const std::exception&) {
      continue;
    }
    if (used == value.size()) values[name].insert(v);
  }
  return values;
}

TEST(OptionDocs, EverySwitchListsExactlyTheValuesItsReaderAccepts) {
  const auto docs = documented_values(std::string(PORVANE_SOURCE_DIR) + "/docs/INPUT.md");
  ASSERT_FALSE(docs.empty()) << "no option table found in docs/INPUT.md";
  for (const OptionRule& rule : option_rules()) {
    const std::string name(rule.name);
    const std::set<int> accepted(rule.values.begin(), rule.values.end());
    const auto it = docs.find(name);
    ASSERT_NE(it, docs.end()) << name << " has no table under \"Option values\" in docs/INPUT.md";
    for (int v : accepted)
      EXPECT_TRUE(it->second.count(v)) << name << " = " << v
                                       << " is accepted by the reader but not documented";
    for (int v : it->second)
      EXPECT_TRUE(accepted.count(v)) << name << " = " << v
                                     << " is documented but refused by the reader";
  }
}

}  // namespace
}  // namespace porvane::input
