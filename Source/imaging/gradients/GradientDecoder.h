// CGradientDecoder: the host's gradient reader. It loads a gradient file
// through the file-formats library into one request and turns its records
// into the host's gradient objects on demand.
#pragma once
#include "GradientRecords.h"
#include "IGradientDecoder.h"

class CGradientDecoder final : public TUnknownImpl<CGradientDecoder, IGradientDecoder> {
public:
    NEXA_BEGIN_INTERFACE_TABLE(CGradientDecoder)
        NEXA_INTERFACE_ENTRY(IID_IGradientDecoder, IGradientDecoder)
    NEXA_END_INTERFACE_TABLE()

    CGradientDecoder() noexcept = default;
    ~CGradientDecoder() override;
    CGradientDecoder(const CGradientDecoder&) = delete;
    CGradientDecoder& operator=(const CGradientDecoder&) = delete;
    LPCWSTR GetClassName() const override { return u"CGradientDecoder"; }

    CErrorAutoThrow LoadFile(const WCHAR* path) override;
    CErrorAutoThrow GetGradientByName(CGradientList& list, const WCHAR* name) override;
    CErrorAutoThrow GetAllGradients(CGradientList& list) override;
    CErrorAutoThrow GetGradientNames(CGradientNameList& list) override;

    // The request as the last load left it.
    const SGradientRequest& Request() const noexcept { return m_request; }

    // Makes the request's file object and checks the file holds something.
    virtual CErrorAutoThrow OpenFile(const WCHAR* path);
    // The first record takes the file's name without folder and extension.
    virtual CErrorAutoThrow NameFromFile(const CString& path);
    // Appends one gradient object made from the record; 102 when one of its
    // stop blocks cannot be locked (nothing is appended then).
    virtual CErrorAutoThrow ConvertGradient(CGradientList& list, const SGradientRecord* record);

private:
    CErrorAutoThrow Read(const WCHAR* path);
    // Every record that `wanted` accepts, in file order.
    template <class Wanted>
    CErrorAutoThrow ConvertRecords(CGradientList& list, Wanted&& wanted);
    void Clear() noexcept;

    SGradientRequest m_request;
};
