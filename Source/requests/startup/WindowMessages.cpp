// Registration of the shared window messages by name.
#include "requests/startup/WindowMessages.h"

namespace WindowMessages {

const std::array<UINT, kCount>& Registered() {
    static const std::array<UINT, kCount> numbers = [] {
        std::array<UINT, kCount> registered{};
        for (int i = 0; i < kCount; ++i) registered[i] = RegisterWindowMessageW(kNames[i]);
        return registered;
    }();
    return numbers;
}

}  // namespace WindowMessages
