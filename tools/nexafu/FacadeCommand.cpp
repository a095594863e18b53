// nexafu facade: creates the module's file-utility singleton, initialises it
// with the host's application hook and execution context, and reports which
// image codec serves (the image-formats module's, or the built-in one).
#include "FacadeCommand.h"
#include <cstdio>
#include <cstring>
#include <string>
#include "FileUtility.h"
#include "HostAppHook.h"
#include "HostDocument.h"
#include "HostExecutionContext.h"

namespace {

std::string ClassName(IImageCodec* codec) {
    auto* extensions = dynamic_cast<VUnknownImplementationExtensions*>(codec);
    return extensions ? nexa::Utf16ToUtf8(extensions->GetClassName()) : std::string("<unknown>");
}

int FacadeUsage() {
    std::fprintf(stderr, "usage: nexafu facade [--ui] [--profile FILE]\n");
    return 2;
}

}  // namespace

int RunFacadeCommand(int argc, char** argv) {
    bool userInterface = false;
    std::string profile;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--ui") == 0) userInterface = true;
        else if (std::strcmp(argv[i], "--profile") == 0 && i + 1 < argc) profile = argv[++i];
        else return FacadeUsage();
    }
    if (const QiroErrorCode created = CFileUtility::CreateSingleton(userInterface).Take(); created != 0) {
        std::printf("facade: not created (error %d)\n", created);
        return 1;
    }
    std::printf("facade: created, user interface %s\n", userInterface ? "on" : "off");
    int status = 0;
    {
        CFileUtility& facade = CFileUtility::Instance();
        // Requests go through the interface, as they do from the editor.
        CComPtr<IFileUtility> asked;
        if (facade.QueryInterface(IID_IFileUtility, reinterpret_cast<void**>(asked.Slot())) != S_OK) {
            std::printf("facade: answers no IFileUtility\n");
            CFileUtility::DeleteSingleton();
            return 1;
        }
        IFileUtility& requests = *asked;
        CHostAppHook hook(profile);
        CComPtr<CHostExecutionContext> context(new CHostExecutionContext());
        // The host's document model: its factories go to the facade and to commands.
        CHostDocumentFactories model;
        context->Application().SetDocumentFactories(model.Objects(), model.Values(), model.Properties());
        const QiroErrorCode initialized =
            requests.Initialize(&hook, context.p, model.Objects(), model.Properties(), model.Values()).Take();
        std::printf("initialize: %d\n", initialized);
        IImageCodec* codec = facade.GetImageCodec();
        if (!codec) {
            std::printf("codec: none\n");
            status = 1;
        } else if (facade.GetImageFormatsModule()) {
            std::printf("image-formats module: loaded\n");
            std::printf("codec: the image-formats module's (%s)\n", ClassName(codec).c_str());
        } else {
            std::printf("image-formats module: none\n");
            std::printf("codec: built-in (%s)\n", ClassName(codec).c_str());
        }
        std::printf("terminate: %d\n", requests.TerminateFormats().Take());
    }
    CFileUtility::DeleteSingleton();
    return status;
}
