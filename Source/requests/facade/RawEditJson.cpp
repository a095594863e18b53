// Reading the RAW application's JSON list and looking a file up in it.
#include "RawEditJson.h"
#include <json/reader.h>
#include <sys/stat.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include "nexa_platform.h"
#include "requests/support/QiroTrace.h"
#include "wstr.h"

namespace nexa {
namespace {

// Equal stamps are taken to mean unchanged content. An absent file keeps the defaults, so two
// stamps of it compare equal and its absence is cached as well.
struct SFileStamp {
    bool exists = false;
    off_t size = 0;
    struct timespec modified{};
    bool operator==(const SFileStamp& o) const {
        return exists == o.exists && size == o.size && modified.tv_sec == o.modified.tv_sec &&
               modified.tv_nsec == o.modified.tv_nsec;
    }
};

SFileStamp StampOf(const std::string& native) {
    SFileStamp stamp;
    struct stat st{};
    // Every stat failure counts as absence, not just a missing file.
    if (::stat(native.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.modified = st.st_mtim;
    return stamp;
}

// One entry only: the lock guards the other three fields, and calls that alternate between two
// paths read the file each time.
struct SJsonCache {
    std::mutex lock;
    std::string path;
    SFileStamp stamp;
    Json::Value value;
};

SJsonCache& Cache() {
    static SJsonCache cache;
    return cache;
}

Json::Value ReadList(const std::string& native) {
    std::ifstream in(native, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // A file that does not open sets only the fail bit, so it goes on as empty text, which the
    // parser rejects with a trace.
    if (in.bad()) return Json::Value();
    return ParseRawEditList(text.str());
}

// The const lookup gives null for a missing name; the element must be an object or null, which
// FindRawEditedCopy checks first.
std::u16string MemberText(const Json::Value& element, const char* name) {
    const Json::Value& member = element[name];
    return member.isString() ? Utf8ToUtf16(member.asString()) : std::u16string();
}

}  // namespace

Json::Value ParseRawEditList(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors)) {
        RTRACE_ERROR(u"LoadVKRJsonFile")(u"RAW edit list does not parse: %s\n", Utf8ToUtf16(errors).c_str());
        return Json::Value();
    }
    return parsed;
}

Json::Value LoadVKRJsonFile(const CString& path) {
    const std::string native = ToNativePath(path.GetString());
    SJsonCache& cache = Cache();
    std::lock_guard<std::mutex> guard(cache.lock);
    // Stamped before reading: if the file changes in between, the stored stamp is the older one
    // and the next call reads again.
    const SFileStamp stamp = StampOf(native);
    if (cache.path != native || !(cache.stamp == stamp)) {
        cache.path = native;
        cache.stamp = stamp;
        // The stamp is kept even when parsing fails, so a broken file is not parsed again until it
        // changes.
        cache.value = stamp.exists ? ReadList(native) : Json::Value();
    }
    // The copy is made before the guard lets go of the lock.
    return cache.value;
}

std::u16string FindRawEditedCopy(const Json::Value& list, const std::u16string& path) {
    if (!list.isArray()) {
        if (!list.isNull()) RTRACE_ERROR(u"LoadVKRJsonFile")(u"RAW edit list is not an array\n");
        return {};
    }
    for (Json::ArrayIndex i = 0; i < list.size(); ++i) {
        const Json::Value& element = list[i];
        if (element.isNull()) continue;  // an empty name, which matches no file
        if (!element.isObject()) {
            RTRACE_ERROR(u"LoadVKRJsonFile")(u"RAW edit list element %d is no object\n", int(i));
            // Ends the whole search: a matching element after this one is not found.
            return {};
        }
        if (MemberText(element, "File") == path) return MemberText(element, "FileEdited");
    }
    return {};
}

}  // namespace nexa
