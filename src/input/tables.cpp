// The atmospheric data table and the boundary time-function table.
#include <cstdlib>
#include <vector>

#include "base/fatal.hpp"
#include "input/card_io.hpp"
#include "input/general_data_input.hpp"

namespace porvane::input {

void read_atm_table(Channels& ch, const RunData& rd, FView<double, 2> atmdata) {
  if (rd.units.atm_unit == 0) return;
  fio::InputFile& in = ch.input(rd.units.atm_unit);
  const int nrow = rd.seq.nrowatm, ncol = rd.seq.ncolatm;
  std::vector<double> row(static_cast<std::size_t>(std::max(ncol, 0)));
  for (int i = 1; i <= nrow; ++i) {
    fio::read_free(in, {std::span<double>(row)});
    for (int j = 1; j <= ncol; ++j) atmdata(i, j) = row[j - 1];
  }
}

void read_bcf_table(Channels& ch, RunData& rd, FView<double, 2> tbcf) {
  Dimensions& d = rd.dims;
  const int out = rd.units.genout_unit;
  fio::InputFile& in = ch.input(rd.units.bcf_unit);

  // Record 1, the row count, was read with the general data: passed over here.
  std::string record;
  if (!in.next_record(record)) in.fail("end of file where the row count was expected");

  // Record 2: n, then |n| column numbers.
  int n = 0;
  if (rd.readmode == 0)
    fio::read_fixed(in, "(I10)", {&n});
  else
    fio::read_free(in, {&n});
  in.unread_record();
  const bool pairs = n < 0;
  const int count = std::abs(n);
  std::vector<int> columns(static_cast<std::size_t>(count));
  if (rd.readmode == 0)
    fio::read_fixed(in, "(41I10)", {&n, std::span<int>(columns)});
  else
    fio::read_free(in, {&n, std::span<int>(columns)});
  // Every listed column must lie inside a row of the table.
  const int limit = pairs ? count : d.ncolbcf;
  for (int c : columns)
    if (c < 1 || c > limit)
      fatal_stop(ch, out,
                 {" Column number " + std::to_string(c) + " in the second record of " +
                      rd.files.bcf_file + " lies outside",
                  " the table (1 to " + std::to_string(limit) + "), stop"});

  // The rows: a time and one value per listed column, or a (time, value) pair per column when
  // n < 0.
  const int nrow = std::abs(d.nrowbcf);
  const int width = pairs ? 2 * count : count + 1;
  std::vector<double> values(static_cast<std::size_t>(width));
  std::vector<std::vector<double>> echo;
  for (int r = 1; r <= nrow; ++r) {
    if (rd.readmode == 0)
      fio::read_fixed(in, "(80F10.0)", {std::span<double>(values)});
    else
      fio::read_free(in, {std::span<double>(values)});
    for (int k = 0; k < count; ++k) {
      const int c = columns[k];
      if (pairs) {
        tbcf(2 * c - 1, r) = values[2 * k];
        tbcf(2 * c, r) = values[2 * k + 1];
      } else {
        tbcf(c, r) = values[k + 1];
      }
    }
    if (!pairs) tbcf(d.ncolbcf + 1, r) = values[0];
    echo.push_back(values);
  }

  // Echo: the column numbers, then every row as read.
  ch.write(out, "(41I10)", {std::span<const int>(columns)});
  for (const auto& row : echo) ch.write(out, "(80E10.3)", {std::span<const double>(row)});

  // The sign of the row count tells the form: negative for a time per column.
  if (pairs) d.nrowbcf = -nrow;
}

}  // namespace porvane::input
