// nexafu cache: a resource library's thumbnail cache as the editor keeps it.
//   update FOLDER... [--type TYPE] [--size WxH] [--cache FILE]
//   list [--cache FILE] [--type TYPE] [--by-name] [--all]
//   search NAME [--cache FILE] [--type TYPE]
//   duplicates FOLDER... [--copy]
//   category add|remove FILE CATEGORY [--folder DIR] | category list [FILE] [--folder DIR]
#include "CacheCommand.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "CacheMgr.h"
#include "CacheableFileEnumerator.h"
#include "CacheableThumbnail.h"
#include "FacadeSession.h"
#include "HostCategoryMgr.h"
#include "HostFileLocations.h"
#include "StatusSink.h"
#include "afxcoll.h"
#include "afxdriver.h"
#include "winclip.h"

namespace {

// Carries out the cache subcommands and prints their results to standard output. RunCacheCommand
// parses the words and options into SCacheArguments and picks a handler by the first word. The
// category verb works directly on a CHostCategoryMgr; the others first need a CFacadeSession,
// whose facade goes into an SLibrary that joins file locations, thumbnail enumerator and cache
// manager. Update and Duplicates scan the folders given, while List and Search load an existing
// cache first. Each handler's int result is passed straight back to the caller.
constexpr const char* kUsage =
    "usage: nexafu cache update FOLDER... [--type TYPE] [--size WxH] [--cache FILE]\n"
    "       nexafu cache list [--cache FILE] [--type TYPE] [--by-name] [--all]\n"
    "       nexafu cache search NAME [--cache FILE] [--type TYPE]\n"
    "       nexafu cache duplicates FOLDER... [--copy]\n"
    "       nexafu cache category add|remove FILE CATEGORY [--folder DIR]\n"
    "       nexafu cache category list [FILE] [--folder DIR]\n"
    "TYPE is a library number (0 Vornels ... 19); the cache file defaults to the\n"
    "library's file in the first FOLDER (update) or in the current folder.\n";

constexpr EFileLocationsType kLibrary = EFileLocationsType(1);
// SLibrary sets the cache's folder under this kind; Category sets the category database's folder
// under kCategoryKind.
constexpr int kCacheKind = 17;
constexpr int kCategoryKind = 30;

// The verb is words[0] and its operands follow. An empty cache path means that the manager finds
// its file through the locations.
struct SCacheArguments {
    std::vector<std::string> words;
    std::string cache;
    std::string folder = ".";
    int type = 0;
    int width = 96, height = 96;
    bool byName = false, all = false, copy = false;
};

// Accepts a lower-case 'x' between two numbers and nothing after them. For "96x64" the first
// strtol stops at 'x' and the second at the end of the text. A missing number reads as 0 and fails
// the lower bound, as in "96x". The arguments are written only after both numbers pass, so a
// refused size leaves the defaults.
bool ReadSize(const char* text, SCacheArguments& args) {
    char* end = nullptr;
    const long width = std::strtol(text, &end, 10);
    if (*end != 'x') return false;
    const long height = std::strtol(end + 1, &end, 10);
    if (*end || width < 1 || height < 1 || width > 32767 || height > 32767) return false;
    args.width = int(width);
    args.height = int(height);
    return true;
}

// Options and words may be mixed in any order, and argv must already start at the verb. It does
// not check whether an option suits the verb, and it fails when no word is left.
bool ReadArguments(int argc, char** argv, SCacheArguments& args) {
    for (int i = 0; i < argc; ++i) {
        const std::string word = argv[i];
        // An option that needs a value but stands last matches none of the valued branches and
        // ends at the "--" test, which refuses it. A value is taken as it is, so "--cache --all"
        // names a file "--all".
        const bool valued = i + 1 < argc;
        if (word == "--type" && valued) {
            char* end = nullptr;
            args.type = int(std::strtol(argv[++i], &end, 10));
            if (*end || args.type < 0 || args.type > 19) return false;
        } else if (word == "--size" && valued) {
            if (!ReadSize(argv[++i], args)) return false;
        } else if (word == "--cache" && valued) {
            args.cache = argv[++i];
        } else if (word == "--folder" && valued) {
            args.folder = argv[++i];
        } else if (word == "--by-name") {
            args.byName = true;
        } else if (word == "--all") {
            args.all = true;
        } else if (word == "--copy") {
            args.copy = true;
        } else if (word.rfind("--", 0) == 0) {
            return false;
        } else {
            args.words.push_back(word);
        }
    }
    return !args.words.empty();
}

CString Wide(const std::string& text) { return CString(nexa::Utf8ToUtf16(text).c_str()); }
std::string Narrow(const CString& text) { return text.Utf8(); }

// The library behind one command: the host's locations, an enumerator that
// makes thumbnails through the session's facade, and a manager.
struct SLibrary {
    // Members are destroyed in reverse order, so the manager, which was given the other two, goes
    // first. Keep it declared last.
    CComPtr<CHostFileLocations> locations;
    CComPtr<CCacheableThumbnailEnumerator> enumerator;
    std::unique_ptr<CCacheMgr> manager;

    // The library's folders are the command's words after the verb.
    SLibrary(IFileUtility* facade, const SCacheArguments& args, bool withFolders) {
        locations = new CHostFileLocations;
        // The count includes the verb. For "update a b" it is 3: a becomes the cache's folder, and
        // a and b are both added as library folders. Without folders it is 1, so the loop adds
        // none and the cache's folder is the current one.
        const size_t folders = withFolders ? args.words.size() : 1;
        locations->SetKindFolder(kCacheKind, Wide(folders > 1 ? args.words[1] : std::string(".")));
        for (size_t i = 1; i < folders; ++i) locations->AddFolder(kLibrary, Wide(args.words[i]), true, CString());
        enumerator = new CCacheableThumbnailEnumerator;
        enumerator->SetFileLocations(locations, kLibrary);
        enumerator->SetFileUtility(facade);
        // The height is passed first, the reverse of the command line: "--size 96x64" passes 64,
        // then 96.
        enumerator->SetThumbSize(args.height, args.width);
        const auto type = CCacheMgr::ECacheTypes(args.type);
        // The last argument selects how the cache file is found: the locations object for the
        // default file, or a path for an explicit one.
        if (args.cache.empty())
            manager = std::make_unique<CCacheMgr>(type, nullptr, enumerator, locations.p);
        else
            manager = std::make_unique<CCacheMgr>(type, nullptr, enumerator, Wide(args.cache).GetString());
    }
};

// Builds one line of name, path and thumbnail size, separated by tabs. A null source leaves the
// path empty, and a null object counts as having no thumbnail.
std::string Describe(ICacheableObjectSource* source, ICacheableObject* object, const CString& name) {
    CString path;
    if (source) source->GetSourceName(path);
    std::string line = Narrow(name) + "\t" + Narrow(path);
    CComPtr<ICacheableThumbnail> thumbnail;
    const CRowIterator* raster = nullptr;
    // The order of the tests matters: the thumbnail is asked for its raster only once the
    // interface was obtained, and the raster is measured only if it is non-null and attached.
    if (object && object->QueryInterface(IID_ICacheableThumbnail, reinterpret_cast<void**>(&thumbnail.p)) == S_OK &&
        thumbnail->GetThumbnail(&raster).Take() == 0 && raster && raster->IsAttached())
        line += "\t" + std::to_string(raster->GetWidth()) + " x " + std::to_string(raster->GetHeight());
    else
        line += "\tno thumbnail";
    return line;
}

int Update(IFileUtility* facade, const SCacheArguments& args) {
    if (args.words.size() < 2) return CommandUsage(kUsage, false);
    SLibrary library(facade, args, true);
    CCacheMgr& cache = *library.manager;
    // Set before the update, so that duplicates are left pending and can be printed below.
    cache.AutoReportDuplicates(false);
    SProgress progress("updating " + Narrow(cache.GetFileName()));
    try {
        cache.Update(&progress.status).Take();
    } catch (const CQException& cancelled) {
        return ReportRequest(cancelled.GetErrorCode());
    }
    // Starts the walk that GetNext continues. The flags are those List passes for --all without
    // --by-name, so the first number printed counts the entries such a listing walks.
    cache.GetFirstCachedItem(CString(), false, true).Take();
    int entries = 0;
    while (cache.GetNext(nullptr, nullptr, nullptr)) ++entries;
    std::printf("entries: %d, cached: %d\n", entries, cache.GetItemCount());
    for (const auto& [name, path] : cache.GetPendingDuplicates())
        std::printf("duplicate: %s\t%s\n", Narrow(name).c_str(), Narrow(path).c_str());
    // A cache still dirty after the update was not written. The test comes last, so the counts and
    // duplicates are printed even when saving failed.
    if (cache.IsDirty()) {
        std::printf("error 203: the cache could not be saved: %s\n", Narrow(cache.GetFileName()).c_str());
        return 1;
    }
    std::printf("saved: %s\n", Narrow(cache.GetFileName()).c_str());
    return 0;
}

// Gives 0 after a successful load; the callers return any other value at once as the command's
// result.
int LoadInto(CCacheMgr& cache) {
    const QiroErrorCode loaded = cache.Load(nullptr).Take();
    return loaded ? ReportRequest(loaded) : 0;
}

int List(IFileUtility* facade, const SCacheArguments& args) {
    if (args.words.size() != 1) return CommandUsage(kUsage, false);
    SLibrary library(facade, args, false);
    CCacheMgr& cache = *library.manager;
    if (const int failed = LoadInto(cache)) return failed;
    cache.GetFirstCachedItem(CString(), args.byName, args.all).Take();
    CString name;
    // GetNext writes straight into source.p, past the smart pointer's own bookkeeping, so the old
    // reference has to be released before the next round. The object is declared inside the loop
    // and released at the end of each pass.
    for (CComPtr<ICacheableObjectSource> source; ; source.Release()) {
        CComPtr<ICacheableObject> object;
        if (!cache.GetNext(&source.p, &object.p, &name)) break;
        std::printf("%s\n", Describe(source, object, name).c_str());
    }
    return 0;
}

int Search(IFileUtility* facade, const SCacheArguments& args) {
    if (args.words.size() != 2) return CommandUsage(kUsage, false);
    SLibrary library(facade, args, false);
    CCacheMgr& cache = *library.manager;
    if (const int failed = LoadInto(cache)) return failed;
    CComPtr<ICacheableObjectSource> source;
    CComPtr<ICacheableObject> object;
    const QiroErrorCode found = cache.Find(Wide(args.words[1]), &source.p, &object.p).Take();
    if (found) return ReportRequest(found);
    CString name;
    // Prints the name the found object gives, not the word that was typed.
    object->GetName(name);
    std::printf("found: %s\n", Describe(source, object, name).c_str());
    return 0;
}

// The report's rows as the user sees them, then, with --copy, the copy
// button and what the clipboard holds.
class CReportReader final : public IDialogDriver {
public:
    explicit CReportReader(bool copy) : m_copy(copy) {}
    bool Step(CDialogSession& session) override {
        const UINT list = 21287;
        auto* control = static_cast<CListCtrl*>(session.Dialog().GetDlgItem(int(list)));
        // If the dialog has no such control, no rows are printed and the remaining steps still
        // run.
        for (int i = 0; control && i < control->GetItemCount(); ++i)
            std::printf("%s\t%s\n", Narrow(control->GetItemText(i, 0)).c_str(),
                        Narrow(control->GetItemText(i, 1)).c_str());
        // The copy button is clicked before the clipboard is read, and both happen while the
        // dialog is still open.
        if (m_copy) {
            session.Click(21286);
            std::printf("clipboard:\n%s", nexa::Utf16ToUtf8(nexa::ClipboardText()).c_str());
        }
        session.Click(IDCANCEL);
        return false;
    }

private:
    bool m_copy;
};

int Duplicates(IFileUtility* facade, const SCacheArguments& args) {
    if (args.words.size() < 2) return CommandUsage(kUsage, false);
    SLibrary library(facade, args, true);
    CCacheMgr& cache = *library.manager;
    cache.AutoReportDuplicates(false);
    SProgress progress("checking " + args.words[1]);
    // Unlike Update, this goes through Refresh, and a non-zero code ends the command before any
    // duplicates are looked at.
    if (const QiroErrorCode refreshed = cache.Refresh(&progress.status, false).Take())
        return ReportRequest(refreshed);
    // Returns before a driver is installed, so the report is opened only when it has rows to show.
    if (cache.GetPendingDuplicates().empty()) {
        std::printf("no duplicates\n");
        return 0;
    }
    CReportReader reader(args.copy);
    // The scope must exist before ReportDuplicates runs, so that the reader drives the dialog. The
    // reader is declared first and therefore outlives the scope that points to it.
    CDialogDriverScope scope(&reader);
    cache.ReportDuplicates();
    return 0;
}

// Here words[0] is "category" and words[1] the action, so add and remove need exactly four words
// and list takes two or three.
int Category(const SCacheArguments& args) {
    const std::vector<std::string>& w = args.words;
    if (w.size() < 2) return CommandUsage(kUsage, false);
    CComPtr<CHostFileLocations> locations(new CHostFileLocations);
    locations->SetKindFolder(kCategoryKind, Wide(args.folder));
    CHostCategoryMgr database;
    // The path is asked for only after the type was accepted; an empty path counts as no database
    // as well.
    if (!database.SetResourceType(EResourceTypes(args.type), locations) || database.GetFilePath().IsEmpty()) {
        std::printf("error 110: no category database for type %d\n", args.type);
        return 1;
    }
    // Loading comes before any change, so add and remove work on the entries already in the file.
    if (!database.Load()) {
        std::printf("error 103: not a category database: %s\n", Narrow(database.GetFilePath()).c_str());
        return 1;
    }
    // Add, remove and list all derive folder and name here, so a file is looked up under the same
    // key it was stored with.
    const auto key = [&](const std::string& file, CString& folder, CString& name) {
        CategoryIDFromFilename(Wide(file), folder, name);
    };
    CString folder, name;
    if ((w[1] == "add" || w[1] == "remove") && w.size() == 4) {
        key(w[2], folder, name);
        if (w[1] == "add") {
            database.Add(folder, name, CString(), Wide(w[3]));
        } else if (!database.Remove(folder, name, CString(), Wide(w[3]))) {
            std::printf("error 101: %s is not in %s\n", w[2].c_str(), w[3].c_str());
            return 1;
        }
        if (!database.Commit()) {
            std::printf("error 203: %s could not be written\n", Narrow(database.GetFilePath()).c_str());
            return 1;
        }
        std::printf("%s: %s %s %s\n", Narrow(database.GetFilePath()).c_str(), w[1].c_str(), w[2].c_str(),
                    w[3].c_str());
        return 0;
    }
    // An add or remove with the wrong number of words also ends up here, so "category add FILE"
    // prints the usage after the database was loaded, with nothing committed.
    if (w[1] != "list" || w.size() > 3) return CommandUsage(kUsage, false);
    CStringArray categories;
    if (w.size() == 3) {
        key(w[2], folder, name);
        database.GetCategories(folder, name, CString(), categories);
    } else {
        database.GetAllCategories(categories);
    }
    for (INT_PTR i = 0; i < categories.GetSize(); ++i) std::printf("%s\n", Narrow(categories[i]).c_str());
    return 0;
}

}  // namespace

int RunCacheCommand(int argc, char** argv) {
    if (AskedForHelp(argc, argv)) return CommandUsage(kUsage, true);
    SCacheArguments args;
    if (!ReadArguments(argc, argv, args)) return CommandUsage(kUsage, false);
    const std::string& verb = args.words[0];
    if (verb == "category") return Category(args);
    // Unknown verbs are refused before the session is opened.
    if (verb != "update" && verb != "list" && verb != "search" && verb != "duplicates")
        return CommandUsage(kUsage, false);
    // Lives until the handler has returned, which the handlers need because their SLibrary uses
    // the session's facade.
    CFacadeSession session;
    if (!session.Facade()) {
        std::printf("facade: %s\n", session.Failure().c_str());
        return 1;
    }
    IFileUtility* facade = session.Facade();
    if (verb == "update") return Update(facade, args);
    if (verb == "list") return List(facade, args);
    if (verb == "search") return Search(facade, args);
    return Duplicates(facade, args);
}
