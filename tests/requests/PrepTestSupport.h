// What the save-preparation tests share: a write list with every
// codec format registered and its protected steps reachable, a user who
// records each question and answers No to a chosen one, and small images of
// each depth with varied pixels.
#pragma once
#include <gtest/gtest.h>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>
#include "DispatchDoubles.h"
#include "FileFormat.h"
#include "HostAppHook.h"
#include "QFFStrings.h"
#include "QRowIterator.h"
#include "afxdriver.h"

namespace preptest {

class CPrepList final : public CFileFormat {
public:
    using CFileFormat::AdjustDIB;
    using CFileFormat::AdjustDIBBitDepth;
    using CFileFormat::AdjustDIBSize;
    using CFileFormat::AskUser;
    using CFileFormat::DecreaseColorsTo256;
    using CFileFormat::DecreaseTo8BPC;
    using CFileFormat::DetermineDIBBitDepthChanges;
    using CFileFormat::DetermineDIBSizeChanges;
    using CFileFormat::PrepExternalFormat;
    using CFileFormat::SetDIBPixelMetrics;

    void Add(uint32_t id, FFMT_TYPE type, const char16_t* handle = nullptr) {
        const std::string digits = std::to_string(id);
        const std::u16string extension = u".f" + std::u16string(digits.begin(), digits.end());
        ASSERT_EQ(AddFormat(EQiroFileFormats(id), type, FFMT_SUPPORT_BOTH, false, false, u"Test format", u"",
                            extension.c_str(), u"", handle, false)
                      .Take(),
                  0);
    }
};

// The user at the question box.
class CQuestionRecorder final : public IDialogDriver {
public:
    explicit CQuestionRecorder(int noAt = 0) : m_noAt(noAt), m_scope(this) {}
    bool Step(CDialogSession&) override { return false; }
    int AnswerMessageBox(const AfxMessageBoxRecord& box) override {
        questions.push_back(box.text);
        flags.push_back(box.flags);
        return int(questions.size()) == m_noAt ? IDNO : IDYES;
    }
    std::vector<std::u16string> questions;
    std::vector<UINT> flags;

private:
    int m_noAt;
    CDialogDriverScope m_scope;
};

// The text a question of these string IDs shows (zeros are left out).
inline std::u16string QuestionText(std::initializer_list<unsigned> ids) {
    std::u16string text;
    for (unsigned id : ids) {
        if (!id) continue;
        WCHAR part[256] = {};
        LoadQFFString(id, part, 255);
        text += part;
    }
    return text;
}

inline std::vector<std::u16string> QuestionTexts(const std::vector<std::vector<unsigned>>& triples) {
    std::vector<std::u16string> texts;
    for (const auto& ids : triples) {
        std::u16string text;
        for (unsigned id : ids) text += QuestionText({id});
        texts.push_back(text);
    }
    return texts;
}

// An image of the format with pixels that vary over rows and columns; an
// indexed one has a palette of colours, not of greys.
inline CRowIteratorBands MakeImage(EQPixelFormat format, LONG width = 8, LONG height = 6) {
    CRowIteratorBands image;
    RGBQUAD palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 7), 0};
    EXPECT_EQ(image.Create(width, height, format, nullptr, reinterpret_cast<const BYTE*>(palette)).Take(), 0);
    for (LONG y = 0; y < height; ++y) {
        BYTE* row = nullptr;
        EXPECT_EQ(image.GetRow(row, y).Take(), 0);
        for (size_t i = 0; i < image.GetBytesPerRow(); ++i) row[i] = BYTE(i * 37 + size_t(y) * 91 + 5);
        image.ReleaseRow(y);
    }
    return image;
}

// Every row of an image, to see that a step left it alone.
inline std::vector<BYTE> Pixels(const CRowIterator& image) {
    std::vector<BYTE> bytes;
    for (LONG y = 0; y < image.GetHeight(); ++y) {
        const BYTE* row = nullptr;
        if (image.GetRow(row, y).Take() != 0) return {};
        bytes.insert(bytes.end(), row, row + image.GetBytesPerRow());
        image.ReleaseRow(y);
    }
    return bytes;
}

// A write list with the codec's formats (2 to 78 and 100), an office
// filter format (520) and a plug-in format (1400).
class PrepFixture {
public:
    PrepFixture() {
        m_codec = new CRecordingCodec();
        m_codec->AddRef();
        EXPECT_EQ(list.InitializeList().Take(), 0);
        EXPECT_EQ(list.Initialize(&hook, m_codec).Take(), 0);
        for (uint32_t id = 2; id <= 78; ++id) list.Add(id, FFMT_TYPE_STANDARD);
        list.Add(100, FFMT_TYPE_STANDARD);
        list.Add(520, FFMT_TYPE_MSI_FILTER);
        list.Add(1400, FFMT_TYPE_EXTERNAL, u"Test.Plugin");
        AfxGetDialogJournal().Clear();
    }
    ~PrepFixture() {
        list.Reset();
        m_codec->Release();
    }

    CRecordingAppHook hook;
    CPrepList list;

private:
    CRecordingCodec* m_codec = nullptr;
};

}  // namespace preptest
