// One input of the plug-in coder fuzz target and of its seed replay: what a
// plug-in format's coder hands back, made of bytes, through the facade's
// flat open and information request of a plug-in format. Bytes: the
// decode's answer (an index into a few codes), the image's width, height
// and depth, the alpha count the coder reports, the rasters its block
// holds (bits 0-2 the number, bits 4-6 which are null), the resolution,
// then the 72-byte information record as the coder fills it.
// The open answers only 0, 213 or the coder's code, and on success the
// coder's size; information answers 0 with the given or real file size;
// no block or raster outlives a request.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include "../ScriptBytes.h"
#include "EncodeParms.h"
#include "FileUtility.h"
#include "HostAppHook.h"
#include "HostExecutionContext.h"
#include "QRowIterator.h"
#include "records/ExternalImageInfo.h"
#include "records/ImageInfo.h"
#include "requests/RecordingPluginCommand.h"
#include "wstr.h"

namespace externalinput {


// One facade with the recording plug-in for every input.
struct SSession {
    SSession() {
        context = new CHostExecutionContext();
        script = std::make_shared<SPluginScript>();
        RegisterPlugin(context->Application().Commands(), script);
        facade.Initialize(&hook, context.p, nullptr, nullptr, nullptr).Take();
        unsigned short ids[] = {QFF_BMP};
        facade.ConfigureFormats(ids, 1, nullptr).Take();
        facade.ConfigurePluginFormats(context).Take();
        CFileFormat* list = facade.GetReadFormats();
        list->ExtensionToQID(u".tst", &id, QFF_NONE).Take();
        file = std::filesystem::temp_directory_path() / ("nexa-external-fuzz-" + std::to_string(getpid()) + ".tst");
        std::ofstream(file, std::ios::binary) << "plug-in bytes";
        path = nexa::Utf8ToUtf16(file.string());
    }
    ~SSession() {
        facade.TerminateFormats().Take();
        std::filesystem::remove(file);
    }
    CHostAppHook hook;
    CComPtr<CHostExecutionContext> context;
    CFileUtility facade{false};
    std::shared_ptr<SPluginScript> script;
    EQiroFileFormats id = QFF_NONE;
    std::filesystem::path file;
    std::u16string path;
};

inline SSession& Session() {
    static SSession session;
    return session;
}

inline CRowIteratorBands Raster(LONG width, LONG height, bool grey, uint8_t seed) {
    CRowIteratorBands image;
    if (grey) image.CreateGreyscale(width, height).Take();
    else image.Create(width, height, eQPF_24BitRGB).Take();
    for (LONG y = 0; y < height && image.IsAttached(); ++y) {
        BYTE* row = nullptr;
        if (image.GetRow(row, y).Take() != 0) break;
        std::memset(row, seed + y, image.GetBytesPerRow());
        image.ReleaseRow(y);
    }
    return image;
}

// True when the requests answered as they may.
inline bool Run(const uint8_t* data, size_t size) {
    SSession& session = Session();
    if (session.id == QFF_NONE) return false;
    CScriptBytes in(data, size);
    static const QiroErrorCode kAnswers[] = {0, 0, 0, QERR::WrongFileType, QERR::OpenFailed, 5000};
    const QiroErrorCode answer = kAnswers[in.Take<uint8_t>() % 6];
    const LONG width = in.Take<uint8_t>() % 24, height = in.Take<uint8_t>() % 24;
    const bool grey = in.Take<uint8_t>() & 1;
    const uint16_t alphaCount = in.Take<uint16_t>();
    const uint8_t rasters = in.Take<uint8_t>();
    const int32_t resolution = in.Take<int32_t>();
    SExternalImageInfo given{};
    in.Bytes(&given, sizeof given);

    const size_t blocksBefore = QMM_GetStats().liveBlocks;
    session.script->decode = [&](CRowIteratorBands& out, uint16_t& alphas, QMMBlock& block, int32_t& dpi) {
        if (width > 0 && height > 0) out = Raster(width, height, grey, 7);
        alphas = alphaCount;
        dpi = resolution;
        const int held = rasters & 7;
        if (held > 0) {
            block = QMM_ALLOC(QMM_GHND, size_t(held) * sizeof(CRowIteratorBands*));
            auto** entries = static_cast<CRowIteratorBands**>(QMM_LOCK(block));
            for (int i = 0; i < held; ++i)
                entries[i] = (rasters >> (4 + i)) & 1 ? nullptr : new CRowIteratorBands(Raster(width | 1, height | 1, true, 9));
            QMM_UNLOCK(block);
        }
        return answer;
    };
    session.script->fillInfo = [&](SExternalImageInfo& info) { info = given; };

    bool sound = true;
    {
        CRowIteratorBands opened;
        auto info = std::make_unique<SImageInfo>();
        const QiroErrorCode open = session.facade
                                       .OpenImageFlat(session.path.c_str(), opened, session.id, nullptr, info.get(),
                                                      true, nullptr, nullptr, false, false, false)
                                       .Take();
        const bool pictured = width > 0 && height > 0;
        const QiroErrorCode expected = answer != 0 ? answer : pictured ? 0 : QERR::NoPluginImage;
        sound &= open == expected;
        if (open == 0) sound &= opened.IsAttached() && opened.GetWidth() == width && opened.GetHeight() == height;
        else sound &= !opened.IsAttached();

        info->Clear();
        const QiroErrorCode asked = session.facade.OpenImageInfo(session.path.c_str(), *info, session.id, nullptr, false, false).Take();
        sound &= asked == 0;
        const uint64_t fileSize = given.fileSizeGiven ? given.fileSize : std::filesystem::file_size(session.file);
        sound &= info->attributes.fileSize == fileSize;
        if (given.dimensionsGiven) sound &= info->attributes.width == given.width && info->attributes.height == given.height;
    }
    session.script->decode = nullptr;
    session.script->fillInfo = nullptr;
    return sound && QMM_GetStats().liveBlocks == blocksBefore;
}

}  // namespace externalinput
