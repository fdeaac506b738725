// ln 10 as the chemistry of the chemical-system file takes it in every derivative of a decimal
// logarithm or of a power of 10: d log10(a) / da = 1 / (ln 10 a) and d 10^x / dx = ln 10 10^x.
// The text-format chemistry does not use it: it writes d log10(c) / dc = log10 e / c with
// log10 e in full double precision (std::numbers::log10e).
#pragma once

namespace porvane {

// 2.30258509299405: the chemistry's fixed value, which differs in its last digits from
// ln 10 = 2.302585092994046 (std::numbers::ln10).
inline constexpr double chem_ln10 = 2.30258509299405;

}  // namespace porvane
