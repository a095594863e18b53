// The host's command execution context, its services object and the host
// application object behind it. They answer what the module asks and count
// the calls, so a test can see which services a request reached.
#pragma once
#include <atomic>
#include "CommandExecutionContext.h"
#include "ExecutionServices.h"
#include "HostCommandSystem.h"
#include "NexaUnknown.h"
#include "atlbase.h"

// The host side names the interface IDs of the objects it hands out.
NEXA_DECLARE_IID(IHostApplication, "{2B8E4D13-6A7C-4F90-A1D2-5C3E7F8B9A04}");
NEXA_DECLARE_IID(IDepthSettings, "{8C1D3E5F-7A9B-4C2D-8E4F-1A3B5C7D9E0F}");
NEXA_DECLARE_IID(IHandBackAdvisor, "{4A6C8E0B-2D4F-4B6A-9C8E-0B2D4F6A8C1E}");

// The permission table: item 8 is the plug-in commands' item; the host's
// other items are not modelled.
class CHostPermissionItem final : public TUnknownImpl<CHostPermissionItem, IPermissionFlags> {
    NEXA_BEGIN_INTERFACE_TABLE(CHostPermissionItem)
    NEXA_INTERFACE_ENTRY(IID_IPermissionFlags, IPermissionFlags)
    NEXA_END_INTERFACE_TABLE()
public:
    explicit CHostPermissionItem(uint32_t flags) : m_flags(flags) {}
    uint32_t GetFlags() override { return m_flags; }

private:
    uint32_t m_flags;
};

class CHostPermissionTable final : public TUnknownImpl<CHostPermissionTable, IPermissionTable> {
    NEXA_BEGIN_INTERFACE_TABLE(CHostPermissionTable)
    NEXA_INTERFACE_ENTRY(IID_IPermissionTable, IPermissionTable)
    NEXA_END_INTERFACE_TABLE()
public:
    explicit CHostPermissionTable(uint32_t pluginFlags) : m_pluginFlags(pluginFlags) {}
    // Item 8 with the plug-in flags; any other index is no item (203).
    CErrorAutoThrow GetItem(int index, IUnknown** item) override;

private:
    uint32_t m_pluginFlags;
};

class CHostServices final : public TUnknownImpl<CHostServices, IExecutionServices> {
    NEXA_BEGIN_INTERFACE_TABLE(CHostServices)
    NEXA_INTERFACE_ENTRY(IID_IExecutionServices, IExecutionServices)
    NEXA_END_INTERFACE_TABLE()
public:
    uint32_t GetCommandValue() override { return m_commandValue; }
    CErrorAutoThrow GetPermissionTable(IUnknown** table) override;
    int PermissionTableRequests() const { return m_tableRequests; }

    void SetCommandValue(uint32_t value) { m_commandValue = value; }
    // The flags of item 8; identification by plug-in commands needs bit 3.
    void SetPluginPermissionFlags(uint32_t flags) { m_pluginFlags = flags; }

private:
    std::atomic<int> m_tableRequests{0};
    uint32_t m_commandValue = 0;
    uint32_t m_pluginFlags = kPluginIdentifyPermitted;
};

class CHostDepthSettings final : public TUnknownImpl<CHostDepthSettings, IDepthSettings> {
    NEXA_BEGIN_INTERFACE_TABLE(CHostDepthSettings)
    NEXA_INTERFACE_ENTRY(IID_IDepthSettings, IDepthSettings)
    NEXA_END_INTERFACE_TABLE()
public:
    explicit CHostDepthSettings(int mode) : m_mode(mode) {}
    int GetDepthMapMode() override { return m_mode; }

private:
    int m_mode;
};

class CHostHandBackAdvisor final : public TUnknownImpl<CHostHandBackAdvisor, IHandBackAdvisor> {
    NEXA_BEGIN_INTERFACE_TABLE(CHostHandBackAdvisor)
    NEXA_INTERFACE_ENTRY(IID_IHandBackAdvisor, IHandBackAdvisor)
    NEXA_END_INTERFACE_TABLE()
public:
    explicit CHostHandBackAdvisor(bool offer) : m_offer(offer) {}
    bool ShouldOfferHandBack(const CString&, int) override { return m_offer; }

private:
    bool m_offer;
};

class CHostApplication final : public TUnknownImpl<CHostApplication, IHostApplication> {
    NEXA_BEGIN_INTERFACE_TABLE(CHostApplication)
    NEXA_INTERFACE_ENTRY(IID_IHostApplication, IHostApplication)
    NEXA_END_INTERFACE_TABLE()
public:
    CErrorAutoThrow GetDocumentFactories(VQGLObjectFactory** objects, VQGLValueFactory** values,
                                         VQGLPropertyFactory** properties, void* reserved) override;
    // The command host, unless a test took it away (then none, and success).
    CErrorAutoThrow GetCommandHost(ICommandHost** commandHost) override;
    CErrorAutoThrow GetDepthSettings(IDepthSettings** settings) override;
    CErrorAutoThrow GetHandBackAdvisor(IHandBackAdvisor** advisor) override;

    // What the host hands out; the factories are borrowed.
    void SetDocumentFactories(VQGLObjectFactory* objects, VQGLValueFactory* values, VQGLPropertyFactory* properties);
    void SetDepthMapMode(int mode) { m_depthMapMode = mode; }
    void SetOfferHandBack(bool offer) { m_offerHandBack = offer; }
    CHostCommandHost& CommandHost() { return *m_commandHost; }
    CHostCommandManager& Commands() { return m_commandHost->Manager(); }
    void SetWithCommandHost(bool with) { m_withCommandHost = with; }
    int FactoryRequests() const { return m_factoryRequests; }

private:
    int m_factoryRequests = 0;
    VQGLObjectFactory* m_objects = nullptr;
    VQGLValueFactory* m_values = nullptr;
    VQGLPropertyFactory* m_properties = nullptr;
    int m_depthMapMode = 0;
    bool m_offerHandBack = false;
    CComPtr<CHostCommandHost> m_commandHost{new CHostCommandHost()};
    bool m_withCommandHost = true;
};

class CHostExecutionContext final : public TUnknownImpl<CHostExecutionContext, ICommandExecutionContext> {
    NEXA_BEGIN_INTERFACE_TABLE(CHostExecutionContext)
    NEXA_INTERFACE_ENTRY(IID_ICommandExecutionContext, ICommandExecutionContext)
    NEXA_END_INTERFACE_TABLE()
public:
    CHostExecutionContext();
    CErrorAutoThrow GetServices(IUnknown** services) override;
    CErrorAutoThrow GetApplication(IHostApplication** application) override;

    CHostServices& Services() { return *m_services; }
    CHostApplication& Application() { return *m_application; }
    int ServicesRequests() const { return m_servicesRequests; }
    ULONG References() const { return ReferenceCount(); }

private:
    CComPtr<CHostServices> m_services;
    CComPtr<CHostApplication> m_application;
    std::atomic<int> m_servicesRequests{0};
};
