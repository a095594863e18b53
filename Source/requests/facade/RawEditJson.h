// The companion RAW application's list of edited copies: a JSON file the
// module reads again only when it has changed.
#pragma once
#include <json/value.h>
#include "afxstr.h"

namespace nexa {

// The parsed list at path, read again only when the file's size or
// modification time (to the nanosecond) differs from the last read. A file
// that cannot be read or does not parse gives a null value (traced), never
// what an earlier read left. Safe from any thread; answers a copy.
Json::Value LoadVKRJsonFile(const CString& path);

// The list in text; a null value (traced) when it does not parse.
Json::Value ParseRawEditList(const std::string& text);

// The edited copy the list names for the RAW file at path: the "FileEdited"
// of the first element whose "File" equals path exactly. Empty when the list
// has no such element, names no edited copy, or is not an array of objects.
std::u16string FindRawEditedCopy(const Json::Value& list, const std::u16string& path);

}  // namespace nexa
