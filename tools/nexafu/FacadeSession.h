// The facade as the editor sets it up for one nexafu command: the singleton
// created, initialised with the host's application hook and execution
// context, its format lists configured (the built-in list) and its plug-in
// formats registered; torn down again when the session ends.
#pragma once
#include <memory>
#include <string>
#include "FileUtility.h"
#include "HostAppHook.h"
#include "HostDocument.h"
#include "HostExecutionContext.h"

class CFacadeSession final {
public:
    explicit CFacadeSession(bool userInterface = false, std::string profile = {});
    ~CFacadeSession();
    CFacadeSession(const CFacadeSession&) = delete;
    CFacadeSession& operator=(const CFacadeSession&) = delete;

    // Null when the facade could not be created; Failure() then says why.
    IFileUtility* Facade() const { return m_requests; }
    CFileUtility* Object() const { return m_facade; }
    const std::string& Failure() const { return m_failure; }
    CHostAppHook& Hook() { return m_hook; }

private:
    CFileUtility* m_facade = nullptr;
    CComPtr<IFileUtility> m_interface;
    IFileUtility* m_requests = nullptr;
    CHostAppHook m_hook;
    CComPtr<CHostExecutionContext> m_context;
    // The host's document model, handed out by the host application.
    CHostDocumentFactories m_model;
    std::string m_failure;
};

// Prints "error N: text" on stdout for a failed request and answers 1; 0 for success.
int ReportRequest(QiroErrorCode code);
// Prints every message box the module showed since the last call, with its answer.
void PrintShownToUser();

// A sub-command's usage: on stdout with 0 when asked for (--help), else on stderr with 2.
int CommandUsage(const char* usage, bool asked);
// Whether the arguments ask for --help.
bool AskedForHelp(int argc, char** argv);
