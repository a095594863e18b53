// The conduit class chain: SConduit (the plain record), CConduitWrapper (adds
// a virtual destructor, so the record sits right behind the vtable pointer)
// and VConduit, the abstract conduit with one pure operation per callback.
// The four conduits derive from VConduit and answer the operations; the
// callbacks stored in the record forward to them.
#pragma once
#include "NexaErrorCodes.h"
#include "SConduit.h"

class CRowIterator;

class CConduitWrapper : public SConduit {
public:
    CConduitWrapper() noexcept : SConduit() {}
    virtual ~CConduitWrapper() = default;
    CConduitWrapper(const CConduitWrapper&) = delete;
    CConduitWrapper& operator=(const CConduitWrapper&) = delete;
};

class VConduit : public CConduitWrapper {
public:
    VConduit() noexcept;
    // Clears the kind tag and the owner, so a handle kept past the conduit's
    // life answers false or 101 instead of reaching a dead object.
    ~VConduit() override;

    // The record the request hands to a format module.
    SConduit* GetConduit() noexcept { return this; }

#define NEXA_CONDUIT_PURE(index, name, result, params) virtual result name params = 0;
    NEXA_CONDUIT_OPERATIONS(NEXA_CONDUIT_PURE)
#undef NEXA_CONDUIT_PURE

    // The conduit that owns a handle, or null when the handle is null, its
    // kind tag is wrong or its owner is null.
    static VConduit* FromHandle(CONDUIT_HANDLE handle) noexcept;

    // Splits an image with alpha into a colour image and an alpha image of
    // its size, row by row: 4 gives 3 (palette kept) and 8-bit grey, 6 gives
    // grey and grey, 8 gives 24-bit RGB and grey, 11 gives 16-bit grey twice,
    // 13 gives 48-bit RGB and 16-bit grey. A source without alpha is copied
    // to `colour` and `alpha` stays empty. Both outputs are detached first;
    // an unattached source answers 101. With reuseOutputs, outputs of the
    // right formats and size that no other image shows take the rows in place.
    static CErrorAutoThrow SplitAlphaChannel(const CRowIterator& source, CRowIterator& colour, CRowIterator& alpha,
                                             bool reuseOutputs = false);

    // A record a receiver may use: not null, and its size field holds the
    // record's own size. Every operation that takes a sized record asks this.
    template <class Record>
    static bool IsValidRecord(const Record* record) noexcept {
        return record && record->size == Record::kSize;
    }

protected:
    void FillConduitCallbacks() noexcept;

    // Shared answers of the operations a conduit does not serve.
    static bool ConduitQueryFalse() noexcept { return false; }
    static bool ConduitQueryTrue() noexcept { return true; }
    static CErrorAutoThrow ConduitSuccess() noexcept { return CErrorAutoThrow(); }
    // A write-side operation asked of a reader.
    static CErrorAutoThrow ConduitNotSupported() noexcept { return CErrorAutoThrow(QERR::NeedsWriteConduit); }
    // A read-side operation asked of a writer.
    static CErrorAutoThrow ConduitNotSupportedOnWrite() noexcept { return CErrorAutoThrow(QERR::NeedsReadConduit); }
    // An empty enumeration.
    static CErrorAutoThrow ConduitNoSuchItem() noexcept { return CErrorAutoThrow(QERR::SaveFailed); }
    static CErrorAutoThrow ConduitZeroCount(uint32_t* count) noexcept {
        if (count) *count = 0;
        return CErrorAutoThrow();
    }
};
