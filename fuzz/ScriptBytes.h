// The bytes a fuzz script reads its module's calls from: past the end
// every byte reads 0, so any input is a whole script.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "QRowIterator.h"

class CScriptBytes final {
public:
    CScriptBytes(const uint8_t* data, size_t size) : m_data(data), m_left(size) {}
    bool More() const { return m_left > 0; }
    // Past the end every byte reads 0.
    void Bytes(void* out, size_t count) {
        const size_t taken = std::min(count, m_left);
        if (taken) std::memcpy(out, m_data, taken);
        std::memset(static_cast<uint8_t*>(out) + taken, 0, count - taken);
        m_data += taken;
        m_left -= taken;
    }
    template <class T>
    T Take() {
        T value;
        Bytes(&value, sizeof value);
        return value;
    }
    uint8_t Byte() { return Take<uint8_t>(); }
    bool Bit() { return Byte() & 1; }

private:
    const uint8_t* m_data;
    size_t m_left;
};

// Every row of the image from the script's bytes.
inline void FillRows(CScriptBytes& in, CRowIterator& image) {
    for (LONG y = 0; y < image.GetHeight(); ++y) {
        BYTE* row = nullptr;
        if (image.GetRow(row, y).Take()) continue;
        in.Bytes(row, image.GetBytesPerRow());
        image.ReleaseRow(y);
    }
}
