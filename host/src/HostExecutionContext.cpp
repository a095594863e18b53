// The host's command execution context: its services, application, document
// factories, permission table and command host.
#include "HostExecutionContext.h"
#include <new>

namespace {

template <class Interface, class Object>
CErrorAutoThrow HandOut(Interface** out, Object* object) {
    // A null object still clears *out, so the caller sees null together with OutOfMemory.
    if (!out) return QERR::InvalidArgument;
    *out = object;
    if (object) object->AddRef();
    return object ? QERR::Success : QERR::OutOfMemory;
}

}  // namespace

CErrorAutoThrow CHostPermissionTable::GetItem(int index, IUnknown** item) {
    // One index is valid. Others clear the out pointer, if there is one, and fail.
    if (index != kPluginPermissionItem) {
        if (item) *item = nullptr;
        return QERR::SaveFailed;
    }
    // Each valid request builds a new item. A failed allocation stays null through the cast, and
    // HandOut turns it into OutOfMemory.
    return HandOut(item, static_cast<IPermissionFlags*>(new (std::nothrow) CHostPermissionItem(m_pluginFlags)));
}

CErrorAutoThrow CHostServices::GetPermissionTable(IUnknown** table) {
    ++m_tableRequests;
    return HandOut(table, static_cast<IPermissionTable*>(new (std::nothrow) CHostPermissionTable(m_pluginFlags)));
}

CErrorAutoThrow CHostApplication::GetDocumentFactories(VQGLObjectFactory** objects, VQGLValueFactory** values,
                                                       VQGLPropertyFactory** properties, void*) {
    // Counted before the arguments are checked, so refused requests count as well.
    ++m_factoryRequests;
    // All three out pointers are required. The factories are then assigned without an AddRef,
    // unlike the objects that go through HandOut.
    if (!objects || !values || !properties) return QERR::InvalidArgument;
    *objects = m_objects;
    *values = m_values;
    *properties = m_properties;
    // Only the object factory decides the result, so the other two can be null with Success.
    return m_objects ? QERR::Success : QERR::MissingHostInterface;
}

CErrorAutoThrow CHostApplication::GetCommandHost(ICommandHost** commandHost) {
    // Without a command host the answer is null with Success, so callers must test the pointer and
    // not just the result.
    if (m_withCommandHost) return HandOut(commandHost, static_cast<ICommandHost*>(m_commandHost.p));
    if (!commandHost) return QERR::InvalidArgument;
    *commandHost = nullptr;
    return QERR::Success;
}

CErrorAutoThrow CHostApplication::GetDepthSettings(IDepthSettings** settings) {
    // The settings object is built per call from the current m_depthMapMode.
    return HandOut(settings, static_cast<IDepthSettings*>(new (std::nothrow) CHostDepthSettings(m_depthMapMode)));
}

CErrorAutoThrow CHostApplication::GetHandBackAdvisor(IHandBackAdvisor** advisor) {
    return HandOut(advisor, static_cast<IHandBackAdvisor*>(new (std::nothrow) CHostHandBackAdvisor(m_offerHandBack)));
}

void CHostApplication::SetDocumentFactories(VQGLObjectFactory* objects, VQGLValueFactory* values,
                                            VQGLPropertyFactory* properties) {
    m_objects = objects;
    m_values = values;
    m_properties = properties;
}

CHostExecutionContext::CHostExecutionContext()
    : m_services(new CHostServices()), m_application(new CHostApplication()) {}

CErrorAutoThrow CHostExecutionContext::GetServices(IUnknown** services) {
    ++m_servicesRequests;
    // Each call hands out the same services object, made once in the constructor, with one more
    // reference.
    return HandOut(services, static_cast<IExecutionServices*>(m_services.p));
}

CErrorAutoThrow CHostExecutionContext::GetApplication(IHostApplication** application) {
    return HandOut(application, static_cast<IHostApplication*>(m_application.p));
}
