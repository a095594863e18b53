// Modules over dlopen. A code module's HMODULE is its dlopen handle, so the
// same file always answers the same handle. A data-file module (language
// resources) is a tagged pointer to its parsed data: the low bits set, as
// no code handle has them.
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>
#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include "nexa_platform.h"
#include "nexa_resources.h"
#include "windows.h"

namespace {

// Loads, names and frees two kinds of module, told apart by the low two bits of the handle. Plain
// handles go to the dlopen family; tagged ones lead to a DataModule, which keeps parsed resources
// and the path they came from. A tagged handle is followed only after DataModuleOf finds it in the
// registry, which LoadDataFile fills and FreeLibrary empties. The registry's lock also covers the
// file-name overrides, which GetModuleFileNameW consults before it asks for a real path.
struct DataModule {
    std::shared_ptr<const nexa::res::ResourceData> data;
    std::string path;
};
// Alignment leaves the low two bits of a DataModule's address free: 0x1000 becomes handle 0x1002,
// and masking with ~3 gives 0x1000 back.
constexpr ULONG_PTR kDataTag = 2;

// `lock` guards both containers and is not recursive, so code holding it must not call
// DataModuleOf.
struct Registry {
    std::mutex lock;
    std::set<DataModule*> dataModules;
    std::map<HMODULE, std::u16string> fileNameOverrides;
};
Registry& TheRegistry() {
    static auto* registry = new Registry;
    return *registry;
}

DataModule* DataModuleOf(HMODULE module) {
    auto bits = reinterpret_cast<ULONG_PTR>(module);
    if ((bits & 3) != kDataTag) return nullptr;
    auto* candidate = reinterpret_cast<DataModule*>(bits & ~ULONG_PTR(3));
    std::lock_guard guard(TheRegistry().lock);
    return TheRegistry().dataModules.count(candidate) ? candidate : nullptr;
}

std::string ExecutableFolder() {
    char buffer[4096];
    // readlink adds no terminator, so the string is built from the returned length.
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return ".";
    std::string path(buffer, size_t(n));
    return path.substr(0, path.rfind('/'));
}

// A bare name is looked for in the executable's folder; a path as it stands.
std::string LocateModule(LPCWSTR fileName) {
    std::string native = nexa::ToNativePath(fileName);
    if (native.find('/') == std::string::npos) native = ExecutableFolder() + "/" + native;
    return nexa::ResolveModuleFile(native);
}

HMODULE MainProgram() {
    void* handle = ::dlopen(nullptr, RTLD_LAZY);
    // dlclose does not unload the main program, so the handle stays usable after the extra
    // reference is given back.
    if (handle) ::dlclose(handle);
    return static_cast<HMODULE>(handle);
}

HMODULE LoadDataFile(LPCWSTR fileName) {
    std::string native = nexa::ToNativePath(fileName);
    if (native.find('/') == std::string::npos) native = ExecutableFolder() + "/" + native;
    std::shared_ptr<const nexa::res::ResourceData> data;
    if (::access(native.c_str(), R_OK) == 0) data = nexa::res::LoadResourceFile(native);
    // When "lang/de.dll" gives no resources, "lang/de.res" is tried. `native` changes with it, so
    // the stored path names the file that was loaded.
    if (!data && native.size() > 4 && strcasecmp(native.c_str() + native.size() - 4, ".dll") == 0) {
        native = native.substr(0, native.size() - 4) + ".res";
        data = nexa::res::LoadResourceFile(native);
    }
    if (!data) {
        SetLastError(::access(native.c_str(), F_OK) == 0 ? ERROR_BAD_FORMAT : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Loading one file twice makes two modules with different handles, each needing its own
    // FreeLibrary.
    auto* module = new DataModule{std::move(data), native};
    {
        std::lock_guard guard(TheRegistry().lock);
        TheRegistry().dataModules.insert(module);
    }
    return reinterpret_cast<HMODULE>(reinterpret_cast<ULONG_PTR>(module) | kDataTag);
}

std::u16string CodeModuleFileName(HMODULE module) {
    if (!module) module = MainProgram();
    link_map* map = nullptr;
    if (::dlinfo(module, RTLD_DI_LINKMAP, &map) != 0 || !map) return {};
    // The main program's link map has an empty name, so its path is read from /proc/self/exe
    // below.
    if (map->l_name && *map->l_name) return nexa::Utf8ToUtf16(map->l_name);
    char buffer[4096];
    ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? nexa::Utf8ToUtf16(std::string_view(buffer, size_t(n))) : std::u16string();
}

}  // namespace

HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE, DWORD flags) {
    if (!fileName || !*fileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE))
        return LoadDataFile(fileName);
    std::string path = LocateModule(fileName);
    // RTLD_NOW resolves functions here, so a library with missing ones fails to load instead of
    // failing at a later call.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        SetLastError(::access(path.c_str(), F_OK) == 0 ? ERROR_BAD_FORMAT : ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return static_cast<HMODULE>(handle);
}

HMODULE LoadLibraryW(LPCWSTR fileName) { return LoadLibraryExW(fileName, nullptr, 0); }

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    // A tagged handle is no dlopen handle and must not reach dlsym. Null is refused because dlsym
    // takes it as RTLD_DEFAULT and would search the global scope.
    if (!module || !procName || (reinterpret_cast<ULONG_PTR>(module) & 3)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* symbol = ::dlsym(module, procName);
    if (!symbol) SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (reinterpret_cast<ULONG_PTR>(module) & 3) {
        DataModule* data = DataModuleOf(module);
        if (!data) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        {
            std::lock_guard guard(TheRegistry().lock);
            // Both entries go before the delete: a later DataModule may get the same address and
            // would otherwise inherit this one's override.
            TheRegistry().dataModules.erase(data);
            TheRegistry().fileNameOverrides.erase(module);
        }
        delete data;
        return TRUE;
    }
    // dlopen counts references, so one successful load is balanced by one free.
    return ::dlclose(module) == 0;
}

HMODULE GetModuleHandleW(LPCWSTR moduleName) {
    if (!moduleName) return MainProgram();
    std::string path = LocateModule(moduleName);
    // RTLD_NOLOAD finds just a library that is already loaded. The reference it adds is dropped
    // below, so the caller borrows the handle and must not free it.
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ::dlclose(handle);
    return static_cast<HMODULE>(handle);
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR fileName, DWORD size) {
    std::u16string name;
    {
        std::lock_guard guard(TheRegistry().lock);
        auto& overrides = TheRegistry().fileNameOverrides;
        // Null stands for the main program, as in SetModuleFileNameOverride, so both spellings
        // find the same entry.
        auto it = overrides.find(module ? module : MainProgram());
        if (it != overrides.end()) name = it->second;
    }
    if (name.empty()) {
        if (reinterpret_cast<ULONG_PTR>(module) & 3) {
            DataModule* data = DataModuleOf(module);
            if (!data) {
                SetLastError(ERROR_INVALID_HANDLE);
                return 0;
            }
            name = nexa::Utf8ToUtf16(data->path);
        } else {
            name = CodeModuleFileName(module);
        }
    }
    if (name.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (!fileName || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // The terminator needs room too. For "abcdef" a size of 6 stores "abcde" and returns 6, the
    // full size, which marks truncation; a size of 7 stores the whole name and returns 6.
    if (name.size() >= size) {
        std::copy_n(name.data(), size - 1, fileName);
        fileName[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(name.begin(), name.end(), fileName);
    fileName[name.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return DWORD(name.size());
}

namespace nexa {

HMODULE ModuleFromAddress(const void* address) {
    Dl_info info{};
    if (!address || ::dladdr(address, &info) == 0 || !info.dli_fname) return nullptr;
    void* handle = ::dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    // dladdr may give the main program a name that dlopen does not match to a loaded library, so a
    // miss is answered with the main program.
    if (!handle) return MainProgram();
    ::dlclose(handle);
    return static_cast<HMODULE>(handle);
}

void SetModuleFileNameOverride(HMODULE module, std::u16string fileName) {
    std::lock_guard guard(TheRegistry().lock);
    auto& overrides = TheRegistry().fileNameOverrides;
    if (!module) module = MainProgram();
    // Empty names are not stored, so GetModuleFileNameW can take an empty result to mean no
    // override.
    if (fileName.empty()) overrides.erase(module);
    else overrides[module] = std::move(fileName);
}

bool IsDataFileModule(HMODULE module) { return DataModuleOf(module) != nullptr; }

}  // namespace nexa

namespace nexa::res {
// Null for a code module or an unknown handle. The result is borrowed from the module, so use it
// only until FreeLibrary.
const ResourceData* ResourcesOf(HMODULE module) {
    DataModule* data = DataModuleOf(module);
    return data ? data->data.get() : nullptr;
}
}  // namespace nexa::res
