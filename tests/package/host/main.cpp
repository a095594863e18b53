// A host built against the installed package: it points the language
// service at the module's language resources (the folder given), creates the
// facade, starts it with an application hook of its own, names a document
// from a batch template and reports what the module answers.
#include <cstdio>
#include "EncodeParms.h"
#include "FileFmtAppHook.h"
#include "FileUtility.h"
#include "IFileNmFmt.h"
#include "NexaLanguage.h"

namespace {

// A host without a profile: every setting reads as its default.
class CPlainHook final : public vcFileFmtAppHook {
public:
    CErrorAutoThrow GetHelperFilePath(WCHAR* buffer, const WCHAR*, UINT) override {
        if (buffer) buffer[0] = 0;
        return QERR::MissingObject;
    }
    CString GetProfileString(const WCHAR*, const WCHAR*, const WCHAR* defaultText) override { return CString(defaultText); }
    CErrorAutoThrow WriteProfileString(const WCHAR*, const WCHAR*, const WCHAR*) override { return QERR::Success; }
    CErrorAutoThrow GetThumbnailPalette(IBinAccessor**) override { return QERR::NotSupported; }
    CErrorAutoThrow GetThumbnailTable(BYTE**) override { return QERR::NotSupported; }
    CString GetImportFilterFolder() override { return CString(); }
    CErrorAutoThrow ReservedHostOperation() override { return QERR::NotSupported; }
    int GetProfileInt(const WCHAR*, const WCHAR*, int defaultValue) override { return defaultValue; }
    CErrorAutoThrow WriteProfileInt(const WCHAR*, const WCHAR*, int) override { return QERR::Success; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: example_host LANGUAGE_FOLDER\n");
        return 2;
    }
    CConnectLanguage::Instance().SetPath(CString(argv[1]));
    if (const QiroErrorCode created = CFileUtility::CreateSingleton(false).Take(); created != 0) {
        std::printf("error %d: the facade was not created\n", created);
        return 1;
    }
    int status = 0;
    {
        IFileUtility& facade = CFileUtility::Instance();
        CPlainHook hook;
        const QiroErrorCode started = facade.Initialize(&hook, nullptr, nullptr, nullptr, nullptr).Take();
        std::printf("initialize: %d\n", started);
        IFileNmFmt* formatter = nullptr;
        if (facade.GetFileNameFormatter(&formatter).Take() == 0 && formatter) {
            const CString name = formatter->FormatName(CString(u"'Img'|Counter:08|Document Name:lower case"),
                                                       CString(u"a/One.jpg"), true);
            std::printf("name: %s\n", name.Utf8().c_str());
            formatter->Release();
        } else {
            status = 1;
        }
        std::printf("encode parameters: %zu bytes\n", sizeof(SEncodeParms));
        std::printf("terminate: %d\n", facade.TerminateFormats().Take());
        if (started != 0) status = 1;
    }
    CFileUtility::DeleteSingleton();
    return status;
}
