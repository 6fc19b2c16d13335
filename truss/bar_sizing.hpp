#pragma once

namespace truss {

// Sizes one bar as a solid rod or a thin-walled tube for its axial force
// (positive in compression) and length; writes BAR_WEIGHT always and RADIUS
// only for a solid rod.
void SBARWGT2(float& BAR_WEIGHT, const float& FORCE, const float& LENGTH, float& RADIUS);

}  // namespace truss
