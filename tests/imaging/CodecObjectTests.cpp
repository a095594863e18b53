// The built-in codec's object, format support, identification and request checks.
#include "CodecTestSupport.h"

namespace {

using namespace codectest;

TEST(GdiplusCodecObject, CountsReferencesAndAnswersItsInterface) {
    // The calls go through the raw pointer, so the test itself has to balance the count:
    // CreateInstance hands over one reference and each query that succeeds adds another.
    IImageCodec* codec = nullptr;
    ASSERT_EQ(CGdiplusCodec::CreateInstance(&codec), S_OK);
    void* asked = nullptr;
    ASSERT_EQ(codec->QueryInterface(IID_IImageCodec, &asked), S_OK);
    EXPECT_EQ(asked, codec);
    ASSERT_EQ(codec->QueryInterface(IID_IUnknown, &asked), S_OK);
    // An unknown interface is refused without adding a reference, which the counts below would
    // show.
    EXPECT_EQ(codec->QueryInterface(MakeGuid("{00000000-1111-2222-3333-444444444444}"), &asked), E_NOINTERFACE);
    // Three references are held here: one from CreateInstance and two from the successful queries.
    // The releases therefore report 2, then 1, and the last one 0.
    EXPECT_EQ(codec->Release(), 2u);
    EXPECT_EQ(codec->Release(), 1u);
    EXPECT_EQ(QiroErrorCode(codec->Initialize()), 0);
    EXPECT_EQ(QiroErrorCode(codec->Shutdown()), 0);
    EXPECT_EQ(QiroErrorCode(codec->DecodeWMFImport(nullptr, nullptr, 1, 1)), QERR::NotSupported);
    // The pointer must not be used after this release, so the calls that need a live object come
    // before it.
    EXPECT_EQ(codec->Release(), 0u);
    EXPECT_EQ(CGdiplusCodec::CreateInstance(nullptr), E_POINTER);

    // A codec can also live on the stack, outside CreateInstance. These are the values it holds
    // before any request has reached it.
    CGdiplusCodec fresh;
    EXPECT_EQ(fresh.GetTiffCompression(), 6u);
    EXPECT_EQ(fresh.GetJpegQuality(), 85u);
}

TEST(GdiplusCodecObject, SupportFollowsThePlatformsCodecs) {
    CGdiplusCodec codec;
    // Metafiles can be read but not written, and QFF_LUM neither. The call still returns 0 for
    // them, because the answer lies in the two flags and not in the code.
    struct Case {
        EQiroFileFormats format;
        bool read, write;
    } cases[] = {{QFF_BMP, true, true}, {QFF_EMF, true, false}, {QFF_GIF, true, true}, {QFF_JPG, true, true},
                 {QFF_PNG, true, true}, {QFF_TIF, true, true},  {QFF_WMF, true, false}, {QFF_LUM, false, false}};
    for (const Case& c : cases) {
        // Both flags start as the opposite of what is expected, so a flag that GetSupport leaves
        // untouched fails the check.
        bool read = !c.read, write = !c.write;
        EXPECT_EQ(QiroErrorCode(codec.GetSupport(c.format, read, write)), 0);
        EXPECT_EQ(read, c.read) << c.format;
        EXPECT_EQ(write, c.write) << c.format;
    }
}

TEST(GdiplusCodecObject, IdentifiesByExtension) {
    CGdiplusCodec codec;
    // Case is ignored and just the last extension counts, so a.tar.gz is judged by gz. A dot in a
    // folder name is no extension, as dir.png/file shows. An unknown or absent extension gives
    // 103, an empty path 211.
    struct Case {
        const char16_t* path;
        QiroErrorCode code;
        EQiroFileFormats format;
    } cases[] = {
        {u"a.BMP", 0, QFF_BMP},           {u"C:\\pics\\x.JPEG", 0, QFF_JPG}, {u"x.jif", 0, QFF_JPG},  {u"x.jpe", 0, QFF_JPG},
        {u"x.gif", 0, QFF_GIF},           {u"x.emf", 0, QFF_EMF},            {u"x.wmf", 0, QFF_WMF},  {u"x.Png", 0, QFF_PNG},
        {u"x.tif", 0, QFF_TIF},           {u"x.TIFF", 0, QFF_TIF},           {u"a.tar.gz", 103, QFF_NONE},
        {u"noextension", 103, QFF_NONE},  {u"dir.png/file", 103, QFF_NONE},  {u"", 211, QFF_NONE},
    };
    for (const Case& c : cases) {
        // No case expects QFF_PPM, so a failing call must also overwrite the format, with
        // QFF_NONE.
        EQiroFileFormats format = QFF_PPM;
        EXPECT_EQ(QiroErrorCode(codec.Identify(c.path, format)), c.code) << nexa::Utf16ToUtf8(c.path);
        EXPECT_EQ(format, c.format) << nexa::Utf16ToUtf8(c.path);
    }
    EQiroFileFormats format = QFF_PNG;
    // The cast picks the path overload, since a bare nullptr would also match the one that takes a
    // file. A null path is answered like an empty one, and the format is reset too.
    EXPECT_EQ(QiroErrorCode(codec.Identify(static_cast<const WCHAR*>(nullptr), format)), 211);
    EXPECT_EQ(format, QFF_NONE);
}

TEST(GdiplusCodecObject, IdentifiesByContentThenByExtension) {
    TempDir tmp;
    CGdiplusCodec codec;
    CRowIteratorBands image = Gradient(8, 8);
    // The .dat names give the extension no say. The PNG named picture.jpg goes further: its
    // content must win over an extension that is known but wrong.
    struct Written {
        EQiroFileFormats format;
        const char* name;  // a name that does not say what it is
    } written[] = {{QFF_BMP, "a.dat"}, {QFF_GIF, "b.dat"}, {QFF_JPG, "c.dat"}, {QFF_TIF, "d.dat"}, {QFF_PNG, "picture.jpg"}};
    for (const Written& w : written) ASSERT_EQ(EncodeTo(codec, image, w.format, tmp.File(w.name)), 0);
    // Metafile headers: an enhanced header record and a placeable header.
    std::vector<uint8_t> emf(88, 0);
    // Just enough of a header to be recognised: the first byte is 1, the signature, which begins
    // with a space, stands at offset 40, and the remaining bytes stay zero.
    emf[0] = 1;
    emf[40] = ' ', emf[41] = 'E', emf[42] = 'M', emf[43] = 'F';
    WriteBytes(tmp.Native("e.dat"), emf.data(), emf.size());
    const uint8_t wmf[] = {0xD7, 0xCD, 0xC6, 0x9A, 0, 0, 0, 0, 0, 0, 100, 0, 100, 0, 0x60, 0, 0, 0, 0, 0, 0, 0};
    WriteBytes(tmp.Native("w.dat"), wmf, sizeof(wmf));
    // Neither text file has a recognisable content, so the extension decides: text.tif passes as
    // TIFF although it is none, and text.txt gives 103. The 11 is the length of the words without
    // a terminator.
    WriteBytes(tmp.Native("text.tif"), "plain words", 11);
    WriteBytes(tmp.Native("text.txt"), "plain words", 11);
    struct Case {
        const char* name;
        QiroErrorCode code;
        EQiroFileFormats format;
    } cases[] = {{"a.dat", 0, QFF_BMP},       {"b.dat", 0, QFF_GIF},      {"c.dat", 0, QFF_JPG},      {"d.dat", 0, QFF_TIF},
                 {"picture.jpg", 0, QFF_PNG}, {"e.dat", 0, QFF_EMF},      {"w.dat", 0, QFF_WMF},      {"text.tif", 0, QFF_TIF},
                 {"text.txt", 103, QFF_NONE}};
    for (const Case& c : cases) {
        CQFileDisk file(tmp.File(c.name).c_str());
        EQiroFileFormats format = QFF_RAW;  // a format to refine is overwritten
        EXPECT_EQ(QiroErrorCode(codec.Identify(&file, format)), c.code) << c.name;
        EXPECT_EQ(format, c.format) << c.name;
    }
    EQiroFileFormats format = QFF_PNG;
    // Here the cast selects the file overload; a null file gives the same 211 as a null path.
    EXPECT_EQ(QiroErrorCode(codec.Identify(static_cast<vcQFile*>(nullptr), format)), 211);
}

// A file object whose every operation fails by raising, as a broken store may.
class RaisingFile final : public vcQFile {
public:
    // The pointer is kept, not the text, so the string must outlive the object. The test passes
    // literals held in its case table.
    explicit RaisingFile(const char16_t* path) : m_path(path) {}
    CErrorAutoThrow Open(UINT) override { throw CQException(QERR::OpenFailed); }
    // Close returns normally, unlike the other file operations, so closing after a failure raises
    // nothing new.
    CErrorAutoThrow Close() override { return CErrorAutoThrow(); }
    CErrorAutoThrow Truncate() override { throw CQException(QERR::OpenFailed); }
    CErrorAutoThrow Read(void*, DWORD, DWORD*) override { throw CQException(QERR::OpenFailed); }
    CErrorAutoThrow Write(const void*, DWORD, DWORD*) override { throw CQException(QERR::OpenFailed); }
    CErrorAutoThrow Seek(LONGLONG, UINT, ULONGLONG*) override { throw CQException(QERR::OpenFailed); }
    CErrorAutoThrow GetSize(ULONGLONG&) override { throw CQException(QERR::OpenFailed); }
    bool IsOpen() const override { return false; }
    bool CheckContent() override { return false; }
    // The path is the one useful answer this object gives, and it is what the fall-back to the
    // extension works from.
    const WCHAR* GetFilePath() const override { return m_path; }

private:
    const char16_t* m_path;
};

TEST(GdiplusCodecObject, AContentLookUpThatRaisesFallsBackToTheExtension) {
    CGdiplusCodec codec;
    // The exception must not leave Identify. With an empty path there is no extension either, and
    // the result is 0 with QFF_NONE, whereas the path overload answers an empty path with 211.
    struct Case {
        const char16_t* path;
        QiroErrorCode code;
        EQiroFileFormats format;
    } cases[] = {{u"/pics/a.png", 0, QFF_PNG}, {u"/pics/a.txt", 103, QFF_NONE}, {u"", 0, QFF_NONE}};
    for (const Case& c : cases) {
        RaisingFile file(c.path);
        EQiroFileFormats format = QFF_TIF;
        EXPECT_EQ(QiroErrorCode(codec.Identify(&file, format)), c.code) << nexa::Utf16ToUtf8(c.path);
        EXPECT_EQ(format, c.format) << nexa::Utf16ToUtf8(c.path);
    }
}

TEST(GdiplusCodecObject, RequestsAreCheckedBeforeAnyWork) {
    TempDir tmp;
    CGdiplusCodec codec;
    RecordingConduit conduit;
    conduit.wantsImage = true;
    EXPECT_EQ(QiroErrorCode(codec.Decode(nullptr)), 101);
    EXPECT_EQ(QiroErrorCode(codec.Encode(nullptr)), 101);
    // Each entry spoils one field of an otherwise complete request, so the code returned can be
    // put down to that field. The storage kind must also agree with the file object: memory
    // storage on a disk file is refused. An empty path has its own code, 211.
    struct Case {
        const char* what;
        void (*spoil)(tSFILEREQUEST&);
        QiroErrorCode code;
    } cases[] = {
        {"size", [](tSFILEREQUEST& r) { r.dwSize = 3503; }, 101},
        {"file", [](tSFILEREQUEST& r) { r.pFile = nullptr; }, 101},
        {"conduit", [](tSFILEREQUEST& r) { r.pConduit = nullptr; }, 101},
        {"conduit size", [](tSFILEREQUEST& r) { r.pConduit->size = 711; }, 101},
        {"storage", [](tSFILEREQUEST& r) { r.dwStorageKind = 3; }, 101},
        {"memory on a disk file", [](tSFILEREQUEST& r) { r.dwStorageKind = eStorageMemory; }, 101},
        {"path", [](tSFILEREQUEST& r) { r.szPath[0] = 0; }, 211},
    };
    for (const Case& c : cases) {
        // The request is built anew for each case, so damage to its record does not carry over.
        // Nothing has created x.png, so Decode must refuse on the request alone.
        Request request(conduit, tmp.File("x.png"));
        c.spoil(request.record);
        EXPECT_EQ(QiroErrorCode(codec.Decode(&request.record)), c.code) << c.what;
        EXPECT_EQ(QiroErrorCode(codec.Encode(&request.record)), c.code) << c.what;
        // The conduit is shared by all the cases. Without this reset the size spoiled by one case
        // would make the later ones fail for the wrong reason.
        conduit.Record()->size = SConduit::kSize;
    }
    // By default this conduit asks for neither an image nor a thumbnail, which leaves a decode
    // nothing to deliver.
    RecordingConduit nothingWanted;
    Request memory(nothingWanted, std::vector<char>{'x'});
    EXPECT_EQ(QiroErrorCode(codec.Decode(&memory.record)), 101);
    // TempDir redirects the process's temporary folder, so a Sav file left there by a refused
    // request would be counted.
    EXPECT_EQ(tmp.SavFiles(), 0);
}

TEST(GdiplusCodecObject, MetadataUpdatesAreAcceptedAndWriteNothing) {
    TempDir tmp;
    CGdiplusCodec codec;
    // Three letters are no JPEG, so the update must succeed without parsing the file.
    WriteBytes(tmp.Native("a.jpg"), "abc", 3);
    struct stat before {}, after {};
    ASSERT_EQ(::stat(tmp.Native("a.jpg").c_str(), &before), 0);
    QMMBlock exif = _QMM_GlobalAlloc(QMM_GHND, 16, __FILE__, __LINE__);
    EXPECT_EQ(QiroErrorCode(codec.UpdateMetadata(tmp.File("a.jpg").c_str(), nullptr, exif, nullptr, QFF_JPG)), 0);
    EXPECT_EQ(QiroErrorCode(codec.UpdateMetadata(nullptr, nullptr, QMMBlock(), nullptr, QFF_JPG)), 101);
    ASSERT_EQ(::stat(tmp.Native("a.jpg").c_str(), &after), 0);
    EXPECT_EQ(ReadBytes(tmp.Native("a.jpg")), (std::vector<char>{'a', 'b', 'c'}));
    // Equal bytes alone would not reveal a file rewritten with the same content; the modification
    // time, compared down to the nanosecond, can.
    EXPECT_EQ(before.st_mtim.tv_nsec, after.st_mtim.tv_nsec);
    EXPECT_EQ(before.st_mtim.tv_sec, after.st_mtim.tv_sec);
}

}  // namespace
