// The system code page and the code page of each character set.
#include "QCodePage.h"
#include <atomic>

namespace {
std::atomic<UINT> g_systemCodePage{1252};

struct CharsetCodePage {
    UINT charSet;
    UINT codePage;
};
constexpr CharsetCodePage kCharsets[] = {
    {0, 1252},   {2, 42},     {77, 10000}, {128, 932},  {129, 949},  {130, 1361}, {134, 936},  {136, 950},
    {161, 1253}, {162, 1254}, {163, 1258}, {177, 1255}, {178, 1256}, {186, 1257}, {204, 1251}, {222, 874},
    {238, 1250}, {255, 437},
};
}  // namespace

UINT GetSystemACP() noexcept { return g_systemCodePage.load(); }
// Swaps in one atomic step and returns the previous page, so a caller can restore it later.
UINT SetSystemACP(UINT codePage) noexcept { return g_systemCodePage.exchange(codePage); }

// A character set not in the table, such as 1, gets the current system code page, so that answer
// changes after SetSystemACP.
UINT CharsetToCodepage(UINT charSet) noexcept {
    for (const CharsetCodePage& c : kCharsets)
        if (c.charSet == charSet) return c.codePage;
    return GetSystemACP();
}
