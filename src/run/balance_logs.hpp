// Balance residuals of the assembled system and the records of the Newton-Raphson
// iterations: the iteration log in the echo listing, the convergence table (channel 396)
// and the CPU summary of an interval.
#pragma once

#include <span>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "run/time_loop.hpp"

namespace porvane::run {

inline constexpr int conv_table_unit = 396;
inline constexpr std::string_view conv_table_owner = "convergence table";

// Largest residual of every solved balance over the active nodes: sets st.nconv_res,
// st.nconv_res_act and st.resmax and writes the residual lines of the iteration log.
void balance_residuals(Channels& ch, const RunData& rd, std::span<const double> grhs,
                       std::span<const int> active_flag, std::span<const int> node_activity,
                       NrState& st);

// Legend of the iteration log.
void iter_log_header(Channels& ch, const RunData& rd);

// One row of the convergence table (its header first at step 1).
void conv_log_row(Channels& ch, const RunData& rd, const NrState& st, double cputotal,
                  double cpusolver);

// CPU summary of the run so far (the last step of every interval and the end of the run).
void cpu_summary(Channels& ch, const RunData& rd, NrState& st);

}  // namespace porvane::run
