// Atmospheric data evaluation: the mean of every atmospheric variable over a time step, from
// the harmonic definition or the time series of its column pair in <root>_atm.dat.
#pragma once

#include <array>

#include "base/fview.hpp"

namespace porvane {
class Channels;
}

namespace porvane::boundary {

// The atmospheric variables in the order of the table's column pairs (variable k at k - 1).
enum AtmVar {
  atm_air_temperature = 0,  // Ta (degrees Celsius)
  atm_gas_pressure,         // Pga (MPa)
  atm_humidity,             // relative humidity (fraction)
  atm_radiation,            // measured solar radiation on the horizontal (W/m2)
  atm_sunshine,             // relative sunshine duration
  atm_rain,                 // rain before the rain factor
  atm_wind,                 // wind speed
  atm_longwave,             // atmospheric long-wave radiation (16 and 18 columns)
  atm_transmissivity,       // clearness index (18 columns)
};
using AtmVariables = std::array<double, 9>;

inline constexpr double atm_year = 31556822.4;  // s
inline constexpr double atm_day = 86400.0;      // s

// Mean of every variable whose column pair exists over [t, t + dt], for a table evaluated as
// `width` columns (14, 16 or 18).  Variables of missing pairs keep their values.  A pair whose
// row-1 value is at most 0.1 is harmonic (rows 2-6 of its second column: mean, annual
// amplitude and phase, daily amplitude and phase); otherwise its times and values start at
// row 8.  With width 18 and a tabulated pair, *daily becomes 1 when rows 9 and 10 of column 1
// lie 86400 s apart (0 otherwise, and for a table of fewer than ten rows).  A zero step gives
// the values at t.  Stops the run, with the message on message_unit, when the table is wider
// than width or does not cover the step.
void GET_ATM_DATA(Channels& ch, int message_unit, int width, double dt, double t,
                  FView<const double, 2> atmdata, AtmVariables& vars, double* daily);

}  // namespace porvane::boundary
