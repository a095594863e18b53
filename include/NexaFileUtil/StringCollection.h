// A reference-counted pool of strings matched ignoring case: every string is
// kept once, in a slot whose number never changes, and a string whose count
// falls to 0 leaves the lookup but keeps its slot.
#pragma once
#include <cstdio>
#include <map>
#include <vector>
#include "NexaFileUtilExport.h"
#include "afxstr.h"

class NEXAFILEUTIL_API CStringCollection {
public:
    typedef int CIndex;  // -1: none

    CStringCollection() = default;
    CStringCollection(const CStringCollection&) = default;
    CStringCollection& operator=(const CStringCollection&) = default;
    CStringCollection(CStringCollection&&) noexcept = default;
    CStringCollection& operator=(CStringCollection&&) noexcept = default;
    virtual ~CStringCollection();

    CIndex Add(const CString& text);
    CIndex Find(const CString& text) const;
    void Remove(CIndex index);
    CIndex AddRef(CIndex index);

    // Writes the strings in use in lookup order; remap[slot] gets each one's
    // position there. `remap` holds one int per slot.
    bool Write(FILE* stream, int* remap) const;
    // Replaces the pool with the strings of a stream, no references taken.
    // Strings equal ignoring case share one slot; slotOfPosition[i] is the
    // slot of the i-th string read. False when the stream ends early or a
    // count is negative.
    bool Read(FILE* stream, std::vector<CIndex>& slotOfPosition);

    int GetSlotCount() const noexcept { return int(m_entries.size()); }
    const CString& GetAt(CIndex index) const { return m_entries.at(size_t(index)).text; }
    bool IsLookupEmpty() const noexcept { return m_lookup.empty(); }
    // The strings in use, in case-insensitive order.
    std::vector<CString> GetStringsInUse() const;

private:
    struct SEntry {
        CString text;
        int count = 0;
    };
    struct LessNoCase {
        bool operator()(const CString& a, const CString& b) const { return a.CompareNoCase(b) < 0; }
    };
    bool IsSlot(CIndex index) const noexcept { return index >= 0 && size_t(index) < m_entries.size(); }

    std::vector<SEntry> m_entries;
    std::map<CString, CIndex, LessNoCase> m_lookup;
};
