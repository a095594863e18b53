// The category database of one resource type: any number of categories per
// resource (three strings a, b, c) and of resources per category, every
// string kept once in one of two pools. The host reads and writes the
// ".LUMCategories" file through Read and Write of a class of its own.
#pragma once
#include <cstdint>
#include <cstdio>
#include <map>
#include "NexaFileUtilExport.h"
#include "StringCollection.h"
#include "afxcoll.h"
#include "afxstr.h"

struct IFileLocations;

// Resource types 0 to 19; the names are the host's.
enum EResourceTypes : int32_t {};

class NEXAFILEUTIL_API VCategoryMgr {
public:
    virtual void Add(const CString& a, const CString& b, const CString& c, const CString& category) = 0;
    virtual bool Remove(const CString& a, const CString& b, const CString& c, const CString& category) = 0;
    virtual bool HasCategory(const CString& a, const CString& b, const CString& c, const CString& category) const = 0;
    virtual void GetCategories(const CString& a, const CString& b, const CString& c, CStringArray& out) const = 0;
    virtual void GetAllCategories(CStringArray& out) const = 0;
    virtual EResourceTypes GetResourceType() const = 0;
    virtual bool SetResourceType(EResourceTypes type, IFileLocations* locations) = 0;
    virtual bool Load() = 0;
    virtual bool Commit() = 0;
    virtual ~VCategoryMgr() = default;
};

class NEXAFILEUTIL_API CCategoryMgr : public VCategoryMgr {
public:
    static const WCHAR sm_szCategoryFileIDString[];

    CCategoryMgr();
    CCategoryMgr(const CCategoryMgr&);
    CCategoryMgr& operator=(const CCategoryMgr&);
    ~CCategoryMgr() override;

    void Add(const CString& a, const CString& b, const CString& c, const CString& category) override;
    bool Remove(const CString& a, const CString& b, const CString& c, const CString& category) override;
    bool HasCategory(const CString& a, const CString& b, const CString& c, const CString& category) const override;
    void GetCategories(const CString& a, const CString& b, const CString& c, CStringArray& out) const override;
    void GetAllCategories(CStringArray& out) const override;
    EResourceTypes GetResourceType() const override { return m_type; }
    bool SetResourceType(EResourceTypes type, IFileLocations* locations) override;
    bool Load() override { return true; }
    bool Commit() override { return true; }

    const CString& GetFilePath() const noexcept { return m_filePath; }

protected:
    // A false Read leaves the manager as it was.
    bool Read(FILE* stream);
    bool Write(FILE* stream) const;

private:
    using CIndex = CStringCollection::CIndex;
    struct SResourceID {
        CIndex a = -1, b = -1, c = -1;
        bool operator<(const SResourceID& other) const noexcept {
            if (a != other.a) return a < other.a;
            if (b != other.b) return b < other.b;
            return c < other.c;
        }
    };
    using Assignments = std::multimap<SResourceID, CIndex>;

    SResourceID BuildResourceID(const CString& a, const CString& b, const CString& c) const;
    CIndex BuildCategoryID(const CString& category) const;
    Assignments::const_iterator Find(const SResourceID& key, CIndex category) const;
    Assignments::iterator Find(const SResourceID& key, CIndex category);

    EResourceTypes m_type;
    CString m_filePath;
    Assignments m_assignments;
    CStringCollection m_resources;
    CStringCollection m_categories;
};
