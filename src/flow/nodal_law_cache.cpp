/*
 * Keeps one retention result per node, and one solid-density result per node and level, each
 * stored with a key built from the exact bit patterns of its inputs, the number of its parameter
 * block and the request flags. begin_element must run before an element's nodes: it sizes the
 * tables, stores the element's parameters and gets the numbers of its two parameter blocks from
 * set_id. retention and solid_density build the key for the call and compare it word by word with
 * the stored key. On a match they return the stored result; otherwise they evaluate the law,
 * overwrite the entry and count the evaluation.
 */
#include "flow/nodal_law_cache.hpp"

#include <algorithm>
#include <bit>

namespace porvane::flow {

namespace {

std::uint64_t bits(double x) { return std::bit_cast<std::uint64_t>(x); }
// Packs a into the high 32 bits and b into the low 32 bits of one word, keeping each int's 32-bit
// pattern; for example, pair(1, 0) is 2^32.
std::uint64_t pair(int a, int b) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
         static_cast<std::uint32_t>(b);
}

// Keys and parameter blocks compared bit for bit, word by word without a call.
template <std::size_t N>
bool same_words(const std::array<std::uint64_t, N>& a, const std::array<std::uint64_t, N>& b) {
  // The OR of all XORs is zero only when every word matches; the loop never exits early.
  std::uint64_t d = 0;
  for (std::size_t i = 0; i < N; ++i) d |= a[i] ^ b[i];
  return d == 0;
}
template <std::size_t N>
bool same_bits(const std::array<double, N>& a, const std::array<double, N>& b) {
  std::uint64_t d = 0;
  for (std::size_t i = 0; i < N; ++i) d |= bits(a[i]) ^ bits(b[i]);
  return d == 0;
}

template <std::size_t N>
void copy_column(LawParams p, std::array<double, N>& to, std::size_t at) {
  // A column longer than mpar is cut to mpar values; a shorter one leaves the rest of the block
  // zero.
  const std::size_t n = std::min(p.col.size(), static_cast<std::size_t>(mpar));
  std::copy_n(p.col.begin(), n, to.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

template <std::size_t N>
std::uint64_t NodalLawCache::set_id(std::vector<ParamSet<N>>& sets,
                                    const std::array<double, N>& values) {
  // Compared bit for bit: a parameter 0.0 and one -0.0 are two blocks.
  for (const auto& s : sets)
    if (same_bits(s.values, values)) return s.id;
  // Only the list of blocks is emptied, and numbers keep rising, so stale table entries can never
  // match a new block.
  if (sets.size() >= max_sets) sets.clear();
  sets.push_back({values, next_id_});
  return next_id_++;
}

void NodalLawCache::begin_element(int numnp, int v, LawParams p, LawParams q, int ioptpc,
                                  LawParams solid) {
  // A negative count gives empty tables, so holds rejects every node and every call is evaluated.
  const auto nn = static_cast<std::size_t>(std::max(numnp, 0));
  if (retention_.size() != nn) {
    // Once per run (per thread): the first element sizes the tables.
    retention_.assign(nn, RetentionEntry{});
    solid_entries_.assign(2 * nn, SolidEntry{});
  }
  variant_ = v;
  ioptpc_ = ioptpc;
  p_ = p;
  q_ = q;
  solid_ = solid;
  memory_law_ = v == 4 || v == 5;
  retention_phi_ = retention_reads_porosity(v, p);
  solid_phi_ = solid_density_reads_porosity(solid);
  // The block holds the variant in slot 0, ioptpc in slot 1, the p column from slot 2 and the q
  // column from slot 2 + mpar.
  std::array<double, 2 + 2 * mpar> r{};
  r[0] = v;
  r[1] = ioptpc;
  copy_column(p, r, 2);
  copy_column(q, r, 2 + mpar);
  retention_id_ = set_id(retention_sets_, r);
  std::array<double, mpar> s{};
  copy_column(solid, s, 0);
  solid_id_ = set_id(solid_sets_, s);
}

LawValue NodalLawCache::retention(int node, const RetentionInput& in, LawRequest req,
                                  RetentionMemory& mem) {
  // Memory variants bypass the table so that the law memory sees every call, in element order.
  if (!enabled_ || memory_law_ || !holds(node)) {
    ++counts_.evaluated;
    return retention_curve(variant_, p_, q_, in, req, ioptpc_, mem);
  }
  const RetentionKey key{bits(in.pl),        bits(in.pg),          bits(in.t),
                         retention_phi_ ? bits(in.phi) : 0, bits(in.salt.w),      bits(in.salt.dw_dpl),
                         bits(in.salt.dw_dt), retention_id_,       pair(req.dpl, req.dpg),
                         pair(req.dt, req.value_only ? 1 : 0)};
  RetentionEntry& e = retention_[static_cast<std::size_t>(node - 1)];
  if (same_words(e.key, key)) {
    ++counts_.reused;
    return e.value;
  }
  ++counts_.evaluated;
  e.value = retention_curve(variant_, p_, q_, in, req, ioptpc_, mem);
  e.key = key;
  return e.value;
}

SolidDensity NodalLawCache::solid_density(int node, int level, const SolidInput& in,
                                          SolidRequest req) {
  if (!enabled_ || !holds(node) || level < 1 || level > 2) {
    ++counts_.evaluated;
    return flow::solid_density(solid_, in, req);
  }
  const SolidKey key{bits(in.t),  bits(in.p),   bits(in.x),
                     bits(in.pg), bits(in.pl),  solid_phi_ ? bits(in.phi) : 0,
                     solid_id_,   pair(req.ft, req.fp), pair(req.fx, req.value_only ? 1 : 0)};
  // Two entries per node: for example, node 3 at level 2 is index 2·2 + 1 = 5.
  SolidEntry& e = solid_entries_[2 * static_cast<std::size_t>(node - 1) +
                                 static_cast<std::size_t>(level - 1)];
  if (same_words(e.key, key)) {
    ++counts_.reused;
    return e.value;
  }
  ++counts_.evaluated;
  e.value = flow::solid_density(solid_, in, req);
  e.key = key;
  return e.value;
}

}  // namespace porvane::flow
