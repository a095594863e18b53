// The four interfaces the thumbnail cache works through: an object made
// from a source (a thumbnail), a thumbnail, a source (one resource file),
// and an enumerator that finds a library's sources and reads them and their
// objects back from the cache file. Slots follow IUnknown in declared order.
#pragma once
#include "NexaErrorCodes.h"
#include "NexaUnknown.h"
#include "afxstr.h"

// Declares the contracts between a cache, the sources it reads and the objects made from them. An
// enumerator yields sources and each source yields objects, both through a GetFirst and GetNext
// pair. Writing is done by the object or source itself, while reading back goes through the
// enumerator, since no instance exists yet. The forward declarations are needed because the
// interfaces name each other in their signatures.
class CFile;
class CStatusControl;
class CRowIterator;
struct ICacheableObjectSource;
struct ICacheableObjectEnumerator;

// These identifiers are what QueryInterface compares, so callers and implementers must be built
// with the same values.
NEXA_DECLARE_IID(ICacheableObject, "{A0C78DFB-7D9E-40C6-8201-082C73355DF9}");
NEXA_DECLARE_IID(ICacheableThumbnail, "{F5425CFA-95CC-4633-A539-70135ADFF5AB}");
NEXA_DECLARE_IID(ICacheableObjectSource, "{A2DFFD37-0961-4053-877B-75C64002F282}");
NEXA_DECLARE_IID(ICacheableObjectEnumerator, "{6734902E-94E6-4F7A-9AA9-62B2381645BA}");

// The virtual destructor comes after the methods, so it does not shift their slots; a method
// inserted higher up would.
struct ICacheableObject : IUnknown {
    virtual void GetName(CString& out) const = 0;
    virtual CErrorAutoThrow Cache(CStatusControl* status) = 0;
    virtual bool IsCached() = 0;
    virtual CErrorAutoThrow SerializeOut(CFile* file) const = 0;
    virtual CErrorAutoThrow GetBlobSize(int& out) const = 0;
    virtual CErrorAutoThrow GetBlob(void** out) const = 0;
    virtual CErrorAutoThrow AttachBlob(void* data, int size) = 0;
    virtual CErrorAutoThrow DetachBlob(bool copy) = 0;
    virtual CErrorAutoThrow GetCategoryStrings(ICacheableObjectSource* source, CString& a, CString& b, CString& c) = 0;
    virtual ~ICacheableObject() = default;
};

// The overloads differ by argument: one hands out a pointer to a read-only iterator, the other
// fills the caller's own.
struct ICacheableThumbnail : ICacheableObject {
    virtual CErrorAutoThrow GetThumbnail(const CRowIterator** out) = 0;
    virtual CErrorAutoThrow GetThumbnail(CRowIterator& out) = 0;
    ~ICacheableThumbnail() override = default;
};

// The enumerator is passed into each walking call, so a source need not store a pointer to it.
struct ICacheableObjectSource : IUnknown {
    virtual bool IsNewerThan(const ICacheableObjectSource* other) const = 0;
    virtual void GetSourceName(CString& out) const = 0;
    virtual CErrorAutoThrow SerializeOutSource(CFile* file) const = 0;
    virtual CErrorAutoThrow GetFirst(ICacheableObjectEnumerator* enumerator) = 0;
    virtual bool GetNext(ICacheableObjectEnumerator* enumerator, ICacheableObject** out) = 0;
    virtual CString GetDefaultCategory(ICacheableObjectEnumerator* enumerator) = 0;
    virtual ~ICacheableObjectSource() = default;
};

// SerializeInSource has to read what SerializeOutSource wrote, and SerializeInObj what
// SerializeOut wrote, so each pair must change together.
struct ICacheableObjectEnumerator : IUnknown {
    virtual CErrorAutoThrow GetFirst() = 0;
    virtual bool GetNext(ICacheableObjectSource** out) = 0;
    virtual bool IsDisabled(ICacheableObjectSource* source) = 0;
    virtual CErrorAutoThrow SerializeInSource(CFile* file, ICacheableObjectSource** out) = 0;
    virtual CErrorAutoThrow SerializeInObj(CFile* file, ICacheableObjectSource* source, ICacheableObject** out) = 0;
    virtual bool IsFolderIncluded(const CString& folder) = 0;
    virtual ~ICacheableObjectEnumerator() = default;
};
