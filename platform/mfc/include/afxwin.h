// The application part of the MFC stand-in: objects and exceptions, the
// application object with its module state (instance, resource handle,
// application name), and file status. Dialogs and controls live in their
// own headers of this library.
#pragma once
#include <vector>
#include <cstdint>
#include "afxstr.h"
#include "windows.h"

class CWnd;

#include "afxcmd.h"

// MFC raises exceptions as heap pointers; the catcher calls Delete.
class CException : public CObject {
public:
    void Delete() { delete this; }
    virtual BOOL GetErrorMessage(LPWSTR buffer, UINT maxChars, UINT* helpContext = nullptr) const;
};

class CMemoryException final : public CException {};

class CFileException final : public CException {
public:
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14
    };
    explicit CFileException(int cause = none, LONG osError = -1, LPCWSTR fileName = nullptr)
        : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}
    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;
};


class CWinThread : public CCmdTarget {
public:
    virtual BOOL InitInstance() { return FALSE; }
    virtual int ExitInstance() { return 0; }
    CWnd* m_pMainWnd = nullptr;
};

#define HELP_CONTEXT 0x0001L

class CWinApp : public CWinThread {
public:
    // A null name takes the module's file name without "lib" and extension.
    explicit CWinApp(LPCWSTR appName = nullptr);
    ~CWinApp() override;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    BOOL InitInstance() override { return TRUE; }
    int ExitInstance() override { return 0; }
    // Help requests are recorded (headless: no help viewer).
    virtual void WinHelp(DWORD_PTR data, UINT command = HELP_CONTEXT);
    HICON LoadStandardIcon(LPCWSTR iconName) const { return LoadIconW(nullptr, iconName); }
    HCURSOR LoadStandardCursor(LPCWSTR cursorName) const { return LoadCursorW(nullptr, cursorName); }

    LPCWSTR m_pszAppName = nullptr;
    HINSTANCE m_hInstance = nullptr;
    DWORD_PTR m_lastHelpData = 0;
    UINT m_lastHelpCommand = 0;
    int m_helpRequests = 0;

private:
    CString m_appName;
};

// What MFC keeps per module: the application object, its instance, the
// current resource handle and the application name. One state serves the
// process; AFX_MANAGE_STATE makes another current for a scope.
struct AFX_MODULE_STATE {
    CWinApp* m_pCurrentWinApp = nullptr;
    HINSTANCE m_hCurrentInstanceHandle = nullptr;
    HINSTANCE m_hCurrentResourceHandle = nullptr;
    LPCWSTR m_lpszCurrentAppName = nullptr;
};
AFX_MODULE_STATE* AfxGetModuleState();
AFX_MODULE_STATE* AfxGetStaticModuleState();

class AFX_MAINTAIN_STATE2 {
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* state);
    ~AFX_MAINTAIN_STATE2();
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;

private:
    AFX_MODULE_STATE* m_previous;
};
#define AFX_MANAGE_STATE(state) AFX_MAINTAIN_STATE2 _afxManageState(state)

CWinApp* AfxGetApp();
// The calling thread's thread object: the one named for the thread, else
// the application (whose thread runs the main window).
CWinThread* AfxGetThread();
// Names the calling thread's thread object; null returns to the default.
void AfxSetThread(CWinThread* thread);
HINSTANCE AfxGetInstanceHandle();
HINSTANCE AfxGetResourceHandle();
void AfxSetResourceHandle(HINSTANCE resources);
LPCWSTR AfxGetAppName();

// Seconds since 1970 (UTC).
class CTime {
public:
    CTime() noexcept = default;
    explicit CTime(int64_t time) noexcept : m_time(time) {}
    int64_t GetTime() const noexcept { return m_time; }
    bool operator==(const CTime& other) const noexcept { return m_time == other.m_time; }

private:
    int64_t m_time = 0;
};

struct CFileStatus {
    CTime m_ctime;
    CTime m_mtime;
    CTime m_atime;
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;
    WCHAR m_szFullName[MAX_PATH] = {};
};

class CFile : public CObject {
public:
    enum Attribute { normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04, volume = 0x08, directory = 0x10, archive = 0x20 };
    // FALSE when the file does not exist; raises CFileException (badPath)
    // when its full name does not fit the status record.
    static BOOL GetStatus(LPCWSTR fileName, CFileStatus& status);
    // Applies the modification and access times (0 leaves one as it is)
    // and the read-only attribute; the creation time is not kept on Linux.
    // Raises CFileException when the file cannot be changed.
    static void SetStatus(LPCWSTR fileName, const CFileStatus& status);

    // Reading (CFileRead.cpp) and writing (CFileWrite.cpp) a file on disk.
    // Of the share flags only their bits are kept: Linux locks nothing.
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareDenyNone = 0x0040,
        modeCreate = 0x1000,
        typeBinary = 0x8000
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };
    CFile() noexcept = default;
    // Raises CFileException when the file cannot be opened.
    CFile(LPCWSTR fileName, UINT openFlags);
    ~CFile() override;
    CFile(const CFile&) = delete;
    CFile& operator=(const CFile&) = delete;
    // modeRead opens an existing file; modeCreate | modeWrite creates or
    // empties one. FALSE when the file cannot be opened (error, when given,
    // says why).
    virtual BOOL Open(LPCWSTR fileName, UINT openFlags, CFileException* error = nullptr);
    // Bytes read, 0 at the end; raises CFileException on a read error.
    virtual UINT Read(void* buffer, UINT count);
    // Writes every byte or raises CFileException.
    virtual void Write(const void* buffer, UINT count);
    // The new position; raises CFileException (badSeek) before the start.
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    virtual ULONGLONG GetPosition() const;
    // Raises CFileException when the file is not open.
    virtual ULONGLONG GetLength() const;
    virtual void Flush();
    virtual void Close() noexcept;
    // Closes without raising, whatever state the file is in.
    virtual void Abort() noexcept { Close(); }
    bool IsOpen() const noexcept { return m_fd >= 0; }
    const CString& GetFilePath() const noexcept { return m_path; }
    // The file's Win32 handle (for file mappings), valid until Close;
    // INVALID_HANDLE_VALUE when the file is not open on disk.
    operator HANDLE() const;

private:
    int m_fd = -1;
    CString m_path;
    mutable HANDLE m_handle = nullptr;
};

// A file over memory: over a caller's buffer it never frees, moves or grows
// the buffer (reads past its end come back short, writes past it raise
// CFileException diskFull); made empty, it grows in memory of its own, as
// archives use it.
class CMemFile : public CFile {
public:
    CMemFile() noexcept = default;
    CMemFile(BYTE* buffer, UINT size, UINT growBytes = 0) noexcept { Attach(buffer, size, growBytes); }
    void Attach(BYTE* buffer, UINT size, UINT growBytes = 0) noexcept;
    BYTE* Detach() noexcept;

    BOOL Open(LPCWSTR, UINT, CFileException* error = nullptr) override { return FALSE; }
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    ULONGLONG GetPosition() const override { return m_position; }
    ULONGLONG GetLength() const override { return m_size; }
    void Flush() override {}
    void Close() noexcept override { Detach(); }
    void SeekToBegin() noexcept { m_position = 0; }
    // What a growing file holds so far.
    const std::vector<BYTE>& Bytes() const noexcept { return m_grown; }

private:
    BYTE* Data() noexcept { return m_buffer ? m_buffer : m_grown.data(); }

    std::vector<BYTE> m_grown;
    BYTE* m_buffer = nullptr;
    ULONGLONG m_size = 0;
    ULONGLONG m_position = 0;
};
