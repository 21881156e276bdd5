#ifndef NMDELIMITEDTEXTTABLE_H
#define NMDELIMITEDTEXTTABLE_H

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

/*! The read-only table of a delimited text file, one list of values per column: the first line
 *  names the columns, "," and tab separate the fields. A field in single or double quotes is text
 *  and may hold separators, line breaks and its quote doubled (as the table export writes texts);
 *  a quote that is never closed is taken as it stands. A column of unquoted integers is integer,
 *  one of numbers real, else text; empty cells are null, and blank lines hold no record. */
class NMDelimitedTextTable : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    /*! Replaces the table by \a fileName's; false when the file cannot be read or holds no line. */
    bool read(const QString& fileName);

private:
    bool parse(const QString& fileName);

    QStringList mHeader;
    QVector<QVector<QVariant>> mValues;
    int mRows = 0;
};

#endif // NMDELIMITEDTEXTTABLE_H
