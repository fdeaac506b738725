#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "flow/nodal_law_cache.hpp"

using namespace porvane::flow;

namespace {

using CacheCol = std::array<double, mpar>;

// One element's view of a node: the parameters of its material and its inputs at the node.
struct CacheCall {
  int v = 1;
  CacheCol p{0.1, 0.072, 0.3, 0.05, 1.0, 2.0, 0.0, 0.0, 0.4, 0.0};  // van Genuchten, porosity-scaled P0
  CacheCol q{0.01, 20.0};
  int ioptpc = 0;
  CacheCol solid{800.0, 2700.0, 1e-5, 20.0, 0.0, 0.0, 1e-3, 0.1, 0.0, 1.0};  // total stress input
  RetentionInput in{-2.0, 0.1, 25.0, 0.4, {0.02, 1e-3, 2e-4}};
  LawRequest req = LawRequest::all();
  SolidInput sin{25.0, 1.5, 0.01, 0.1, -2.0, 0.4};
  SolidRequest sreq{1, 1, 1, false};
};

void begin(NodalLawCache& c, const CacheCall& k) {
  c.begin_element(10, k.v, LawParams{k.p}, LawParams{k.q}, k.ioptpc, LawParams{k.solid});
}
LawValue direct_retention(const CacheCall& k) {
  RetentionMemory mem;
  return retention_curve(k.v, LawParams{k.p}, LawParams{k.q}, k.in, k.req, k.ioptpc, mem);
}
bool same_bits(const LawValue& a, const LawValue& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
bool same_bits(const SolidDensity& a, const SolidDensity& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

struct CacheChange {
  std::string name;
  std::function<void(CacheCall&)> apply;
};

}  // namespace

// An element whose inputs at a node differ from those kept, in any one input that the law
// reads, gets the law's value at its own inputs, never the kept one.
TEST(NodalLawCache, DifferentInputsAreNeverServedTheKeptValue) {
  const std::vector<CacheChange> changes{
      {"liquid pressure", [](CacheCall& k) { k.in.pl = -2.5; k.sin.pl = -2.5; }},
      {"gas pressure", [](CacheCall& k) { k.in.pg = 0.2; k.sin.pg = 0.2; }},
      {"temperature", [](CacheCall& k) { k.in.t = 30.0; k.sin.t = 30.0; }},
      {"porosity of another element", [](CacheCall& k) { k.in.phi = 0.35; k.sin.phi = 0.35; }},
      {"salt", [](CacheCall& k) { k.in.salt.w = 0.05; }},
      {"salt slope in Pl", [](CacheCall& k) { k.in.salt.dw_dpl = 2e-3; }},
      {"salt slope in T", [](CacheCall& k) { k.in.salt.dw_dt = 1e-3; }},
      {"a zero of the other sign", [](CacheCall& k) { k.in.salt.w = 0.0; }},
      {"values only", [](CacheCall& k) { k.req = LawRequest::values(); k.sreq.value_only = true; }},
      {"no temperature slope", [](CacheCall& k) { k.req.dt = 0; k.sreq.ft = 0; }},
      {"another material's P0", [](CacheCall& k) { k.p[0] = 0.2; }},
      {"another temperature factor", [](CacheCall& k) { k.q[0] = 0.02; }},
      {"another variant", [](CacheCall& k) { k.v = 3; k.p[6] = 0.1; }},
      {"liquid unknown Pl - Pg", [](CacheCall& k) { k.ioptpc = 1; }},
      {"mean stress", [](CacheCall& k) { k.sin.p = 2.0; }},
      {"solute", [](CacheCall& k) { k.sin.x = 0.02; }},
      {"another solid", [](CacheCall& k) { k.solid[1] = 2650.0; }},
      {"no solute slope", [](CacheCall& k) { k.sreq.fx = 0; }},
  };
  const CacheCall base;
  for (const CacheChange& ch : changes) {
    SCOPED_TRACE(ch.name);
    CacheCall next = base;
    ch.apply(next);
    if (ch.name == "a zero of the other sign") {
      // The kept value was evaluated with -0.0: the same number, other bits.
      CacheCall neg = base;
      neg.in.salt.w = -0.0;
      NodalLawCache c;
      begin(c, neg);
      RetentionMemory mem;
      (void)c.retention(7, neg.in, neg.req, mem);
      begin(c, next);
      (void)c.retention(7, next.in, next.req, mem);
      EXPECT_EQ(c.counts().reused, 0);
      continue;
    }
    for (int level : {1, 2}) {
      NodalLawCache c;
      RetentionMemory mem;
      begin(c, base);
      const LawValue r0 = c.retention(7, base.in, base.req, mem);
      const SolidDensity s0 = c.solid_density(7, level, base.sin, base.sreq);
      EXPECT_TRUE(same_bits(r0, direct_retention(base)));
      begin(c, next);
      const LawValue r1 = c.retention(7, next.in, next.req, mem);
      const SolidDensity s1 = c.solid_density(7, level, next.sin, next.sreq);
      EXPECT_TRUE(same_bits(r1, direct_retention(next)));
      EXPECT_TRUE(same_bits(s1, solid_density(LawParams{next.solid}, next.sin, next.sreq)));
      // The change is one the laws see.
      EXPECT_FALSE(same_bits(r1, r0) && same_bits(s1, s0));
    }
  }
}

// Elements sharing a node with the same inputs share one evaluation per node and level; the
// two levels of a node and the nodes are kept apart.
TEST(NodalLawCache, SharedInputsAreEvaluatedOnce) {
  NodalLawCache c;
  RetentionMemory mem;
  CacheCall k;
  SolidInput old = k.sin;
  old.t = 22.0;
  for (int element = 0; element < 4; ++element) {
    begin(c, k);
    EXPECT_TRUE(same_bits(c.retention(3, k.in, k.req, mem), direct_retention(k)));
    EXPECT_TRUE(same_bits(c.solid_density(3, 1, old, k.sreq),
                          solid_density(LawParams{k.solid}, old, k.sreq)));
    EXPECT_TRUE(same_bits(c.solid_density(3, 2, k.sin, k.sreq),
                          solid_density(LawParams{k.solid}, k.sin, k.sreq)));
  }
  EXPECT_EQ(c.counts().evaluated, 3);
  EXPECT_EQ(c.counts().reused, 9);
  (void)c.retention(4, k.in, k.req, mem);
  EXPECT_EQ(c.counts().evaluated, 4);
  // Two materials alternating at a node (more than the blocks of parameters held): each call
  // evaluates with its own material, and a block seen again gets its values right.
  for (int round = 0; round < 40; ++round) {
    CacheCall m = k;
    m.p[0] = 0.1 + 0.01 * (round % 20);
    begin(c, m);
    EXPECT_TRUE(same_bits(c.retention(3, m.in, m.req, mem), direct_retention(m))) << round;
  }
  // Switched off: every call evaluates.
  c.set_enabled(false);
  begin(c, k);
  const long long before = c.counts().evaluated;
  (void)c.retention(3, k.in, k.req, mem);
  (void)c.retention(3, k.in, k.req, mem);
  EXPECT_EQ(c.counts().evaluated, before + 2);
}

// Variants 4 and 5 keep a value from call to call in the law memory: they are evaluated in
// every call, so a call sees the value the call before it left, and leaves its own.
TEST(NodalLawCache, LawsWithMemoryAreAlwaysEvaluated) {
  for (int v : {4, 5}) {
    SCOPED_TRACE(v);
    NodalLawCache c;
    CacheCall reader;  // no value of its own: takes the one in the memory
    reader.v = v;
    reader.p = {1.0, 0.0, 0.3, 0.0, 1.0};
    CacheCall writer = reader;
    writer.p[1] = 0.5;
    RetentionMemory mem;
    begin(c, reader);
    const LawValue a = c.retention(2, reader.in, reader.req, mem);
    EXPECT_EQ(mem.x45, 1.0);
    begin(c, writer);
    (void)c.retention(5, writer.in, writer.req, mem);
    EXPECT_EQ(mem.x45, 0.5);
    begin(c, reader);
    const LawValue b = c.retention(2, reader.in, reader.req, mem);
    RetentionMemory m2{0.5};
    EXPECT_TRUE(same_bits(b, retention_curve(v, LawParams{reader.p}, LawParams{reader.q},
                                             reader.in, reader.req, 0, m2)));
    EXPECT_NE(a.value, b.value);
    mem.x45 = 1.0;
    begin(c, writer);
    (void)c.retention(5, writer.in, writer.req, mem);
    EXPECT_EQ(mem.x45, 0.5);
    EXPECT_EQ(c.counts().reused, 0);
  }
}

// The porosity is left out of a key only where the law does not read it: the law's result is
// then the same bit for bit at any porosity, for every variant and parameter pattern.
TEST(NodalLawCache, PorosityLeftOutOnlyWhereTheLawDoesNotReadIt) {
  const std::vector<CacheCol> cols{
      {0.5, 0.072, 0.3, 0.05, 0.95, 2.0, 1.5, 0.1, 0.4, 0.9},  // porosity factors set
      {0.5, 0.072, 0.3, 0.05, 0.95, 0.0, 0.0, 0.1, 0.4, 0.9},  // P6, P7 zero
      {0.5, 0.072, 0.0, 0.05, 0.95, 0.0, 0.0, 0.1, 0.4, 0.9},  // P3, P6, P7 zero
      {0.5, 0.072, 0.3, 0.05, 0.95, 2.0, 0.0, 0.1, 0.4, 0.9},  // P6 alone
      {0.5, 0.072, 0.3, 0.05, 0.95, 0.0, 1.5, 0.1, 0.4, 0.9},  // P7 alone
      {0.5, 0.072, 0.3, 0.0, 0.95, 0.0, 0.0, 0.1, 0.4, 0.9},   // P3 without P4 (variant 19)
  };
  const CacheCol q{0.01, 20.0};
  for (int v = 1; v <= 19; ++v)
    for (std::size_t c = 0; c < cols.size(); ++c)
      for (double pl : {-3.0, -0.2, 0.5})
        for (double t : {30.0, -5.0}) {  // -5: the freezing curve's cryogenic suction
          if (retention_reads_porosity(v, LawParams{cols[c]})) continue;
          SCOPED_TRACE("variant " + std::to_string(v) + ", column " + std::to_string(c));
          RetentionMemory m1, m2;
          const LawValue a = retention_curve(v, LawParams{cols[c]}, LawParams{q},
                                             RetentionInput{pl, 0.1, t, 0.2, {}}, LawRequest::all(), 0, m1);
          const LawValue b = retention_curve(v, LawParams{cols[c]}, LawParams{q},
                                             RetentionInput{pl, 0.1, t, 0.45, {}}, LawRequest::all(), 0, m2);
          EXPECT_TRUE(same_bits(a, b)) << pl << " " << t;
        }
  // The van Genuchten form with its porosity factor set reads it.
  EXPECT_TRUE(retention_reads_porosity(1, LawParams{cols[0]}));
  EXPECT_FALSE(retention_reads_porosity(1, LawParams{cols[1]}));
  for (double p10 : {0.0, 1.0}) {
    CacheCol s{800.0, 2700.0, 1e-5, 20.0, 0.0, 0.0, 1e-3, 0.1, 0.0, p10};
    if (solid_density_reads_porosity(LawParams{s})) continue;
    const SolidRequest all{1, 1, 1, false};
    EXPECT_TRUE(same_bits(solid_density(LawParams{s}, {25.0, 1.5, 0.0, 0.1, -2.0, 0.2}, all),
                          solid_density(LawParams{s}, {25.0, 1.5, 0.0, 0.1, -2.0, 0.45}, all)));
  }

  // Elements of two porosities at a node share its values where the laws do not read it.
  NodalLawCache cache;
  RetentionMemory mem;
  CacheCall k;
  k.p[5] = 0.0;    // P6: no porosity factor
  k.solid[9] = 0;  // the mean stress is the solid's own
  for (double phi : {0.3, 0.4}) {
    k.in.phi = k.sin.phi = phi;
    begin(cache, k);
    EXPECT_TRUE(same_bits(cache.retention(1, k.in, k.req, mem), direct_retention(k)));
    EXPECT_TRUE(same_bits(cache.solid_density(1, 2, k.sin, k.sreq),
                          solid_density(LawParams{k.solid}, k.sin, k.sreq)));
  }
  EXPECT_EQ(cache.counts().reused, 2);
}
