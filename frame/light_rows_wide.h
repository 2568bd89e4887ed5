#pragma once
// The rows of light_rows.h, for planar samples, on processors with AVX2.

#include <array>
#include <cstdint>

#include "frame/light_rows.h"

namespace drs {

// Whether this processor runs mapLightRowWide.
bool hasWideLightRows();
// The row's first pixels, as mapLightRow maps them with a step of one, in
// whole blocks: how many it mapped (none where the processor lacks AVX2).
int mapLightRowWide(const LightRows& rows,
                    const std::array<const std::uint16_t*, 3>& in, int width,
                    std::uint8_t* out);

}  // namespace drs
