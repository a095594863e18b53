// NEXAFILEUTIL_API marks what the module exports. The module is built with
// hidden visibility, so a class, function or datum a host or format module
// reaches must carry it; everything else stays inside the module.
#pragma once

#define NEXAFILEUTIL_API __attribute__((visibility("default")))
