// Laws of the driver that this build does not have yet.  Each reports itself not available
// when the material uses it, so that a run never goes on without a law it asked for.
#include "mechanics/laws/law_steps.hpp"

namespace porvane::mech {

// Reports not available on every call without looking at the material; the driver's choice of when
// to call it decides whether a run stops here.
void cross_anisotropic_law(const MaterialColumns&, const LawStep&, const LawPoint&, LawContext&,
                           LawResult& out) {
  not_available(out, "ICL 1 variant 6 (cross-anisotropic elasticity)");
}

void orientation_elastic_law(const MaterialColumns& mat, const LawStep&, const LawPoint&,
                             LawContext&, LawResult& out) {
  // Any variant other than 15 is reported with the joints message, so a variant outside 15 and 16
  // is named as 16.
  not_available(out, mat.variant(icl::elasticity) == 15
                         ? "ICL 1 variant 15 (orientation-dependent elasticity)"
                         : "ICL 1 variant 16 (orientation-dependent elasticity of joints)");
}

void creep_laws(const MaterialColumns& mat, const LawStep&, const LawPoint&, LawContext& ctx,
                LawResult& out) {
  // The viscoplastic flag is set for time-dependent creep independently of the next test, so it is
  // raised even when the creep laws themselves are not in use.
  if (time_dependent_creep(mat)) ctx.evp_active = true;
  if (creep_in_use(mat)) not_available(out, "ICL 2 (creep and time-dependent laws)");
}

void second_creep_law(const MaterialColumns& mat, const LawStep&, const LawPoint&, LawContext&,
                      LawResult& out) {
  if (second_creep_in_use(mat)) not_available(out, "ICL 3 (second creep mechanism)");
}

void evp_law(const MaterialColumns& mat, const LawStep&, const LawPoint&, LawContext& ctx,
             LawResult& out) {
  if (!evp_in_use(mat)) return;
  // The flag is set before the refusal, so the context records viscoplasticity even on a step that
  // ends not available.
  ctx.evp_active = true;
  not_available(out, "ICL 33 (elasto-viscoplastic law)");
}

void vp_mechanisms(const MaterialColumns& mat, const LawStep&, const LawPoint&, LawContext& ctx,
                   LawResult& out) {
  if (!vp_mechanisms_in_use(mat)) return;
  // As in evp_law, the flag precedes the refusal and is set only when a mechanism is in use.
  ctx.evp_active = true;
  not_available(out, "ICL 34 to 36 (viscoplastic mechanisms)");
}

void state_surface_law(const MaterialColumns& mat, const LawStep&, const LawPoint&, LawContext&,
                       LawResult& out) {
  if (state_surface_in_use(mat)) not_available(out, "ICL 4 (state-surface elasticity)");
}

}  // namespace porvane::mech
