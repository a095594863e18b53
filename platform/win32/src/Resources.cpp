// The language resource data file: parser and resource calls.
#include <algorithm>
#include <fstream>
#include <sstream>
#include "nexa_resources.h"
#include "windows.h"

namespace nexa::res {
namespace {

// One line split into tokens: bare words, and quoted texts (unescaped).
struct Token {
    // For a quoted token this holds what surrounds the quotes: font="Sans",9 gives the word
    // "font=,9" and the text "Sans". A lone "text" leaves it empty, which the parser uses to
    // reject a prefixed text where a plain one is expected.
    std::string word;
    std::u16string text;
    // Tells an empty quoted text from a bare word, since both leave text empty.
    bool quoted = false;
};

// Builds one UTF-16 unit from its hex digits, four bits at a time, and appends it as UTF-8. The
// caller passes four digits, so the value fits char16_t.
bool AppendCodeUnit(std::string& out, std::string_view hex) {
    unsigned value = 0;
    for (char c : hex) {
        value <<= 4;
        if (c >= '0' && c <= '9') value |= unsigned(c - '0');
        else if (c >= 'a' && c <= 'f') value |= unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') value |= unsigned(c - 'A' + 10);
        else return false;
    }
    std::u16string unit(1, char16_t(value));
    out += Utf16ToUtf8(unit);
    return true;
}

// On failure why holds the reason, and tokens may already contain the words before the bad one.
bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& why) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        Token token;
        // The quote belongs to this word only if it comes before the next blank. Without a further
        // blank the search returns npos, which is larger than any position, so a quoted last word
        // is recognised too. In a "b" the blank comes first, so a is a bare word.
        if (c == '"' || (line.find('"', i) != std::string_view::npos && line.find_first_of(" \t", i) > line.find('"', i))) {
            // A word may carry a quoted value: key="text" or a lone "text".
            size_t quote = line.find('"', i);
            token.word = std::string(line.substr(i, quote - i));
            token.quoted = true;
            std::string utf8;
            size_t j = quote + 1;
            bool closed = false;
            while (j < line.size()) {
                char d = line[j++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d != '\\') {
                    utf8 += d;
                    continue;
                }
                // A backslash as the last character leaves closed false and ends in the
                // "unterminated text" error.
                if (j >= line.size()) break;
                char e = line[j++];
                switch (e) {
                case 'n': utf8 += '\n'; break;
                case 'r': utf8 += '\r'; break;
                case 't': utf8 += '\t'; break;
                case '"': utf8 += '"'; break;
                case '\\': utf8 += '\\'; break;
                case 'u':
                    // The length test comes first, because substr would quietly return fewer than
                    // four digits at the end of the line.
                    if (j + 4 > line.size() || !AppendCodeUnit(utf8, line.substr(j, 4))) {
                        why = "bad \\u escape";
                        return false;
                    }
                    j += 4;
                    break;
                default: why = std::string("unknown escape \\") + e; return false;
                }
            }
            if (!closed) {
                why = "unterminated text";
                return false;
            }
            // Bytes from the file and from escapes are collected as UTF-8 and converted together,
            // so a multi-byte character is not split.
            token.text = Utf8ToUtf16(utf8);
            // A quoted value may be followed by ",<n>" (the dialog font).
            size_t end = line.find_first_of(" \t", j);
            if (end == std::string_view::npos) end = line.size();
            token.word += std::string(line.substr(j, end - j));
            i = end;
        } else {
            size_t end = line.find_first_of(" \t\r", i);
            if (end == std::string_view::npos) end = line.size();
            token.word = std::string(line.substr(i, end - i));
            i = end;
        }
        tokens.push_back(std::move(token));
    }
    return true;
}

bool ParseNumber(const std::string& word, long long& value) {
    if (word.empty()) return false;
    size_t used = 0;
    try {
        // Base 0 takes the base from the prefix: "0x10" is 16 and "010" is 8. stoll throws on text
        // without a number and on overflow, and both become false.
        value = std::stoll(word, &used, 0);
    } catch (...) {
        return false;
    }
    // The whole word must be consumed, so "12px" is refused rather than read as 12.
    return used == word.size();
}

bool ParseRect(const std::string& value, RECT& rect) {
    long long parts[4];
    std::stringstream in(value);
    std::string part;
    for (long long& p : parts) {
        if (!std::getline(in, part, ',') || !ParseNumber(part, p)) return false;
    }
    if (std::getline(in, part, ',')) return false;
    // The data file gives x, y, width and height, while RECT holds edges: "10,20,100,50" becomes
    // {10, 20, 110, 70}.
    rect = {LONG(parts[0]), LONG(parts[1]), LONG(parts[0] + parts[2]), LONG(parts[1] + parts[3])};
    return true;
}

// key=value options after the fixed fields of DIALOG and CONTROL.
bool ParseOption(const Token& token, DWORD& style, RECT& rect, int* limit, DialogTemplate* dialog, std::string& why) {
    // The two pointers select which options are legal: a control passes limit, a dialog passes
    // dialog, and the other is null. "limit=" on a DIALOG line is thus an unknown option. A value
    // that does not parse falls through to the same error, and style= adds bits to those already
    // set.
    const std::string& w = token.word;
    long long n = 0;
    if (w == "group") style |= WS_GROUP;
    else if (w == "tabstop") style |= WS_TABSTOP;
    else if (w.rfind("style=", 0) == 0 && ParseNumber(w.substr(6), n)) style |= DWORD(n);
    else if (w.rfind("rect=", 0) == 0 && ParseRect(w.substr(5), rect)) {
    } else if (limit && w.rfind("limit=", 0) == 0 && ParseNumber(w.substr(6), n) && n >= 0) *limit = int(n);
    else if (dialog && token.quoted && w.rfind("font=", 0) == 0 && w.size() > 6 && w[5] == ',' && ParseNumber(w.substr(6), n)) {
        // With font="Sans",9 the word is "font=,9", so the size is read from index 6 and the face
        // comes from the quoted text.
        dialog->fontFace = token.text;
        dialog->fontPoints = int(n);
    } else {
        why = "unknown option '" + w + "'";
        return false;
    }
    return true;
}

}  // namespace

const ControlTemplate* DialogTemplate::FindControl(int controlId) const {
    // If an id is repeated, the first control in file order is returned. The pointer refers into
    // the vector and is lost when controls are added or removed.
    for (const ControlTemplate& control : controls)
        if (control.id == controlId) return &control;
    return nullptr;
}

// Reads line by line in two states: between items, or inside a dialog while open is set. It stops
// at the first error, with items from earlier lines still in the maps, so a caller should discard
// the object on false. A repeated id replaces the earlier item.
bool ResourceData::Parse(std::string_view text, std::string* error) {
    std::istringstream in{std::string(text)};
    std::string line;
    int number = 0;
    DialogTemplate* open = nullptr;
    // Collects the current dialog, which enters m_dialogs only at its END line.
    DialogTemplate building;
    auto fail = [&](const std::string& why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        std::vector<Token> tokens;
        std::string why;
        size_t first = line.find_first_not_of(" \t\r");
        // Skipping blank lines here also ensures that a tokenized line has at least one token,
        // which tokens[0] below relies on.
        if (first == std::string::npos || line[first] == '#') continue;
        if (!Tokenize(line, tokens, why)) return fail(why);
        const std::string& keyword = tokens[0].word;
        long long id = 0;
        if (open) {
            if (keyword == "END") {
                // The id is read before the assignment moves the contents away, because std::move
                // by itself is only a cast.
                m_dialogs[building.id] = std::move(building);
                // Starts the next dialog from defaults; otherwise leftovers such as style bits
                // could carry over, since style options are added to what is there.
                building = DialogTemplate();
                open = nullptr;
                continue;
            }
            if (keyword != "CONTROL") return fail("CONTROL or END expected");
            // The class must be a bare word and the text a lone quoted one. Unlike the other
            // items, a control may have a negative id such as -1.
            if (tokens.size() < 4 || !ParseNumber(tokens[1].word, id) || tokens[2].quoted || !tokens[3].quoted ||
                !tokens[3].word.empty())
                return fail("CONTROL <id> <class> \"<text>\" expected");
            ControlTemplate control;
            control.id = int(id);
            control.className = Utf8ToUtf16(tokens[2].word);
            control.text = tokens[3].text;
            // Options start after the four fixed fields and may come in any order.
            for (size_t i = 4; i < tokens.size(); ++i)
                if (!ParseOption(tokens[i], control.style, control.rect, &control.limit, nullptr, why)) return fail(why);
            building.controls.push_back(std::move(control));
            continue;
        }
        if (keyword == "STRING") {
            if (tokens.size() != 3 || !ParseNumber(tokens[1].word, id) || id < 0 || !tokens[2].quoted || !tokens[2].word.empty())
                return fail("STRING <id> \"<text>\" expected");
            m_strings[UINT(id)] = tokens[2].text;
        } else if (keyword == "ICON") {
            long long width = 0, height = 0;
            if (tokens.size() != 5 || !ParseNumber(tokens[1].word, id) || id < 0 || !ParseNumber(tokens[2].word, width) ||
                !ParseNumber(tokens[3].word, height) || !tokens[4].quoted)
                return fail("ICON <id> <width> <height> \"<name>\" expected");
            m_icons[UINT(id)] = IconResource{UINT(id), int(width), int(height), tokens[4].text};
        } else if (keyword == "DIALOG") {
            if (tokens.size() < 3 || !ParseNumber(tokens[1].word, id) || id < 0 || !tokens[2].quoted || !tokens[2].word.empty())
                return fail("DIALOG <id> \"<caption>\" expected");
            building.id = UINT(id);
            building.caption = tokens[2].text;
            for (size_t i = 3; i < tokens.size(); ++i)
                if (!ParseOption(tokens[i], building.style, building.rect, nullptr, &building, why)) return fail(why);
            // From here on, lines go to the branch above until END, so a second DIALOG before END
            // is an error.
            open = &building;
        } else {
            return fail("unknown item '" + keyword + "'");
        }
    }
    if (open) return fail("DIALOG without END");
    return true;
}

// The result points into the map and stays valid while this object lives and the entry is not
// replaced.
const std::u16string* ResourceData::FindString(UINT id) const {
    auto it = m_strings.find(id);
    return it == m_strings.end() ? nullptr : &it->second;
}
const DialogTemplate* ResourceData::FindDialog(UINT id) const {
    auto it = m_dialogs.find(id);
    return it == m_dialogs.end() ? nullptr : &it->second;
}
const IconResource* ResourceData::FindIcon(UINT id) const {
    auto it = m_icons.find(id);
    return it == m_icons.end() ? nullptr : &it->second;
}

// Returns either a completely parsed set or null, never a partial one. The result is const, so
// entries do not move or change behind the pointers that the Find functions hand out.
std::shared_ptr<const ResourceData> LoadResourceFile(const std::string& nativePath, std::string* error) {
    std::ifstream in(nativePath, std::ios::binary);
    if (!in) {
        if (error) *error = nativePath + ": cannot be read";
        return nullptr;
    }
    std::stringstream content;
    // An empty file gives empty content, which parses as a valid set without resources.
    content << in.rdbuf();
    auto data = std::make_shared<ResourceData>();
    std::string why;
    if (!data->Parse(content.str(), &why)) {
        if (error) *error = nativePath + ": " + why;
        return nullptr;
    }
    return data;
}

// System icons are distinct static markers; module icons point at their
// resource record (which lives as long as the module).
namespace {
constexpr int kSystemIconCount = 5;
// Only the addresses matter: each element serves as the handle of one system icon.
char g_systemIcons[kSystemIconCount];
}  // namespace

const IconResource* IconOf(HICON icon) {
    auto* marker = reinterpret_cast<char*>(icon);
    // The address range is tested before the cast, because a system icon has no IconResource
    // behind it. Null and system handles both give null.
    if (!icon || (marker >= g_systemIcons && marker < g_systemIcons + kSystemIconCount)) return nullptr;
    return reinterpret_cast<const IconResource*>(icon);
}

}  // namespace nexa::res

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int bufferMax) {
    const nexa::res::ResourceData* data = nexa::res::ResourcesOf(instance);
    const std::u16string* text = data ? data->FindString(id) : nullptr;
    if (!text) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        // A missing string still leaves a terminated, empty buffer for callers that ignore the
        // result.
        if (buffer && bufferMax > 0) buffer[0] = 0;
        return 0;
    }
    // A size of 0 asks for the full length; the buffer is not written.
    if (bufferMax == 0) return int(text->size());
    if (!buffer || bufferMax < 0) return 0;
    // One unit is kept for the NUL: 8 units into a buffer of 5 copy 4 and return 4, and a buffer
    // of 1 receives just the NUL.
    size_t n = std::min(text->size(), size_t(bufferMax - 1));
    std::copy_n(text->data(), n, buffer);
    buffer[n] = 0;
    return int(n);
}

HICON LoadIconW(HINSTANCE instance, LPCWSTR iconName) {
    // The pointer argument carries a number, not an address. The id is used only once
    // IS_INTRESOURCE has confirmed that; names given as strings are refused.
    auto id = UINT(reinterpret_cast<ULONG_PTR>(iconName));
    if (!IS_INTRESOURCE(iconName)) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    if (!instance) {
        // The ids 32512 to 32516 map to the markers 0 to 4, so 32514 returns the address of
        // g_systemIcons[2].
        if (id >= 32512 && id < 32512 + nexa::res::kSystemIconCount)
            return reinterpret_cast<HICON>(&nexa::res::g_systemIcons[id - 32512]);
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    const nexa::res::ResourceData* data = nexa::res::ResourcesOf(instance);
    const nexa::res::IconResource* icon = data ? data->FindIcon(id) : nullptr;
    if (!icon) {
        SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
        return nullptr;
    }
    // The const_cast only fits the handle type; IconOf turns the handle back into a const pointer.
    return reinterpret_cast<HICON>(const_cast<nexa::res::IconResource*>(icon));
}

// Handles point at static markers or module records, so there is nothing to free, and other users
// of the same icon are unaffected.
BOOL DestroyIcon(HICON) { return TRUE; }
