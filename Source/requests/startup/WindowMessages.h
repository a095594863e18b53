// The module's registration of the shared window messages. The table is
// built on its first use, which the module's load makes.
#pragma once
#include <array>
#include "QiroWindowMessages.h"

namespace WindowMessages {
using namespace QiroWindowMessages;
// The registered numbers, by index.
const std::array<UINT, kCount>& Registered();
}  // namespace WindowMessages
