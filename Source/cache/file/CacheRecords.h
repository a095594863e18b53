// The cache file's byte operations and its tagged records: a one-byte tag,
// a length (one byte under 255, else 0xFF and a u16 under 65535, else 0xFF,
// 0xFFFF and a u32), then the payload. Every length read is checked against
// the bytes left in the file before anything is read or allocated for it.
#pragma once
#include <cstdint>
#include "NexaErrorCodes.h"
#include "afxwin.h"

// Reads exactly `count` bytes (fewer: 202). A file exception gives 202.
CErrorAutoThrow CacheReadBytes(CFile* file, void* buffer, UINT count);
// Moves `count` bytes on; 202 when fewer are left or on a file exception.
CErrorAutoThrow CacheSkipBytes(CFile* file, ULONGLONG count);
// Writes `count` bytes; a file exception gives 203.
CErrorAutoThrow CacheWriteBytes(CFile* file, const void* buffer, UINT count);

namespace cachefile {

enum ECacheRecordTag : BYTE {
    eTagEnd = 0,
    eTagSource = 1,
    eTagSourceEnd = 2,
    eTagObject = 3,
    eTagPixelSize = 4,
    eTagExcluded = 5,
    eTagEntryEnd = 6,
    eTagName = 7,
    eTagFailed = 8,
    eTagReported = 9,
    eTagPath = 128,
    eTagLastWrite = 129,
    eTagSourceRecordEnd = 130,
    eTagWidth = 192,
    eTagHeight = 193,
    eTagPixelFormat = 194,
    eTagStride = 195,
    eTagObjectRecordEnd = 196,
};

// The bytes between the file's position and its end.
ULONGLONG BytesLeft(CFile* file);

CErrorAutoThrow WriteRecord(CFile* file, BYTE tag, const void* payload = nullptr, DWORD length = 0);
CErrorAutoThrow WriteText(CFile* file, BYTE tag, const CString& text);
template <class T>
CErrorAutoThrow WriteValue(CFile* file, BYTE tag, T value) {
    return WriteRecord(file, tag, &value, sizeof value);
}

// A record's tag and length; 202 when the file ends inside them or the
// length runs past the file's end.
CErrorAutoThrow ReadRecordHeader(CFile* file, BYTE& tag, DWORD& length);
// A value of up to `size` bytes into the low-order bytes of a zeroed field
// (the caller has checked length <= size).
CErrorAutoThrow ReadValue(CFile* file, DWORD length, void* field, size_t size);
// UTF-16 text of `length` bytes; an odd last byte is consumed and dropped.
CErrorAutoThrow ReadText(CFile* file, DWORD length, CString& text);

}  // namespace cachefile
