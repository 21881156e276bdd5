#ifndef NMQTOTBATTRIBUTETABLEMODEL_H
#define NMQTOTBATTRIBUTETABLEMODEL_H

#include <QAbstractTableModel>

#include "otbAttributeTable.h"

class NMLogger;

/*! \brief The editable item model of one otb::AttributeTable (in memory or in SQLite): model
 *  rows and columns are the table's rows and columns, the vertical header shows the values of
 *  a key column, and new columns are always appended.
 *
 *  insertColumns reads its count argument as the QVariant type code of the one column it
 *  appends (2, 4 and 5 integer, 6 real, 10 text); removeColumns removes the one column at its
 *  column argument.
 */
class NMQtOtbAttributeTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit NMQtOtbAttributeTableModel(QObject* parent = nullptr);
    explicit NMQtOtbAttributeTableModel(otb::AttributeTable::Pointer tab, QObject* parent = nullptr);

    void setTable(otb::AttributeTable::Pointer table);
    otb::AttributeTable::Pointer getTable() const { return mTable; }

    /*! The column whose values label the rows; an unknown name or index changes nothing. */
    void setKeyColumn(const QString& keyColumn);
    void setKeyColumn(int keyidx);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    /*! A table that fails a change after the checks leaves the announced change undone; the
     *  views then read the whole table again. */
    void resetAfterFailedChange();

    otb::AttributeTable::Pointer mTable;
    NMLogger* mLogger;
    int mKeyIdx;

    Q_DISABLE_COPY(NMQtOtbAttributeTableModel)
};

#endif
