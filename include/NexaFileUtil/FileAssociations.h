// The shell's file associations and the system version, as the module
// exports them to the host.
#pragma once
#include "NexaFileUtilExport.h"
#include "afxstr.h"
#include "wintypes.h"

// How an extension is associated.
enum FileRegAssoc : int {
    eAssocNone = 0,   // no association found
    eAssocOurs = 1,   // associated with the given program identifier
    eAssocOther = 2,  // associated with another one
};

// The system reports major version 6.
NEXAFILEUTIL_API bool IsVista();
// The program identifier the shell associates with `extension` ('.jpg'):
// the user's choice on major version 6, else (or when that fails) the
// default value of the extension's class key. False when neither is found;
// an extension holding a "\\" names no key and is never looked up.
NEXAFILEUTIL_API bool QueryRegKeyForFileExtensions(const WCHAR* extension, CString& progId);
NEXAFILEUTIL_API FileRegAssoc GetRegisteredFormatAssociation(const CString& progId, const CString& extension);
// The association is `progId` itself (compared case-sensitively).
NEXAFILEUTIL_API bool IsExtensionRegistered(const CString& progId, const CString& extension);
