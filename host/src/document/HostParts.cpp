// The host's small objects: a layer's style object and its entry, the
// parameter object of extended adjustments, the document's grid and guides.
#include <algorithm>
#include <cstring>
#include <vector>
#include "HostObject.h"

namespace {

// Small stores that keep what a caller sets and hand it back unchanged. The classes sit in an
// unnamed namespace, so other code makes them through the New functions at the end and works with
// them through their interfaces. In each class Answer turns an interface id into a pointer of the
// matching type, or null for an id it doesn't serve. The objects are independent of each other,
// except that a style object makes and holds its own entry.
class CHostStyleEntry final : public IQGLStyleEntry {
public:
    // The reader fills only entries of this version.
    int32_t GetStyleVersion() override { return 1; }
    CErrorAutoThrow SetStyleData(const SQGLLiveStyleData* data) override {
        if (!data) return QERR::InvalidArgument;
        // Copies the whole record over the earlier one; a null pointer is refused before this and
        // leaves the kept data alone.
        m_data = *data;
        return QERR::Success;
    }
    CErrorAutoThrow GetLiveStyleData(SQGLLiveStyleData* out) override {
        if (!out) return QERR::InvalidArgument;
        *out = m_data;
        return QERR::Success;
    }

private:
    void* Answer(REFIID iid) {
        return iid == IID_IUnknown || iid == IID_IQGLStyleEntry ? static_cast<IQGLStyleEntry*>(this) : nullptr;
    }
    SQGLLiveStyleData m_data;
    HOST_UNKNOWN_METHODS
};

// Holds at most one entry, so the presence of that entry doubles as the on or off state of the
// style.
class CHostStyleObject final : public IQGLStyleObject {
public:
    CErrorAutoThrow GetStyleEntry(int index, IQGLStyleEntry** out) override {
        if (index != 0) {
            // Clearing the output keeps a caller who ignores the result from going on with a stale
            // pointer.
            if (out) *out = nullptr;
            return QERR::InvalidArgument;
        }
        // Made on the first request for index 0 and then kept, so later requests reach the same
        // entry and see the data set through it. From here on HasActiveStyles returns true.
        if (!m_entry) m_entry = new CHostStyleEntry;
        return ShareOut<IQGLStyleEntry>(m_entry, out);
    }

private:
    void* Answer(REFIID iid) {
        return iid == IID_IUnknown || iid == IID_IQGLStyleObject ? static_cast<IQGLStyleObject*>(this) : nullptr;
    }
    CComPtr<IQGLStyleEntry> m_entry;
    HOST_UNKNOWN_METHODS

public:
    // The host keeps one entry; having it is having a style on.
    bool HasActiveStyles(bool) override { return m_entry != nullptr; }
};

// Keeps the parameters as raw bytes and never interprets them. An empty vector means that nothing
// has been set.
class CHostAdjustmentParameters final : public IQGLAdjustmentParameters {
public:
    // Copies the record from its adjustKind field to the record's end, never more.
    int32_t SetAdjustmentParameters(const uint32_t* fromAdjustKind, IQGLGraphicDoc*) override {
        if (!fromAdjustKind) return -1;
        const BYTE* bytes = reinterpret_cast<const BYTE*>(fromAdjustKind);
        // No length is passed in, so the caller must have kExtendedAdjustmentBytes readable bytes
        // from this pointer on. A second call replaces the first record.
        m_bytes.assign(bytes, bytes + kExtendedAdjustmentBytes);
        return 0;
    }
    // The pointer looks into m_bytes: it holds until the next SetAdjustmentParameters or the end
    // of this object. Before anything is set it is null and the size is 0.
    const BYTE* GetAdjustmentParameters(size_t* bytes) override {
        if (bytes) *bytes = m_bytes.size();
        return m_bytes.empty() ? nullptr : m_bytes.data();
    }
    // Gives back what it kept, never more than the caller's room; nothing kept is a failure.
    int32_t WriteAdjustmentParameters(uint32_t* toAdjustKind, size_t capacity, IQGLGraphicDoc*) override {
        if (!toAdjustKind || m_bytes.empty()) return -1;
        // The capacity counts bytes, not uint32_t elements. A room of 16 bytes for a longer record
        // gets the first 16 and the call still returns 0.
        std::memcpy(toAdjustKind, m_bytes.data(), std::min(capacity, m_bytes.size()));
        return 0;
    }

private:
    void* Answer(REFIID iid) {
        return iid == IID_IUnknown || iid == IID_IQGLAdjustmentParameters
                   ? static_cast<IQGLAdjustmentParameters*>(this)
                   : nullptr;
    }
    std::vector<BYTE> m_bytes;
    HOST_UNKNOWN_METHODS
};

class CHostGrid final : public IQGLGrid {
public:
    CErrorAutoThrow SetHorizontalSpacing(double spacing) override { return Keep(m_horizontal, spacing); }
    CErrorAutoThrow SetVerticalSpacing(double spacing) override { return Keep(m_vertical, spacing); }
    CErrorAutoThrow SetGridUnit(uint32_t unit) override { return Keep(m_unit, unit); }
    CErrorAutoThrow SetGridValue(uint32_t value) override { return Keep(m_value, value); }
    double GetHorizontalSpacing() override { return m_horizontal; }
    double GetVerticalSpacing() override { return m_vertical; }
    uint32_t GetGridUnit() override { return m_unit; }
    uint32_t GetGridValue() override { return m_value; }

private:
    // Both arguments deduce T, so a setter whose parameter type differs from its field's type
    // won't compile. No range is checked here.
    template <class T>
    static CErrorAutoThrow Keep(T& field, T value) {
        field = value;
        return QERR::Success;
    }
    void* Answer(REFIID iid) { return iid == IID_IUnknown || iid == IID_IQGLGrid ? static_cast<IQGLGrid*>(this) : nullptr; }
    double m_horizontal = 0, m_vertical = 0;
    uint32_t m_unit = 0, m_value = 0;
    HOST_UNKNOWN_METHODS
};

// Guides stay in the order they were added, and both kinds share one list, so a plain index counts
// horizontal and vertical guides together.
class CHostGuides final : public IQGLGuides {
public:
    CErrorAutoThrow AddGuide(int32_t position, bool horizontal, uint32_t value) override {
        m_guides.push_back({position, horizontal, value});
        return QERR::Success;
    }
    int GetGuideCount() override { return int(m_guides.size()); }
    CErrorAutoThrow GetGuide(int index, int32_t* position, bool* horizontal, uint32_t* value) override {
        if (index < 0 || index >= GetGuideCount()) return QERR::InvalidArgument;
        const Guide& g = m_guides[size_t(index)];
        if (position) *position = g.position;
        if (horizontal) *horizontal = g.horizontal;
        if (value) *value = g.value;
        return QERR::Success;
    }
    int CountGuides(bool horizontal) override {
        return int(std::count_if(m_guides.begin(), m_guides.end(),
                                 [&](const Guide& g) { return g.horizontal == horizontal; }));
    }
    // The index counts guides of one kind only. With horizontal, vertical, horizontal in the list,
    // index 1 for horizontal drops to 0 at the first, passes the second without counting, and
    // matches the third. A negative or too large index finds nothing and is refused.
    CErrorAutoThrow GetGuideOfKind(int index, bool horizontal, int32_t* position, uint32_t* value) override {
        for (const Guide& g : m_guides) {
            // The kind must be tested first: the decrement then runs only for guides of the wanted
            // kind.
            if (g.horizontal != horizontal || index-- != 0) continue;
            if (position) *position = g.position;
            if (value) *value = g.value;
            return QERR::Success;
        }
        return QERR::InvalidArgument;
    }

private:
    // AddGuide fills this by position in braces, so the field order has to match it.
    struct Guide {
        int32_t position;
        bool horizontal;
        uint32_t value;
    };
    void* Answer(REFIID iid) {
        return iid == IID_IUnknown || iid == IID_IQGLGuides ? static_cast<IQGLGuides*>(this) : nullptr;
    }
    std::vector<Guide> m_guides;
    HOST_UNKNOWN_METHODS
};

}  // namespace

IQGLStyleObject* NewHostStyleObject() { return new CHostStyleObject; }
IUnknown* NewHostAdjustmentParameters() { return new CHostAdjustmentParameters; }
IQGLGrid* NewHostGrid() { return new CHostGrid; }
IQGLGuides* NewHostGuides() { return new CHostGuides; }
