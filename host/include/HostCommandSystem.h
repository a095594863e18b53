// The host's command system: the command host and its manager (commands by
// class name, created by identifier, searched, counted and run), commands
// with their information objects and parameter sets, and command contexts.
#pragma once
#include <functional>
#include <map>
#include <vector>
#include "CommandExecutionContext.h"
#include "CommandSystem.h"
#include "NexaUnknown.h"
#include "StringObject.h"
#include "afxstr.h"
#include "atlbase.h"

// The host side names the interface IDs of the objects it hands out.
NEXA_DECLARE_IID(ICommandExecutionContext, "{0F6B2C71-94D3-4A8E-8C15-7E2B9D4A3C60}");
NEXA_DECLARE_IID(ICommandInfo, "{E1A3C5B7-9D2F-4B6E-8A0C-3F5D7B9E1A24}");
NEXA_DECLARE_IID(ICommandHost, "{B8D0F2A4-6C1E-4A3B-9D5F-7E9A1C3B5D46}");

// Object parameters by ID. A set made unreadable offers no way to read an
// object back (no IObjectParameterReader).
class CHostParameterSet final : public TUnknownImpl<CHostParameterSet, IParameterRepository>,
                                public IObjectParameterReader {
    static HRESULT ReaderRow(void* base, DWORD_PTR, REFIID, void** ppv);
    NEXA_BEGIN_INTERFACE_TABLE(CHostParameterSet)
    NEXA_INTERFACE_ENTRY(IID_IParameterRepository, IParameterRepository)
    NEXA_INTERFACE_ENTRY_FUNC(&IID_IObjectParameterReader, &CHostParameterSet::ReaderRow, 0)
    NEXA_END_INTERFACE_TABLE()
public:
    explicit CHostParameterSet(bool readable = true) : m_readable(readable) {}
    HRESULT QueryInterface(REFIID riid, void** ppv) override { return TUnknownImpl::QueryInterface(riid, ppv); }
    ULONG AddRef() override { return TUnknownImpl::AddRef(); }
    ULONG Release() override { return TUnknownImpl::Release(); }

    bool HasParameter(uint32_t id) override { return m_objects.count(id) != 0; }
    CErrorAutoThrow SetObjectParameter(uint32_t id, IUnknown* object) override;
    CErrorAutoThrow RemoveParameter(uint32_t id) override;
    CErrorAutoThrow GetObjectParameter(uint32_t id, IUnknown** object) override;

    IUnknown* Peek(uint32_t id) const;
    ULONG References() const { return ReferenceCount(); }

private:
    bool m_readable;
    std::map<uint32_t, CComPtr<IUnknown>> m_objects;
};

class CHostCommandInfo final : public TUnknownImpl<CHostCommandInfo, ICommandInfo> {
    NEXA_BEGIN_INTERFACE_TABLE(CHostCommandInfo)
    NEXA_INTERFACE_ENTRY(IID_ICommandInfo, ICommandInfo)
    NEXA_END_INTERFACE_TABLE()
public:
    CHostCommandInfo(const WCHAR* identifier, const WCHAR* className, const WCHAR* displayName)
        : m_identifier(identifier), m_className(className), m_displayName(displayName) {}
    void GetIdentifier(IStringObject** identifier) override { *identifier = CStringObject::Make(m_identifier); }
    void GetClassName(IStringObject** className) override { *className = CStringObject::Make(m_className); }
    void GetDisplayName(IStringObject** name) override { *name = CStringObject::Make(m_displayName); }

private:
    CString m_identifier, m_className, m_displayName;
};

// What a command is made from: its information and whether it has a parameter set.
struct SHostCommandSpec {
    CString identifier;
    CString className;
    CString displayName;
    bool hasParameters = true;
    bool readableParameters = true;  // the set offers IObjectParameterReader
    bool hasInfo = true;
};

// A host command. Derived commands add interfaces by overriding the table
// (GetInterfaceTable, GetThis) and do their work in Execute.
class CHostCommand : public TUnknownImpl<CHostCommand, INexaCommand> {
    NEXA_BEGIN_INTERFACE_TABLE(CHostCommand)
    NEXA_INTERFACE_ENTRY(IID_INexaCommand, INexaCommand)
    NEXA_END_INTERFACE_TABLE()
public:
    explicit CHostCommand(const SHostCommandSpec& spec);
    CErrorAutoThrow SetCommandContext(ICommandExecutionContext* context, bool hold) override;
    CErrorAutoThrow GetCommandInfo(ICommandInfo** info) override;
    CErrorAutoThrow GetParameters(IParameterRepository** parameters, bool create) override;

    // What RunCommand does with the command.
    virtual void Execute(ICommandExecutionContext* context, uint32_t commandValue);

    CHostParameterSet* Parameters() const { return m_parameters; }
    ICommandExecutionContext* Context() const { return m_context; }

private:
    CComPtr<CHostCommandInfo> m_info;
    CComPtr<CHostParameterSet> m_parameters;
    CComPtr<ICommandExecutionContext> m_context;
};

// A command context made from an execution context; it answers with its parent's objects.
class CHostCommandContext final : public TUnknownImpl<CHostCommandContext, ICommandExecutionContext> {
    NEXA_BEGIN_INTERFACE_TABLE(CHostCommandContext)
    NEXA_INTERFACE_ENTRY(IID_ICommandExecutionContext, ICommandExecutionContext)
    NEXA_END_INTERFACE_TABLE()
public:
    explicit CHostCommandContext(ICommandExecutionContext* parent) : m_parent(parent) {}
    CErrorAutoThrow GetServices(IUnknown** services) override { return m_parent->GetServices(services); }
    CErrorAutoThrow GetApplication(IHostApplication** application) override {
        return m_parent->GetApplication(application);
    }
    ICommandExecutionContext* Parent() const { return m_parent; }

private:
    CComPtr<ICommandExecutionContext> m_parent;
};

// The host's registered commands and what was asked of them.
class CHostCommandManager final : public ICommandManager {
public:
    using Factory = std::function<INexaCommand*()>;  // a new command, no reference yet

    // Registers a command of a class; searches and creations make a new instance each.
    void Register(const CString& className, const CString& identifier, Factory factory);

    HRESULT FindFirstCommand(INexaCommand** first, IStringObject* className, int scope, bool hidden) override;
    HRESULT FindNextCommand(INexaCommand** next) override;
    void EndCommandSearch() override;
    HRESULT CreateCommand(INexaCommand** command, const WCHAR* identifier, int flags, bool initialize) override;
    bool CreateCommandContext(ICommandExecutionContext** context, ICommandExecutionContext* parent,
                              bool inherit) override;
    HRESULT RunCommand(INexaCommand* command, IUnknown* target, ICommandExecutionContext* context,
                       uint32_t commandValue, bool record, int repeat, bool notify, bool undoable, IUnknown* extra,
                       bool modal) override;

    // A test switch: the manager refuses new command contexts.
    void SetRefuseContexts(bool refuse) { m_refuseContexts = refuse; }

    struct SCounts {
        int searchStarts = 0, searchSteps = 0, searchEnds = 0;
        int created = 0, contextsMade = 0, runs = 0;
        uint32_t lastCommandValue = 0;
        ICommandExecutionContext* lastRunContext = nullptr;  // not held
    };
    const SCounts& Counts() const { return m_counts; }

private:
    struct SEntry {
        CString className;
        CString identifier;
        Factory factory;
    };
    HRESULT HandOut(INexaCommand** out, const SEntry* entry);

    std::vector<SEntry> m_entries;
    CString m_searchClass;
    size_t m_searchNext = 0;
    bool m_refuseContexts = false;
    SCounts m_counts;
};

class CHostCommandHost final : public TUnknownImpl<CHostCommandHost, ICommandHost> {
    NEXA_BEGIN_INTERFACE_TABLE(CHostCommandHost)
    NEXA_INTERFACE_ENTRY(IID_ICommandHost, ICommandHost)
    NEXA_END_INTERFACE_TABLE()
public:
    ICommandManager* GetCommandManager() override { return m_withManager ? &m_manager : nullptr; }
    CHostCommandManager& Manager() { return m_manager; }
    // A test switch: the host answers no manager.
    void SetWithManager(bool with) { m_withManager = with; }

private:
    CHostCommandManager m_manager;
    bool m_withManager = true;
};
