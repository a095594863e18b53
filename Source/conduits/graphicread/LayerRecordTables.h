// The data tables the layer reader fills host records from: the interface
// each layer kind's object answers, the adjustment settings of adjustment
// kinds 1 to 9, and the layer-style map.
#pragma once
#include "AdjustmentSettings.h"
#include "ConduitRasterRecords.h"
#include "QLiveStyle.h"
#include "guiddef.h"

namespace graphicread {

// The interface a layer kind's object must answer, or null for none.
const IID* KindInterfaceOf(uint32_t kind) noexcept;
// Adjustment kinds 1 to 9: a zeroed record filled from the layer record.
void FillAdjustmentSettings(const SLayerData& layer, SAdjustmentSettings& settings) noexcept;
// Its inverse for the writer: the settings' areas of their kind into the
// record from byte 1384, each flag as one byte; the kind field is the caller's.
void WriteAdjustmentSettings(const SAdjustmentSettings& settings, uint32_t adjustKind, SLayerData& layer) noexcept;
// Whether the record carries styles at all (its u32 at byte 2928).
bool HasLayerStyles(const SLayerData& layer) noexcept;
// The style record filled from the layer record's style block.
void FillLiveStyle(const SLayerData& layer, SQGLLiveStyleData& style) noexcept;
// The record's style block (cleared first) filled from a style record.
void WriteLiveStyle(const SQGLLiveStyleData& style, SLayerData& layer) noexcept;

}  // namespace graphicread
