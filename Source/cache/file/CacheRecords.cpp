// The cache file's byte operations and tagged-record coding.
#include "cache/file/CacheRecords.h"
#include <cstring>
#include <string>

// Reads and writes the cache file as plain bytes and as tagged records whose length field varies
// in size. The byte functions turn file exceptions into result codes, 202 for reading and skipping
// and 203 for writing, and the record functions build on them. A reader calls ReadRecordHeader
// first and then consumes exactly the payload with ReadValue, ReadText or CacheSkipBytes, so that
// the file stands at the next tag.
CErrorAutoThrow CacheReadBytes(CFile* file, void* buffer, UINT count) {
    try {
        return file->Read(buffer, count) == count ? 0 : 202;
    } catch (const CFileException&) {
        return 202;
    }
}

CErrorAutoThrow CacheSkipBytes(CFile* file, ULONGLONG count) {
    if (count == 0) return 0;
    try {
        // Checked beforehand because a seek beyond the end of a file can succeed.
        if (count > cachefile::BytesLeft(file)) return 202;
        file->Seek(LONGLONG(count), CFile::current);
        return 0;
    } catch (const CFileException&) {
        return 202;
    }
}

CErrorAutoThrow CacheWriteBytes(CFile* file, const void* buffer, UINT count) {
    try {
        file->Write(buffer, count);
        return 0;
    } catch (const CFileException&) {
        return 203;
    }
}

namespace cachefile {

ULONGLONG BytesLeft(CFile* file) {
    const ULONGLONG length = file->GetLength(), position = file->GetPosition();
    // A position past the end gives 0, where the unsigned subtraction would wrap to a huge number.
    // File exceptions pass through to the callers here, which catch them.
    return position < length ? length - position : 0;
}

CErrorAutoThrow WriteRecord(CFile* file, BYTE tag, const void* payload, DWORD length) {
    // Eight bytes hold the longest head: tag, 0xFF, two bytes and four bytes.
    BYTE head[8] = {tag};
    UINT size = 1;
    auto put = [&](uint64_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) head[size++] = BYTE(value >> (8 * i));
    };
    // The limits are strict because 255 and 65535 are the escape marks. Length 254 is stored as
    // FE, 300 as FF 2C 01, and 65535 needs the four-byte form.
    if (length < 255) {
        put(length, 1);
    } else if (length < 65535) {
        put(0xFF, 1);
        put(length, 2);
    } else {
        put(0xFF, 1);
        put(0xFFFF, 2);
        put(length, 4);
    }
    if (CErrorAutoThrow written = CacheWriteBytes(file, head, size); written.IsError()) return written;
    return length ? CacheWriteBytes(file, payload, length) : CErrorAutoThrow();
}

CErrorAutoThrow WriteText(CFile* file, BYTE tag, const CString& text) {
    return WriteRecord(file, tag, text.GetString(), DWORD(text.GetLength()) * sizeof(WCHAR));
}

CErrorAutoThrow ReadRecordHeader(CFile* file, BYTE& tag, DWORD& length) {
    BYTE first[2] = {};
    if (CErrorAutoThrow read = CacheReadBytes(file, first, 2); read.IsError()) return read;
    tag = first[0];
    length = first[1];
    if (length == 0xFF) {
        uint16_t shortLength = 0;
        if (CErrorAutoThrow read = CacheReadBytes(file, &shortLength, 2); read.IsError()) return read;
        length = shortLength;
        if (shortLength == 0xFFFF) {
            uint32_t longLength = 0;
            if (CErrorAutoThrow read = CacheReadBytes(file, &longLength, 4); read.IsError()) return read;
            length = longLength;
        }
    }
    try {
        return length > BytesLeft(file) ? 202 : 0;
    } catch (const CFileException&) {
        return 202;
    }
}

CErrorAutoThrow ReadValue(CFile* file, DWORD length, void* field, size_t size) {
    std::memset(field, 0, size);
    return CacheReadBytes(file, field, length);  // little-endian: the low-order bytes
}

CErrorAutoThrow ReadText(CFile* file, DWORD length, CString& text) {
    // A length of 5 gives two units from four bytes, and the skip below consumes the fifth.
    std::u16string units(length / 2, u'\0');
    if (CErrorAutoThrow read = CacheReadBytes(file, units.data(), UINT(units.size() * 2)); read.IsError()) return read;
    text = CString(units);
    return CacheSkipBytes(file, length % 2);
}

}  // namespace cachefile
