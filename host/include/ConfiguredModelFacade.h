// The configured facade with a host application that hands out the
// document model, so its thumbnail request reads files as the editor's
// does (the resource caches make their thumbnails through it). Made on first use.
#pragma once
#include "ConfiguredFacade.h"
#include "HostDocument.h"
#include "HostExecutionContext.h"

inline IFileUtility* ConfiguredModelFacade() {
    static CHostDocumentFactories model;
    static CComPtr<CHostExecutionContext> context;
    static CHostAppHook hook;
    static IFileUtility* facade = [] {
        CFileUtility& made = ConfiguredFacade();
        context = new CHostExecutionContext();
        context->Application().SetDocumentFactories(model.Objects(), model.Values(), model.Properties());
        made.Initialize(&hook, context.p, nullptr, nullptr, nullptr).Take();
        return static_cast<IFileUtility*>(&made);
    }();
    return facade;
}
