// One run of the save preparation: the caller's inputs, the questions the
// target's rule asks (with the asked mark that silences the closing
// question), and the working image each conversion step replaces. Steps and
// No answers raise their code, so a rule reads as its list of steps.
#pragma once
#include <cstddef>
#include "EncodeParms.h"
#include "ImageFitting.h"
#include "QRowIterator.h"
#include "QStatusControl.h"

class CFileFormat;
class vcFileFmtAppHook;
struct SColorSpecRGB;

namespace nexa::prepare {

// Question parts the rules share.
namespace question {
inline constexpr unsigned kMerge = 20;
inline constexpr unsigned kTo16Colours = 22;
inline constexpr unsigned kTo256Colours = 24;
inline constexpr unsigned kDepth = 26;
inline constexpr unsigned kToGreyLevels = 28;
inline constexpr unsigned kBlackAndWhite = 30;
inline constexpr unsigned kDither16 = 32;
inline constexpr unsigned kReduce256 = 34;
inline constexpr unsigned kTurnGrey = 36;
inline constexpr unsigned kStretchRle = 38;
inline constexpr unsigned kFitMac = 40;
inline constexpr unsigned kAlphasLost = 41;
inline constexpr unsigned kTransparencyLost = 42;
inline constexpr unsigned kContinue = 43;
inline constexpr unsigned kAlphaChannelsLost = 44;
inline constexpr unsigned kTransparencyNotSaved = 45;
inline constexpr unsigned kVectorsToPixels = 48;
inline constexpr unsigned kReduceTo8Bits = 53;
}  // namespace question

// Whether the closing question follows the rule.
enum class EPrepEnd { Closing, Ends };

struct SPrepInputs {
    bool ask;
    bool merging;
    SDimension size;
    unsigned short bits;
    bool grey;
    SEncodeParms& parms;
    const CRowIterator& source;
    unsigned long alphas;
    CStatusControl* status;
    bool featureFlag;
    bool rasterFlag;
};

class CPrepRun final {
public:
    CPrepRun(CFileFormat& list, const SColorSpecRGB& greyWeights, const SPrepInputs& in);

    const SPrepInputs& In() const { return m_in; }
    unsigned Bits() const { return m_in.bits; }
    bool Grey() const { return m_in.grey; }
    bool Merging() const { return m_in.merging; }
    bool Ask() const { return m_in.ask; }
    unsigned long Alphas() const { return m_in.alphas; }
    SEncodeParms& Parms() const { return m_in.parms; }
    LONG Width() const { return m_in.size.width; }
    LONG Height() const { return m_in.size.height; }
    // A source of 16 bits a channel (pixel formats 10 to 13).
    bool Sixteen() const { return m_sixteen; }
    EQPixelFormat SourceFormat() const { return m_in.source.GetPixelFormat(); }

    // The question parts that depend on the image: 41 when alphas is above
    // 0, else none; 53 for a 16-bit source, else `otherwise`.
    unsigned AlphaPart() const { return m_in.alphas > 0 ? question::kAlphasLost : 0; }
    unsigned SixteenOr(unsigned otherwise) const { return m_sixteen ? question::kReduceTo8Bits : otherwise; }

    // A question when ask is set; No raises 100.
    void Asks(unsigned first, unsigned second = 0, unsigned third = 0);
    // The same, marked: the closing question does not follow.
    void AsksMarked(unsigned first, unsigned second = 0, unsigned third = 0);
    // The closing question, unless a marked question was asked.
    void Closing();
    // The closing question now, and the rule ends.
    EPrepEnd ClosingNow() {
        Closing();
        return EPrepEnd::Ends;
    }
    // The merge, then the alphas, question of the layered roads (no question
    // when neither applies): 20, a, then 53 or 43; or 44, 53 or none, 43.
    // Answers whether one was due.
    bool AsksMergeOrAlphas(bool marked, bool mergeAsked);
    // The transparency form of the same: 20, 42 when alphas > 0, then 53 or
    // 43; or, for alphas above 1, 45, 53 or none, 43.
    bool AsksMergeOrTransparency(bool marked);

    // Conversion steps on the working image.
    void ReduceTo8();
    void ReduceTo8IfSixteen() {
        if (m_sixteen) ReduceTo8();
    }
    void ReduceTo256();
    void Raise(int bits);
    void DitherTo1Bit();
    void DitherTo16Colours();
    void MakeGrey();
    void Resize(UINT width, UINT height);
    void PadForMac();
    // Raised to 8 bits with the source's palette, then the library's grey form.
    void RaiseToGreyLevels();
    void GreyToRgbFromHighBytes();
    // Starts the working image again from the source.
    void RestartFromSource();
    const CRowIterator& Work() const { return m_work; }

    // The prepared image into `result` when a step made one.
    void Deliver(CRowIterator& result) const;

private:
    template <class Step>
    void Apply(Step step);

    CFileFormat& m_list;
    const SColorSpecRGB& m_greyWeights;
    SPrepInputs m_in;
    bool m_sixteen;
    bool m_asked = false;
    bool m_converted = false;
    CRowIteratorBands m_work;
};

// True when a table keyed by an enumeration holds each value once, in order,
// from 0 up to `last`.
template <class Key, class Row, size_t N>
constexpr bool KeyedInOrder(const Row (&table)[N], Key last) {
    for (size_t i = 0; i < N; ++i)
        if (size_t(table[i].first) != i) return false;
    return size_t(last) + 1 == N;
}

// Stored save settings into the options a rule needs (before the rule).
void FillInSettings(CPrepRun& run, vcFileFmtAppHook* hook);
// The target format's rule.
EPrepEnd RunRule(CPrepRun& run);

}  // namespace nexa::prepare
