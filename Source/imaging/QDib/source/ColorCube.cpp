// The colour-cube palette: counts pixels in a 6x6x6 cube and merges cells
// into their nearest live clusters until the palette fits.
#include "ColorCube.h"
#include <algorithm>
#include <cstring>

namespace {
struct Neighbour {
    int offset;       // dr * 36 + dg * 6 + db
    uint32_t distance;
    uint32_t exclude; // levels from which the offset leaves the cube
};

// Every offset between two cells, built once and sorted by distance, so a forward walk meets the
// nearest candidates first. Entry 0 is the zero offset, the cell itself; equal distances are
// ordered by offset to keep the result repeatable.
const std::vector<Neighbour>& Neighbours() {
    static const std::vector<Neighbour> list = [] {
        std::vector<Neighbour> v;
        for (int dr = -5; dr <= 5; ++dr)
            for (int dg = -5; dg <= 5; ++dg)
                for (int db = -5; db <= 5; ++db) {
                    uint32_t exclude = 0;
                    // Bits 0-5 stand for blue levels, 6-11 for green and 12-17 for red. A step of
                    // db = 1 sets bit 5: from cell 5 it would otherwise land on cell 6, which is
                    // blue 0 of the next green level.
                    for (int level = 0; level < 6; ++level) {
                        if (level + db < 0 || level + db > 5) exclude |= 1u << level;
                        if (level + dg < 0 || level + dg > 5) exclude |= 1u << (6 + level);
                        if (level + dr < 0 || level + dr > 5) exclude |= 1u << (12 + level);
                    }
                    // Neighbouring levels are 51 apart, and 2601 is 51 squared, so distances are
                    // in squared 8-bit colour units.
                    v.push_back({dr * 36 + dg * 6 + db, uint32_t(dr * dr + dg * dg + db * db) * 2601u, exclude});
                }
        std::stable_sort(v.begin(), v.end(), [](const Neighbour& a, const Neighbour& b) {
            return a.distance != b.distance ? a.distance < b.distance : a.offset < b.offset;
        });
        return v;
    }();
    return list;
}

uint32_t CellMask(int cell) {
    return (1u << (cell % 6)) | (1u << (6 + (cell / 6) % 6)) | (1u << (12 + cell / 36));
}

struct Member {
    int cell;
    size_t position;  // kept position in the neighbour list
};

// The first entry after the kept position that stays in the cube and leads to a live cluster.
bool Nearest(const Member& m, const std::vector<bool>& live, size_t& entry) {
    const auto& list = Neighbours();
    const uint32_t mask = CellMask(m.cell);
    // Starting past the kept position skips the member's present cluster and nearer ones already
    // found dead. Clusters never come back to life, so no candidate is missed.
    for (size_t i = m.position + 1; i < list.size(); ++i) {
        if (list[i].exclude & mask) continue;
        int target = m.cell + list[i].offset;
        if (live[size_t(target)]) { entry = i; return true; }
    }
    return false;
}
}  // namespace

CColorCubePalette::CColorCubePalette() : m_counts(216, 0) {}

int CColorCubePalette::Cell(BYTE red, BYTE green, BYTE blue) noexcept {
    // Rounds to the nearest multiple of 51: 25 gives level 0, 26 gives 1, 230 and above give 5.
    auto level = [](int v) { return (v + 25) / 51; };
    return level(red) * 36 + level(green) * 6 + level(blue);
}

int CColorCubePalette::Write(RGBQUAD* palette, int colorCount) const {
    std::vector<bool> live(216, true);
    std::vector<std::vector<Member>> members(216);
    for (int c = 0; c < 216; ++c) members[size_t(c)].push_back({c, 0});
    const auto& list = Neighbours();
    // One cluster dies per pass, so 16 colours take 200 passes; with 216 or more wanted, nothing
    // is merged.
    for (int merges = 216 - colorCount; merges > 0; --merges) {
        double best = 3.0 * double(int64_t(1) << 46);
        int bestCell = -1;
        for (int c = 0; c < 216; ++c) {
            if (!live[size_t(c)]) continue;
            double cost = 0;
            for (const Member& m : members[size_t(c)]) {
                size_t entry;
                // The distance runs from the member's original cell, not from the cluster it has
                // since joined, so repeated moves do not build up error in the cost.
                if (Nearest(m, live, entry)) cost += double(m_counts[size_t(m.cell)]) * double(list[entry].distance);
            }
            // The strict comparison lets the lowest cell win a tie. Clusters without pixels cost 0
            // and therefore go first.
            if (cost < best) { best = cost; bestCell = c; }
        }
        if (bestCell < 0) break;
        std::vector<Member> moving = std::move(members[size_t(bestCell)]);
        members[size_t(bestCell)].clear();
        // Members move one by one and may scatter to different clusters. The dying cluster is
        // still marked live here, but each search starts beyond it, so none returns to it.
        for (Member m : moving) {
            size_t entry;
            if (!Nearest(m, live, entry)) continue;
            m.position = entry;
            members[size_t(m.cell + list[entry].offset)].push_back(m);
        }
        live[size_t(bestCell)] = false;
    }
    std::memset(palette, 0, sizeof(RGBQUAD) * size_t(std::max(colorCount, 0)));
    int written = 0;
    for (int c = 0; c < 216; ++c) {
        if (!live[size_t(c)]) continue;
        if (written >= std::max(colorCount, 216)) break;
        // An entry is the surviving cell's own colour, not an average of its pixels: cell 1 gives
        // blue 51, cell 215 gives white.
        palette[written++] = {BYTE((c % 6) * 51), BYTE(((c / 6) % 6) * 51), BYTE((c / 36) * 51), 0};
    }
    return colorCount < 216 ? colorCount : 216;
}
