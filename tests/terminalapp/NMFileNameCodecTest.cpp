/*
 * Checks that file names survive the way from bytes to QString and back once NMFileNameCodec is
 * installed, even when the bytes are no valid UTF-8. The parameterised test compares the bytes in
 * memory, and the last test opens a real file by such a name.
 */
#include <fstream>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include "NMFileNameCodec.h"

namespace
{
struct CodecCase
{
    const char* label;
    QByteArray bytes;
    bool utf8; // valid UTF-8: read as Qt's own codec reads it
};

class NMFileNameCodecCases : public ::testing::TestWithParam<CodecCase>
{
protected:
    // Has to run before the tests call decodeName, whose result depends on it.
    static void SetUpTestSuite() { NMFileNameCodec::install(); }
};

TEST_P(NMFileNameCodecCases, EveryByteStringComesBackAsItWas)
{
    const CodecCase& c = GetParam();
    const QString text = QFile::decodeName(c.bytes);
    EXPECT_EQ(QFile::encodeName(text), c.bytes);
    if (c.utf8)
    {
        EXPECT_EQ(text, QString::fromUtf8(c.bytes));
    }
    else
    {
        // A replacement character could stand for different bytes, so the way back would not be
        // exact.
        EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, NMFileNameCodecCases,
    ::testing::Values(CodecCase{"ascii", QByteArray("/data/m.ovm"), true},
                      CodecCase{"umlaut", QByteArray("/data/m\xc3\xa4.ovm"), true},
                      CodecCase{"fourBytes", QByteArray("/d/\xf0\x9f\x8c\x8a.ovm"), true},
                      CodecCase{"byteFF", QByteArray("/data/m\xff.ovm"), false},
                      CodecCase{"latin1", QByteArray("/data/m\xe4.ovm"), false},
                      CodecCase{"cutSequence", QByteArray("/d/\xe2\x82"), false},
                      CodecCase{"overlongSlash", QByteArray("/d/\xc0\xaf"), false},
                      CodecCase{"encodedSurrogate", QByteArray("/d/\xed\xa0\x80"), false},
                      CodecCase{"beyondUnicode", QByteArray("/d/\xf4\x90\x80\x80"), false}),
    [](const ::testing::TestParamInfo<CodecCase>& info) { return std::string(info.param.label); });

TEST_F(NMFileNameCodecCases, AFileNamedWithoutUtf8OpensThroughQt)
{
    QTemporaryDir dir;
    const QByteArray name = QFile::encodeName(dir.path()) + QByteArray("/m\xff.ovm");
    // The stream takes the bytes without Qt, so the name on disk does not depend on the codec. The
    // temporary stream closes at the end of the statement, before Qt reads the file.
    std::ofstream(name.toStdString()) << "x";
    QFile file(QFile::decodeName(name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.errorString().toStdString();
    EXPECT_EQ(file.readAll(), QByteArray("x"));
}
} // namespace
