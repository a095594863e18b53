// A plug-in command of the host's command system that serves a test format:
// it answers IPluginFormat from a script, records every call in order, and
// on its run leaves in parameter 10000 what the script says.
#pragma once
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "HostCommandSystem.h"
#include "IPluginFormat.h"
#include "requests/plugins/PluginCoder.h"

// One script is shared by the test, the factory and the commands made from it. The test sets the
// answers before a run and can read the records afterwards, even when the commands are gone.
struct SPluginScript {
    SHostCommandSpec spec{u"Test.Plugin", u"CmdPluginHost", u"Test Picture"};
    CString fields = u"TST ";
    bool canRead = true;
    bool canWrite = true;
    bool offersFormat = true;
    QiroErrorCode describeAnswer = 0;
    bool identifies = true;
    std::function<void(SExternalImageInfo&)> fillInfo;
    std::function<void(uint8_t*)> fillCapabilities;
    // What the run leaves in parameter 10000.
    enum class ELeave { Untouched, NewSet, NotASet } leave = ELeave::Untouched;

    std::vector<std::string> calls;
    // Goes up in the command's constructor and down in its destructor, so 0 after a run shows that
    // no reference to a command was leaked.
    int live = 0;
    IUnknown* seenParameter = nullptr;  // parameter 10000 when the command ran, not held
    CComPtr<IParameterRepository> left;
    uint32_t width = 0, height = 0;
    // What decode hands back and what encode does with what it is given;
    // without them decode gives no image and encode does nothing.
    std::function<QiroErrorCode(CRowIteratorBands&, uint16_t&, QMMBlock&, int32_t&)> decode;
    std::function<QiroErrorCode(CRowIteratorBands&, uint16_t, IBinAccessor*, int32_t)> encode;
    std::u16string path;  // of the last decode or encode
    CStatusControl* status = nullptr;
};

class CRecordingPluginCommand final : public CHostCommand, public IPluginFormat {
    // Runs when the interface table is asked for IPluginFormat, and reads the script on each
    // query, so a test can have a command that refuses the format with E_NOINTERFACE. The cast
    // needs base to be the pointer GetThis gives, to the whole command and not to one of its
    // bases.
    static HRESULT FormatRow(void* base, DWORD_PTR, REFIID, void** ppv) {
        auto* command = static_cast<CRecordingPluginCommand*>(base);
        if (!command->m_script->offersFormat) return E_NOINTERFACE;
        // The pointer is converted before it goes into the void pointer, because IPluginFormat is
        // the second base and lies at another address than the command. The reference added
        // belongs to the caller.
        IPluginFormat* format = command;
        format->AddRef();
        *ppv = format;
        return S_OK;
    }
    NEXA_BEGIN_INTERFACE_TABLE(CRecordingPluginCommand)
    NEXA_INTERFACE_ENTRY(IID_INexaCommand, INexaCommand)
    NEXA_INTERFACE_ENTRY_FUNC(&IID_IPluginFormat, &CRecordingPluginCommand::FormatRow, 0)
    NEXA_END_INTERFACE_TABLE()

public:
    // The base is built before the members, so spec is read while script still holds the pointer
    // that is then moved away.
    explicit CRecordingPluginCommand(std::shared_ptr<SPluginScript> script)
        : CHostCommand(script->spec), m_script(std::move(script)) {
        ++m_script->live;
    }
    ~CRecordingPluginCommand() override { --m_script->live; }
    const _SInterfaceEntry* GetInterfaceTable() const override { return GetClassInterfaceTable(); }
    void* GetThis() override { return this; }
    // Both bases bring these three methods; sending them to CHostCommand gives the object one
    // reference count and one interface table, whichever base it is reached through.
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return CHostCommand::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return CHostCommand::AddRef(); }
    ULONG Release() override { return CHostCommand::Release(); }

    // The outputs are set before the scripted code is returned, so a failing answer still leaves
    // two new strings with the caller.
    CErrorAutoThrow Describe(IStringObject** text, IStringObject** extensions, bool* canRead,
                             bool* canWrite) override {
        Note("Describe");
        *text = CStringObject::Make(u"unused");
        *extensions = CStringObject::Make(m_script->fields);
        *canRead = m_script->canRead;
        *canWrite = m_script->canWrite;
        return m_script->describeAnswer;
    }
    CErrorAutoThrow Identify(const WCHAR*, bool* found) override {
        Note("Identify");
        *found = m_script->identifies;
        return QERR::Success;
    }
    CErrorAutoThrow GetInfo(const WCHAR*, SExternalImageInfo* info) override {
        Note("GetInfo");
        if (m_script->fillInfo) m_script->fillInfo(*info);
        return QERR::Success;
    }
    // The path is copied, but the status control is kept as a bare pointer and is good for as long
    // as the caller's own control lives.
    CErrorAutoThrow PrepareDecode(const WCHAR* path, CStatusControl* status, uint32_t width, uint32_t height) override {
        Note("PrepareDecode");
        m_script->path = path;
        m_script->status = status;
        m_script->width = width;
        m_script->height = height;
        return QERR::Success;
    }
    CErrorAutoThrow Decode(CRowIteratorBands& image, uint16_t& alphaCount, QMMBlock& alphas,
                           int32_t& resolution) override {
        Note("Decode");
        // Without a scripted decode the call succeeds with 0 alphas and a resolution of 72, and
        // leaves image and alphas as they came in.
        if (m_script->decode) return m_script->decode(image, alphaCount, alphas, resolution);
        alphaCount = 0;
        resolution = 72;
        return QERR::Success;
    }
    CErrorAutoThrow GetCapabilities(SFormatCapabilities* block) override {
        Note("GetCapabilities");
        if (m_script->fillCapabilities) m_script->fillCapabilities(reinterpret_cast<uint8_t*>(block));
        return QERR::Success;
    }
    CErrorAutoThrow PrepareEncode(const WCHAR* path, CStatusControl* status) override {
        Note("PrepareEncode");
        m_script->path = path;
        m_script->status = status;
        return QERR::Success;
    }
    CErrorAutoThrow Encode(CRowIteratorBands& image, uint16_t alphaCount, IBinAccessor* alphas,
                           int32_t resolution) override {
        Note("Encode");
        if (m_script->encode) return m_script->encode(image, alphaCount, alphas, resolution);
        return QERR::Success;
    }

    void Execute(ICommandExecutionContext*, uint32_t) override {
        Note("Run");
        CHostParameterSet* parameters = Parameters();
        // Read before the branches below replace the parameter, so the script records what was
        // there when the run began.
        m_script->seenParameter = parameters->Peek(kPluginParametersId);
        if (m_script->leave == SPluginScript::ELeave::NewSet) {
            m_script->left = static_cast<IParameterRepository*>(new CHostParameterSet());
            parameters->SetObjectParameter(kPluginParametersId, m_script->left).Take();
        } else if (m_script->leave == SPluginScript::ELeave::NotASet) {
            CComPtr<IStringObject> text;
            text.Attach(CStringObject::Make(u"not a set"));
            parameters->SetObjectParameter(kPluginParametersId, text).Take();
        }
    }

private:
    void Note(const char* call) { m_script->calls.push_back(call); }
    std::shared_ptr<SPluginScript> m_script;
};

// Registers a scripted plug-in command with the host's command manager.
inline std::shared_ptr<SPluginScript> RegisterPlugin(CHostCommandManager& commands,
                                                     std::shared_ptr<SPluginScript> script) {
    // The factory holds its own share of the script, so the script lives at least as long as the
    // factory, and several commands made by it add to the same calls and live count.
    commands.Register(script->spec.className, script->spec.identifier, [script]() -> INexaCommand* {
        return static_cast<CHostCommand*>(new CRecordingPluginCommand(script));
    });
    return script;
}
