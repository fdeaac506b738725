// A pass of the stress-point loop allocates nothing: the per-thread scratch and the element
// tables are sized when the service starts.  (The global allocation functions are replaced to
// count calls; GCC cannot see that the replaced pair matches.)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "stress_point_fixture.hpp"

namespace {
std::atomic<long> allocations{0};
}

void* operator new(std::size_t n) {
  ++allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace porvane::mechanics::test {
namespace {

TEST(StressPointLoop, APassAllocatesNothing) {
  for (int nthreads : {1, 4}) {
    StressMesh m(porvane::test::hex_patch(), 20);
    m.rd.info.nthreads = nthreads;
    m.law(1, mech::icl::elasticity, 1, {100.0, 0.0, 0.3});
    m.law(1, mech::icl::damage, 2, {0.5, 0.0, 0.0, 0.001, 0.01});
    flow::RetentionMemory mem;
    StressPointMechanics mech(mem);
    mech.start(m.rd);
    m.call(mech, 1, 1);
    m.displace([](const std::vector<double>& x) {
      return std::array<double, 3>{0.01 * x[0], -0.004 * x[1] * x[2], 0.002 * x[2]};
    });
    m.call(mech, 2, 2);  // the first parallel region starts the threads
    const long before = allocations.load();
    m.call(mech, 2, 3);
    m.call(mech, 2, 4, 1);
    EXPECT_EQ(allocations.load() - before, 0) << nthreads << " threads";
  }
}

}  // namespace
}  // namespace porvane::mechanics::test
