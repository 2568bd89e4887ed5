/*
 * Maps the command line's short names to FFmpeg's colour tag values through one table for each
 * kind of tag. The kind picks both the table and the TagSettings field to fill, so one name can
 * stand for different values: "709" is a matrix, a primaries or a transfer value by kind. Lookup
 * and listing read the same tables, so a new entry is accepted and listed at once.
 */
#include "frame/tag_names.h"

#include <array>

namespace drs {
namespace {

template <typename Value>
struct Named {
  const char* name;
  Value value;
};

// BT.601's matrix is the one of both its systems (SMPTE 170M, BT.470 BG).
constexpr std::array<Named<AVColorSpace>, 6> kMatrices = {{
    {"601", AVCOL_SPC_SMPTE170M},
    {"709", AVCOL_SPC_BT709},
    {"2020", AVCOL_SPC_BT2020_NCL},
    {"2020c", AVCOL_SPC_BT2020_CL},
    {"240m", AVCOL_SPC_SMPTE240M},
    {"fcc", AVCOL_SPC_FCC},
}};

constexpr std::array<Named<bool>, 4> kRanges = {{
    {"limited", false},
    {"tv", false},
    {"full", true},
    {"pc", true},
}};

// BT.601's primaries differ between its two systems: "601" is the
// 525-line one's (SMPTE 170M), "470bg" the 625-line one's.
constexpr std::array<Named<AVColorPrimaries>, 9> kPrimaries = {{
    {"709", AVCOL_PRI_BT709},
    {"601", AVCOL_PRI_SMPTE170M},
    {"170m", AVCOL_PRI_SMPTE170M},
    {"470bg", AVCOL_PRI_BT470BG},
    {"470m", AVCOL_PRI_BT470M},
    {"240m", AVCOL_PRI_SMPTE240M},
    {"2020", AVCOL_PRI_BT2020},
    {"dci-p3", AVCOL_PRI_SMPTE431},
    {"display-p3", AVCOL_PRI_SMPTE432},
}};

constexpr std::array<Named<AVColorTransferCharacteristic>, 9> kTransfers = {{
    {"709", AVCOL_TRC_BT709},
    {"601", AVCOL_TRC_SMPTE170M},
    {"srgb", AVCOL_TRC_IEC61966_2_1},
    {"pq", AVCOL_TRC_SMPTE2084},
    {"hlg", AVCOL_TRC_ARIB_STD_B67},
    {"linear", AVCOL_TRC_LINEAR},
    {"gamma22", AVCOL_TRC_GAMMA22},
    {"gamma28", AVCOL_TRC_GAMMA28},
    {"240m", AVCOL_TRC_SMPTE240M},
}};

// The comparison is exact, case included, and the first match wins, so names must be unique within
// a table. An unknown or empty name returns false before the setting is touched.
template <typename Value, std::size_t kCount>
bool setNamed(const std::array<Named<Value>, kCount>& table,
              const std::string& name, std::optional<Value>& setting) {
  for (const Named<Value>& entry : table) {
    if (name != entry.name) continue;
    setting = entry.value;
    return true;
  }
  return false;
}

// Joins the names in table order, with a comma before each but the first: kRanges gives "limited,
// tv, full, pc".
template <typename Value, std::size_t kCount>
std::string namesOf(const std::array<Named<Value>, kCount>& table) {
  std::string names;
  for (const Named<Value>& entry : table)
    names += (names.empty() ? "" : ", ") + std::string(entry.name);
  return names;
}

}  // namespace

const char* tagKindName(TagKind kind) {
  switch (kind) {
    case TagKind::Matrix:
      return "matrix";
    case TagKind::Range:
      return "range";
    case TagKind::Primaries:
      return "primaries";
    // Transfer, the one kind without a case, lands here; a kind added to TagKind would too, until
    // it has its own case in all three switches.
    default:
      return "transfer";
  }
}

bool setTagNamed(TagKind kind, const std::string& name, TagSettings& settings) {
  switch (kind) {
    case TagKind::Matrix:
      return setNamed(kMatrices, name, settings.matrix);
    case TagKind::Range:
      return setNamed(kRanges, name, settings.fullRange);
    case TagKind::Primaries:
      return setNamed(kPrimaries, name, settings.primaries);
    default:
      return setNamed(kTransfers, name, settings.transfer);
  }
}

std::string knownTagNames(TagKind kind) {
  switch (kind) {
    case TagKind::Matrix:
      return namesOf(kMatrices);
    case TagKind::Range:
      return namesOf(kRanges);
    case TagKind::Primaries:
      return namesOf(kPrimaries);
    default:
      return namesOf(kTransfers);
  }
}

}  // namespace drs
