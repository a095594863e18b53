// What the cache asks the host before it shows a duplicate report. The
// services object of the command execution context answers the view
// services; their active view (the host's operation at slot 29) tells its
// mode (the host's operation at slot 67). A report is shown unless a view
// answers and its mode is not kReportableViewMode.
#pragma once
#include "NexaUnknown.h"

NEXA_DECLARE_IID(IHostViewServices, "{5D2A7C91-3E84-4B06-A1F9-7C63E2B0D845}");
NEXA_DECLARE_IID(IHostView, "{0B4E9F27-6C1D-4A83-9E52-D7F3A18C6B40}");

struct IHostView : IUnknown {
    virtual ~IHostView() = default;
    virtual int GetViewMode() = 0;
};

struct IHostViewServices : IUnknown {
    virtual ~IHostViewServices() = default;
    // The active view, borrowed (no reference); null when there is none.
    virtual IHostView* GetActiveView() = 0;
};

constexpr int kReportableViewMode = 2;
