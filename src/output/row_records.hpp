// Records of many rows (nodes or elements) formatted on the threads: the rows are cut into
// slices, the records of each slice formatted into a text of its own, and the texts written in
// row order, so that the file receives the same bytes as from one record at a time.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "base/channels.hpp"
#include "base/update_threads.hpp"

namespace porvane {

// row(r, text) appends the records of row r (1..rows) to text (fio::write_formatted); with
// more than one thread it runs on several threads at once, so it may only read what others
// share.
template <class Row>
void write_row_records(Channels& ch, int unit, int rows, const UpdateThreads& threads, Row&& row) {
  if (rows <= 0) return;
  constexpr int slice = 1024;
  const int slices = (rows - 1) / slice + 1;
  auto format_slice = [&](int s, std::string& text) {
    const int last = std::min(rows, (s + 1) * slice);
    for (int r = s * slice + 1; r <= last; ++r) row(r, text);
  };
  const int team = threads.team(rows);
  if (team <= 1) {
    std::string text;
    for (int s = 0; s < slices; ++s) {
      text.clear();
      format_slice(s, text);
      ch.write_text(unit, text);
    }
    return;
  }
  std::vector<std::string> texts(static_cast<std::size_t>(slices));
#pragma omp parallel for schedule(dynamic, 1) num_threads(team)
  for (int s = 0; s < slices; ++s) format_slice(s, texts[static_cast<std::size_t>(s)]);
  for (const std::string& text : texts) ch.write_text(unit, text);
}

}  // namespace porvane
