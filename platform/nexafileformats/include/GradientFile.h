// Gradient files: reading one into a request's records, writing a request's
// records as one, and giving back what a request holds.
//
// The file, little-endian, nothing after the last gradient:
//   "QGRD", u16 version 1, u16 gradient count, then per gradient:
//     u16 name length (0 to 255), the name in UTF-16 without terminator,
//     u16 colour-stop count, the 12-byte SGradientColorStop entries,
//     u16 transparency-stop count, the 6-byte SGradientTransparencyStop entries.
// A colour stop of a kind other than 0, 1 or 2 breaks its gradient.
#pragma once
#include "GradientRecords.h"
#include "NexaErrorCodes.h"

// Reads the file of the request's file object into a new record block.
// 103 for another signature or version; 340 when the file ends or breaks
// after at least one whole gradient (those are kept, the count says how
// many); 216 when it breaks before; the file object's codes pass through.
// On any answer but 0 and 340 the request holds no records.
CErrorAutoThrow DecodeGRD(SGradientRequest* request);
// Writes the request's records to the file of its file object. A file on
// disk is replaced through a temporary file, so a failed write leaves the
// old one; a read-only target gives 1302 before anything is written.
// 101 for a request of another size or without a file object, 102 for a
// block that cannot be locked, 216 for a stop count its block cannot hold.
CErrorAutoThrow EncodeGRD(SGradientRequest* request);
// Releases the record block and every stop block of its records, and
// empties the request's references and count. A null request is ignored.
CErrorAutoThrow FreeGradientRequest(SGradientRequest* request);
