// One input of the plug-in fitting fuzz target and of its seed replay: up to
// three plug-in commands made of bytes (flags, display name, extension
// fields) are registered through ConfigurePluginFormats, and a small image
// is fitted to the first writable one's capability block, which is bytes too.
// Registration answers only 0 or 101 and lets every command go; the fitting
// answers only 0, 100, 101 or 110, and hands back an image only on success.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "EncodeParms.h"
#include "FileUtility.h"
#include "HostAppHook.h"
#include "HostExecutionContext.h"
#include "ImageFitting.h"
#include "QRowIterator.h"
#include "requests/RecordingPluginCommand.h"
#include "afxdriver.h"

namespace pluginfit {

struct SOutcome {
    QiroErrorCode registered = 0;
    QiroErrorCode fitted = 0;
    bool sound = true;
};

// The bytes, read front to back; zeros once they run out.
class CInput {
public:
    CInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    void Bytes(uint8_t* out, size_t count) {
        for (size_t i = 0; i < count; ++i) out[i] = Byte();
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The user answers every question with the input's choice.
class CAnswers final : public IDialogDriver {
public:
    explicit CAnswers(bool no) : m_no(no) { AfxSetDialogDriver(this); }
    ~CAnswers() override { AfxSetDialogDriver(nullptr); }
    bool Step(CDialogSession&) override { return false; }
    int AnswerMessageBox(const AfxMessageBoxRecord&) override { return m_no ? IDNO : IDYES; }

private:
    bool m_no;
};

// Extension fields from the letters, blank, dot and bar.
inline CString Fields(CInput& in) {
    static constexpr char16_t kChars[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ .|*";
    CString fields;
    const int length = in.Byte() % 13;
    for (int i = 0; i < length; ++i) fields += WCHAR(kChars[in.Byte() % (sizeof kChars / sizeof kChars[0] - 1)]);
    return fields;
}

inline SOutcome Run(const uint8_t* data, size_t size) {
    CInput in(data, size);
    SOutcome outcome;
    CHostAppHook hook;
    CComPtr<CHostExecutionContext> context(new CHostExecutionContext());
    CFileUtility facade(false);
    facade.Initialize(&hook, context.p, nullptr, nullptr, nullptr).Take();
    unsigned short ids[] = {QFF_JPG};
    facade.ConfigureFormats(ids, 1, nullptr).Take();

    static const WCHAR* const kNames[] = {u"Fuzz Picture", u"GIF (RD)", u"Bad|Name", u"", u"Other Picture"};
    static const WCHAR* const kHandles[] = {u"Fuzz.One", u"Fuzz.Two", u"Fuzz.Three"};
    std::vector<std::shared_ptr<SPluginScript>> scripts;
    uint8_t block[32] = {};
    const int count = in.Byte() % 3 + 1;
    for (int i = 0; i < count; ++i) {
        auto script = std::make_shared<SPluginScript>();
        const uint8_t flags = in.Byte();
        script->spec.identifier = kHandles[i];
        script->spec.displayName = kNames[in.Byte() % 5];
        script->canRead = flags & 1;
        script->canWrite = flags & 2;
        script->offersFormat = !(flags & 4);
        script->fields = Fields(in);
        script->fillCapabilities = [&block](uint8_t* bytes) { std::memcpy(bytes, block, sizeof block); };
        scripts.push_back(RegisterPlugin(context->Application().Commands(), script));
    }
    in.Bytes(block, sizeof block);
    // The image stays small; the block's sizes are the plug-in's own.
    static const EQPixelFormat kDepths[] = {eQPF_1Bit, eQPF_4Bit, eQPF_8BitIndexed, eQPF_8BitGrey,
                                            eQPF_24BitRGB};
    const EQPixelFormat depth = kDepths[in.Byte() % 5];
    const LONG width = in.Byte() % 16 + 1, height = in.Byte() % 16 + 1;
    const bool ask = in.Byte() & 1, no = in.Byte() & 1;

    outcome.registered = facade.ConfigurePluginFormats(context).Take();
    outcome.sound &= outcome.registered == 0 || outcome.registered == QERR::InvalidArgument;

    CFileFormat* list = facade.GetWriteFormats();
    EQiroFileFormats target = QFF_NONE;
    for (uint16_t i = 1; i <= list->GetNumIndexes() && target == QFF_NONE; ++i) {
        EQiroFileFormats id = QFF_NONE;
        if (list->IndexToQID(i, &id).Take() == 0 && list->IsFormatExternal(id)) target = id;
    }
    if (target != QFF_NONE) {
        CRowIteratorBands source;
        source.Create(width, height, depth, nullptr, nullptr).Take();
        CRowIteratorBands result;
        CEncodeParmsHolder parms(target);
        CAnswers answers(no);
        const unsigned short bits = depth == eQPF_1Bit ? 1 : depth == eQPF_4Bit ? 4 : depth == eQPF_24BitRGB ? 24 : 8;
        outcome.fitted = list->PrepImage(ask, false, SDimension{int32_t(height), int32_t(width)}, bits,
                                         depth == eQPF_8BitGrey, parms.Get(), source, result, 0, nullptr, false,
                                         false, false)
                             .Take();
        const QiroErrorCode f = outcome.fitted;
        outcome.sound &= f == 0 || f == QERR::Cancelled || f == QERR::InvalidArgument || f == QERR::MissingObject;
        outcome.sound &= f == 0 || !result.IsAttached();
    }
    facade.TerminateFormats().Take();
    for (const auto& script : scripts) outcome.sound &= script->live == 0;
    return outcome;
}

}  // namespace pluginfit
