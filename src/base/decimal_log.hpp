// ln 10 as the chemistry takes it in every derivative of a decimal logarithm or of a power of
// 10: d log10(a) / da = 1 / (ln 10 a) and d 10^x / dx = ln 10 10^x.  Both chemistries (the
// chemical-system file and the text-format one) reach it here.
#pragma once

namespace porvane {

// 2.30258509299405: the chemistry's fixed value, which differs in its last digits from
// ln 10 = 2.302585092994046 (std::numbers::ln10).
inline constexpr double chem_ln10 = 2.30258509299405;

}  // namespace porvane
