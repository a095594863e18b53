// The category database of one resource type: assignments of categories to
// resources, queries, the database file's location, and the file itself
// (header, resource pool, category pool, assignment records).
#include "CategoryMgr.h"
#include <array>
#include <vector>
#include "FileLocations.h"
#include "crtstream.h"
#include "requests/startup/QiroResourceManager.h"

// Keeps which categories are assigned to which resources, and stores this in a file. Resource
// strings and category names live in two reference-counted pools; an assignment holds only slot
// numbers, three for the resource and one for the category. Add takes one reference for each slot
// it stores and Remove gives the same ones back, so a string stays in use as long as an assignment
// needs it. Queries turn strings into slots first and stop early when one is unknown. Write
// renumbers slots as file positions, and Read maps those positions back to slots.
const WCHAR CCategoryMgr::sm_szCategoryFileIDString[] = u"QIRO CATEGORY DATABASE 9\r\n";

namespace {

constexpr int kHeaderLength = 26;
// The extra 1 is the terminating null, which Read does not compare. A header text of another
// length stops the build here until kHeaderLength follows it.
static_assert(sizeof(CCategoryMgr::sm_szCategoryFileIDString) / sizeof(WCHAR) == kHeaderLength + 1);

constexpr int kLastResourceType = 19;
constexpr int kCategoryFileLocationKind = 30;
constexpr UINT kExtensionString = 21490;
constexpr UINT kFirstTypeNameString = 21463;  // + type, for types 0 to 18
constexpr UINT kLastTypeNameString = 21513;   // type 19

// -1 is also a value: only an error of the stream makes it a failure.
bool PutInt(int value, FILE* stream) { return _putw(value, stream) != EOF || !std::ferror(stream); }

// The file name of a type's database, from the language resources, or the
// built-in names when they are not there.
CString CategoryFileName(int type) {
    CQiroResourceManager resources(u"NexaFileUtil");
    CString extension;
    if (extension.LoadString(kExtensionString)) {
        CString name;
        // Types 0 to 18 form one run of string numbers, so type 5 loads 21468. Type 19 lies
        // outside the run and loads 21513, not 21482.
        name.LoadString(type == kLastResourceType ? kLastTypeNameString : kFirstTypeNameString + UINT(type));
        return name + extension;
    }
    if (type == 0) return u"Vornels.LUMCategories";
    if (type == 5) return u"Frames.LUMCategories";
    return CString();
}

}  // namespace

CCategoryMgr::CCategoryMgr() : m_type(EResourceTypes(-1)) {}
CCategoryMgr::CCategoryMgr(const CCategoryMgr&) = default;
// A memberwise copy is enough because assignments refer to strings by slot number, and these
// numbers mean the same in the copied pools.
CCategoryMgr& CCategoryMgr::operator=(const CCategoryMgr&) = default;
CCategoryMgr::~CCategoryMgr() = default;

CCategoryMgr::SResourceID CCategoryMgr::BuildResourceID(const CString& a, const CString& b, const CString& c) const {
    return {m_resources.Find(a), m_resources.Find(b), m_resources.Find(c)};
}

CCategoryMgr::CIndex CCategoryMgr::BuildCategoryID(const CString& category) const { return m_categories.Find(category); }

CCategoryMgr::Assignments::const_iterator CCategoryMgr::Find(const SResourceID& key, CIndex category) const {
    // A pool answers -1 for a string it does not hold, so no stored assignment can match and the
    // search is skipped.
    if (key.a < 0 || key.b < 0 || key.c < 0 || category < 0) return m_assignments.end();
    auto [first, last] = m_assignments.equal_range(key);
    for (; first != last; ++first)
        if (first->second == category) return first;
    return m_assignments.end();
}

CCategoryMgr::Assignments::iterator CCategoryMgr::Find(const SResourceID& key, CIndex category) {
    auto found = static_cast<const CCategoryMgr&>(*this).Find(key, category);
    return m_assignments.erase(found, found);  // the same position, made mutable
}

void CCategoryMgr::Add(const CString& a, const CString& b, const CString& c, const CString& category) {
    SResourceID key;
    // Each use takes its own reference. When a and b are the same text they share a slot that is
    // counted twice, and Remove drops it twice.
    key.c = m_resources.Add(c);
    key.b = m_resources.Add(b);
    key.a = m_resources.Add(a);
    m_assignments.emplace(key, m_categories.Add(category));
}

bool CCategoryMgr::Remove(const CString& a, const CString& b, const CString& c, const CString& category) {
    // The key is a copy, so its slots are still at hand after the assignment is erased. The
    // references are dropped only once the assignment was found; otherwise a failed removal would
    // take strings away from other assignments.
    const SResourceID key = BuildResourceID(a, b, c);
    const CIndex categoryID = BuildCategoryID(category);
    auto found = Find(key, categoryID);
    if (found == m_assignments.end()) return false;
    m_assignments.erase(found);
    m_resources.Remove(key.a);
    m_resources.Remove(key.b);
    m_resources.Remove(key.c);
    m_categories.Remove(categoryID);
    return true;
}

bool CCategoryMgr::HasCategory(const CString& a, const CString& b, const CString& c, const CString& category) const {
    return Find(BuildResourceID(a, b, c), BuildCategoryID(category)) != m_assignments.end();
}

void CCategoryMgr::GetCategories(const CString& a, const CString& b, const CString& c, CStringArray& out) const {
    out.RemoveAll();
    const SResourceID key = BuildResourceID(a, b, c);
    if (key.a < 0 || key.b < 0 || key.c < 0) return;
    auto [first, last] = m_assignments.equal_range(key);
    for (; first != last; ++first) out.Add(m_categories.GetAt(first->second));
}

void CCategoryMgr::GetAllCategories(CStringArray& out) const {
    out.RemoveAll();
    for (const CString& name : m_categories.GetStringsInUse()) out.Add(name);
}

bool CCategoryMgr::SetResourceType(EResourceTypes type, IFileLocations* locations) {
    if (!locations || type < 0 || type > kLastResourceType) return false;
    CString path;
    locations->GetFullPath(kCategoryFileLocationKind, CategoryFileName(type), path, nullptr).Take();
    m_filePath = path;
    m_type = type;
    return true;
}

bool CCategoryMgr::Write(FILE* stream) const {
    if (fputws16(sm_szCategoryFileIDString, stream) == EOF) return false;
    // Indexed by slot and filled by the pools' Write, which numbers only the strings in use. With
    // slots 0 to 2 and slot 1 released, the other two get positions 0 and 1. A released slot keeps
    // a meaningless 0 here, but no assignment refers to one.
    std::vector<int> resourceRemap(size_t(m_resources.GetSlotCount()));
    std::vector<int> categoryRemap(size_t(m_categories.GetSlotCount()));
    if (!m_resources.Write(stream, resourceRemap.data())) return false;
    if (!m_categories.Write(stream, categoryRemap.data())) return false;
    if (!PutInt(int(m_assignments.size()), stream)) return false;
    for (const auto& [key, category] : m_assignments) {
        const std::array<int, 4> record = {resourceRemap[size_t(key.a)], resourceRemap[size_t(key.b)],
                                           resourceRemap[size_t(key.c)], categoryRemap[size_t(category)]};
        for (int value : record)
            if (!PutInt(value, stream)) return false;
    }
    return true;
}

bool CCategoryMgr::Read(FILE* stream) {
    for (int i = 0; i < kHeaderLength; ++i)
        if (getwc16(stream) != sm_szCategoryFileIDString[i]) return false;
    // Everything is read aside and taken only when the whole file was good.
    CStringCollection resources, categories;
    // The reverse of Write's tables: indexed by file position, giving the slot. Two positions may
    // share a slot when their strings differ only in case.
    std::vector<CIndex> resourceSlots, categorySlots;
    if (!resources.Read(stream, resourceSlots) || !categories.Read(stream, categorySlots)) return false;
    const int count = _getw(stream);
    // No valid count is -1, so the end of the stream and a stored -1 can fail alike without asking
    // the stream.
    if (count == -1) return false;
    Assignments assignments;
    auto slotOf = [](const std::vector<CIndex>& slots, int position) {
        // A position outside the pool becomes -1 instead of an index past the end of the vector,
        // and the record is then refused below.
        return position >= 0 && size_t(position) < slots.size() ? slots[size_t(position)] : CIndex(-1);
    };
    for (int i = 0; i < count; ++i) {
        std::array<int, 4> record{};
        for (int& value : record) {
            value = _getw(stream);
            if (value == -1 && (std::feof(stream) || std::ferror(stream))) return false;
        }
        SResourceID key;
        // The pools come from the file with all counts at 0. One reference per use rebuilds the
        // counts that Add would have made, which Remove relies on later.
        key.a = resources.AddRef(slotOf(resourceSlots, record[0]));
        key.b = resources.AddRef(slotOf(resourceSlots, record[1]));
        key.c = resources.AddRef(slotOf(resourceSlots, record[2]));
        const CIndex category = categories.AddRef(slotOf(categorySlots, record[3]));
        if (key.a < 0 || key.b < 0 || key.c < 0 || category < 0) return false;
        assignments.emplace(key, category);
    }
    m_resources = std::move(resources);
    m_categories = std::move(categories);
    m_assignments = std::move(assignments);
    return true;
}
