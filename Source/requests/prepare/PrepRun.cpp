// The steps a preparation rule is made of: its questions and the conversion
// steps on the working image.
#include "requests/prepare/PrepRun.h"
#include "FileFormat.h"
#include "NexaGDI.h"
#include "requests/prepare/Conversions.h"

namespace nexa::prepare {

// Carries one image through the questions and conversions of a rule. Questions reach the format
// list only when ask is set, and a marked one makes Closing stay silent. Conversions go through
// Apply, which gives the working image to a step and replaces it with the output, so steps build
// on each other and their order matters. The source and its recorded depth stay as they were. A
// refused question or failed step throws and ends the rule, and Deliver hands over an image only
// after a conversion.
CPrepRun::CPrepRun(CFileFormat& list, const SColorSpecRGB& greyWeights, const SPrepInputs& in)
    : m_list(list), m_greyWeights(greyWeights), m_in(in), m_sixteen(CQPixelFormat(in.source.GetPixelFormat()).Is16bit()),
      m_work(in.source) {}

void CPrepRun::Asks(unsigned first, unsigned second, unsigned third) {
    if (m_in.ask) m_list.AskQuestion(first, second, third).ThrowIfError();
}

void CPrepRun::AsksMarked(unsigned first, unsigned second, unsigned third) {
    Asks(first, second, third);
    // Set after the question has returned, so one that throws leaves no mark.
    if (m_in.ask) m_asked = true;
}

void CPrepRun::Closing() {
    if (!m_in.ask || m_asked) return;
    // Merging takes precedence: with two alphas it asks 20, 41, 43, and the 44 question is not
    // added.
    if (m_in.merging)
        Asks(question::kMerge, AlphaPart(), question::kContinue);
    else if (m_in.alphas > 0)
        Asks(question::kAlphaChannelsLost, question::kContinue);
}

// The answer says whether a question was due, not whether it was shown: with ask off it is still
// true when merging or alphas apply. A 16-bit source with two alphas asks 20, 41, 53 when merging,
// else 44, 53, 43.
bool CPrepRun::AsksMergeOrAlphas(bool marked, bool mergeAsked) {
    auto ask = [&](unsigned a, unsigned b, unsigned c) { marked ? AsksMarked(a, b, c) : Asks(a, b, c); };
    if (mergeAsked)
        ask(question::kMerge, AlphaPart(), SixteenOr(question::kContinue));
    else if (m_in.alphas > 0)
        ask(question::kAlphaChannelsLost, SixteenOr(0), question::kContinue);
    else
        return false;
    return true;
}

// One alpha without merging returns false, because the 45 question starts at two.
bool CPrepRun::AsksMergeOrTransparency(bool marked) {
    auto ask = [&](unsigned a, unsigned b, unsigned c) { marked ? AsksMarked(a, b, c) : Asks(a, b, c); };
    if (m_in.merging)
        ask(question::kMerge, m_in.alphas > 0 ? question::kTransparencyLost : 0, SixteenOr(question::kContinue));
    else if (m_in.alphas > 1)
        ask(question::kTransparencyNotSaved, SixteenOr(0), question::kContinue);
    else
        return false;
    return true;
}

template <class Step>
void CPrepRun::Apply(Step step) {
    CRowIteratorBands output;
    step(static_cast<const CRowIterator&>(m_work), static_cast<CRowIterator&>(output)).ThrowIfError();
    // A step that attaches no output has changed nothing, so the working image and the converted
    // flag keep their state.
    if (!output.IsAttached()) return;
    m_work = output;
    m_converted = true;
}

void CPrepRun::ReduceTo8() {
    Apply([](const CRowIterator& in, CRowIterator& out) { return ReduceTo8BitsPerChannel(in, out); });
}

void CPrepRun::ReduceTo256() {
    Apply([&](const CRowIterator& in, CRowIterator& out) { return ReduceTo256Colours(m_in.status, in, out); });
}

void CPrepRun::Raise(int bits) {
    Apply([&](const CRowIterator& in, CRowIterator& out) { return RaiseDepth(m_in.status, in, out, bits); });
}

void CPrepRun::DitherTo1Bit() {
    // The qualifier is needed: inside the class the plain name finds this member and not the free
    // function.
    Apply([&](const CRowIterator& in, CRowIterator& out) { return prepare::DitherTo1Bit(m_in.status, in, out); });
}

void CPrepRun::DitherTo16Colours() {
    Apply([&](const CRowIterator& in, CRowIterator& out) { return prepare::DitherTo16Colours(m_in.status, in, out); });
}

void CPrepRun::MakeGrey() {
    Apply([&](const CRowIterator& in, CRowIterator& out) { return prepare::MakeGrey(in, out, m_greyWeights); });
}

void CPrepRun::Resize(UINT width, UINT height) {
    Apply([&](const CRowIterator& in, CRowIterator& out) { return ResizeTo(m_in.status, in, out, width, height); });
}

void CPrepRun::PadForMac() {
    Apply([](const CRowIterator& in, CRowIterator& out) { return prepare::PadForMac(in, out); });
}

void CPrepRun::GreyToRgbFromHighBytes() {
    Apply([](const CRowIterator& in, CRowIterator& out) { return prepare::GreyToRgbFromHighBytes(in, out); });
}

void CPrepRun::RaiseToGreyLevels() {
    Raise(8);
    // Without a conversion the working image is still the source, so it returns before a palette
    // is set on it.
    if (!m_converted) return;
    if (const int count = m_in.source.GetPaletteCount(); count > 0 && m_in.source.GetPalette())
        m_work.SetPalette(m_in.source.GetPalette(), count).ThrowIfError();
    GreyScaleToQiroGreyScale(m_work).ThrowIfError();
}

// The asked mark is kept, so a restart does not bring the closing question back.
void CPrepRun::RestartFromSource() {
    m_work = m_in.source;
    m_converted = false;
}

void CPrepRun::Deliver(CRowIterator& result) const {
    if (m_converted) result = m_work;
}

}  // namespace nexa::prepare
