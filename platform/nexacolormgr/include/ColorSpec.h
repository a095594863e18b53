// The editor's colour management as this module sees it: one process-wide
// colour manager (absent until the host creates it) that names the working
// space and CMYK profiles and gives the RGB colour description used for grey.
#pragma once
#include "afxstr.h"

// How RGB turns into grey: channel weights in 16.16 that add up to 65536.
struct SColorSpecRGB {
    int32_t redWeight;
    int32_t greenWeight;
    int32_t blueWeight;
    int32_t reserved;
};
static_assert(sizeof(SColorSpecRGB) == 16);

class CColorManager final {
public:
    // The process-wide instance; null when the host has not created one.
    static CColorManager* Instance();
    static CColorManager* Create();
    static void Destroy();

    void GetColorSpecRGB(SColorSpecRGB& spec) const { spec = m_spec; }
    // Profile file names, such as "sRGB IEC61966-2.1.icc".
    CString GetColorWorkingSpace() const { return m_workingSpace; }
    CString GetCMYKProfile() const { return m_cmykProfile; }

    // The settings the host keeps for the user.
    void SetColorSpecRGB(const SColorSpecRGB& spec) { m_spec = spec; }
    void SetColorWorkingSpace(const CString& name) { m_workingSpace = name; }
    void SetCMYKProfile(const CString& name) { m_cmykProfile = name; }

private:
    CColorManager();
    SColorSpecRGB m_spec;
    CString m_workingSpace;
    CString m_cmykProfile;
};
