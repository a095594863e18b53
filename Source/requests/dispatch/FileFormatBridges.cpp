// The roads to the office import filters. Their bridges are not part of
// this build: each answers 124 and leaves a trace line that names the road.
#include "FileFormat.h"
#include "requests/support/QiroTrace.h"

namespace {

CErrorAutoThrow NotBuilt(LPCWSTR road) {
    RTRACE_INFO(road)(u"%s: not supported\n", road);
    return QERR::NotSupported;
}

}  // namespace

CErrorAutoThrow CFileFormat::DecodeMSImportFormat(tSFILEREQUEST*) {
    return NotBuilt(u"CFileFormat::DecodeMSImportFormat");
}

CErrorAutoThrow CFileFormat::GetInfoMSImportFormat(tSFILEREQUEST*) {
    return NotBuilt(u"CFileFormat::GetInfoMSImportFormat");
}
