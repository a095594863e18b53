// The median-cut palette: boxes of 15-bit colours split at their median
// until the wanted number of colours is reached.
#include "MedianCut.h"
#include <algorithm>
#include <cstring>

namespace {
// Builds a palette from a histogram of 15-bit colours. Write lists the colours that occur and uses
// them directly if they fit. Otherwise Split sorts the list along its widest channel, cuts it near
// the middle of the pixel counts and shares the wanted colours between the two parts, again and
// again. Boxes are slices of one array sorted in place.
struct Entry {
    uint32_t colour;  // (red5 << 10) | (green5 << 5) | blue5
    uint32_t count;
    int Red() const { return int(colour >> 10) & 31; }
    int Green() const { return int(colour >> 5) & 31; }
    int Blue() const { return int(colour) & 31; }
};

// Repeating the top bits below fills the whole range: 31 becomes 255, 16 becomes 132 and 0 stays
// 0.
BYTE Widen(int c5) { return BYTE((c5 << 3) | (c5 >> 2)); }
RGBQUAD ColourOf(const Entry& e) { return {Widen(e.Blue()), Widen(e.Green()), Widen(e.Red()), 0}; }

// Each distinct colour weighs the same here; pixel counts only steer where boxes are cut. n must
// be above 0.
RGBQUAD Average(const Entry* box, int n) {
    int r = 0, g = 0, b = 0;
    for (int i = 0; i < n; ++i) {
        r += Widen(box[i].Red());
        g += Widen(box[i].Green());
        b += Widen(box[i].Blue());
    }
    return {BYTE(b / n), BYTE(g / n), BYTE(r / n), 0};
}

void SortBox(Entry* box, int n) {
    int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const int c[3] = {box[i].Red(), box[i].Green(), box[i].Blue()};
        for (int k = 0; k < 3; ++k) { lo[k] = std::min(lo[k], c[k]); hi[k] = std::max(hi[k], c[k]); }
    }
    const int rr = hi[0] - lo[0], gr = hi[1] - lo[1], br = hi[2] - lo[2];
    auto key = [&](const Entry& e) {
        // Blue leads only when strictly widest, and red wins a tie with green. The key holds all
        // 15 bits, so distinct colours never compare equal.
        if (br > rr && br > gr) return (e.Blue() << 10) | (e.Red() << 5) | e.Green();
        if (rr >= gr) return (e.Red() << 10) | (e.Green() << 5) | e.Blue();
        return (e.Green() << 10) | (e.Blue() << 5) | e.Red();
    };
    std::sort(box, box + n, [&](const Entry& a, const Entry& b) { return key(a) < key(b); });
}

// Splits n entries into k colours written from palette index p; answers the colours written.
int Split(Entry* box, int n, int k, RGBQUAD* palette, int p) {
    int written = 0;
    while (k > 1) {
        if (n == k) {
            for (int i = 0; i < n; ++i) palette[p + i] = ColourOf(box[i]);
            return written + n;
        }
        SortBox(box, n);
        int low = 0, high = n - 1;
        uint64_t lowSum = box[0].count, highSum = box[n - 1].count;
        while (low + 1 < k / 2) lowSum += box[++low].count;
        while (n - high < k / 2) highSum += box[--high].count;
        // Each end has taken k / 2 entries and now takes an eighth of the gap, whatever the
        // counts. With n = 100 and k = 16 the ends stand at 7 and 92, then move by 10 to 17 and
        // 82.
        const int q = (high - low) / 8;
        for (int i = 0; i < q; ++i) lowSum += box[++low].count;
        for (int i = 0; i < q; ++i) highSum += box[--high].count;
        while (low < high) {
            if (lowSum < highSum) lowSum += box[++low].count;
            else highSum += box[--high].count;
        }
        // low and high have met on an entry counted in both sums. It joins the heavier side, as
        // does the extra colour when k is odd.
        int firstEntries, firstColours;
        if (lowSum > highSum) { firstEntries = low + 1; firstColours = k - k / 2; }
        else { firstEntries = low; firstColours = k / 2; }
        firstEntries = std::clamp(firstEntries, 1, n - 1);
        firstColours = std::min(firstColours, firstEntries);
        int secondEntries = n - firstEntries, secondColours = k - firstColours;
        // A part cannot yield more colours than it has entries; since n is at least k, the first
        // part has room for the surplus.
        while (secondColours > secondEntries) { --secondColours; ++firstColours; }
        const int done = Split(box, firstEntries, firstColours, palette, p);
        written += done;
        p += done;
        box += firstEntries;
        n = secondEntries;
        k = secondColours;
    }
    if (k == 1 && n > 0) {
        palette[p] = Average(box, n);
        ++written;
    }
    return written;
}
}  // namespace

int CMedianCutPalette::Write(RGBQUAD* palette, int colorCount) const {
    std::vector<Entry> entries;
    for (uint32_t c = 0; c < m_histogram.size(); ++c)
        if (m_histogram[c]) entries.push_back({c, m_histogram[c]});
    const int n = int(entries.size());
    std::memset(palette, 0, sizeof(RGBQUAD) * size_t(colorCount));
    if (n <= colorCount) {
        for (int i = 0; i < n; ++i) palette[i] = ColourOf(entries[size_t(i)]);
        return n;
    }
    return Split(entries.data(), n, colorCount, palette, 0);
}
