/*
 * Checks how parameter expressions of the form "$[...]$" are found, split into arguments and
 * evaluated against a small component tree, down to the exact result text and log lines. The
 * table-driven suites for searching and argument splitting call static controller functions
 * without a model. The evaluation suites build on one fixture, which collects the controller's log
 * messages so that a test can compare both the returned text and what was reported. The last tests
 * cover the expression limit and the resolving of user identifiers, where the evaluated text is
 * written back to a component.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QSignalSpy>

#include "NMModelController.h"
#include "NMTestParamComponent.h"

namespace
{
// Builds the very long texts for the limit test by appending text n times; zero or a negative n
// gives an empty string, because the loop never runs.
QString repeated(const QString& text, int n)
{
    QString out;
    out.reserve(text.size() * n);
    for (int i = 0; i < n; ++i)
    {
        out += text;
    }
    return out;
}
} // namespace

/*! A small model: root (step 2) holds the aggregate Outer (step 3), which asks, and the
 *  component Param1 with the user identifier Params. */
class NMParamExprTest : public ::testing::Test
{
protected:
    NMParamExprTest()
    {
        // Connected before the first component is added, so messages emitted during the rest of
        // the set-up are collected as well and count in countLines().
        QObject::connect(ctrl.getLogger(), &NMLogger::sendLogMsg, [this](const QString& line) { lines << line; });
        ctrl.getLogger()->setLogLevel(NMLogger::NM_LOG_DEBUG);
        // The fixture keeps plain pointers for access and has no teardown that deletes the
        // components after they are handed to the controller.
        root = new NMTestAggregate(QStringLiteral("root"));
        ctrl.addComponent(root);
        outer = new NMTestAggregate(QStringLiteral("Outer"));
        ctrl.addComponent(outer, root);
        param = new NMTestParamComponent(QStringLiteral("Param1"));
        ctrl.addComponent(param, root);
        param->setUserID(QStringLiteral("Params"));
        // The two steps differ on purpose, so a result shows whose step was taken: "$[Outer]$"
        // gives 3, while "$[Param1:Names]$" asked by Outer uses root's step 2 and gives "b". With
        // equal steps a mix-up of host and asking object would go unnoticed.
        root->setIterationStep(2);
        outer->setIterationStep(3);
        // Workspace is the setting the "$[ORVANE:Workspace]$" cases read. Scenario is left unset,
        // which the MissingSetting case depends on.
        ctrl.updateSettings(QStringLiteral("Workspace"), QStringLiteral("/tmp/ws"));
    }

    // Evaluates with Outer as the asking object. That choice fixes the host whose step is used
    // when an index is left out, and the name in math errors, which begin with "ERROR:Outer".
    QString eval(const QString& text) { return ctrl.processStringParameter(outer, text); }

    // Counts log lines that contain part, not occurrences: a line holding it twice still adds one.
    // Matching is case-sensitive.
    int countLines(const QString& part) const
    {
        int n = 0;
        for (const QString& l : lines)
        {
            n += l.contains(part) ? 1 : 0;
        }
        return n;
    }

    NMModelController ctrl;
    NMTestAggregate* root = nullptr;
    NMTestAggregate* outer = nullptr;
    NMTestParamComponent* param = nullptr;
    // Never cleared within a test, so counts cover everything logged since construction.
    // Googletest builds a new fixture for each test, hence nothing carries over from one table row
    // to the next.
    QStringList lines;
};

// ------------------------------------------------------------------ innermost expressions

struct NextExprCase
{
    const char* text;
    QStringList expected;
};

class NMNextParamExprCases : public ::testing::TestWithParam<NextExprCase>
{
};

// The order and the duplicates of the list matter, since whole lists are compared.
TEST_P(NMNextParamExprCases, FindsInnermostLeftToRight)
{
    EXPECT_EQ(NMModelController::getNextParamExpr(QString::fromUtf8(GetParam().text)), GetParam().expected);
}

// An expression that contains another one is not reported: "$[a:b:$[c:d:1]$]$" yields just
// "$[c:d:1]$", and the outer one can be found once the inner one has been replaced by its value.
// Equal expressions are listed once per occurrence, and an unclosed "$[" or a stray "]$" gives no
// entry.
INSTANTIATE_TEST_SUITE_P(
    Texts, NMNextParamExprCases,
    ::testing::Values(NextExprCase{"$[a:b:$[c:d:1]$]$ and $[e]$", {"$[c:d:1]$", "$[e]$"}},
                      NextExprCase{"no expression", {}}, NextExprCase{"open $[a:b but never closed", {}},
                      NextExprCase{"]$ closing first $[a]$", {"$[a]$"}},
                      NextExprCase{"$[a]$$[b]$", {"$[a]$", "$[b]$"}},
                      // the "$" closing the first opens the second
                      NextExprCase{"$[x]$[y]$", {"$[x]$", "$[y]$"}},
                      NextExprCase{"$[a]$ $[a]$", {"$[a]$", "$[a]$"}},
                      NextExprCase{"$[$[$[a]$]$]$", {"$[a]$"}}, NextExprCase{"$[a:$[b]$:$[c]$]$", {"$[b]$", "$[c]$"}}));

TEST(NMProcessStringParameter, TextWithoutClosingPairComesBackUnchanged)
{
    // No component is needed here, and null is passed as the asking object, because these texts
    // hold nothing to evaluate.
    NMModelController ctrl;
    EXPECT_EQ(ctrl.processStringParameter(nullptr, QStringLiteral("a $[b:c:1 d")), QStringLiteral("a $[b:c:1 d"));
    EXPECT_EQ(ctrl.processStringParameter(nullptr, QStringLiteral("plain")), QStringLiteral("plain"));
}

// ------------------------------------------------------------------ quoted arguments

struct QuotedCase
{
    const char* args;
    // Separator for the split; the table uses a comma and, in one row, a blank.
    char sep;
    QStringList expected;
};

class NMQuotedArgumentCases : public ::testing::TestWithParam<QuotedCase>
{
};

TEST_P(NMQuotedArgumentCases, SplitsOutsideQuotes)
{
    const QuotedCase& c = GetParam();
    EXPECT_EQ(NMModelController::parseQuotedArguments(QString::fromUtf8(c.args), QLatin1Char(c.sep)), c.expected);
}

// Quotes protect the separator and are removed: a,"b,c",d gives a / b,c / d. A quote that is never
// closed protects the rest as well but stays in the text, so a,"open, b gives a / "open, b.
// Adjacent separators produce an empty argument, and an empty input produces an empty list rather
// than one empty argument.
INSTANTIATE_TEST_SUITE_P(
    Texts, NMQuotedArgumentCases,
    ::testing::Values(QuotedCase{"", ',', {}}, QuotedCase{"a,\"b,c\",d", ',', {"a", "b,c", "d"}},
                      QuotedCase{"\"single, quoted\"", ',', {"single, quoted"}},
                      QuotedCase{"plain", ',', {"plain"}},
                      // a leading separator is no split and stays in the first argument
                      QuotedCase{",a,b", ',', {",a", "b"}}, QuotedCase{"a,,b", ',', {"a", "", "b"}},
                      // characters outside the quotes are dropped, nothing is trimmed
                      QuotedCase{"x \"a b\" y, c", ',', {"a b", " c"}},
                      QuotedCase{"a, \" \", 1", ',', {"a", " ", " 1"}},
                      QuotedCase{"a,\"b,c\"", ',', {"a", "b,c"}}, QuotedCase{"a,\"open, b", ',', {"a", "\"open, b"}},
                      QuotedCase{"a \"b c\" d", ' ', {"a", "b c", "d"}}));

// ------------------------------------------------------------------ evaluation table

struct EvalCase
{
    // Becomes the last part of the test name, so it must be unique in the table and consist of
    // letters, digits or underscores, as googletest demands.
    const char* label;
    const char* text;
    // The complete result, compared character by character; for errors this includes blanks and
    // line breaks of the message.
    const char* expected;
    const char* logged; // a part of a log line the evaluation writes, or nullptr
};

// Googletest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of EvalCase. Without it, the parameter would be printed as raw bytes.
void PrintTo(const EvalCase& c, std::ostream* os)
{
    *os << c.label;
}

// Adds the parameter through WithParamInterface because NMParamExprTest already derives from
// testing::Test; TestWithParam would bring in that base a second time.
class NMParamExprCases : public NMParamExprTest, public ::testing::WithParamInterface<EvalCase>
{
};

TEST_P(NMParamExprCases, EvaluatesToExactText)
{
    const EvalCase& c = GetParam();
    EXPECT_EQ(eval(QString::fromUtf8(c.text)).toStdString(), std::string(c.expected));
    // A row with nullptr makes no statement about the log, so an unexpected message there does not
    // fail the test.
    if (c.logged != nullptr)
    {
        // Exactly one line is required, so a repeated warning fails as well; on failure the
        // collected log is printed, joined by "|".
        EXPECT_EQ(countLines(QString::fromUtf8(c.logged)), 1) << lines.join(QLatin1Char('|')).toStdString();
    }
}

// Nested rows resolve from the inside out: in "$[Param1:Names:$[math:$[Outer]$-1]$]$" Outer gives
// 3, the formula 3-1 gives 2, and Names:2 gives "b". An error replaces the whole text, including
// what surrounds the expression. Arithmetic falling below zero is dropped with a log line, so
// Count - 9 stays 7. In "$[Outer]$[Outer]$" both expressions share a "$"; replacing the first
// consumes it, which leaves "3[Outer]$" with no opening for the second.
INSTANTIATE_TEST_SUITE_P(
    Forms, NMParamExprCases,
    ::testing::Values(
        EvalCase{"PlainText", "plain text", "plain text", nullptr},
        EvalCase{"StepOne", "$[Param1:Names:1]$", "a", nullptr},
        EvalCase{"StepTwo", "$[Param1:Names:2]$", "b", nullptr},
        EvalCase{"StepBeyondListTakesLast", "$[Param1:Names:9]$", "b", nullptr},
        EvalCase{"ByUserId", "$[Params:Names:1]$", "a", nullptr},
        EvalCase{"ByUserIdAnyCase", "$[PARAMS:Names:1]$", "a", nullptr},
        EvalCase{"CurrentStepOfHostsHost", "$[Param1:Names]$", "b", nullptr},
        EvalCase{"ListOfOneText", "$[Param1:Lists:2]$", "z", nullptr},
        EvalCase{"SingleValueAnyIndex", "$[Param1:Count:5]$", "7", nullptr},
        EvalCase{"InsideText", "in/$[Param1:Names:1]$/$[Param1:Names:2]$.tif", "in/a/b.tif", nullptr},
        EvalCase{"ValuePlus", "$[Param1:Count + 3]$", "10", nullptr},
        EvalCase{"ValueMinusNoBlanks", "$[Param1:Count-2]$", "5", nullptr},
        EvalCase{"ValueMinusBelowZero", "$[Param1:Count - 9]$", "7", "prevented a NEGATIVE PARAMETER INDEX!!"},
        EvalCase{"TextValueTakesNoArithmetic", "$[Param1:Names + 1]$", "b", nullptr},
        EvalCase{"AggregateStep", "$[Outer]$", "3", nullptr},
        EvalCase{"AggregateStepPlus", "$[Outer + 2]$", "5", nullptr},
        EvalCase{"AggregateStepMinus", "$[Outer-1]$", "2", nullptr},
        EvalCase{"AggregateStepBelowZero", "$[Outer - 5]$", "3",
                 "Outer::processStringParameter: Expression based parameter retreival prevented a NEGATIVE "
                 "PARAMETER INDEX!!  Double check whether the correct parameter was used and the results are OK!"},
        EvalCase{"Setting", "$[ORVANE:Workspace]$", "/tmp/ws", nullptr},
        EvalCase{"SettingAnyCase", "x$[orvane:Workspace]$/y", "x/tmp/ws/y", nullptr},
        EvalCase{"MissingSetting", "[$[ORVANE:Scenario]$]", "[]",
                 "WARNING: Couldn't find ORVANE setting 'Scenario' - used an empty string instead!"},
        EvalCase{"Math", "$[math:1+2]$", "3", nullptr},
        EvalCase{"MathFifteenDigits", "$[math:1/3]$", "0.333333333333333", nullptr},
        EvalCase{"MathConstants", "$[math:pi]$", "3.14159265358979", nullptr},
        EvalCase{"MathReplacesWholeExpressionText", "a $[math:2*3]$ b", "a 6 b", nullptr},
        EvalCase{"Func", "$[func:strLength(abcd)]$", "4", nullptr},
        EvalCase{"FuncAnyCase", "$[FUNC:strLength]$", "0", nullptr},
        EvalCase{"FuncQuoted", "$[func:strListItem(a b c, \" \", 1)]$", "b", nullptr},
        EvalCase{"FuncEmptyArgumentsDropped", "$[func:strReplace(abc,,x)]$", "abc", nullptr},
        EvalCase{"FuncColonInArgument", "$[func:cond(1, a:b, c)]$", "a:b", nullptr},
        EvalCase{"NestedIndex", "$[Param1:Names:$[math:$[Outer]$-1]$]$", "b", nullptr},
        EvalCase{"NestedMath", "$[math:$[Param1:Count:1]$*2]$", "14", nullptr},
        EvalCase{"NestedFunc", "$[func:cond($[math:$[Outer]$>2]$, big, small)]$", "big", nullptr},
        EvalCase{"SameExpressionTwice", "$[Outer]$$[Outer]$", "33", nullptr},
        EvalCase{"ClosingDollarOpensNext", "$[Outer]$[Outer]$", "3[Outer]$", nullptr},
        EvalCase{"WhiteSpaceSimplified", "$[Param1:Count  +\t 3]$", "10", nullptr},
        // without "$[" directly before it the name is no component reference
        EvalCase{"BlankAfterOpening", "$[ Param1:Names:1]$", "ERROR: Invalid iteration-step expression!", nullptr},
        // errors
        EvalCase{"NoMatch", "$[ 1+2 ]$", "ERROR: '$[ 1+2 ]$' - invalid parameter syntax/type!", nullptr},
        EvalCase{"NotFound", "x $[Nobody:Names:1]$", "ERROR: '$[Nobody:Names:1]$' - component 'Nobody' not found!",
                 nullptr},
        EvalCase{"SecondOfSharedDollarFails", "$[Outer]$[Nobody]$", "ERROR: '$[Nobody]$' - component 'Nobody' not found!",
                 nullptr},
        EvalCase{"MissingIndex", "$[Param1:Names:]$", "ERROR: malformed parameter expression: missing index!", nullptr},
        EvalCase{"MissingProperty", "$[Param1:]$", "ERROR: malformed parameter expresssion: missing property!", nullptr},
        EvalCase{"StepOfNonAggregate", "$[Param1]$", "ERROR: Invalid iteration-step expression!", nullptr},
        EvalCase{"InvalidProperty", "$[Param1:Nope:1]$", "ERROR - invalid property: Nope", nullptr},
        EvalCase{"IndexZero", "$[Param1:Names:0]$", "ERROR - index '0' is invalid!", nullptr},
        EvalCase{"IndexArithmeticIsNoIndex", "$[Param1:Names:2 + 1]$", "ERROR - invalid index: 2 + 1", nullptr},
        EvalCase{"EmptyListProperty", "$[Param1:Empty:1]$", "ERROR - property 'Empty' is NULL!", nullptr},
        EvalCase{"UnknownFunction", "$[func:Cond(1, a, b)]$", "ERROR: Unknown function 'Cond'", nullptr},
        EvalCase{"FunctionError", "a$[func:cond(1, a)]$b", "ERROR: Not enough arguments!", nullptr},
        EvalCase{"MathError", "$[math:1 +* 2]$",
                 "ERROR:Outer\nMath expression evaluation: \nMessage:    Unexpected operator \"*\" found at position "
                 "3\nFormula:    1 +* 2\nToken:      *\nPosition:   3\n\n",
                 nullptr},
        // upper-case MATH is the pseudo component, but its formula is not captured
        EvalCase{"MathUpperCaseHasNoFormula", "$[MATH:1+2]$",
                 "ERROR:Outer\nMath expression evaluation: \nMessage:    Expression is empty.\nFormula:    "
                 "\nToken:      \nPosition:   -1\n\n",
                 nullptr}),
    [](const ::testing::TestParamInfo<EvalCase>& info) { return std::string(info.param.label); });

// ------------------------------------------------------------------ hosts

TEST_F(NMParamExprTest, ObjectWithoutHostCannotUseUserIdentifiers)
{
    // The same text gives "a" when Outer asks, as the ByUserId row shows; the difference lies in
    // the asking object alone.
    EXPECT_EQ(ctrl.processStringParameter(param, QStringLiteral("$[Params:Names:1]$")),
              QStringLiteral("ERROR: '$[Params:Names:1]$' - component 'Params' not found!"));
    EXPECT_EQ(countLines(QStringLiteral("Param1: Process not embedded in model component!")), 1);
    // object names need no host
    EXPECT_EQ(ctrl.processStringParameter(param, QStringLiteral("$[Param1:Names:2]$")), QStringLiteral("b"));
    EXPECT_EQ(ctrl.processStringParameter(nullptr, QStringLiteral("$[math:2^10]$")), QStringLiteral("1024"));
}

TEST_F(NMParamExprTest, CurrentStepNeedsAnEnclosingAggregate)
{
    // the root has no host, so there is no loop whose step could be taken
    const QString result = ctrl.processStringParameter(root, QStringLiteral("$[Param1:Names]$"));
    // Just the start is compared, so the wording after the quoted expression is left open.
    EXPECT_TRUE(result.startsWith(QStringLiteral("ERROR: '$[Param1:Names]$'"))) << result.toStdString();
    EXPECT_TRUE(ctrl.processStringParameter(param, QStringLiteral("$[Param1:Names]$")).startsWith(QStringLiteral("ERROR")));
}

TEST_F(NMParamExprTest, MathErrorNamesTheModelControllerWithoutObject)
{
    // Starts at a value other than zero, so that the check for 0.0 below proves the failed
    // evaluation wrote to it.
    double value = 5;
    const QString msg = ctrl.evalMuParserExpression(nullptr, QStringLiteral("1 +* 2"), value);
    EXPECT_TRUE(msg.startsWith(QStringLiteral("ERROR:ModelController\nMath expression evaluation: \n")));
    EXPECT_EQ(value, 0.0);
    // Reuses the same variable after the failure: a valid formula both returns its text and
    // overwrites the number.
    EXPECT_EQ(ctrl.evalMuParserExpression(nullptr, QStringLiteral("2*21"), value), QStringLiteral("42"));
    EXPECT_EQ(value, 42.0);
}

TEST_F(NMParamExprTest, RepeatedFormulasStayRandom)
{
    // A set drops duplicates, so its size is the number of distinct draws. If the result were
    // remembered by formula text, all eight evaluations would agree and the size would be 1; with
    // a range up to 1000000000, eight equal random draws are practically impossible.
    QSet<QString> draws;
    for (int i = 0; i < 8; ++i)
    {
        draws << eval(QStringLiteral("$[math:rand(1, 1000000000)]$"));
    }
    EXPECT_GT(draws.size(), 1);
    // a failing formula fails again
    EXPECT_TRUE(eval(QStringLiteral("$[math:1 +* 2]$")).startsWith(QStringLiteral("ERROR:Outer")));
    // The second attempt must report the error again instead of returning a leftover result for a
    // formula seen before.
    EXPECT_TRUE(eval(QStringLiteral("$[math:1 +* 2]$")).startsWith(QStringLiteral("ERROR:Outer")));
}

TEST_F(NMParamExprTest, FunctionArgumentsMayBeLongLists)
{
    QStringList items;
    for (int i = 0; i < 10000; ++i)
    {
        items << QStringLiteral("item%1").arg(i);
    }
    // The items are joined by ";", so the comma that separates function arguments never occurs
    // inside the list. The item index counts from zero, unlike the step index of a component
    // property: 5000 picks "item5000", the 5001st entry.
    EXPECT_EQ(eval(QStringLiteral("$[func:strListItem(%1, ;, 5000)]$").arg(items.join(QLatin1Char(';')))),
              QStringLiteral("item5000"));
    EXPECT_EQ(eval(QStringLiteral("$[func:strListLength(%1, ;)]$").arg(items.join(QLatin1Char(';')))),
              QStringLiteral("10000"));
}

// ------------------------------------------------------------------ the limit

TEST_F(NMParamExprTest, SelfReferenceRunsIntoTheLimit)
{
    // The property value is the very expression that reads it, so a pass replaces the text by
    // itself and the evaluation can end through the limit alone.
    param->mText = QStringList{QStringLiteral("$[Param1:Text:1]$")};
    EXPECT_EQ(eval(QStringLiteral("$[Param1:Text:1]$")), QStringLiteral("ERROR: Maximum recursion depth exceeded!"));
    EXPECT_EQ(countLines(QStringLiteral("The maximum allowed number of expressions per parameter has been exceeded. "
                                        "Note: ORVANE currently only supports a recursion depth of 10 for parameter "
                                        "expressions!")),
              1);
}

TEST_F(NMParamExprTest, LimitCountsExpressionsOfAllPassesAndIsCheckedBeforeAFurtherPass)
{
    // every copy yields one further expression for a second pass
    param->mText = QStringList{QStringLiteral("$[Outer]$")};
    // Takes two passes: the first turns it into "$[Outer]$", the second into "3".
    const QString expr = QStringLiteral("$[Param1:Text:1]$");

    // 14999 copies get through both passes, and one more copy turns the whole result into the
    // error. The last check evaluates 15001 expressions without an error, because no expression
    // remains after its first pass.
    EXPECT_EQ(eval(repeated(expr, 14999)), repeated(QStringLiteral("3"), 14999));
    EXPECT_EQ(eval(repeated(expr, 15000)), QStringLiteral("ERROR: Maximum recursion depth exceeded!"));
    // a single pass may evaluate any number of expressions
    EXPECT_EQ(eval(repeated(QStringLiteral("$[Outer]$"), 15001)), repeated(QStringLiteral("3"), 15001));
}

// ------------------------------------------------------------------ user identifiers

TEST_F(NMParamExprTest, ProcessUserIdResolvesOnceAndKeepsTheIdentifierOnFailure)
{
    // Resolves inside out: root's step is 2, the formula 2+1 gives 3, and the identifier becomes
    // "Run_3".
    outer->setUserID(QStringLiteral("Run_$[math:$[root]$+1]$"));
    // Created after setUserID(), so the count covers changes made by processUserID() and not the
    // assignment above.
    QSignalSpy changed(outer, &NMModelComponent::ComponentUserIDChanged);
    outer->processUserID();
    EXPECT_EQ(outer->getUserID(), QStringLiteral("Run_3"));
    ASSERT_EQ(changed.count(), 1);
    // The controller must find the component under the resolved identifier too. value(0) yields a
    // null pointer for an empty list, so a missing entry fails the comparison instead of crashing.
    EXPECT_EQ(ctrl.getComponents(QStringLiteral("Run_3")).value(0), outer);

    // The identifier holds no expression any more, so a second call must not emit the signal
    // again.
    outer->processUserID();
    EXPECT_EQ(changed.count(), 1);

    // On failure the error text goes to the log and must not end up as the identifier; the
    // unresolved expression stays, so it can be processed again later.
    param->setUserID(QStringLiteral("$[Nobody]$"));
    param->processUserID();
    EXPECT_EQ(param->getUserID(), QStringLiteral("$[Nobody]$"));
    EXPECT_EQ(countLines(QStringLiteral("Param1:processUserID() failed! ERROR: '$[Nobody]$' - component 'Nobody' not "
                                        "found!")),
              1);
}

TEST(NMProcessUserID, WithoutControllerNothingHappens)
{
    // Never added to a controller. The formula itself is valid, so an unchanged identifier shows
    // that no evaluation took place.
    NMTestParamComponent comp(QStringLiteral("Lonely"));
    comp.setUserID(QStringLiteral("$[math:1]$"));
    comp.processUserID();
    EXPECT_EQ(comp.getUserID(), QStringLiteral("$[math:1]$"));
}
