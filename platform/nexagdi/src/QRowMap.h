// One pass from an image into a same-sized one made for it: each source row
// is read once, handed with its target row to the step, and released; the
// status is advanced a row at a time and can cancel.
#pragma once
#include "QRowIterator.h"
#include "QStatusControl.h"

template <class Step>
CErrorAutoThrow QMapRows(CStatusControl* status, const CRowIterator& input, CRowIterator& made, Step step) {
    if (status) status->SetProgressRange(input.GetHeight());
    for (LONG y = 0; y < input.GetHeight(); ++y) {
        const BYTE* src = nullptr;
        BYTE* dst = nullptr;
        CErrorAutoThrow rs = input.GetRow(src, y);
        if (rs.IsError()) return rs;
        made.GetRow(dst, y).Take();
        step(src, dst);
        input.ReleaseRow(y);
        if (status && status->SetProgress(y + 1)) return QERR::Cancelled;
    }
    return QERR::Success;
}
