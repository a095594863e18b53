// MFC's collection classes the module uses: a growable array of CString.
#pragma once
#include <vector>
#include "afxstr.h"

class CStringArray {
public:
    INT_PTR GetSize() const noexcept { return INT_PTR(m_items.size()); }
    INT_PTR GetCount() const noexcept { return GetSize(); }
    bool IsEmpty() const noexcept { return m_items.empty(); }
    // Raises std::out_of_range for an index outside the array.
    const CString& GetAt(INT_PTR index) const { return m_items.at(size_t(index)); }
    CString& ElementAt(INT_PTR index) { return m_items.at(size_t(index)); }
    const CString& operator[](INT_PTR index) const { return GetAt(index); }
    CString& operator[](INT_PTR index) { return ElementAt(index); }
    // Answers the new element's index.
    INT_PTR Add(const CString& item) {
        m_items.push_back(item);
        return GetSize() - 1;
    }
    void RemoveAll() noexcept { m_items.clear(); }

private:
    std::vector<CString> m_items;
};
