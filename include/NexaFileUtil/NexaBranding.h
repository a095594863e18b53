// The host's branding object. ConfigureFormats accepts it (null allowed);
// nothing in the module depends on its answer.
#pragma once

class VNexaBranding {
public:
    virtual ~VNexaBranding() = default;
    virtual int GetBrandCode() = 0;
};
