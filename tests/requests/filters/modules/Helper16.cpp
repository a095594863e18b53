// The test helper program of the 16-bit import road: it reads the exchange
// file beside it, acts as the drawing it names says (see DrawingScript.h)
// and ends; its end is what the module waits for on this platform.
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "DrawingScript.h"
#include "platform/MetafileFixtures.h"
#include "windows.h"
#include "wstr.h"

namespace {

std::u16string g_exchange;

std::string Read(const char16_t* key) {
    char16_t value[1024] = {};
    GetPrivateProfileStringW(u"DOVO16", key, u"", value, 1024, g_exchange.c_str());
    return nexa::Utf16ToUtf8(value);
}
void Write(const char16_t* key, const std::string& value) {
    WritePrivateProfileStringW(u"DOVO16", key, nexa::Utf8ToUtf16(value).c_str(), g_exchange.c_str());
}

}  // namespace

int main(int, char** argv) {
    g_exchange = nexa::Utf8ToUtf16(drawing::FolderOf(argv[0]) + "/DOVO16.INI");
    drawing::CScript script;
    if (!script.Load(Read(u"Open"))) {
        Write(u"RetVal", "9001");
        return 0;
    }
    if (script.Has("sleep")) usleep(useconds_t(script.Value("sleep", 0, 0) * 1000));
    if (script.Has("die")) raise(SIGKILL);
    std::string metafile = Read(u"MetaFile");
    if (script.Has("other-metafile")) {
        metafile += ".other";
        Write(u"MetaFile", metafile);
    }
    if (script.Value("picture", 0, 1) != 0) {
        const std::vector<BYTE> bytes = metafixtures::RedRectangleWmf();
        std::ofstream(metafile, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    Write(u"RetVal", std::to_string(script.Value("retval", 0, 0)));
    return 0;
}
