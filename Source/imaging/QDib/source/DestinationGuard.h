// Destroys a destination image unless the operation reached success, so a
// half-made image is never handed on.
#pragma once
#include "QRowIterator.h"

class CDestinationGuard final {
public:
    explicit CDestinationGuard(CRowIterator& destination) noexcept : m_destination(destination) {}
    ~CDestinationGuard() {
        if (!m_kept) m_destination.Destroy();
    }
    void Keep() noexcept { m_kept = true; }
    CDestinationGuard(const CDestinationGuard&) = delete;
    CDestinationGuard& operator=(const CDestinationGuard&) = delete;

private:
    CRowIterator& m_destination;
    bool m_kept = false;
};
