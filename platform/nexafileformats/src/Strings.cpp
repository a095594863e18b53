// The file-formats library's string table: questions and status texts shown
// while an image is prepared for a save, description suffixes, and the
// filter string of every format this library describes.
#include <algorithm>
#include <cstring>
#include "EncodeParms.h"
#include "QFFStrings.h"
#include "wstr.h"

namespace {

// One numbered text. The text points to a literal, so it stays valid for the whole run and nobody
// frees it.
struct SEntry {
    // The key Find compares; callers know a text only by this number, so changing it breaks them
    // while reordering rows does not.
    UINT id;
    const WCHAR* text;
};

// Rows need not be sorted, and the numbers have gaps: 21 stands after 24, and 16 and 19 are
// absent. If a number occurred twice, the first row would win. Texts 41 to 43, 53 and 67 begin
// with a space so that they can follow another sentence directly, as 20 followed by 43 reads "The
// layers of the image will be merged. Do you want to continue?". Text 18 ends with a space for
// what comes after it. Trimming these spaces would run words together.
constexpr SEntry kStrings[] = {
    {2, u"Unknown file format"},
    {8, u"(plug-in)"},
    {9, u"(import filter)"},
    {10, u"Resizing the image..."},
    {11, u"Reducing the colours of the image..."},
    {12, u"Increasing the colour depth of the image..."},
    {13, u"Error diffusion"},
    {14, u"Ordered dither"},
    {15, u"Nearest colour"},
    {17, u"Merging the layers..."},
    {18, u"Saving "},
    {20, u"The layers of the image will be merged."},
    {22, u"This format stores at most 16 colours; the image will be converted."},
    {24, u"This format stores at most 256 colours; the image will be converted."},
    {21, u"This format stores 16-colour images; the black-and-white image will be raised to 16 colours."
         u" Do you want to continue?"},
    {23, u"This format stores 256-colour images; the image will be raised to 256 colours. Do you want to continue?"},
    {25, u"This format stores 24-bit colour images; the image will be raised to 24-bit colour."
         u" Do you want to continue?"},
    {26, u"This format does not store the image's colour depth; the image will be converted to a depth it stores."},
    {27, u"This format stores grey levels; the image will be raised to 256 grey levels. Do you want to continue?"},
    {28, u"This format stores grey levels only; the image will be converted."},
    {29, u"This format stores black and white only; the image will be dithered to black and white."
         u" Do you want to continue?"},
    {30, u"This format stores black and white only; the image will be dithered to black and white."},
    {31, u"This format stores 16 colours only; the image will be dithered to 16 colours. Do you want to continue?"},
    {32, u"This format stores 16 colours only; the image will be dithered to 16 colours."},
    {33, u"This format stores 256 colours only; the image will be reduced to 256 colours. Do you want to continue?"},
    {34, u"The image will be reduced to 256 colours."},
    {35, u"This format stores grey levels only; the image will be turned grey. Do you want to continue?"},
    {36, u"This format stores grey levels only; the image will be turned grey."},
    {38, u"This format stores black-and-white images of 256 × 192 pixels; the image will be stretched to that size"
         u" and dithered to black and white."},
    {40, u"This format stores black-and-white images of 576 × 720 pixels; the image will be fitted to that size"
         u" and dithered to black and white."},
    {41, u" Its alpha channels will not be saved."},
    {42, u" Its transparency will not be saved."},
    {43, u" Do you want to continue?"},
    {44, u"The alpha channels of the image will not be saved."},
    {45, u"The transparency of the image will not be saved."},
    {48, u"The vector objects of the image will be converted to pixels."},
    {53, u" The image will be reduced to 8 bits per channel."},
    {54, u"This format does not store images of this size; the image will be resized. Do you want to continue?"},
    {55, u"This format does not store images of this size and colour depth; the image will be resized and"
         u" converted. Do you want to continue?"},
    // Layered saves: what a target version cannot hold.
    {65, u"The layer groups of the image will be saved as plain layers."},
    {66, u"The vector layers of the image will be converted to pixels."},
    {67, u" Its vector layers will be converted to pixels."},
    {68, u"Some layer groups of the image cannot be saved in this version and will be changed."},
    {69, u"Some layers of the image cannot be saved in this version and will be converted."},
    {70, u"Some layers and layer groups of the image cannot be saved in this version and will be converted."},
    {71, u"Some layers of the image will be saved in a form this version can read."},
    {72, u"Preparing the image..."},
    // JPEG chroma subsampling choices.
    {73, u"1x1 1x1 1x1 (4:4:4)"},
    {74, u"2x1 1x1 1x1 (4:2:2)"},
    {75, u"1x2 1x1 1x1 (4:4:0)"},
    {76, u"2x2 1x1 1x1 (4:2:0)"},
    {77, u"4x1 1x1 1x1 (4:1:1)"},
    {78, u"1x4 1x1 1x1"},
    {79, u"4x2 1x1 1x1"},
    {80, u"2x4 1x1 1x1"},
    {81, u"4x4 1x1 1x1"},
    {82, u"3x1 1x1 1x1"},
    {83, u"1x3 1x1 1x1"},
    {84, u"3x3 1x1 1x1"},
    {85, u"Standard"},
    {86, u"Progressive"},
    {87, u"Lossless"},
    // Native format versions.
    {88, u"Version 3"},
    {89, u"Version 4"},
    {90, u"Version 5"},
    {91, u"Version 6"},
    {92, u"Version 7"},
    {93, u"Version 8"},
    {94, u"Version 9"},
    {95, u"Version 10"},
    {96, u"Version 10 (compatible)"},
    {97, u"Version 12"},
    {98, u"The adjustment layers of the image will be applied to the layers below them."},
    {99, u"Version 13"},
    {100, u"Version 14"},
    {101, u"Version 15"},
    {102, u"The frame layers of the image cannot be saved in this version and will be saved as layer groups."},
};

// One format's filter line, found by the format's number in the same way as a string.
struct SFilter {
    UINT id;
    // A description, a bar, then patterns parted by semicolons. Rows 500 to 506 add a comma and a
    // .flt name after the patterns. Row 32765 ends with a second bar and row 32766 has none, so
    // code that splits the text must accept a missing bar.
    const WCHAR* text;
    // Handed out unchanged through the last argument of LoadQFFFilterString; nothing in the lookup
    // depends on it.
    bool plain;
};

// Descriptions and patterns of the formats; the two extra entries of the
// read list (32765 wildcard, 32766 all supported) close the table. Formats
// this library knows only by number carry a generic "Image Type" line.
constexpr SFilter kFilters[] = {
    {2, u"ZT Image|*.zt", false},
    {3, u"Bitmap|*.bmp", false},
    {5, u"Camera RAW|*.crw;*.cr2;*.nef;*.dng;*.orf;*.arw;*.raf;*.tif", false},
    {6, u"Image Type 6|*.it6", false},
    {7, u"Image Type 7|*.it7", false},
    {9, u"Image Type 9|*.it9", false},
    {10, u"Image Type 10|*.it10", false},
    {11, u"Image Type 11|*.it11", false},
    {12, u"Image Type 12|*.it12", false},
    {13, u"Image Type 13|*.it13", false},
    {14, u"Device Independent Bitmap|*.dib", false},
    {15, u"Image Type 15|*.it15", false},
    {16, u"Enhanced Metafile|*.emf", false},
    {17, u"Encapsulated PostScript|*.eps;*.ps", false},
    {18, u"FPX Image|*.fpx", false},
    {20, u"GIF|*.gif", false},
    {22, u"Interchange File|*.iff", false},
    {23, u"Image Type 23|*.it23", false},
    {25, u"JPEG 2000|*.jp2;*.j2k;*.jpc;*.jpx", false},
    {26, u"JPEG|*.jpg;*.jpeg;*.jfif;*.jpe", false},
    {27, u"Image Type 27|*.it27", false},
    {29, u"Interleaved Bitmap|*.lbm", false},
    {30, u"Image Type 30|*.it30", false},
    {32, u"MAC Image|*.mac", false},
    {33, u"Image Type 33|*.it33", false},
    {35, u"Portable Bitmap|*.pbm", false},
    {36, u"PCD Image|*.pcd", false},
    {37, u"PCX|*.pcx", false},
    {38, u"Image Type 38|*.it38", false},
    {39, u"Portable Greymap|*.pgm", false},
    {40, u"Image Type 40|*.it40", false},
    {41, u"Image Type 41|*.it41", false},
    {42, u"PNG|*.png", false},
    {43, u"Portable Pixmap|*.ppm", false},
    {44, u"Image Type 44|*.it44", false},
    {45, u"LUM Image|*.lum", false},
    {46, u"Image Type 46|*.it46", false},
    {47, u"Raw Data|*.raw", false},
    {48, u"RGB Image|*.rgb;*.sgi", false},
    {49, u"Run-Length Bitmap|*.rle", false},
    {50, u"Continuous Tone|*.sct;*.ct", false},
    {51, u"Image Type 51|*.it51", false},
    {52, u"TGA|*.tga", false},
    {53, u"TIFF|*.tif;*.tiff", false},
    {55, u"Image Type 55|*.it55", false},
    {56, u"Metafile|*.wmf", false},
    {57, u"WPG|*.wpg", false},
    {58, u"Image Type 58|*.it58", false},
    {59, u"Image Type 59|*.it59", false},
    {72, u"HDP|*.hdp;*.wdp;*.jxr", false},
    {74, u"UFO Image|*.ufo", false},
    {75, u"WebP|*.webp", false},
    {76, u"Multi-Picture|*.mpo", false},
    {77, u"JPEG Stereo|*.jps", false},
    {78, u"PNG Stereo|*.pns", false},
    {100, u"Image Type 100|*.it100", false},
    {500, u"Computer Graphics Metafile|*.cgm,CGM.flt", false},
    {501, u"Drawing Exchange|*.dxf,DXF.flt", false},
    {502, u"Presentation Graphics|*.pct,PCT.flt", false},
    {503, u"Vector Drawing|*.drw,DRW.flt", false},
    {504, u"Plotter File|*.hgl;*.plt,HPGL.flt", false},
    {505, u"Chart Graphics|*.gem,GEM.flt", false},
    {506, u"WPG Drawing|*.wpg,WPG.flt", false},
    {32765, u"All Files (*.*)|*.*|", false},
    {32766, u"All Supported Files", false},
};

// Works on either table because both row types have an id member; the array reference supplies the
// length, so a new row needs no count to be updated. The scan is linear and stops at the first
// match. The answer points into the constant table, or is null for an unknown number, which
// callers must test before use.
template <class T, size_t N>
const T* Find(const T (&table)[N], UINT id) {
    auto it = std::find_if(std::begin(table), std::end(table), [id](const T& e) { return e.id == id; });
    return it == std::end(table) ? nullptr : it;
}

// Bounded copy cut at a whole character; answers the characters written.
int CopyText(const WCHAR* text, WCHAR* buffer, int capacity) {
    // Without room for even the terminator nothing is written, so the caller's buffer may still
    // hold its earlier content. A null buffer cannot be used to ask for the needed length, as the
    // answer is just 0.
    if (!buffer || capacity <= 0) return 0;
    // A null text is treated as an empty one, which is how an unknown number turns into an empty
    // string.
    size_t length = text ? wcslen16(text) : 0;
    // One place is kept for the terminator. "Unknown file format" has 19 characters; with a
    // capacity of 5, fit is 4, the buffer receives "Unkn" and its terminator, and the answer is 4.
    size_t fit = std::min(length, size_t(capacity - 1));
    // Never leave the high half of a surrogate pair at the end.
    if (fit < length && fit > 0 && text[fit - 1] >= 0xD800 && text[fit - 1] <= 0xDBFF) --fit;
    // With nothing to copy, text may be null, and memcpy must not be given a null pointer.
    if (fit) std::memcpy(buffer, text, fit * sizeof(WCHAR));
    buffer[fit] = u'\0';
    // The terminator is not counted. An answer of capacity - 1 may mean that the text just fitted
    // or that it was cut, so the two cannot be told apart from the number.
    return int(fit);
}

}  // namespace

// An unknown number is not reported as an error: the buffer becomes an empty string and the answer
// is 0. The same 0 comes back for an unusable buffer, which is then left unwritten.
int LoadQFFString(UINT id, WCHAR* buffer, int capacity) {
    const SEntry* entry = Find(kStrings, id);
    return CopyText(entry ? entry->text : nullptr, buffer, capacity);
}

// Gives the filter line whole, with its bars and patterns; LoadQFFFormatDesc is the one that takes
// only the description.
int LoadQFFFilterString(UINT id, WCHAR* buffer, int capacity, bool* plain) {
    const SFilter* filter = Find(kFilters, id);
    // Set before the copy and independent of it, so a caller may pass a null buffer to learn the
    // flag alone. An unknown number gives false.
    if (plain) *plain = filter && filter->plain;
    return CopyText(filter ? filter->text : nullptr, buffer, capacity);
}

CErrorAutoThrow LoadQFFFormatDesc(SFormatDesc* desc, const SEncodeParms* parms) {
    // The size fields are compared with the sizes this library expects before other fields are
    // used, so callers must fill in both. The null tests come first because the size tests read
    // through the pointers.
    if (!desc || !parms || desc->size != SFormatDesc::kSize || parms->size != SEncodeParms::kSize)
        return CErrorAutoThrow(QERR::InvalidArgument);
    const SFilter* filter = Find(kFilters, parms->formatId);
    // Unlike the two loaders, an unknown format is an error here, and the caller's description is
    // left unchanged.
    if (!filter) return CErrorAutoThrow(QERR::InvalidArgument);
    // The description is what stands before the first bar: "JPEG|*.jpg;*.jpeg;*.jfif;*.jpe" gives
    // length 4 and "JPEG". A line without a bar, such as "All Supported Files", is taken whole.
    const WCHAR* bar = wcschr16(filter->text, u'|');
    size_t length = bar ? size_t(bar - filter->text) : wcslen16(filter->text);
    // The table text has no terminator at the bar and cannot be modified, so the part is copied
    // here and terminated before CopyText, which measures its input up to a terminator.
    WCHAR description[SFormatDesc::kTextCapacity];
    // The local array has a fixed size, so a longer description is cut to leave room for its
    // terminator.
    size_t fit = std::min(length, size_t(SFormatDesc::kTextCapacity - 1));
    std::memcpy(description, filter->text, fit * sizeof(WCHAR));
    description[fit] = u'\0';
    CopyText(description, desc->text, SFormatDesc::kTextCapacity);
    return CErrorAutoThrow();
}
