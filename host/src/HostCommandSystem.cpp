// The host's command system: parameter sets, commands, command contexts and
// the command manager that finds, creates and runs them.
#include "HostCommandSystem.h"
#include <new>

// Keeps a registry of command factories and uses it to find, create and run commands, each of
// which can carry an info object and a set of object parameters. Register fills m_entries, and
// both the class search and CreateCommand read it, passing their match through HandOut. One search
// cursor, m_searchClass with m_searchNext, serves the whole manager, so a second FindFirstCommand
// drops the search before it. RunCommand accepts only CHostCommand objects and passes the context
// and value on to Execute. Objects returned through out pointers carry a reference that the caller
// must release.
HRESULT CHostParameterSet::ReaderRow(void* base, DWORD_PTR, REFIID, void** ppv) {
    auto* set = static_cast<CHostParameterSet*>(base);
    if (!set->m_readable) return E_NOINTERFACE;
    IObjectParameterReader* reader = set;
    reader->AddRef();
    *ppv = reader;
    return S_OK;
}

CErrorAutoThrow CHostParameterSet::SetObjectParameter(uint32_t id, IUnknown* object) {
    // A null object still makes an entry, so RemoveParameter later succeeds for that id while
    // GetObjectParameter gives null.
    m_objects[id] = object;
    return QERR::Success;
}

CErrorAutoThrow CHostParameterSet::RemoveParameter(uint32_t id) {
    // erase returns the number of entries removed, so an unknown id gives 0 and reports
    // SaveFailed.
    return m_objects.erase(id) ? QERR::Success : QERR::SaveFailed;
}

CErrorAutoThrow CHostParameterSet::GetObjectParameter(uint32_t id, IUnknown** object) {
    if (!object) return QERR::InvalidArgument;
    *object = Peek(id);
    // An unknown id is not an error here: the caller gets null with Success and must test the
    // pointer.
    if (*object) (*object)->AddRef();
    return QERR::Success;
}

// The pointer is borrowed, with no reference added, so it holds only as long as the set keeps the
// object.
IUnknown* CHostParameterSet::Peek(uint32_t id) const {
    auto found = m_objects.find(id);
    return found == m_objects.end() ? nullptr : found->second.p;
}

CHostCommand::CHostCommand(const SHostCommandSpec& spec)
    : m_info(spec.hasInfo ? new CHostCommandInfo(spec.identifier, spec.className, spec.displayName) : nullptr),
      m_parameters(spec.hasParameters ? new CHostParameterSet(spec.readableParameters) : nullptr) {}

CErrorAutoThrow CHostCommand::SetCommandContext(ICommandExecutionContext* context, bool) {
    m_context = context;
    return QERR::Success;
}

CErrorAutoThrow CHostCommand::GetCommandInfo(ICommandInfo** info) {
    if (!info) return QERR::InvalidArgument;
    *info = m_info.p;
    if (*info) (*info)->AddRef();
    return QERR::Success;
}

CErrorAutoThrow CHostCommand::GetParameters(IParameterRepository** parameters, bool) {
    if (!parameters) return QERR::InvalidArgument;
    *parameters = m_parameters.p;
    if (*parameters) (*parameters)->AddRef();
    return QERR::Success;
}

void CHostCommand::Execute(ICommandExecutionContext*, uint32_t) {}

void CHostCommandManager::Register(const CString& className, const CString& identifier, Factory factory) {
    m_entries.push_back({className, identifier, std::move(factory)});
}

HRESULT CHostCommandManager::HandOut(INexaCommand** out, const SEntry* entry) {
    *out = entry ? entry->factory() : nullptr;
    if (*out) (*out)->AddRef();
    return entry && !*out ? E_OUTOFMEMORY : S_OK;
}

HRESULT CHostCommandManager::FindFirstCommand(INexaCommand** first, IStringObject* className, int, bool) {
    if (!first) return E_POINTER;
    ++m_counts.searchStarts;
    m_searchClass = className ? className->GetText() : u"";
    m_searchNext = 0;
    return FindNextCommand(first);
}

HRESULT CHostCommandManager::FindNextCommand(INexaCommand** next) {
    if (!next) return E_POINTER;
    ++m_counts.searchSteps;
    while (m_searchNext < m_entries.size()) {
        // The cursor moves on before the entry is returned, so the next call resumes behind it.
        // With classes A, B, A, a search for A returns entry 0, then entry 2, then null.
        const SEntry& entry = m_entries[m_searchNext++];
        if (entry.className == m_searchClass) return HandOut(next, &entry);
    }
    return HandOut(next, nullptr);
}

void CHostCommandManager::EndCommandSearch() {
    ++m_counts.searchEnds;
    // With the cursor at the end, a further FindNextCommand finds nothing and returns null with
    // S_OK.
    m_searchNext = m_entries.size();
}

HRESULT CHostCommandManager::CreateCommand(INexaCommand** command, const WCHAR* identifier, int, bool) {
    if (!command) return E_POINTER;
    ++m_counts.created;
    // The first registered match wins when an identifier was registered twice, and a null
    // identifier matches nothing.
    for (const SEntry& entry : m_entries)
        if (identifier && entry.identifier == identifier) return HandOut(command, &entry);
    return HandOut(command, nullptr);
}

bool CHostCommandManager::CreateCommandContext(ICommandExecutionContext** context, ICommandExecutionContext* parent,
                                               bool) {
    if (!context) return false;
    *context = nullptr;
    if (m_refuseContexts || !parent) return false;
    *context = new (std::nothrow) CHostCommandContext(parent);
    if (!*context) return false;
    (*context)->AddRef();
    ++m_counts.contextsMade;
    return true;
}

HRESULT CHostCommandManager::RunCommand(INexaCommand* command, IUnknown*, ICommandExecutionContext* context,
                                        uint32_t commandValue, bool, int, bool, bool, IUnknown*, bool) {
    // The counters are updated before the command is checked, so refused runs are counted too.
    ++m_counts.runs;
    m_counts.lastCommandValue = commandValue;
    m_counts.lastRunContext = context;
    // The cast gives null for a null command as well as for one of another class, and both are
    // refused.
    auto* own = dynamic_cast<CHostCommand*>(command);
    if (!own) return E_INVALIDARG;
    own->Execute(context, commandValue);
    return S_OK;
}
