// The facade's private steps that the requests suites reach: the codec a
// test puts in place, and the configuration steps tested on their own.
#pragma once
#include <gtest/gtest.h>
#include "FileUtility.h"

struct FileUtilityInternals {
    // A layered save's last steps: the request on the conduit's record, the
    // request's attributes, the save's common body.
    static QiroErrorCode SaveThroughConduit(CFileUtility& facade, const WCHAR* path, SConduit* conduit,
                                            EQiroFileFormats format, SThumbnailSpecs* specs) {
        tSFILEREQUEST request;
        if (QiroErrorCode rc = facade.InitializeFileRequest(&request, conduit, specs).Take()) return rc;
        if (QiroErrorCode rc = facade.SetCommonRequestAttributes(&request, CString(path), format, nullptr, nullptr,
                                                                 u"nexa", nullptr, nullptr)
                                   .Take())
            return rc;
        return facade.SaveImage(&request).Take();
    }
    static void UseCodec(CFileUtility& facade, IImageCodec* codec) {
        facade.m_spImageCodec = codec;
        ASSERT_EQ(facade.m_readFormats.Initialize(facade.m_readFormats.GetAppHook(), codec).Take(), 0);
        ASSERT_EQ(facade.m_writeFormats.Initialize(facade.m_writeFormats.GetAppHook(), codec).Take(), 0);
    }
    static EQiroFileFormats BuildOtherFormatQID(CFileUtility& facade, const WCHAR* description,
                                                const WCHAR* extensions) {
        return facade.BuildOtherFormatQID(description, extensions);
    }
    static QiroErrorCode ConfigureExternalFormat(CFileUtility& facade, const WCHAR* description,
                                                 const WCHAR* extensions, bool read, bool write, const WCHAR* handle) {
        return facade.ConfigureExternalFormat(description, extensions, read, write, handle).Take();
    }
    static QiroErrorCode MarkFormatAsPrimary(CFileUtility& facade, EQiroFileFormats format) {
        return facade.MarkFormatAsPrimary(format).Take();
    }
    static QiroErrorCode SetDescriptionForm(CFileUtility& facade, CFileFormatVirtualList::EDescriptionForm form,
                                            FFMT_SUPPORT support) {
        return facade.SetDescriptionForm(form, support).Take();
    }
};
