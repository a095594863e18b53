// The table of image formats the stand-in reads and writes, found by content or encoder.
#include "Formats.h"

#include <algorithm>

namespace gdip {

using namespace Gdiplus;

namespace {
// A constant table ties each format's names, ids, signature test and factories together, and two
// lookups search it from the top: one by a file's bytes, for opening, the other by encoder class
// id, for saving. Both return a pointer into the table, which lasts as long as the program, so an
// image can keep it; null means no row fitted.
const FormatEntry kFormats[] = {
    {u"image/bmp", u"*.BMP;*.DIB;*.RLE", u"BMP", ImageFormatBMP, MakeGuid("{7a1d0c00-3f51-4b8e-a6c2-2b9f10000001}"), IsBmp, MakeBmpInput, MakeBmpOutput},
    {u"image/jpeg", u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"JPEG", ImageFormatJPEG, MakeGuid("{7a1d0c00-3f51-4b8e-a6c2-2b9f10000002}"), IsJpeg, MakeJpegInput, MakeJpegOutput},
    {u"image/gif", u"*.GIF", u"GIF", ImageFormatGIF, MakeGuid("{7a1d0c00-3f51-4b8e-a6c2-2b9f10000003}"), IsGif, MakeGifInput, MakeGifOutput},
    {u"image/x-emf", u"*.EMF", u"EMF", ImageFormatEMF, MakeGuid("{7a1d0c00-3f51-4b8e-a6c2-2b9f10000004}"), IsEmf, MakeEmfInput, nullptr},
    {u"image/x-wmf", u"*.WMF", u"WMF", ImageFormatWMF, MakeGuid("{7a1d0c00-3f51-4b8e-a6c2-2b9f10000005}"), IsWmf, MakeWmfInput, nullptr},
    {u"image/tiff", u"*.TIF;*.TIFF", u"TIFF", ImageFormatTIFF, MakeGuid("{7a1d0c00-3f51-4b8e-a6c2-2b9f10000006}"), IsTiff, MakeTiffInput, MakeTiffOutput},
    {u"image/png", u"*.PNG", u"PNG", ImageFormatPNG, MakeGuid("{7a1d0c00-3f51-4b8e-a6c2-2b9f10000007}"), IsPng, MakePngInput, MakePngOutput},
};
}  // namespace

std::span<const FormatEntry> AllFormats() { return kFormats; }

// The first row whose test accepts the bytes wins, so row order would matter if two tests accepted
// the same file.
const FormatEntry* FormatForContent(Bytes file) {
    for (const FormatEntry& f : kFormats)
        if (f.matches(file)) return &f;
    return nullptr;
}

// Rows with a null makeOutput are passed over, so the EMF and WMF ids give null and a returned
// entry can have makeOutput called on it.
const FormatEntry* FormatForEncoder(const CLSID& clsid) {
    for (const FormatEntry& f : kFormats)
        if (f.makeOutput && f.clsid == clsid) return &f;
    return nullptr;
}

}  // namespace gdip
