// Read-only file mappings: a mapping object holds its own descriptor of the
// file; a view is an mmap of the whole file, remembered by address so that
// UnmapViewOfFile knows its length.
#include "winmapping.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <map>
#include <mutex>

#include "KernelHandles.h"

namespace {

// Turns a file handle into a mapping object and that into a read-only, shared mmap view.
// CreateFileMappingW checks the file and duplicates its descriptor; MapViewOfFile maps through the
// duplicate and records address and length in the table guarded by ViewsLock; UnmapViewOfFile
// takes the record out again to learn the length. A view does not depend on the descriptor once
// mmap has returned.
std::atomic<bool> g_mappingFails{false};

// Owns the descriptor it is given and closes it on destruction. The size is the file's length when
// the mapping was created and is not read again.
class CMappingObject final : public nexa::kernel::Object {
public:
    CMappingObject(int fd, size_t size) : m_fd(fd), m_size(size) {}
    ~CMappingObject() override { ::close(m_fd); }
    int Descriptor() const { return m_fd; }
    size_t Size() const { return m_size; }

private:
    int m_fd;
    size_t m_size;
};

std::mutex& ViewsLock() {
    static std::mutex lock;
    return lock;
}
std::map<const void*, size_t>& Views() {
    static std::map<const void*, size_t> views;
    return views;
}

HANDLE Fail(DWORD error) {
    SetLastError(error);
    return nullptr;
}

}  // namespace

namespace nexa {
void SetFileMappingFails(bool fail) { g_mappingFails = fail; }
}  // namespace nexa

HANDLE CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCWSTR name) {
    if (g_mappingFails) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    if (protect != PAGE_READONLY || maximumSizeHigh || maximumSizeLow || name) return Fail(ERROR_INVALID_PARAMETER);
    const int fd = nexa::DescriptorOfHandle(file);
    if (fd < 0) return Fail(ERROR_INVALID_HANDLE);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return Fail(ERROR_INVALID_HANDLE);
    // mmap refuses a length of zero, so an empty file is turned away here.
    if (info.st_size == 0) return Fail(ERROR_FILE_INVALID);
    // With its own duplicate the mapping keeps working after the caller closes the file handle.
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    return nexa::kernel::MakeHandle(new CMappingObject(copy, size_t(info.st_size)));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
    nexa::kernel::ObjectRef ref(mapping);
    auto* object = dynamic_cast<CMappingObject*>(ref.get());
    if (!object) return Fail(ERROR_INVALID_HANDLE);
    // A byte count of 0 asks for the whole file: for a 4096-byte file 0 and 4096 pass, 100 is
    // refused.
    if (desiredAccess != FILE_MAP_READ || offsetHigh || offsetLow || (bytes && bytes != object->Size()))
        return Fail(ERROR_INVALID_PARAMETER);
    void* view = ::mmap(nullptr, object->Size(), PROT_READ, MAP_SHARED, object->Descriptor(), 0);
    if (view == MAP_FAILED) return Fail(ERROR_NOT_ENOUGH_MEMORY);
    std::lock_guard guard(ViewsLock());
    Views()[view] = object->Size();
    return view;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
    size_t size = 0;
    {
        std::lock_guard guard(ViewsLock());
        auto found = Views().find(baseAddress);
        if (found == Views().end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        size = found->second;
        // The record goes before munmap. Once unmapped, the address can be given to another
        // thread's mmap, and a later erase would drop that new view's record.
        Views().erase(found);
    }
    return ::munmap(const_cast<void*>(baseAddress), size) == 0 ? TRUE : FALSE;
}
