// The process-wide colour manager and its defaults.
#include <memory>
#include "ColorSpec.h"

namespace {
// Holds the one colour manager of the process. Create makes it on first demand, Instance only
// looks, and Destroy frees it, after which pointers handed out earlier are invalid.
std::unique_ptr<CColorManager>& Slot() {
    static std::unique_ptr<CColorManager> instance;
    return instance;
}
}  // namespace

// The default grey weights add up to 65536, as the 16.16 format requires.
CColorManager::CColorManager()
    : m_spec{19595, 38470, 7471, 0}, m_workingSpace(u"sRGB IEC61966-2.1.icc"), m_cmykProfile(u"Coated FOGRA39.icc") {}

CColorManager* CColorManager::Instance() { return Slot().get(); }

CColorManager* CColorManager::Create() {
    // An existing manager is kept, so a repeated call does not reset its settings.
    if (!Slot()) Slot().reset(new CColorManager());
    return Slot().get();
}

void CColorManager::Destroy() { Slot().reset(); }
