#ifndef NMPARAMHIGHLIGHTER_H
#define NMPARAMHIGHLIGHTER_H

#include <QRegularExpression>
#include <QStringList>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

/*! \brief Colours the text of a parameter value while it is edited: references to components
 *  and their properties, indexes, numbers, operators and the keywords of the language that the
 *  parameter holds (its expression type). Each block (line) is coloured by itself.
 *
 *  A new type or colour set applies from the next highlighting pass; neither re-highlights the
 *  document by itself.
 */
class NMParamHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT
public:
    enum NMParamExpressionType
    {
        NM_PARM_EXP = 0,
        NM_MATH_EXP = 1,
        NM_SCRIPT_EXP = 2,
        NM_SQLITE_EXP = 3,
        NM_JS_EXP = 4
    };
    Q_ENUM(NMParamExpressionType)

    /*! Attaches to the document of \a parent when it is a QTextEdit. */
    explicit NMParamHighlighter(QObject* parent);

    void setExpressionType(NMParamExpressionType type) { mExpType = type; }
    NMParamExpressionType getExpressionType() const { return mExpType; }

public slots:
    void highlightBlock(const QString& text) override;
    void setDarkColorMode(bool bDark = false);

private:
    friend class NMParamHighlighterTest;

    NMParamExpressionType mExpType = NM_PARM_EXP;

    QStringList mSQLiteKeywords;
    QStringList mMuParserKeywords;
    QStringList mKernelScriptKeywords;
    QStringList mJSKeywords;
    QStringList mJSObjects;
    QStringList mJSFunctions;

    QRegularExpression mRegEx;
    QRegularExpression mRegExNum;
    QRegularExpression mRegExOp;

    QTextCharFormat normalFormat;
    QTextCharFormat compFormat;
    QTextCharFormat propFormat;
    QTextCharFormat keywordFormat;
    QTextCharFormat idxFormat;
    QTextCharFormat numberFormat;

    Q_DISABLE_COPY(NMParamHighlighter)
};

#endif
