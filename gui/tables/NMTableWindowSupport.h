#ifndef NMTABLEWINDOWSUPPORT_H
#define NMTABLEWINDOWSUPPORT_H

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QStringList>
#include <QTableView>

#include "NMAddColumnDialog.h"
#include "NMGlobalHelper.h"
#include "NMTableCalculator.h"
#include "nmFeatureColumns.h"

/*! \brief What the table windows share: reading presses on their column header, naming new
 *  columns, hiding columns and the form of their delimited text export. */
namespace nmtablewindow
{

/*! A header press beside all columns. */
constexpr int kNoColumn = -1;
/*! A header press within five pixels of a column border, where it resizes the column. */
constexpr int kAtBorder = -2;

/*! The column under a press at \a x of the horizontal \a header's viewport, or kNoColumn or
 *  kAtBorder. */
inline int pressedColumn(const QHeaderView* header, int x)
{
    const int column = header->logicalIndexAt(x);
    if (column < 0)
    {
        return kNoColumn;
    }
    if (header->logicalIndexAt(x - 5) != column || header->logicalIndexAt(x + 5) != column)
    {
        return kAtBorder;
    }
    return column;
}

/*! A press \a me on the horizontal \a header's viewport: beside all columns it empties
 *  \a lastClicked; on a column (not at its border) it names it in \a lastClicked as \a model
 *  heads it, and the right button opens \a menu (popup, not exec: the window's operations run
 *  from the menu's actions), the left one calls \a sort with the column. */
template <class TSort>
void headerPressed(const QHeaderView* header, const QMouseEvent* me, const QAbstractItemModel* model,
                   QString& lastClicked, QMenu* menu, TSort sort)
{
    const int column = pressedColumn(header, me->pos().x());
    if (column == kNoColumn)
    {
        lastClicked.clear();
    }
    if (column < 0)
    {
        return;
    }
    lastClicked = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    if (me->button() == Qt::RightButton)
    {
        menu->popup(me->globalPos());
    }
    else if (me->button() == Qt::LeftButton)
    {
        sort(column);
    }
}

/*! The order of the next sort of \a column: ascending at its first sort and after a descending
 *  one, else descending; the order is recorded in \a ascending. */
inline Qt::SortOrder nextSortOrder(QMap<int, bool>& ascending, int column)
{
    const auto last = ascending.constFind(column);
    const bool asc = last == ascending.constEnd() || !last.value();
    ascending[column] = asc;
    return asc ? Qt::AscendingOrder : Qt::DescendingOrder;
}

/*! Hides the column of \a model headed \a name (ignoring case) in \a view; \a hidden lists it
 *  for unhiding unless it is internal or listed. */
inline void hideColumn(QTableView* view, QStringList& hidden, const QAbstractItemModel* model, const QString& name)
{
    const int column = NMGlobalHelper::findColumn(model, name);
    if (column < 0)
    {
        return;
    }
    if (!nmIsFeatureColumn(name) && !hidden.contains(name, Qt::CaseInsensitive))
    {
        hidden.append(name);
    }
    view->hideColumn(column);
}

/*! Shows the column of \a model headed \a name in \a view again and takes it off \a hidden. */
inline void unhideColumn(QTableView* view, QStringList& hidden, const QAbstractItemModel* model, const QString& name)
{
    const int column = NMGlobalHelper::findColumn(model, name);
    if (column < 0)
    {
        return;
    }
    if (hidden.contains(name, Qt::CaseInsensitive))
    {
        hidden.removeOne(name);
    }
    view->showColumn(column);
}

/*! The one of \a items that the user picks from a list; empty when cancelled. */
inline QString pickListItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items)
{
    QInputDialog dlg(parent);
    dlg.setWindowTitle(title);
    dlg.setLabelText(label);
    dlg.setComboBoxItems(items);
    dlg.setComboBoxEditable(false);
    dlg.setOption(QInputDialog::UseListViewForComboBoxItems);
    return NMGlobalHelper::execDialog(&dlg) == QDialog::Accepted ? dlg.textValue() : QString();
}

/*! Shows again the one of the \a hidden columns that the user picks; nothing is asked when
 *  none is hidden. */
inline void unhidePickedColumn(QWidget* parent, QTableView* view, QStringList& hidden, const QAbstractItemModel* model)
{
    if (hidden.isEmpty())
    {
        return;
    }
    const QString name =
        pickListItem(parent, QObject::tr("Unhide Table Column"), QObject::tr("Pick the column to unhide"), hidden);
    if (!name.isEmpty())
    {
        unhideColumn(view, hidden, model, name);
    }
}

/*! Runs \a dlg until it is cancelled (false) or names a valid column that \a exists does not
 *  know (true, with \a name and the QVariant type code \a type). An invalid name and a known
 *  one are told in message boxes and the dialog is shown again. */
template <class TExists>
bool askNewColumn(NMAddColumnDialog& dlg, TExists exists, QString& name, int& type)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z_]+[\\d\\w]*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    while (NMGlobalHelper::execDialog(&dlg) != 0)
    {
        name = dlg.getColumnName();
        type = dlg.getDataType();
        const bool valid = type >= 0 && !name.isEmpty() && pattern.match(name).hasMatch();
        if (!valid)
        {
            QMessageBox box(QMessageBox::Critical, QString(), QObject::tr("Name invalid!"), QMessageBox::Ok);
            NMGlobalHelper::execDialog(&box);
        }
        if (exists(name))
        {
            QMessageBox box(QMessageBox::Critical, QString(), QObject::tr("Column already exists!"), QMessageBox::Ok);
            NMGlobalHelper::execDialog(&box);
            continue;
        }
        if (valid)
        {
            return true;
        }
    }
    return false;
}

/*! Appends \a text between \a quote characters to \a line, an inner \a quote doubled, so that
 *  a reader that honours quotes gets back exactly the text, separators and line breaks
 *  included. */
inline void appendQuoted(QString& line, const QString& text, QChar quote)
{
    line += quote;
    if (text.contains(quote))
    {
        line += QString(text).replace(quote, QString(2, quote));
    }
    else
    {
        line += text;
    }
    line += quote;
}

/*! The header line of the export of \a model: every column's name in double quotes. */
inline QString exportHeader(const QAbstractItemModel* model)
{
    QString line;
    for (int c = 0; c < model->columnCount(); ++c)
    {
        if (c > 0)
        {
            line += QLatin1Char(',');
        }
        appendQuoted(line, model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QLatin1Char('"'));
    }
    return line + QLatin1Char('\n');
}

/*! The export's file for the window titled \a title, chosen by the user: empty when cancelled
 *  or when its extension is neither "txt" nor "csv" (in any case). */
inline QString exportFileName(QWidget* parent, const QString& title)
{
    const QStringList words = title.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString fileName = NMGlobalHelper::getSaveFileName(
        parent, QObject::tr("Export Table"),
        QStringLiteral("%1/%2.csv").arg(qEnvironmentVariable("HOME"), words.isEmpty() ? QString() : words.last()),
        QObject::tr("Delimited Text (*.csv)"));
    const QStringList pieces = fileName.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const QString suffix = pieces.isEmpty() ? QString() : pieces.last();
    if (suffix.compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0 ||
        suffix.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
    {
        return fileName;
    }
    return QString();
}

/*! Shows the progress of \a calculator in \a dialog, window-modal, with \a label over the range 0
 *  to \a maxrange; the dialog's cancel button stops the calculator. */
inline void attachProgress(QProgressDialog* dialog, NMTableCalculator* calculator, const QString& label, int maxrange)
{
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setLabelText(label);
    dialog->setRange(0, maxrange);
    QObject::connect(calculator, &NMTableCalculator::signalProgress, dialog, &QProgressDialog::setValue);
    QObject::connect(dialog, &QProgressDialog::canceled, calculator, &NMTableCalculator::cancelRequested);
}

/*! Ends what attachProgress began: \a dialog shows \a maxrange and no longer follows
 *  \a calculator. */
inline void detachProgress(QProgressDialog* dialog, NMTableCalculator* calculator, int maxrange)
{
    dialog->setValue(maxrange);
    QObject::disconnect(calculator, &NMTableCalculator::signalProgress, dialog, &QProgressDialog::setValue);
    QObject::disconnect(dialog, &QProgressDialog::canceled, calculator, &NMTableCalculator::cancelRequested);
}

} // namespace nmtablewindow

#endif
