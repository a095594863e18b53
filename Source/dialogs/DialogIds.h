// Template, control and string IDs of the module's dialogs.
#pragma once
#include "windows.h"

namespace dlgid {

// Save-option templates.
constexpr UINT kZT = 30770, kBmp = 21114, kCompressionOnly = 21100, kMetafile = 21118, kEPS = 21102, kFPX = 21116,
               kGIF = 21108, kHDP = 21462, kJP2 = 21125, kJPG = 21109, kMAC = 21106, kPCX = 21113, kPNG = 21107,
               kLUM = 21105, kPXM = 21101, kRAW = 21115, kRLE = 21111, kSCT = 21103, kTGA = 21104, kTIF = 21110,
               kWPG = 21112;
// Open-side and naming templates.
constexpr UINT kRawOptions = 21120, kReplaceFont = 21128, kDropFile = 21460, kFileNameEditor = 21119;

// Buttons every save-option template shares.
constexpr UINT kHelpButton = 21238, kExtraButton = 21200;
// Help contexts are this base plus the template ID.
constexpr DWORD kHelpContextBase = 0x20000;

// Controls of the quality, combo and profile dialogs.
constexpr UINT kQualityEdit = 21212, kQualitySlider = 21211;
// A control ID has to be unique only within its own template, so numbers recur from dialog to
// dialog: kFPXNoCompression and kRAWColorOrder are both 21205.
constexpr UINT kFPXCompression = 21204, kFPXNoCompression = 21205;
constexpr UINT kHDPVariant = 21302, kHDPVariant2 = 21303, kHDPQualityEdit = 21304, kHDPSlider = 21305;
constexpr UINT kHDPQualityExtras[] = {21306, 21307, 21308};
constexpr UINT kJP2CodeStream = 21272, kJP2Variant = 21266, kJP2Variant2 = 21267, kJP2Method = 21268,
               kJP2Method2 = 21269, kJP2QualityEdit = 21271, kJP2SizeEdit = 21270, kJP2Slider = 21273;
constexpr UINT kJP2QualityExtras[] = {21274, 21275};
constexpr UINT kJPGSubsampling = 21276, kJPGEncoding = 21250, kJPGEmbedProfile = 21299, kJPGExif = 21293,
               kJPGProfileName = 21300;
// 21203 is also kRAWInterleave and kTIFCompression, so use the constant of the dialog at hand even
// where another has the same value.
constexpr UINT kLUMCompression = 21203, kLUMVersion = 21294, kLUMEmbedProfile = 21296, kLUMProfileName = 21295;
constexpr UINT kRAWHeaderSize = 21202, kRAWInvert = 21201, kRAWInterleave = 21203, kRAWColorOrder = 21205;
constexpr UINT kTIFCompression = 21203, kTIFColorModel = 21207, kTIFCmyk = 21208, kTIFEmbedProfile = 21297,
               kTIFProfileName = 21298;

// Raw-data open options.
constexpr UINT kRawHeader = 21232, kRawWidth = 21230, kRawHeight = 21231, kRawPlanes = 1003, kRawInterleave = 1007,
               kRawColorOrder = 1009, kRawInvert = 21236, kRawHelp = 21241;

// Missing-font dialog.
constexpr UINT kFontIcon = 21285, kFontMissingName = 21280, kFontSample = 21281, kFontCombo = 21284,
               kFontUseForAll = 21279;
constexpr UINT kStrNoFontChosen = 21429;

// File-name template editor.
constexpr UINT kAvailableList = 21251, kTemplateList = 21252, kAddButton = 21224, kRemoveButton = 21225,
               kUpButton = 21245, kDownButton = 21246, kTextEdit = 21228, kTextLabel = 21255, kCounterEdit = 21223,
               kCounterLabel = 21227, kDateCombo = 21257, kDateLabel = 21253, kTimeCombo = 21256, kTimeLabel = 21254,
               kCaseCombo = 21258, kCaseLabel = 21259, kDashCheck = 21508, kTemplateStatic = 21248,
               kPreviewStatic = 21249, kEditorHelp = 57670;
// The template editor loads these two while the NexaXUI module's resources are current, not those
// of the module that holds its texts.
constexpr UINT kUpImage = 27001, kDownImage = 27002;
// The preview passes this text on as a document path, so a folder or an extension in it is cut off
// before it shows.
constexpr UINT kStrPreviewDocument = 21415;

// File-name vocabulary.
constexpr UINT kStrTextToken = 21403, kStrCounter = 21400, kStrDate = 21401, kStrTime = 21402, kStrDocName = 21414;
// The formatter pairs these by position with token kinds, and the first two cross: 21509 is kind 6
// and 21510 is kind 5. FileNmFmt.cpp spells the numbers out itself, so a change here has to be
// made there too.
constexpr UINT kStrNamed1 = 21509, kStrNamed2 = 21510, kStrNamed3 = 21511, kStrNamed4 = 21512;
constexpr UINT kStrAM = 21436, kStrPM = 21442;
// Each string is one delimited list, and the position of an entry decides its meaning: the
// formatter reads up to four case, ten date and four time entries and picks the output form by
// index. A translation must therefore keep the order.
constexpr UINT kStrCaseOptions = 21433, kStrDateOptions = 21434, kStrTimeOptions = 21435;

}  // namespace dlgid
