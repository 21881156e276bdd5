#ifndef NMTABLECALCULATOR_H
#define NMTABLECALCULATOR_H

#include <vector>

#include <QItemSelection>
#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "NMLogger.h"
#include "otbMultiParser.h"

class QAbstractItemModel;
struct NMNumericRun;

/*! \brief The field calculator over any item model whose horizontal header names its columns.
 *
 *  A function is a numeric expression of the system's expression parser in which column names
 *  (found in any letter case) stand for a row's values, extended by string comparisons such as
 *  name == 'oak', code in 'a b' or label startsWith 'N'. A calculation writes the function's
 *  value into a result column, or, in selection mode, collects the rows for which it holds.
 *  A row filter (a selection) and a raw-to-source row list (a negative entry excludes its row)
 *  restrict the rows; progress is signalled every 1000 rows and cancelRequested() stops a run.
 *  The same rows serve the column statistics and the normalisation of columns.
 *
 *  Cells are read with data() and written with setData(); failures of a calculation leave as
 *  itk::ExceptionObject with the location "NMTableCalculator". Callers make one calculator per
 *  operation, in the GUI thread.
 */
class NMTableCalculator : public QObject
{
    Q_OBJECT
public:
    enum NMStrOperator
    {
        NM_STR_GT = 0,
        NM_STR_GTEQ,
        NM_STR_LT,
        NM_STR_LTEQ,
        NM_STR_NEQ,
        NM_STR_IN,
        NM_STR_NOTIN,
        NM_STR_CONTAINS,
        NM_STR_EQ,
        NM_STR_STARTSWITH,
        NM_STR_ENDSWITH,
        NM_STR_UNKNOWN
    };
    Q_ENUM(NMStrOperator)

    explicit NMTableCalculator(QAbstractItemModel* model, QObject* parent = nullptr);
    ~NMTableCalculator() override;

    void setFunction(const QString& function);
    /*! False, with the previous result column kept, when no column has this name. */
    bool setResultColumn(const QString& name);
    /*! An empty selection switches the row filter off and returns false. */
    bool setRowFilter(const QItemSelection& sel);
    void setSelectionMode(bool mode);
    /*! One entry per model row, not owned; null clears it. */
    void setRaw2Source(const QList<int>* raw2source);

    /*! Parses the function and runs it over the rows; false only when parsing fails (also true
     *  after a cancel). A value that does not convert and an expression that the parser refuses
     *  end the run with an itk::ExceptionObject; the rows done keep their values. */
    bool calculate();
    /*! The rows the last selection run selected, as ranges on column 0; valid while the
     *  calculator lives. */
    const QItemSelection* getSelection();
    long getSelectionCount();
    NMStrOperator getStrOperator(const QString& strOp);

    /*! Minimum, maximum, mean, median, sample standard deviation, number of values and sum of
     *  the column's numbers over the calculator's rows; empty on failure. */
    std::vector<double> calcColumnStats(const QString& column);
    /*! Appends a real column "<name>_N" per name, holding the column's values scaled by the
     *  range that all the named columns share: the largest value becomes 1, or with
     *  \a bCostCriterion the smallest. Returns the new names, empty on failure. */
    QStringList normaliseColumns(const QStringList& columnNames, bool bCostCriterion);

public slots:
    void cancelRequested();

signals:
    /*! The number of rows processed so far, at every thousandth. */
    void signalProgress(int rows);

protected:
    void initCalculator();
    void clearLists();
    bool parseFunction();

    int getColumnIndex(const QString& name);
    QVariant::Type getColumnType(int col);
    bool isNumericColumn(int col);
    bool isStringColumn(int col);

    /*! Puts the run's value holders into the function and binds them to the parser. */
    void bindNumericRun(NMNumericRun& run);
    void doNumericCalcSelection();
    /*! Binds the row's values and evaluates the function; true when the row is selected. */
    bool processNumericCalcSelection(int row, NMNumericRun& run);
    void doStringCalculation();
    void processStringCalc(int row, const std::vector<QRegularExpression>& varPatterns);

private:
    /*! The text of one operand of a string term at \a row. */
    QString strOperand(int term, int side, int row) const;
    /*! The comparison of the run's term value \a slot at \a row. */
    int comparisonAt(std::size_t slot, int row, NMNumericRun& run) const;
    /*! 1 when string term \a term holds for the operand texts \a l and \a r, else 0. */
    int strComparison(int term, const QString& l, const QString& r) const;
    /*! The numeric variables and single-operand string terms named in \a text. */
    void parseOperands(const QString& text);
    /*! The first match of an operand, an operator and an operand in a sub-piece. */
    void parseTerm(const QString& subPiece, const QRegularExpressionMatch& match);
    void addFuncVar(const QString& name, int column);

    /*! Calls \a step(row, filterRange) for every row a run processes, in the order of the row
     *  filter, until a cancel; counts the rows in \a counter and signals every thousandth. */
    template <class TStep>
    void visitRows(long& counter, TStep step);
    /*! The cell as a double; false when it does not convert. */
    bool readNumber(int row, int col, double& value) const;

    void logMsg(NMLogger::LogEventType type, const QString& msg) const;
    [[noreturn]] void throwError(const QString& description) const;

    otb::MultiParser::Pointer mParser;
    QAbstractItemModel* mModel;
    const QList<int>* mRaw2Source;
    bool mbRowFilter;
    bool mSelectionModeOn;
    bool mbCanceled;
    NMLogger* mLogger;
    long mNumSel;
    QItemSelection mOutputSelection;
    QItemSelection mInputSelection;
    QString mFunction;
    QString mResultColumn;
    int mResultColumnIndex;
    QVariant::Type mResultColumnType;
    QStringList mFuncVars;
    QList<int> mFuncFields;
    QStringList mslStrTerms;
    QList<QStringList> mLstStrLeftRight;
    QList<QList<int>> mLstLstStrFields;
    QList<NMStrOperator> mLstNMStrOperator;

    Q_DISABLE_COPY(NMTableCalculator)
};

#endif
