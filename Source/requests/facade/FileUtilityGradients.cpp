// The facade's two gradient factories: each hands the host a new gradient
// decoder or encoder holding the caller's one reference.
#include <new>
#include "FileUtility.h"
#include "imaging/gradients/GradientDecoder.h"
#include "imaging/gradients/GradientEncoder.h"

namespace {

template <class Object, class Interface>
CErrorAutoThrow HandOutNew(Interface** out) {
    if (!out) return QERR::InvalidArgument;
    *out = nullptr;
    Object* made = new (std::nothrow) Object();
    if (!made) return QERR::OutOfMemory;
    made->AddRef();
    *out = made;
    return QERR::Success;
}

}  // namespace

CErrorAutoThrow CFileUtility::GetGradientDecoder(IGradientDecoder** decoder) {
    return HandOutNew<CGradientDecoder>(decoder);
}

CErrorAutoThrow CFileUtility::GetGradientEncoder(IGradientEncoder** encoder) {
    return HandOutNew<CGradientEncoder>(encoder);
}
