// CGradientEncoder: the host's gradient writer. It lays the host's
// gradients out as request records and has the file-formats library write
// them as a gradient file.
#pragma once
#include "GradientRecords.h"
#include "IGradientEncoder.h"

class CGradientEncoder final : public TUnknownImpl<CGradientEncoder, IGradientEncoder> {
public:
    NEXA_BEGIN_INTERFACE_TABLE(CGradientEncoder)
        NEXA_INTERFACE_ENTRY(IID_IGradientEncoder, IGradientEncoder)
    NEXA_END_INTERFACE_TABLE()

    CGradientEncoder() noexcept = default;
    ~CGradientEncoder() override = default;
    LPCWSTR GetClassName() const override { return u"CGradientEncoder"; }

    CErrorAutoThrow SaveFile(const WCHAR* path, CGradientList& list) override;

    // One record per gradient, in list order. 101 for no gradient or more
    // than a record count holds; on failure the request holds nothing.
    virtual CErrorAutoThrow FillRequest(CGradientList* list, SGradientRequest* request);
    // The record's stop block from the list; none for a null or empty list.
    // 101 for more stops than a stop count holds, 102 without memory.
    virtual CErrorAutoThrow FillColorStops(CColorStopList* stops, SGradientRecord* record);
    virtual CErrorAutoThrow FillTransparencyStops(CTransparencyStopList* stops, SGradientRecord* record);
};
