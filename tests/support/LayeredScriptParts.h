// The pieces of the layered test-document player its verb families share:
// the fields of one line, numbers and texts read from them, the callback
// call by raw offset, and small rasters of one colour.
#pragma once
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>
#include "QRowIterator.h"
#include "ConduitRecords.h"
#include "ConduitCall.h"
#include "SConduit.h"

namespace layeredscript {

using Fields = std::map<std::string, std::string>;

using conduitcall::Call;

inline std::vector<LONG> Numbers(const std::string& text) {
    std::vector<LONG> values;
    std::string list = text;
    for (char& ch : list)
        if (ch == ':') ch = ',';
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) values.push_back(LONG(std::stol(item, nullptr, 0)));
    return values;
}

inline long Number(const Fields& fields, const std::string& key, long fallback = 0) {
    auto it = fields.find(key);
    return it == fields.end() ? fallback : std::stol(it->second, nullptr, 0);
}

inline std::string Text(const Fields& fields, const std::string& key) {
    auto it = fields.find(key);
    if (it == fields.end()) return {};
    std::string text = it->second;
    for (char& c : text)
        if (c == '_') c = ' ';
    return text;
}

template <size_t N>
void PutText(char (&field)[N], const std::string& text) {
    std::strncpy(field, text.c_str(), N - 1);
}

inline void Fill(CRowIteratorBands& image, LONG w, LONG h, EQPixelFormat format, const std::vector<LONG>& c) {
    const CColorRef colour(BYTE(c.size() > 0 ? c[0] : 0), BYTE(c.size() > 1 ? c[1] : 0), BYTE(c.size() > 2 ? c[2] : 0),
                           BYTE(c.size() > 3 ? c[3] : 255));
    image.Create(w, h, format, &colour).Take();
}

inline void Grey(CRowIteratorBands& image, LONG w, LONG h, long value) {
    const CColorRef colour{BYTE(value), BYTE(value), BYTE(value)};
    image.CreateGreyscale(w, h, &colour).Take();
}

// Plays one line of the vector verbs (shape, material, resource,
// rasterresource, endshapes); false for a verb of another family.
bool PlayShapeLine(const std::string& verb, const std::vector<std::string>& words, const Fields& fields, SConduit* c,
                   int& rc);

// The text part of a text shape (kind 1) from its line's fields.
void TextFrom(const Fields& fields, STextData& text);

}  // namespace layeredscript
