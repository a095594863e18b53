// The per-format decode and encode options kept in the host's profile.
#pragma once
#include <cstdint>
#include "NexaErrorCodes.h"
#include "afxstr.h"

class vcFileFmtAppHook;
struct SEncodeParms;

// One option that a format may keep in the profile.
enum EFormatSettingKind : int32_t {
    eSettingDepth = 0,
    eSettingColorOrder,
    eSettingCompressionFactor,
    eSettingCompressionMath,
    eSettingCompression,
    eSettingHeader,
    eSettingHeaderSize,
    eSettingInterlace,
    eSettingInterleave,
    eSettingInvert,
    eSettingImageSize,
    eSettingMonochrome,
    eSettingOptimizeSize,
    eSettingPlanes,
    eSettingPreview,
    eSettingPrompt,
    eSettingReqFitsFilter,
    eSettingReqFitsCValue,
    eSettingImageHeight,
    eSettingImageWidth,
    eSettingVariant,
    eSettingVersion,
    eSettingPageSizeX1,
    eSettingPageSizeX2,
    eSettingPageSizeY1,
    eSettingPageSizeY2,
    eSettingResolution,
    eSettingAntialiasing,
    eSettingRenderTrans,
    eSettingImportVector,
    eSettingWriteVectorData,
    eSettingApplySmoothing,
    eSettingCodeStream,
    eSettingQualityMethod,
    eSettingCompressionSize,
    eSettingChromaSubSampling,
    eSettingEXIF,
    eSettingImageMode,
    eSettingAlphaChannel,
    eSettingRawCameraPrompt,
    eSettingRawCameraUseThumb,
    eSettingAutoRotate,
};

class CFormatSettingsStore final {
public:
    static constexpr int kKindCount = 42;
    static constexpr int kDecoding = 0;
    static constexpr int kEncoding = 1;
    typedef uint8_t Mask[kKindCount];

    // Fills the record with the stored options of the format (defaults where
    // the profile has none); the record keeps its shared array.
    CErrorAutoThrow Read(vcFileFmtAppHook* hook, int direction, uint32_t formatId, SEncodeParms* parms,
                         const WCHAR* base);
    // Stores the options of the format that the record names.
    CErrorAutoThrow Write(vcFileFmtAppHook* hook, int direction, SEncodeParms* parms, const WCHAR* base);

    // Mask and defaults for a direction and format; the ID becomes the format
    // whose settings it reads (decoding EMF reads those of WMF).
    CErrorAutoThrow GetDefaults(int direction, uint32_t& formatId, Mask& mask, SEncodeParms* defaults) const;
    CErrorAutoThrow SetSection(int direction, const WCHAR* base, uint32_t formatId);
    static CString GetFormatSectionName(uint32_t formatId);
    static CErrorAutoThrow GetValueName(int kind, CString& name);

    CErrorAutoThrow ReadInt(vcFileFmtAppHook* hook, int kind, SEncodeParms* parms, const SEncodeParms& defaults);
    CErrorAutoThrow ReadFloat(vcFileFmtAppHook* hook, int kind, SEncodeParms* parms, const SEncodeParms& defaults);
    CErrorAutoThrow WriteInt(vcFileFmtAppHook* hook, int kind, const SEncodeParms* parms);
    CErrorAutoThrow WriteFloat(vcFileFmtAppHook* hook, int kind, const SEncodeParms* parms);
    CErrorAutoThrow ReadAll(vcFileFmtAppHook* hook, const Mask& mask, SEncodeParms* parms,
                            const SEncodeParms& defaults);
    CErrorAutoThrow WriteAll(vcFileFmtAppHook* hook, const Mask& mask, const SEncodeParms* parms);

    const CString& GetSection() const { return m_section; }
    uint32_t GetFormat() const { return m_formatId; }

private:
    uint32_t m_formatId = 0;
    CString m_section;
};
