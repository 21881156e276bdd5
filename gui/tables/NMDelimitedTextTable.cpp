#include "NMDelimitedTextTable.h"

#include <optional>

#include <QFile>
#include <QTextStream>

namespace
{
/*! A field as it stands in the file, without its quotes. */
struct Field
{
    QString text;
    bool quoted;
};
using Record = QList<Field>;

bool isSeparator(QChar c)
{
    return c == QLatin1Char(',') || c == QLatin1Char('\t');
}

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

/*! The quoted field that starts at \a i, with \a i moved past its closing quote; null when the
 *  quote is never closed before a separator, a line end or the end of the text. */
std::optional<Field> quotedField(const QString& text, int& i)
{
    const QChar quote = text.at(i);
    const int n = text.size();
    QString value;
    for (int j = i + 1; j < n;)
    {
        if (text.at(j) != quote)
        {
            value += text.at(j++);
        }
        else if (j + 1 < n && text.at(j + 1) == quote)
        {
            value += quote;
            j += 2;
        }
        else if (j + 1 == n || isSeparator(text.at(j + 1)) || isLineEnd(text.at(j + 1)))
        {
            i = j + 1;
            return Field{value, true};
        }
        else
        {
            value += text.at(j++);
        }
    }
    return std::nullopt;
}

/*! The records of \a text, blank lines left out. */
QList<Record> splitRecords(const QString& text)
{
    QList<Record> records;
    Record line;
    const int n = text.size();
    int i = 0;
    while (i < n)
    {
        std::optional<Field> field;
        if (text.at(i) == QLatin1Char('\'') || text.at(i) == QLatin1Char('"'))
        {
            field = quotedField(text, i);
        }
        if (!field)
        {
            int j = i;
            while (j < n && !isSeparator(text.at(j)) && !isLineEnd(text.at(j)))
            {
                ++j;
            }
            field = Field{text.mid(i, j - i), false};
            i = j;
        }
        line.append(*field);
        if (i < n && isSeparator(text.at(i)))
        {
            ++i;
            if (i < n)
            {
                continue;
            }
            // a separator ending the text ends its last record with an empty field
            line.append({QString(), false});
        }
        // a line end: "\r\n" counts once
        if (i < n && text.at(i) == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
        {
            ++i;
        }
        ++i;
        if (line.size() > 1 || line.first().quoted || !line.first().text.isEmpty())
        {
            records.append(line);
        }
        line.clear();
    }
    return records;
}

/*! The values of column \a c: integers when every unquoted value is one, else reals when every
 *  one is a number, else the texts; empty cells of a numeric column and missing ones are null. */
QVector<QVariant> typedColumn(const QList<Record>& records, int c)
{
    bool integers = true;
    bool numbers = true;
    for (const Record& row : records)
    {
        if (c >= row.size() || row.at(c).text.trimmed().isEmpty())
        {
            continue;
        }
        const QString value = row.at(c).text.trimmed();
        bool isInteger = false;
        bool isNumber = false;
        value.toLongLong(&isInteger);
        value.toDouble(&isNumber);
        integers = integers && !row.at(c).quoted && isInteger;
        numbers = numbers && !row.at(c).quoted && isNumber;
    }
    QVector<QVariant> values(records.size());
    for (int r = 0; r < records.size(); ++r)
    {
        const Record& row = records.at(r);
        if (c >= row.size() || (row.at(c).text.isEmpty() && !row.at(c).quoted))
        {
            continue;
        }
        const QString value = row.at(c).text;
        if (!integers && !numbers)
        {
            values[r] = value;
        }
        else if (!value.trimmed().isEmpty())
        {
            values[r] = integers ? QVariant(value.trimmed().toLongLong()) : QVariant(value.trimmed().toDouble());
        }
    }
    return values;
}
} // namespace

int NMDelimitedTextTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : mRows;
}

int NMDelimitedTextTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : mHeader.size();
}

QVariant NMDelimitedTextTable::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
    {
        return QVariant();
    }
    return mValues.at(index.column()).value(index.row());
}

QVariant NMDelimitedTextTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
    {
        return QVariant();
    }
    return mHeader.value(section);
}

bool NMDelimitedTextTable::read(const QString& fileName)
{
    beginResetModel();
    mHeader.clear();
    mValues.clear();
    mRows = 0;
    const bool read = parse(fileName);
    endResetModel();
    return read;
}

bool NMDelimitedTextTable::parse(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
    {
        return false;
    }
    QList<Record> records = splitRecords(QTextStream(&file).readAll());
    if (records.isEmpty())
    {
        return false;
    }
    const Record header = records.takeFirst();
    mRows = records.size();
    for (int c = 0; c < header.size(); ++c)
    {
        mHeader << header.at(c).text;
        mValues << typedColumn(records, c);
    }
    return true;
}
