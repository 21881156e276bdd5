/*
 * Checks which colours a syntax highlighter gives the characters of a line for several expression
 * types. A text goes into a text edit that the highlighter is attached to, the formats left in the
 * block's layout are read back, and each foreground colour becomes one letter, so an expected
 * result is a string as long as the text. The parameterised cases and the single tests share this
 * path; the latter also look at the patterns, the dark colours and the handling of lines.
 */
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include <gtest/gtest.h>

#include "NMParamHighlighter.h"

using Type = NMParamHighlighter::NMParamExpressionType;

/*! Colours one line of text in a text edit and reads back the formats of its block. */
class NMParamHighlighterTest : public ::testing::Test
{
protected:
    void SetUp() override { highlighter = new NMParamHighlighter(&edit); }

    /*! The block's colours, one letter per character: c component, p property, k keyword, i
     *  index and operator, n number, N normal, '.' the widget's own colour, ? anything else. */
    QString colours(const QString& text, Type type)
    {
        // The type has to be set first, because setPlainText runs the highlighter over the new
        // text at once.
        highlighter->setExpressionType(type);
        edit.setPlainText(text);
        return coloursOfBlock();
    }

    QString coloursOfBlock() const { return coloursOf(edit.document()->firstBlock()); }

    static QString coloursOf(const QTextBlock& block)
    {
        // The length of a block counts its paragraph separator, hence the minus one; an empty line
        // gives an empty string.
        QString out(block.length() - 1, QLatin1Char('.'));
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
        {
            // Without this check a format lacking a foreground would return the default black
            // brush and be read as 'N' instead of '.'.
            if (!range.format.hasProperty(QTextFormat::ForegroundBrush))
            {
                continue;
            }
            const QChar code = legend().value(range.format.foreground().color().rgba(), QLatin1Char('?'));
            // Range positions count from the start of the block, so they index the string
            // directly.
            for (int pos = range.start; pos < range.start + range.length; ++pos)
            {
                out[pos] = code;
            }
        }
        return out;
    }

    // Holds the colours used while dark mode is off; dark ones such as (255, 120, 255) are not in
    // it and would read back as '?'.
    static QMap<QRgb, QChar> legend()
    {
        return {{QColor(128, 0, 128).rgba(), 'c'}, {QColor(0, 128, 0).rgba(), 'p'}, {QColor(0, 0, 128).rgba(), 'k'},
                {QColor(200, 133, 0).rgba(), 'i'}, {QColor(128, 0, 0).rgba(), 'n'}, {QColor(0, 0, 0).rgba(), 'N'}};
    }

    // 0 selects the reference pattern, 1 the number pattern and any other value the operator
    // pattern, in the order of the arrays in the pattern test.
    const QRegularExpression& pattern(int which) const
    {
        return which == 0 ? highlighter->mRegEx : which == 1 ? highlighter->mRegExNum : highlighter->mRegExOp;
    }

    QTextEdit edit;
    NMParamHighlighter* highlighter = nullptr;
};

// The strings text and colours must have the same length, since the result has one letter per
// character.
struct HighlightCase
{
    Type type;
    const char* text;
    const char* colours;
};

// GoogleTest finds this overload by argument lookup and shows the type and text of a failing case
// instead of the raw bytes of the struct.
void PrintTo(const HighlightCase& c, std::ostream* os)
{
    *os << int(c.type) << ": " << c.text;
}

class NMHighlightCases : public NMParamHighlighterTest, public ::testing::WithParamInterface<HighlightCase>
{
};

TEST_P(NMHighlightCases, ColoursEachCharacterRange)
{
    const HighlightCase& c = GetParam();
    EXPECT_EQ(colours(QString::fromLatin1(c.text), c.type).toStdString(), c.colours);
}

// In "1.5e3" the number pattern cannot take the e without a sign, and there is no word boundary
// between 5 and e, so it falls back to "1.", which gives "nn...". In "img__col" the component
// stops before the first underscore because another follows. Function names match in either case,
// as SIN shows, while Math and math differ.
INSTANTIATE_TEST_SUITE_P(
    Texts, NMHighlightCases,
    ::testing::Values(
        // the reference: brackets and dollar signs keep the widget's colour
        HighlightCase{NMParamHighlighter::NM_PARM_EXP, "$[Reader:FileNames:1]$", "..ccccccipppppppppii.."},
        HighlightCase{NMParamHighlighter::NM_PARM_EXP, "$[Reader:FileNames:band 2]$", "..ccccccipppppppppiiiiiii.."},
        HighlightCase{NMParamHighlighter::NM_PARM_EXP, "$[Reader]$ Reader", "..cccccc...NNNNNN"},
        // the "__" notation belongs to map expressions and kernel scripts only
        HighlightCase{NMParamHighlighter::NM_PARM_EXP, "img__col", "........"},
        HighlightCase{NMParamHighlighter::NM_MATH_EXP, "img__col", "ccc..ppp"},
        HighlightCase{NMParamHighlighter::NM_SCRIPT_EXP, "img__col + 1", "ccc..ppp.i.n"},
        HighlightCase{NMParamHighlighter::NM_MATH_EXP, "sin(x) + 2.5e-3", "kkk.N..i.nnnnnn"},
        HighlightCase{NMParamHighlighter::NM_MATH_EXP, "SIN(x)", "kkk.N."},
        HighlightCase{NMParamHighlighter::NM_MATH_EXP, "numPix", "NNNNNN"},
        HighlightCase{NMParamHighlighter::NM_SCRIPT_EXP, "numPix", "kkkkkk"},
        HighlightCase{NMParamHighlighter::NM_JS_EXP, "Math.floor(x)", "cccc.ppppp.N."},
        HighlightCase{NMParamHighlighter::NM_JS_EXP, "math.floor(x)", "NNNN.ppppp.N."},
        HighlightCase{NMParamHighlighter::NM_JS_EXP, "return NaN", "kkkkkk.kkk"},
        HighlightCase{NMParamHighlighter::NM_SQLITE_EXP, "select * from parcels", "kkkkkk.i.kkkk.NNNNNNN"},
        HighlightCase{NMParamHighlighter::NM_SQLITE_EXP, "SELECT Sqrt(area)", "kkkkkk.kkkk.NNNN."},
        HighlightCase{NMParamHighlighter::NM_SQLITE_EXP, "$[Tab]$", "..ccc.."},
        // an exponent without sign: only the digit and the point are a number
        HighlightCase{NMParamHighlighter::NM_PARM_EXP, "1.5e3", "nn..."},
        HighlightCase{NMParamHighlighter::NM_PARM_EXP, "x >= 10", "N.ii.nn"}));

TEST_F(NMParamHighlighterTest, TheThreePatternsCompileAsWritten)
{
    // Alternatives are tried from left to right: the operator pattern has > before >=, so it finds
    // the two characters of >= one after the other.
    const char* const expected[] = {
        R"re(((?<open>\$\[)*(?(<open>)|\b)(?<comp>[a-zA-Z]+(?>[a-zA-Z0-9]|_(?!_))*)(?<sep1>(?(<open>):|(?>__)))*(?<prop>(?(<sep1>)\g<comp>))*(?<sep2>(?(<prop>)(?(<open>)):))*(?(<sep2>)((?<numidx>[0-9]+)(?:\]\$|\$\[)|(?<stridx>[^\r\n\$\[\]]*)))))re",
        R"re(\b(\d+(?<pt>\.)*(?(pt)\d)*(?<sn>e)*(?(sn)[+-]\d+))\b)re",
        R"re((\.\.\.|<|>|<=|>=|==|!=|===|!==|\+|-|\*|%|\*\*|--|<<|>>|>>>|&|\||\^|!|~|&&|\|\||\?|\:|=|\+=|-=|\*=|%=|\*\*=|<<=|>>=|>>>=|&=|\|=|\^=|=>|\/=|\/))re"};
    const int lengths[] = {231, 52, 142};
    for (int which = 0; which < 3; ++which)
    {
        EXPECT_TRUE(pattern(which).isValid()) << which << ": " << pattern(which).errorString().toStdString();
        EXPECT_EQ(pattern(which).pattern().toStdString(), expected[which]);
        EXPECT_EQ(pattern(which).pattern().length(), lengths[which]);
        // With no options set, the case rules seen in the colour cases cannot come from the
        // patterns.
        EXPECT_EQ(pattern(which).patternOptions(), QRegularExpression::NoPatternOption);
    }
    // The group numidx needs "]$" or "$[" right after the digits; an index such as "band 2" is
    // left to stridx.
    const QRegularExpressionMatch ref = pattern(0).match(QStringLiteral("$[Reader:FileNames:12]$"));
    EXPECT_EQ(ref.captured("comp"), "Reader");
    EXPECT_EQ(ref.captured("prop"), "FileNames");
    EXPECT_EQ(ref.captured("numidx"), "12");
}

TEST_F(NMParamHighlighterTest, DarkColoursApplyFromTheNextPass)
{
    EXPECT_EQ(colours(QStringLiteral("$[Reader:FileNames:1]$"), NMParamHighlighter::NM_PARM_EXP).toStdString(),
              "..ccccccipppppppppii..");
    // Switching the mode leaves the existing formats alone, so the old colours stay until
    // rehighlight.
    highlighter->setDarkColorMode(true);
    EXPECT_EQ(coloursOfBlock().toStdString(), "..ccccccipppppppppii..") << "no pass yet";

    highlighter->rehighlight();
    const QTextBlock block = edit.document()->firstBlock();
    // Keyed by the start of each range: 2 is the component, 8 the first colon and 9 the property.
    QMap<int, QColor> at;
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
    {
        at.insert(range.start, range.format.foreground().color());
    }
    EXPECT_EQ(at.value(2), QColor(255, 120, 255));
    EXPECT_EQ(at.value(8), QColor(255, 230, 0));
    EXPECT_EQ(at.value(9), QColor(11, 223, 84));

    highlighter->setDarkColorMode(false);
    highlighter->rehighlight();
    EXPECT_EQ(coloursOfBlock().toStdString(), "..ccccccipppppppppii..");
}

TEST_F(NMParamHighlighterTest, EachLineIsColouredByItselfAndOnlyInATextEdit)
{
    highlighter->setExpressionType(NMParamHighlighter::NM_PARM_EXP);
    edit.setPlainText(QStringLiteral("$[Reader:\nFileNames:1]$"));
    // no "$[" on the second line: a plain name, an operator and a number
    EXPECT_EQ(coloursOf(edit.document()->firstBlock()).toStdString(), "..cccccci");
    EXPECT_EQ(coloursOf(edit.document()->firstBlock().next()).toStdString(), "NNNNNNNNNin..");

    // The parent here is a plain QObject, so even with a document set explicitly the highlighter
    // must leave no formats.
    QTextDocument doc;
    QObject owner;
    auto* detached = new NMParamHighlighter(&owner);
    detached->setDocument(&doc);
    doc.setPlainText(QStringLiteral("$[Reader:FileNames:1]$"));
    EXPECT_TRUE(doc.firstBlock().layout()->formats().isEmpty());
}
